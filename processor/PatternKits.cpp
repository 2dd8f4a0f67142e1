// Kits: the sound side of a pattern (machines, per-track parameters and the
// tracks' asset and device texts) copied into other pattern slots.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

namespace
{
const char* const kTrackKitAttributes[] = { "macro", "hosted", "midiOut", "midiPlugin" };

juce::XmlElement* trackWithIndex (juce::XmlElement& steps, int index)
{
    for (auto* t : steps.getChildWithTagNameIterator ("track"))
        if (t->getIntAttribute ("index", -1) == index)
            return t;
    return nullptr;
}

const juce::XmlElement* trackWithIndex (const juce::XmlElement& steps, int index)
{
    return trackWithIndex (const_cast<juce::XmlElement&> (steps), index);
}

constexpr const char* kParamsTag = "PARAMS";
} // namespace

bool Processor::isKitParam (const juce::String& id)
{
    if (id.length() < 3 || id[0] != 't')
        return false;
    int i = 1;
    while (i < id.length() && juce::CharacterFunctions::isDigit (id[i]))
        ++i;
    return i > 1 && i < id.length() && id[i] == '_';
}

void Processor::putKit (juce::XmlElement& target, const juce::XmlElement& source) const
{
    target.setAttribute ("machineIds", source.getStringAttribute ("machineIds"));
    target.setAttribute ("version", source.getStringAttribute ("version", "45"));

    const auto* sourceParams = source.getChildByName (kParamsTag);
    if (sourceParams == nullptr)
        return;
    auto* targetParams = target.getChildByName (kParamsTag);
    if (targetParams == nullptr)
        targetParams = target.createNewChildElement (kParamsTag);
    for (auto* param : sourceParams->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        if (! isKitParam (id))
            continue;
        auto* mine = targetParams->getChildByAttribute ("id", id);
        if (mine == nullptr)
        {
            mine = targetParams->createNewChildElement ("PARAM");
            mine->setAttribute ("id", id);
        }
        mine->setAttribute ("value", param->getStringAttribute ("value"));
    }

    const auto* sourceSteps = source.getChildByName ("steps");
    if (sourceSteps == nullptr)
        return;
    auto* targetSteps = target.getChildByName ("steps");
    if (targetSteps == nullptr)
        targetSteps = target.createNewChildElement ("steps");
    for (int t = 0; t < 8; ++t)
    {
        const auto* from = trackWithIndex (*sourceSteps, t);
        auto* to = trackWithIndex (*targetSteps, t);
        if (to == nullptr)
        {
            to = targetSteps->createNewChildElement ("track");
            to->setAttribute ("index", t);
        }
        for (const char* name : kTrackKitAttributes)
        {
            if (from != nullptr && from->hasAttribute (name))
                to->setAttribute (name, from->getStringAttribute (name));
            else
                to->removeAttribute (name);
        }
    }
}

std::unique_ptr<juce::XmlElement> Processor::emptyPatternWithKit (const juce::XmlElement& source) const
{
    auto root = std::make_unique<juce::XmlElement> ("KAVRO");
    root->setAttribute ("version", source.getStringAttribute ("version", "45"));
    root->setAttribute ("machineIds", source.getStringAttribute ("machineIds"));
    if (const auto* params = source.getChildByName (kParamsTag))
        root->addChildElement (new juce::XmlElement (*params));
    {
        auto empty = std::make_unique<Graph>();
        writeGraphState (*empty, *root);
    }
    if (const auto* scale = source.getChildByName ("scale"))
        root->addChildElement (new juce::XmlElement (*scale));
    putKit (*root, source);
    return root;
}

bool Processor::copyKitToPattern (int slot)
{
    const int current = currentSlot.load();
    if (slot < 0 || slot >= 8 || current < 0)
        return false;
    if (slot == current)
        savePattern (slot);
    else
    {
        kitCopyRequests.fetch_or (1u << static_cast<unsigned> (slot));
        wakePatternWorker();
    }
    return true;
}

void Processor::kitCopyPass()
{
    const std::uint32_t mask = kitCopyRequests.exchange (0);
    if (mask == 0)
        return;
    if (launchFollowUp.load() || graph == nullptr)
    {
        kitCopyRequests.fetch_or (mask);
        return;
    }
    const int current = currentSlot.load();
    const auto kit = capturePattern (*graph, true);
    if (historyOpen() && editPending())
        commitHistory();

    juce::StringArray changed;
    for (int slot = 0; slot < 8; ++slot)
    {
        if ((mask & (1u << static_cast<unsigned> (slot))) == 0 || slot == current)
            continue;
        auto& s = patternSlots[static_cast<std::size_t> (slot)];
        std::unique_ptr<juce::XmlElement> copy;
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            if (s.occupied.load() && s.working != nullptr)
                copy = std::make_unique<juce::XmlElement> (*s.working);
        }
        std::unique_ptr<juce::XmlElement> result;
        if (copy != nullptr)
        {
            // An older document is brought to the current version first; one that
            // can't be is left as it was.
            if (migrateState (*copy).isNotEmpty())
                continue;
            putKit (*copy, *kit);
            result = std::move (copy);
        }
        else
            result = emptyPatternWithKit (*kit);

        const std::lock_guard<std::mutex> hold (slotMutex);
        const bool hadCopy = s.occupied.load() && s.working != nullptr;
        if (! hadCopy || ! s.working->isEquivalentTo (result.get(), false))
        {
            s.committed = std::make_unique<juce::XmlElement> (*result);
            s.working = std::move (result);
            s.revision.fetch_add (1);
            s.dirty.store (false);
            s.occupied.store (true);
            changed.add ("P" + juce::String (slot + 1));
        }
    }
    if (changed.isEmpty())
        return;
    if (historyOpen())
        setHistoryLabel (changed.joinIntoString (" ") + " KIT");
    noteEdit();
    flashMessage ("KIT  TO  " + changed.joinIntoString (" "));
}
