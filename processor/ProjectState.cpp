// The project document: the whole instrument written as one "KAVRO" element and
// wrapped into the host's state block (magic, length, one-line XML, zero byte).

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/core_tuning.h"

#include <cmath>

namespace
{
juce::String joined (const float* values, int count, int decimals, const char* separator)
{
    juce::StringArray parts;
    for (int i = 0; i < count; ++i)
        parts.add (juce::String (values[i] + 0.0f, decimals)); // + 0 turns a negative zero into zero
    return parts.joinIntoString (separator);
}

// Each track's filter drive and filter d1 carry a value, and "midiMode" the
// mode in force, whatever the parameter tree exported.
void settleParams (juce::XmlElement& params, juce::AudioProcessorValueTreeState& tree, const std::atomic<float>* midiMode)
{
    for (int t = 0; t < 8; ++t)
        for (const char* name : { "filter_drive", "filter_d1" })
        {
            const auto id = "t" + juce::String (t) + "_" + name;
            auto* raw = tree.getRawParameterValue (id);
            if (raw == nullptr)
                continue;
            auto* p = params.getChildByAttribute ("id", id);
            if (p == nullptr)
            {
                p = params.createNewChildElement ("PARAM");
                p->setAttribute ("id", id);
            }
            if (! p->hasAttribute ("value"))
                p->setAttribute ("value", static_cast<double> (raw->load()));
        }

    if (tree.getParameter ("midiMode") == nullptr)
        return;
    juce::XmlElement* last = nullptr;
    for (auto* p : params.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == "midiMode")
            last = p;
    if (last == nullptr)
    {
        last = params.createNewChildElement ("PARAM");
        last->setAttribute ("id", "midiMode");
    }
    const float mode = midiMode != nullptr ? midiMode->load() : tree.getRawParameterValue ("midiMode")->load();
    last->setAttribute ("value", static_cast<double> (std::nearbyint (mode))); // ties to even
}
} // namespace

int Processor::morphAnchorCount() const
{
    int n = 0;
    for (const auto& anchor : morphAnchors)
        n += anchor.load() >= 0.0f ? 1 : 0;
    return n;
}

void Processor::writeTuning (juce::XmlElement& scale) const
{
    const auto* table = engine::tuning::currentTable();
    if (table == nullptr)
        return;
    auto* tuning = scale.createNewChildElement ("tuning");
    tuning->setAttribute ("scl", juce::String::fromUTF8 (table->scaleText.c_str()));
    tuning->setAttribute ("kbm", juce::String::fromUTF8 (table->mappingText.c_str()));
}

void Processor::getStateInformation (juce::MemoryBlock& out)
{
    // 1. While a demo plays the host keeps the project as it was when the demo began.
    if (demoRunning && ! savingProject && ! applyingGlobalPreset && demoState.getSize() > 0)
    {
        out = demoState;
        return;
    }

    // 2.
    juce::XmlElement root ("KAVRO");
    root.setAttribute ("version", stateVersion);
    root.setAttribute ("machineIds", machineIdsText());

    // 3.
    if (parameters != nullptr)
        if (auto params = parameters->copyState().createXml())
        {
            settleParams (*params, *parameters, midiModeValue);
            root.addChildElement (params.release());
        }

    // 4.
    const bool hostState = ! savingProject && ! applyingGlobalPreset;
    root.setAttribute ("patternFade", static_cast<int> (patternFade));
    root.setAttribute ("patternMorph", static_cast<int> (patternMorphDuration));
    root.setAttribute ("loopMute", static_cast<int> (loopMute.load()));
    root.setAttribute ("mutedKeys", mutedKeys ? 1 : 0);
    root.setAttribute ("projectId", projectId);
    if (hostState && projectFile != juce::File())
        root.setAttribute ("projectFile", projectFile.getFullPathName());
    if (hostState && (projectDirty.load() || arrangementUnsaved()))
        root.setAttribute ("unsaved", 1);

    // 5.
    if (patternOrder.isNotEmpty())
        root.setAttribute ("patternOrder", patternOrder);
    {
        juce::String order;
        {
            const std::lock_guard<std::mutex> hold (trackOrderMutex);
            order = trackOrder;
        }
        if (order.isNotEmpty())
            root.setAttribute ("trackOrder", order);
    }

    // 6.
    std::array<float, 8> tunes {};
    for (std::size_t t = 0; t < tunes.size(); ++t)
        tunes[t] = trackTune[t].load();
    if (std::any_of (tunes.begin(), tunes.end(), [] (float c) { return c != 0.0f; }))
        root.setAttribute ("trackTune", joined (tunes.data(), 8, 2, ","));
    int transpose = globalTranspose;
    if (parameters != nullptr)
        if (auto* raw = parameters->getRawParameterValue ("globalTranspose"))
            transpose = static_cast<int> (std::lround (raw->load()));
    root.setAttribute ("globalTranspose", transpose);
    if (std::any_of (transposeFollow.begin(), transposeFollow.end(), [] (const std::atomic<int>& f) { return f.load() != 0; }))
    {
        juce::StringArray follow;
        for (const auto& f : transposeFollow)
            follow.add (juce::String (f.load()));
        root.setAttribute ("transposeFollow", follow.joinIntoString (","));
    }
    root.setAttribute ("composeFolder", composeFolder);

    // 7.
    writeComposeXml (root);
    writePoolXml (root, savingProject);

    // 8.
    root.setAttribute ("morphActive", morphActive ? 1 : 0);
    root.setAttribute ("stripMorph", stripMorph.load() ? 1 : 0);
    root.setAttribute ("morphPosition", morphPosition);
    {
        std::array<float, 16> directions {};
        for (std::size_t t = 0; t < 8; ++t)
        {
            directions[2 * t] = conductSteering.dirX[t].load();
            directions[2 * t + 1] = conductSteering.dirY[t].load();
        }
        root.setAttribute ("conductDirections", joined (directions.data(), 16, 3, " "));
    }
    if (std::any_of (conductSound.begin(), conductSound.end(), [] (float v) { return v > 0.0f; }))
        root.setAttribute ("conductSound", joined (conductSound.data(), 8, 3, " "));
    if (std::any_of (conductThrowSmear.begin(), conductThrowSmear.end(), [] (float v) { return v > 0.0f; }))
        root.setAttribute ("conductThrowSmear", joined (conductThrowSmear.data(), 8, 3, " "));
    root.setAttribute ("conductAuto", conductSteering.selfSteer.load() ? 1 : 0);
    root.setAttribute ("conductMoves", conductSteering.moves.load());
    root.setAttribute ("conductQ", conductQBars);
    if (conductSteering.parked.load())
        root.setAttribute ("conductPark", 1);

    // 9. Copies of the slot documents, taken while the slots can't change.
    {
        auto* patterns = root.createNewChildElement ("patterns");
        const std::lock_guard<std::mutex> hold (slotMutex);
        patterns->setAttribute ("current", juce::jlimit (0, 7, currentSlot.load()));
        for (std::size_t i = 0; i < 8; ++i)
        {
            const auto& slot = patternSlots[i];
            if (! slot.occupied.load())
                continue;
            auto* pattern = patterns->createNewChildElement ("pattern");
            pattern->setAttribute ("index", static_cast<int> (i));
            pattern->setAttribute ("dirty", slot.dirty.load() ? 1 : 0);
            if (const float anchor = morphAnchors[i].load(); anchor >= 0.0f)
                pattern->setAttribute ("anchor", static_cast<double> (anchor));
            if (slot.committed != nullptr)
                pattern->createNewChildElement ("committed")->addChildElement (new juce::XmlElement (*slot.committed));
            if (slot.working != nullptr)
                pattern->createNewChildElement ("working")->addChildElement (new juce::XmlElement (*slot.working));
        }
    }

    // 10.
    {
        auto* lanes = root.createNewChildElement ("lanes");
        lanes->setAttribute ("mode", laneMode);
        for (int i = 0; i < 8; ++i)
            if (const auto& lane = laneEvents[static_cast<std::size_t> (i)]; lane != nullptr && lane->getNumChildElements() > 0)
            {
                auto* copy = new juce::XmlElement (*lane);
                copy->setAttribute ("pattern", i);
                lanes->addChildElement (copy);
            }
    }

    // 11. The running pattern, the scale and the tuning under the edit lock; the
    // longest hold is kept as a statistic.
    {
        const juce::ScopedLock hold (stateLock);
        const double start = juce::Time::getMillisecondCounterHiRes();
        if (graph != nullptr)
            writeGraphState (*graph, root);
        auto* scale = root.createNewChildElement ("scale");
        scale->setAttribute ("source", scaleFollowsTrack ? 1 : 0);
        scale->setAttribute ("root", scaleRoot);
        scale->setAttribute ("type", scaleType);
        scale->setAttribute ("sourceTrack", scaleSourceTrack);
        scale->setAttribute ("base", static_cast<int> (scaleBase));
        writeTuning (*scale);
        const auto held = static_cast<std::uint32_t> ((juce::Time::getMillisecondCounterHiRes() - start) * 1000.0);
        auto longest = longestStateHoldUs.load();
        while (held > longest && ! longestStateHoldUs.compare_exchange_weak (longest, held))
        {
        }
    }

    // 12.
    {
        auto* macros = root.createNewChildElement ("SHAPEMACROS");
        for (std::size_t t = 0; t < 8; ++t)
        {
            juce::StringArray words;
            bool any = false;
            for (const auto& macro : shapeMacroTargets[t])
                for (auto word : macro)
                {
                    words.add (juce::String (word));
                    any = any || word != 0;
                }
            if (any)
                macros->setAttribute ("t" + juce::String (static_cast<int> (t)), words.joinIntoString (","));
        }
    }

    // 13.
    if (! applyingGlobalPreset)
        writeFilterDesk (root);

    // 14.
    copyXmlToBinary (root, out);
}
