// Track pastes: a track of one pattern document put over a track of the
// running pattern. Deleting a track queues a paste of the blank pattern's
// track; the pattern worker applies the queue as a rewritten document of the
// running pattern, so the heavy work stays off the audio thread.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

namespace
{
juce::String trackText (int track) { return "T" + juce::String (track + 1); }

// Removes the children of `parent` with this tag whose attribute names the track.
void dropTrackChildren (juce::XmlElement& parent, const char* tag, const char* attribute, int track)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->hasTagName (tag) && child->getIntAttribute (attribute, -1) == track)
            parent.removeChildElement (child, true);
        child = next;
    }
}

// Copies the children of `from` with this tag naming track `source` into `to`, renamed to `target`.
void copyTrackChildren (const juce::XmlElement* from, juce::XmlElement& to, const char* tag, const char* attribute,
                        int source, int target)
{
    if (from == nullptr)
        return;
    for (auto* child : from->getChildWithTagNameIterator (tag))
        if (child->getIntAttribute (attribute, -1) == source)
        {
            auto* copy = new juce::XmlElement (*child);
            copy->setAttribute (attribute, target);
            to.addChildElement (copy);
        }
}

// Puts track `source` of `from` over track `target` of `into`: its host
// parameters, its steps and settings, movements, prepared keys and transposition.
void spliceTrack (const juce::XmlElement& from, int source, juce::XmlElement& into, int target)
{
    const juce::String sourcePrefix = "t" + juce::String (source) + "_";
    const juce::String targetPrefix = "t" + juce::String (target) + "_";
    // The host parameters are the child that holds "PARAM" elements.
    juce::XmlElement* intoParams = nullptr;
    const juce::XmlElement* fromParams = nullptr;
    for (auto* child : from.getChildIterator())
        if (child->getChildByName ("PARAM") != nullptr)
            fromParams = child;
    for (auto* child : into.getChildIterator())
        if (child->getChildByName ("PARAM") != nullptr)
            intoParams = child;
    if (fromParams != nullptr && intoParams != nullptr)
        for (auto* param : intoParams->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            if (! id.startsWith (targetPrefix))
                continue;
            const auto sourceId = sourcePrefix + id.substring (targetPrefix.length());
            if (auto* value = fromParams->getChildByAttribute ("id", sourceId))
                param->setAttribute ("value", value->getDoubleAttribute ("value"));
        }

    for (const char* tag : { "steps", "movement" })
        if (auto* to = into.getChildByName (tag))
        {
            dropTrackChildren (*to, "track", "index", target);
            copyTrackChildren (from.getChildByName (tag), *to, "track", "index", source, target);
        }
    if (auto* to = into.getChildByName ("prepared"))
        for (const char* tag : { "t", "n" })
        {
            dropTrackChildren (*to, tag, "track", target);
            copyTrackChildren (from.getChildByName ("prepared"), *to, tag, "track", source, target);
        }
    if (auto* to = into.getChildByName ("xpose"))
    {
        dropTrackChildren (*to, "t", "i", target);
        copyTrackChildren (from.getChildByName ("xpose"), *to, "t", "i", source, target);
    }
}
} // namespace

void Processor::deleteTrack (int track)
{
    if (track < 0 || track > 7 || startPattern == nullptr)
        return;
    TrackPaste paste;
    paste.source = startPattern;
    paste.sourceTrack = track;
    paste.slot = std::max (0, currentSlot.load());
    paste.targetTrack = track;
    paste.message = trackText (track) + "  DELETED.  UNDO TO GET IT BACK";
    paste.label = "DELETE TRACK";
    paste.index = -1;
    paste.deletion = true;
    {
        const std::lock_guard<std::mutex> hold (trackPasteMutex);
        trackPastes.push_back (std::move (paste));
    }
    wakePatternWorker();
    if (std::abs (trackTune[static_cast<std::size_t> (track)].load()) > 0.0f)
        setTrackTune (track, 0.0f);
    if (transposeFollows (track))
        setTransposeFollow (track, false);
}

void Processor::requestDuplicateTrack (int from, int to)
{
    if (from < 0 || from > 7 || to < 0 || to > 7 || from == to)
        return;
    duplicateRequest.store (from * 8 + to);
    wakePatternWorker();
}

void Processor::trackCopyPass()
{
    if (const int request = duplicateRequest.exchange (-1); request >= 0)
        duplicateTrack (request / 8, request % 8);
}

void Processor::trackPastePass()
{
    std::vector<TrackPaste> pastes;
    {
        const std::lock_guard<std::mutex> hold (trackPasteMutex);
        pastes.swap (trackPastes);
    }
    if (pastes.empty() || graph == nullptr)
        return;
    auto document = capturePattern (*graph, true);
    if (document == nullptr)
        return;
    juce::StringArray messages;
    juce::String label;
    for (const auto& paste : pastes)
    {
        if (paste.source == nullptr || paste.sourceTrack < 0 || paste.sourceTrack > 7 || paste.targetTrack < 0
            || paste.targetTrack > 7)
            continue;
        spliceTrack (*paste.source, paste.sourceTrack, *document, paste.targetTrack);
        messages.add (paste.message);
        label = paste.label;
    }
    if (messages.isEmpty())
        return;
    applyLivePattern (*document);
    noteEdit();
    setHistoryLabel (label);
    flashMessage (messages.joinIntoString ("   "));
}
