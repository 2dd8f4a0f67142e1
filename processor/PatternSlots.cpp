// The eight pattern slots: the user's pattern commands set request bits and the
// queued launch, flash a short message and wake the pattern worker, whose pass
// captures and commits.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "processor/MachineTable.h"

#include <cmath>

namespace
{
bool validSlot (int slot) { return slot >= 0 && slot < 8; }
std::uint32_t bitOf (int slot) { return 1u << static_cast<unsigned> (slot); }
juce::String slotText (int slot) { return "P" + juce::String (slot + 1); }

// The pad's messages, made before any audio runs: the controller presses pads on
// the audio thread, where a message is only handed over, never built.
enum PadMessage
{
    savesItself,
    queued,
    empty,
    created
};
const std::array<std::array<juce::String, 4>, 8> padMessages = [] {
    std::array<std::array<juce::String, 4>, 8> texts;
    for (int slot = 0; slot < 8; ++slot)
    {
        auto& t = texts[static_cast<std::size_t> (slot)];
        t[savesItself] = slotText (slot) + "  SAVES ITSELF";
        t[queued] = slotText (slot) + "  QUEUED";
        t[empty] = slotText (slot) + "  EMPTY";
        t[created] = slotText (slot) + "  CREATED";
    }
    return texts;
}();
} // namespace

bool Processor::patternOccupied (int slot) const
{
    return validSlot (slot) && patternSlots[static_cast<std::size_t> (slot)].occupied.load();
}

bool Processor::patternDirty (int slot) const
{
    return validSlot (slot) && patternSlots[static_cast<std::size_t> (slot)].dirty.load();
}

juce::String Processor::trackMachineName (int track) const
{
    if (track < 0 || track > 7)
        return {};
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return {};
    return juce::String (graph->shell.tracks[static_cast<std::size_t> (track)].machineName());
}

Processor::PatternPeek Processor::peekPattern (int slot) const
{
    PatternPeek peek;
    if (! patternOccupied (slot))
        return peek;
    peek.occupied = true;
    if (slot == currentSlot.load())
    {
        {
            const juce::ScopedLock hold (stateLock);
            if (graph != nullptr)
                for (unsigned t = 0; t < 8; ++t)
                {
                    for (unsigned s = 0; s < 16; ++s)
                        if (graph->shell.tracks[t].steps[s].trig != 0)
                            peek.trigs[t] = static_cast<std::uint16_t> (peek.trigs[t] | (1u << s));
                    if (graph->evolution.evolve > 0.0f && graph->evolution.depth[t] > 0.0f
                        && graph->evolutionPatterns[t].diverged())
                        peek.live = true;
                }
        }
        for (int t = 0; t < 8; ++t)
            peek.machineNames[static_cast<std::size_t> (t)] = trackMachineName (t);
        return peek;
    }

    const std::lock_guard<std::mutex> hold (slotMutex);
    const auto* doc = patternSlots[static_cast<std::size_t> (slot)].working.get();
    if (doc == nullptr)
        return peek;
    if (auto* steps = doc->getChildByName ("steps"))
        for (auto* track : steps->getChildWithTagNameIterator ("track"))
        {
            const int t = track->getIntAttribute ("index", -1);
            if (t < 0 || t > 7)
                continue;
            if (track->getChildByName ("live") != nullptr)
                peek.live = true;
            for (auto* step : track->getChildWithTagNameIterator ("step"))
            {
                const int s = step->getIntAttribute ("index", -1);
                if (s >= 0 && s < 16 && step->getIntAttribute ("trig", 0) != 0)
                    peek.trigs[static_cast<std::size_t> (t)] |= static_cast<std::uint16_t> (1u << s);
            }
        }
    if (auto* params = doc->getChildByName ("PARAMS"))
        for (int t = 0; t < 8; ++t)
            if (auto* p = params->getChildByAttribute ("id", machineParamId (t)))
            {
                const double v = p->getDoubleAttribute ("value", -1.0);
                const int index = static_cast<int> (std::lround (v));
                if (index >= 0 && index < machineTable().names.size())
                    peek.machineNames[static_cast<std::size_t> (t)] = machineTable().names[index];
            }
    return peek;
}

void Processor::pressPattern (int slot, bool shift)
{
    if (! validSlot (slot))
        return;
    const auto& messages = padMessages[static_cast<std::size_t> (slot)];
    const bool occupied = patternOccupied (slot);
    if (occupied && shift)
        flashMessage (messages[savesItself]);
    else if (occupied)
    {
        queuedSlot.exchange (slot);
        flashMessage (messages[queued]);
        wakePatternWorker();
    }
    else if (shift)
        flashMessage (messages[empty]);
    else
    {
        createRequests.fetch_or (bitOf (slot));
        flashMessage (messages[created]);
        wakePatternWorker();
    }
}

void Processor::savePattern (int slot)
{
    if (! patternOccupied (slot))
        return;
    saveRequests.fetch_or (bitOf (slot));
    flashMessage (slotText (slot) + "  SAVED");
    wakePatternWorker();
}

void Processor::reloadPattern (int slot)
{
    if (! validSlot (slot))
        return;
    if (! patternOccupied (slot))
    {
        flashMessage (slotText (slot) + "  EMPTY");
        return;
    }
    reloadRequests.fetch_or (bitOf (slot));
    flashMessage (slotText (slot) + "  BACK TO SAVED");
    wakePatternWorker();
}

void Processor::launchPatternNow (int slot)
{
    if (! patternOccupied (slot))
        return;
    launchNowRequested.exchange (true);
    queuedSlot.exchange (slot);
    flashMessage (slotText (slot) + "  NOW");
    wakePatternWorker();
}

bool Processor::copyPatternTo (int from, int to)
{
    if (from == to || ! validSlot (from) || ! validSlot (to) || ! patternOccupied (from))
        return false;

    // The audio thread never copies documents itself: it posts the copy and the
    // pattern worker carries it out on its next pass.
    if (audioThread.load() == juce::Thread::getCurrentThreadId())
    {
        copyRequest.store (0x100u | static_cast<std::uint32_t> (from) | (static_cast<std::uint32_t> (to) << 4));
        wakePatternWorker();
        return true;
    }
    return copyPatternNow (from, to, false);
}

bool Processor::copyPatternNow (int from, int to, bool insideWorkerPass)
{
    std::unique_ptr<juce::XmlElement> source;
    if (from == currentSlot.load())
    {
        if (insideWorkerPass)
            bakeLiveLayersInPass();
        else if (workerMutex.try_lock())
        {
            bakeLiveLayersInPass();
            workerMutex.unlock();
        }
        if (graph != nullptr)
            source = capturePattern (*graph, true);
    }
    else
    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        if (auto* working = patternSlots[static_cast<std::size_t> (from)].working.get())
            source = std::make_unique<juce::XmlElement> (*working);
    }
    if (source == nullptr)
        return false;

    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        auto& target = patternSlots[static_cast<std::size_t> (to)];
        target.committed = std::make_unique<juce::XmlElement> (*source);
        target.working = std::move (source);
        target.revision.fetch_add (1);
        target.dirty.store (false);
        target.occupied.store (true);
        reloadRequests.fetch_or (bitOf (to));
    }
    wakePatternWorker();
    noteEdit();
    flashMessage (slotText (from) + "  COPIED TO  " + slotText (to));
    return true;
}

void Processor::bakeLiveLayersInPass()
{
    // The gesture, motion-pad and FX-pad layers are baked by their own code once it
    // arrives; until then there is nothing live to bake.
}

std::unique_ptr<juce::XmlElement> Processor::patternStateForTest (int slot) const
{
    if (! validSlot (slot))
        return nullptr;
    if (slot == currentSlot.load() && graph != nullptr)
        return capturePattern (*graph, true);
    const std::lock_guard<std::mutex> hold (slotMutex);
    const auto& s = patternSlots[static_cast<std::size_t> (slot)];
    if (! s.occupied.load() || s.working == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement> (*s.working);
}

void Processor::slotRequestsPass()
{
    if (const std::uint32_t posted = copyRequest.exchange (0); (posted & 0x100u) != 0)
    {
        const int from = static_cast<int> (posted & 0xfu), to = static_cast<int> ((posted >> 4) & 0xfu);
        if (from != to && validSlot (from) && validSlot (to) && patternOccupied (from))
            copyPatternNow (from, to, true);
    }

    if (std::uint32_t create = createRequests.exchange (0); create != 0)
    {
        bakeLiveLayersInPass();
        if (launchFollowUp.load() || graph == nullptr)
        {
            createRequests.fetch_or (create);
            wakePatternWorker();
        }
        else
        {
            auto capture = capturePattern (*graph, true);
            freezeEvolution (*capture);
            const std::lock_guard<std::mutex> hold (slotMutex);
            for (int slot = 0; slot < 8; ++slot)
                if ((create & bitOf (slot)) != 0)
                {
                    auto& s = patternSlots[static_cast<std::size_t> (slot)];
                    s.working = std::make_unique<juce::XmlElement> (*capture);
                    s.committed = std::make_unique<juce::XmlElement> (*capture);
                    s.revision.fetch_add (1);
                    s.dirty.store (false);
                    s.occupied.store (true);
                }
        }
    }
}

void Processor::autosaveCurrentSlot (double nowMs)
{
    const int slot = currentSlot.load();
    const std::uint64_t edits = editCount.load();
    if (! validSlot (slot) || slot == discardSlot.load() || edits == autosavedEdits || nowMs - autosavedAtMs <= 300.0
        || graph == nullptr)
        return;
    autosavedEdits = edits;
    autosavedAtMs = nowMs;
    auto capture = capturePattern (*graph, true);
    const std::lock_guard<std::mutex> hold (slotMutex);
    auto& s = patternSlots[static_cast<std::size_t> (slot)];
    // The playing slot may have changed, or a switch or reload be on its way, while the capture ran.
    if (capture == nullptr || slot != currentSlot.load() || ! s.occupied.load() || launchFollowUp.load()
        || (reloadRequests.load() & bitOf (slot)) != 0)
        return;
    if (s.working == nullptr || ! s.working->isEquivalentTo (capture.get(), false))
    {
        s.working = std::move (capture);
        s.revision.fetch_add (1);
    }
    if (s.committed == nullptr || ! s.committed->isEquivalentTo (s.working.get(), false))
        s.committed = std::make_unique<juce::XmlElement> (*s.working);
    s.dirty.store (false);
}

void Processor::reloadSlotsPass()
{
    const std::uint32_t reload = reloadRequests.exchange (0);
    for (int slot = 0; slot < 8 && reload != 0; ++slot)
    {
        if ((reload & bitOf (slot)) == 0)
            continue;
        bool reloaded = false;
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            auto& s = patternSlots[static_cast<std::size_t> (slot)];
            if (s.committed != nullptr)
            {
                s.working = std::make_unique<juce::XmlElement> (*s.committed);
                s.revision.fetch_add (1);
                s.dirty.store (false);
                reloaded = true;
            }
        }
        // The playing slot is rebuilt from the saved copy; its live edits are never captured back.
        if (reloaded && slot == currentSlot.load())
        {
            discardSlot.store (slot);
            queuedSlot.store (slot);
            graphEpoch.fetch_add (1);
        }
    }
}

void Processor::saveSlotsPass()
{
    const std::uint32_t save = saveRequests.exchange (0);
    for (int slot = 0; slot < 8 && save != 0; ++slot)
    {
        if ((save & bitOf (slot)) == 0)
            continue;
        std::unique_ptr<juce::XmlElement> capture;
        if (slot == currentSlot.load() && graph != nullptr)
            capture = capturePattern (*graph, true);
        const std::lock_guard<std::mutex> hold (slotMutex);
        auto& s = patternSlots[static_cast<std::size_t> (slot)];
        if (capture != nullptr)
        {
            s.working = std::move (capture);
            s.revision.fetch_add (1);
        }
        if (s.working != nullptr)
            s.committed = std::make_unique<juce::XmlElement> (*s.working);
        s.dirty.store (false);
    }
}
