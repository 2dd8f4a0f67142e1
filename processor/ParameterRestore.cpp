// Gives the host parameters that a loaded state lacks defined values, applies a
// pattern's own parameters while the global ones keep their live values, and
// keeps the MIDI mode.

#include "processor/PluginProcessor.h"

#include "processor/FxParam.h"

#include "processor/MachineTable.h"
#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

#include <set>

// A node's "_motion_type" value above 3 (a module that no longer exists) becomes 0,
// in the node and every node below it.
juce::ValueTree Processor::motionTypesInRange (juce::ValueTree tree)
{
    std::vector<juce::ValueTree> stack { tree };
    while (! stack.empty())
    {
        auto node = stack.back();
        stack.pop_back();
        if (node.getProperty ("id").toString().endsWith ("_motion_type") && static_cast<int> (node.getProperty ("value", 0)) > 3)
            node.setProperty ("value", 0, nullptr);
        for (int i = 0; i < node.getNumChildren(); ++i)
            stack.push_back (node.getChild (i));
    }
    return tree;
}

namespace
{
std::set<juce::String> idsOf (const juce::XmlElement& params, bool withValueOnly)
{
    std::set<juce::String> ids;
    for (auto* p : params.getChildWithTagNameIterator ("PARAM"))
        if (! withValueOnly || p->hasAttribute ("value"))
            ids.insert (p->getStringAttribute ("id"));
    return ids;
}

bool isGlobalId (const juce::String& id)
{
    return id == "gain" || id.startsWith ("mst_");
}
} // namespace

void Processor::applyPatternParameters (juce::XmlElement& pattern)
{
    auto* params = pattern.getChildByName (parameters->state.getType().toString());
    if (params == nullptr)
        return;
    std::set<juce::String> noted;
    for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = p->getStringAttribute ("id");
        noted.insert (id);
        if (p->hasAttribute ("skip") || isGlobalId (id))
            if (auto* live = parameters->getParameter (id))
                p->setAttribute ("value", live->convertFrom0to1 (live->getValue()));
        p->removeAttribute ("skip");
    }
    for (auto* base : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (base))
        {
            const auto id = ranged->getParameterID();
            if (isGlobalId (id) && noted.count (id) == 0)
            {
                auto* p = params->createNewChildElement ("PARAM");
                p->setAttribute ("id", id);
                p->setAttribute ("value", ranged->convertFrom0to1 (ranged->getValue()));
            }
        }

    const bool wasRestoring = restoringState;
    restoringState = true;
    const juce::ScopeGuard putBack { [this, wasRestoring] { restoringState = wasRestoring; } };
    parameters->replaceState (motionTypesInRange (juce::ValueTree::fromXml (*params)));
    restMachineParamsWhereAbsent (params);
    restImageWhereAbsent (params, false);
    restLowCutWhereAbsent (params);
}

void Processor::restMachineParamsWhereAbsent (const juce::XmlElement* params)
{
    if (params == nullptr)
        return;
    const auto present = idsOf (*params, true);
    for (int t = 0; t < 8; ++t)
    {
        auto* selector = parameters->getParameter (machineParamId (t));
        if (selector == nullptr)
            continue;
        int index = static_cast<int> (std::nearbyint (selector->convertFrom0to1 (selector->getValue())));
        if (index < 0 || index >= machineCount())
            index = 0;
        const std::uint8_t* defaults = machineDefaultsAt (index);
        if (defaults == nullptr)
            continue;
        for (int k = 0; k < 328; ++k)
        {
            const auto id = trackParamId (t, k);
            if (present.count (id) > 0)
                continue;
            if (auto* knob = parameters->getParameter (id))
                knob->setValueNotifyingHost (knob->convertTo0to1 (static_cast<float> (defaults[k])));
        }
    }
}

namespace
{
// Every listed parameter that the element does not name goes back to its default.
void defaultsWhereAbsent (juce::AudioProcessorValueTreeState& tree, const juce::XmlElement& params,
                          const juce::StringArray& ids)
{
    const auto named = idsOf (params, false);
    for (const auto& id : ids)
    {
        if (named.count (id) > 0)
            continue;
        if (auto* p = tree.getParameter (id); p != nullptr && p->getValue() != p->getDefaultValue())
            p->setValueNotifyingHost (p->getDefaultValue());
    }
}
} // namespace

void Processor::restImageWhereAbsent (const juce::XmlElement* params, bool withMaster)
{
    if (params == nullptr)
        return;
    juce::StringArray ids;
    for (int t = 0; t < 8; ++t)
        for (unsigned k : laterFinishKnobs())
            ids.add (stageParamId (t, finishParam (k)));
    if (withMaster)
    {
        ids.add ("mst_img_mono");
        ids.add ("mst_img_width");
    }
    defaultsWhereAbsent (*parameters, *params, ids);
}

void Processor::restLowCutWhereAbsent (const juce::XmlElement* params)
{
    if (params == nullptr)
        return;
    juce::StringArray ids;
    for (int t = 0; t < 8; ++t)
    {
        ids.add (stageParamId (t, fxParam (320)));
        ids.add (stageParamId (t, fxParam (321)));
    }
    for (int fx : { 308, 319 })
    {
        for (int t = 0; t < 8; ++t)
            ids.add (stageParamId (t, fxParam (fx)));
        ids.add (stageParamId (8, fxParam (fx)));
    }
    for (int t = 0; t < 8; ++t)
    {
        ids.add (stageParamId (t, fxParam (322)));
        ids.add (stageParamId (t, fxParam (323)));
    }
    for (int t = 0; t < 8; ++t)
        for (int fx = 420; fx <= 465; ++fx)
            ids.add (stageParamId (t, fxParam (fx)));
    defaultsWhereAbsent (*parameters, *params, ids);
}

void Processor::restMidiModeWhereAbsent (const juce::XmlElement* params)
{
    if (params == nullptr)
        return;
    if (idsOf (*params, true).count ("midiMode") > 0)
        return;
    if (auto* p = parameters->getParameter ("midiMode"))
        p->setValueNotifyingHost (p->convertTo0to1 (2.0f));
}

void Processor::restDualDefaultsWhereAbsent (const juce::XmlElement* params)
{
    if (params == nullptr)
        return;
    auto hasValued = [&] (const juce::String& id) {
        for (auto* c : params->getChildIterator())
            if (c->getStringAttribute ("id") == id)
                return c->hasAttribute ("value");
        return false;
    };
    for (int t = 0; t < 8; ++t)
        for (auto [fx, value] : { std::pair { 125, 0.65f }, std::pair { 200, 0.7840909f } })
        {
            const auto id = stageParamId (t, fxParam (fx));
            if (hasValued (id))
                continue;
            if (auto* p = parameters->getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
}

void Processor::chooseMidiMode (int mode)
{
    mode = juce::jlimit (0, midiModeNames().size() - 1, mode);
    if (auto* p = parameters->getParameter ("midiMode"))
        p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (mode)));
    if (! backgroundInstance)
        instrumentPreferences().setValue ("midiMode", mode);
}
