// The undo history's processor side: capturing the project as 27 texts,
// committing differing texts as transactions, and the pattern worker's
// history pass that opens the log, coalesces bursts and performs undo and redo.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorEdit.h"
#include "processor/ProcessorGraph.h"

#include "engine/History.h"
#include "support/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void Processor::HistoryDeleter::operator() (engine::history::History* h) const noexcept { delete h; }

namespace
{
juce::String fixed (double value, int decimals)
{
    if (value == 0.0)
        value = 0.0; // a negative zero is written as zero
    char text[64];
    std::snprintf (text, sizeof text, "%.*f", decimals, value);
    return text;
}

juce::String singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

juce::String Processor::patternSettingsText() const
{
    juce::String text = "fade=" + juce::String (patternFade.load()) + ";morph=" + juce::String (patternMorphDuration.load())
                        + ";loopmute=" + juce::String (loopMute.load()) + ";mutedkeys=" + (mutedKeys.load() ? "1" : "0");
    bool tuned = false, following = false;
    for (std::size_t t = 0; t < 8; ++t)
    {
        tuned = tuned || trackTune[t].load() != 0.0f;
        following = following || transposeFollow[t].load() != 0;
    }
    if (tuned)
    {
        juce::StringArray tunes;
        for (std::size_t t = 0; t < 8; ++t)
            tunes.add (fixed (trackTune[t].load(), 2));
        text << ";tune=" << tunes.joinIntoString (",");
    }
    if (following)
    {
        juce::StringArray follows;
        for (std::size_t t = 0; t < 8; ++t)
            follows.add (juce::String (transposeFollow[t].load()));
        text << ";follow=" << follows.joinIntoString (",");
    }
    return text;
}

void Processor::captureParts (ProjectParts& out)
{
    out = {};
    const int current = currentSlot.load();
    std::unique_ptr<juce::XmlElement> live;
    if (current >= 0 && current < 8 && graph != nullptr)
        live = capturePattern (*graph, true);

    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        for (int i = 0; i < 8; ++i)
        {
            const auto& slot = patternSlots[static_cast<std::size_t> (i)];
            const juce::XmlElement* xml = (i == current && live != nullptr) ? live.get() : slot.working.get();
            const bool occupied = slot.occupied.load();
            if (xml != nullptr && occupied)
            {
                out.texts[static_cast<std::size_t> (i)] = singleLine (*xml);
                out.present[static_cast<std::size_t> (i)] = true;
            }
            out.texts[static_cast<std::size_t> (16 + i)] = juce::String (occupied ? 1 : 0) + ";"
                                                           + fixed (morphAnchors[static_cast<std::size_t> (i)].load(), 6);
            out.present[static_cast<std::size_t> (16 + i)] = true;
        }
        out.texts[25] = patternOrder;
        out.present[25] = patternOrder.isNotEmpty();
    }
    {
        const std::lock_guard<std::mutex> hold (trackOrderMutex);
        out.texts[26] = trackOrder;
    }
    out.present[26] = out.texts[26].isNotEmpty();
    out.texts[24] = patternSettingsText();
    out.present[24] = true;
}

std::uint64_t Processor::hashOf (const ProjectParts& parts)
{
    std::uint64_t h = engine::history::History::fnvBasis;
    for (std::size_t k = 0; k < static_cast<std::size_t> (projectPartCount); ++k)
    {
        const auto& text = parts.texts[k];
        if ((k == 25 || k == 26) && text.isEmpty())
            continue;
        const char* utf8 = text.toRawUTF8();
        h = engine::history::History::hash (utf8, std::strlen (utf8), h);
        h = engine::history::History::hash ("|", 1, h);
    }
    return h;
}

Processor::PartBytes Processor::compressPart (const juce::String& text)
{
    juce::MemoryOutputStream buffer (256);
    {
        juce::GZIPCompressorOutputStream zip (buffer, 6);
        const char* utf8 = text.toRawUTF8();
        zip.write (utf8, std::strlen (utf8));
        zip.flush();
    }
    const auto* data = static_cast<const std::uint8_t*> (buffer.getData());
    return std::make_shared<const std::vector<std::uint8_t>> (data, data + buffer.getDataSize());
}

juce::String Processor::expandPart (const PartBytes& content)
{
    if (content == nullptr || content->empty())
        return {};
    juce::MemoryInputStream source (content->data(), content->size(), false);
    juce::GZIPDecompressorInputStream unzip (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream text;
    text.writeFromInputStream (unzip, -1);
    return text.toUTF8();
}

juce::String Processor::historyFolderName (const juce::String& id)
{
    // Only a plain name becomes a folder name; anything else (separators, "..",
    // an empty or overlong id) is replaced by a hash of it, so the folder is
    // always a direct child of the history root.
    const bool plain = id.isNotEmpty() && id.length() <= 64
                       && id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    if (plain)
        return id;
    const char* utf8 = id.toRawUTF8();
    return "id-" + juce::String::toHexString (static_cast<juce::int64> (
                       engine::history::History::hash (utf8, std::strlen (utf8)))).paddedLeft ('0', 16);
}

void Processor::endDecision()
{
    const std::uint64_t counter = editCount.load();
    if (counter == lastDecision)
        return;
    lastDecision = counter;
    auto cut = std::make_unique<HistoryCut>();
    cut->editCount = counter;
    captureParts (cut->parts);
    {
        const std::lock_guard<std::mutex> hold (historyCutLock);
        historyCuts.push_back (std::move (cut));
    }
    historyCutsQueued.store (true);
    wakePatternWorker();
}

void Processor::publishHistory()
{
    historyCount.exchange (history != nullptr ? history->entryCount() : 0);
    historyCursor.exchange (history != nullptr ? history->headPosition() : 0);
}

void Processor::commitHistory (const ProjectParts* given)
{
    ProjectParts parts;
    if (given != nullptr)
        parts = *given;
    else
        captureParts (parts);

    engine::history::Transaction t;
    for (std::size_t k = 0; k < static_cast<std::size_t> (projectPartCount); ++k)
    {
        const bool was = committedParts.present[k], is = parts.present[k];
        if (was == is && committedParts.texts[k] == parts.texts[k])
            continue;
        engine::history::Change c;
        c.part = static_cast<std::uint32_t> (k);
        if (was)
            c.before = compressPart (committedParts.texts[k]);
        if (is)
            c.after = compressPart (parts.texts[k]);
        t.changes.push_back (std::move (c));
    }

    if (! t.changes.empty() && history != nullptr)
    {
        const auto label = historyLabel.isNotEmpty() ? historyLabel : describeChange (committedParts, parts);
        historyLabel = {};
        t.label = label.toStdString();
        history->push (std::move (t), hashOf (parts));
        projectDirty.store (true);
        projectChanges.fetch_add (1);
        publishHistory();
    }
    committedParts = std::move (parts);
    changePending = false;
}

void Processor::requestUndo()
{
    // A tempo changed moments ago, with nothing else edited since, is what an
    // undo takes back first.
    if (tempoUndo())
        return;
    undoRequests.fetch_add (1);
    wakePatternWorker();
}

void Processor::requestRedo()
{
    redoRequests.fetch_add (1);
    wakePatternWorker();
}

void Processor::historyPass (double now)
{
    if (swapPending.load() || launchFollowUp.load() || sampleRate <= 0.0 || orderReplayPending.load())
        return;
    if (history == nullptr)
        history.reset (new engine::history::History());

    if (reopenHistory.exchange (false))
    {
        captureParts (committedParts);
        bool inMemory = backgroundInstance || previewInstance || demoRunning;
        if (! inMemory && historyRoot == juce::File())
        {
            const auto data = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
            if (data != juce::File())
                historyRoot = data.getChildFile ("KAVRO").getChildFile ("History");
        }
        inMemory = inMemory || historyRoot == juce::File();
        if (inMemory)
            history->openInMemory();
        else
            history->open (historyRoot.getChildFile (historyFolderName (projectId)).getFullPathName().toStdString(),
                           hashOf (committedParts));
        historyReady = true;
        changePending = false;
        lastSeenEditCount = editCount.load();
        publishHistory();
        const std::lock_guard<std::mutex> hold (historyCutLock);
        historyCuts.clear();
    }

    std::vector<std::unique_ptr<HistoryCut>> cuts;
    {
        const std::lock_guard<std::mutex> hold (historyCutLock);
        cuts.swap (historyCuts);
        historyCutsQueued.store (false);
    }
    for (const auto& cut : cuts)
    {
        if (! historyReady)
            break;
        commitHistory (&cut->parts);
        lastSeenEditCount = cut->editCount;
        committedEditCount = cut->editCount;
    }
    cuts.clear();

    if (! historyReady)
        return;

    const std::uint64_t counter = editCount.load();
    if (counter != lastSeenEditCount)
    {
        lastSeenEditCount = counter;
        pendingSince = now;
        changePending = true;
    }

    int undos = undoRequests.exchange (0);
    int redos = redoRequests.exchange (0);
    // Recording and the controller's Select modifier join these when they arrive.
    const bool busy = edits().heldStep.load() >= 0 || editGestureHeld.load();

    if (changePending)
    {
        if (undos > 0 || redos > 0 || (now - pendingSince > 0.45 && ! busy))
        {
            commitHistory();
            committedEditCount = counter;
        }
        else
            return;
    }

    const bool requested = undos > 0 || redos > 0;
    auto handOver = [&] (engine::history::Shared t, bool redo, const juce::String& label) {
        orderReplay = std::move (t);
        orderReplayRedo = redo;
        orderReplayLabel = label;
        orderReplayPending.store (true);
        publishHistory();
    };
    auto changesOrder = [] (const engine::history::Transaction& t) {
        for (const auto& c : t.changes)
            if (c.part == 25)
                return true;
        return false;
    };

    for (; undos > 0; --undos)
    {
        const auto label = juce::String::fromUTF8 (history->undoLabel().c_str());
        auto t = history->undo (0);
        if (t == nullptr)
        {
            flashMessage (history->headPosition() == 0 ? "NOTHING TO UNDO" : "HISTORY ENDS HERE");
            break;
        }
        if (changesOrder (*t))
        {
            undoRequests.fetch_add (undos - 1);
            redoRequests.fetch_add (redos);
            handOver (std::move (t), false, label);
            return;
        }
        applyHistory (*t, false);
        projectDirty.store (true);
        projectChanges.fetch_add (1);
        flashMessage ("UNDO  " + label);
    }
    for (; redos > 0; --redos)
    {
        const auto label = juce::String::fromUTF8 (history->redoLabel().c_str());
        auto t = history->redo (0);
        if (t == nullptr)
        {
            flashMessage ("NOTHING TO REDO");
            break;
        }
        if (changesOrder (*t))
        {
            redoRequests.fetch_add (redos - 1);
            handOver (std::move (t), true, label);
            return;
        }
        applyHistory (*t, true);
        projectDirty.store (true);
        projectChanges.fetch_add (1);
        flashMessage ("REDO  " + label);
    }

    if (requested)
    {
        captureParts (committedParts);
        history->setHead (hashOf (committedParts));
        changePending = false;
        lastSeenEditCount = editCount.load();
        committedEditCount = lastSeenEditCount;
        autosavedEdits = ~std::uint64_t { 0 };
        autosavedAtMs = -1.0e9;
        publishHistory();
    }
}
