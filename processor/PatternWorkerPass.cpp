// The pattern worker's pass: everything done with the slots' documents and
// every graph build happens here, on the "kavro patterns" thread, in a fixed
// order. The audio thread only swaps the graphs built here in, and what it lets
// go of comes back here to be freed.
//
// Locks: the worker mutex for the whole pass; inside it the state lock and the
// slot mutex are taken one at a time, never one inside the other.

#include "processor/PluginProcessor.h"
#include "engine/Gesture.h"
#include "processor/ProcessorGraph.h"

#include <cmath>

namespace
{
bool validSlot (int slot) { return slot >= 0 && slot < 8; }

// "P3  NOT READY" for every slot, made once.
const std::array<juce::String, 8> notReadyTexts = [] {
    std::array<juce::String, 8> texts;
    for (int s = 0; s < 8; ++s)
        texts[static_cast<std::size_t> (s)] = "P" + juce::String (s + 1) + "  NOT READY";
    return texts;
}();
} // namespace

void Processor::patternWorkerPass()
{
    const std::lock_guard<std::mutex> pass (workerMutex);

    // 1. The live graph's evolution step: the graph is read under the lock, the
    // step runs without it and touches only the shell's job. Graphs are freed
    // only at the end of this pass, on this thread, so the graph outlives it.
    Graph* live = nullptr;
    {
        const juce::ScopedLock lock (stateLock);
        live = graph;
    }
    if (live != nullptr)
        live->shell.serviceEvolution();

    // 2. The gesture plan, rebuilt only when its input changed. Only copying
    // the tracks' part of the input holds the lock; hashing and planning run
    // without it.
    if (gestureInput == nullptr)
        gestureInput = std::make_unique<engine::gesture::Input>();
    bool gathered = false;
    {
        const juce::ScopedLock lock (stateLock);
        live = graph;
        if (live != nullptr && live->shell.sequencer.gestures.engaged())
        {
            live->shell.fillGestureInput (*gestureInput);
            gathered = true;
        }
        else if (live != nullptr)
        {
            live->shell.serviceGesture (nullptr); // republishes a new layer time only
        }
    }
    if (gathered)
        live->shell.serviceGestureInput (*gestureInput, nullptr);

    switchHandOverPass();                                          // 3
    autosaveCurrentSlot (juce::Time::getMillisecondCounterHiRes()); // 4
    slotRequestsPass();                                            // posted copies, 5
    grooveToAllPass();                                             // 6
    kitCopyPass();                                                 // 7
    trackCopyPass();
    trackPastePass();
    reloadSlotsPass();                                             // 8
    saveSlotsPass();                                               // 9
    buildRequestedPass();                                          // 10
    morphGraphsPass();                                             // 11
    zuradovuraPass();                                              // 12
    freeRetiredGraphs (juce::Time::getMillisecondCounterHiRes() * 0.001); // 13
    historyPass (juce::Time::getMillisecondCounterHiRes() * 0.001); // the pass ends with the history
}

void Processor::switchHandOverPass()
{
    if (! launchFollowUp.load())
        return;
    const int discarded = discardSlot.exchange (-1);
    Graph* outgoing = launchHandOver.outgoing.load();
    const int left = launchHandOver.slotLeft.load();
    const int entered = launchHandOver.slotEntered.load();

    // The slot left takes the pattern as it was played, unless a reload dropped its edits. The outgoing
    // graph may still ring out on the audio thread, so it is read under the lock.
    if (outgoing != nullptr && validSlot (left) && left != discarded && patternOccupied (left))
        if (auto capture = capturePattern (*outgoing, true))
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            auto& s = patternSlots[static_cast<std::size_t> (left)];
            s.committed = std::make_unique<juce::XmlElement> (*capture);
            s.working = std::move (capture);
            s.dirty.store (false);
            s.occupied.store (true);
            s.revision.fetch_add (1);
        }

    // The slot entered brings its parameters, scale and pads.
    if (validSlot (entered))
    {
        std::unique_ptr<juce::XmlElement> copy;
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            if (const auto* working = patternSlots[static_cast<std::size_t> (entered)].working.get())
                copy = std::make_unique<juce::XmlElement> (*working);
        }
        if (copy != nullptr)
        {
            applyPatternParameters (*copy);
            const juce::ScopedLock lock (stateLock);
            rebuildPadLayout();
        }
    }

    launchHandOver.outgoing.store (nullptr);
    launchFollowUp.store (false);
    energyResetRequest.store (true);
    // The new slot is saved soon by the autosave.
    edited.store (true);
    editCount.fetch_add (1);
}

void Processor::grooveToAllPass()
{
    if (! grooveToAllRequest.exchange (false) || graph == nullptr)
        return;
    const int current = currentSlot.load();
    const auto capture = capturePattern (*graph, true);
    const auto* groove = capture != nullptr ? capture->getChildByName ("groove") : nullptr;
    if (groove == nullptr)
        return;
    const std::lock_guard<std::mutex> hold (slotMutex);
    for (int slot = 0; slot < 8; ++slot)
    {
        auto& s = patternSlots[static_cast<std::size_t> (slot)];
        if (slot == current || ! s.occupied.load() || s.working == nullptr)
            continue;
        if (auto* old = s.working->getChildByName ("groove"))
            s.working->removeChildElement (old, true);
        s.working->addChildElement (new juce::XmlElement (*groove));
        s.committed = std::make_unique<juce::XmlElement> (*s.working);
        s.dirty.store (false);
        s.revision.fetch_add (1);
    }
}

void Processor::buildRequestedPass()
{
    const int r = queuedSlot.load();
    if (r < 0)
        return;
    if (r != currentSlot.load() && ! launchFollowUp.load())
        bakeLiveLayersInPass();
    if (r > 7 || sampleRate <= 0.0 || launchFollowUp.load())
        return;
    auto& slot = patternSlots[static_cast<std::size_t> (r)];

    // Requesting the playing slot saves it first, unless its edits are being dropped. Only a capture that
    // differs raises the revision: otherwise every pass until the launch would start the build again.
    if (r == currentSlot.load() && r != discardSlot.load() && graph != nullptr)
        if (auto capture = capturePattern (*graph, true))
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            slot.occupied.store (true);
            if (slot.working == nullptr || ! slot.working->isEquivalentTo (capture.get(), false))
            {
                slot.working = std::move (capture);
                slot.revision.fetch_add (1);
            }
        }

    {
        const juce::ScopedLock lock (stateLock);
        const auto* ready = fadeRegistry.hasReady ? fadeRegistry.ready : nullptr;
        if (ready != nullptr && ready->pattern == r && ready->buildKey == slot.revision.load())
            return;
        if (r == timedMorphTarget.load())
            return;
    }

    std::unique_ptr<juce::XmlElement> copy;
    std::uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        if (slot.working != nullptr)
            copy = std::make_unique<juce::XmlElement> (*slot.working);
        generation = slot.revision.load();
    }
    const int epoch = graphEpoch.load();
    // A launch takes only a graph built from the slot's present document.
    slotSerial[static_cast<std::size_t> (r)].store (generation);

    std::unique_ptr<Graph> built;
    if (copy != nullptr)
        built = buildGraph (*copy, r, generation, nullptr, 0);
    if (built == nullptr)
    {
        int expected = r;
        queuedSlot.compare_exchange_strong (expected, -1);
        flashMessage (notReadyTexts[static_cast<std::size_t> (r)]);
        return;
    }

    {
        const juce::ScopedLock lock (stateLock);
        if (graphEpoch.load() == epoch)
        {
            if (fadeRegistry.hasReady)
                fadeRegistry.retire (fadeRegistry.ready);
            fadeRegistry.ready = built.release();
            fadeRegistry.hasReady = true;
        }
    }
    // A build overtaken by a reload, a new rate or a return home is dropped here, on the worker.
    built.reset();
}

float Processor::morphAnchorReal (unsigned slot) const
{
    if (slot > 7 || ! patternOccupied (static_cast<int> (slot)))
        return -1.0f;
    if (! morphPathIsAuto())
        return morphAnchors[slot].load();
    // An even path over the occupied slots, in slot order.
    int occupied = 0, below = 0;
    for (int s = 0; s < 8; ++s)
        if (patternOccupied (s))
        {
            ++occupied;
            if (s < static_cast<int> (slot))
                ++below;
        }
    if (occupied < 2)
        return -1.0f;
    return static_cast<float> (below) / static_cast<float> (occupied - 1);
}

bool Processor::morphPathIsAuto() const
{
    for (int s = 0; s < 8; ++s)
        if (patternOccupied (s) && morphAnchors[static_cast<std::size_t> (s)].load() >= 0.0f)
            return false;
    return true;
}

void Processor::morphGraphsPass()
{
    if (sampleRate <= 0.0 || launchFollowUp.load())
        return;
    const bool pathWanted = ! morphPathIsAuto() || stripMorph.load();
    for (int j = 0; j < 8; ++j)
    {
        const auto index = static_cast<std::size_t> (j);
        const bool wanted = morphAnchorReal (static_cast<unsigned> (j)) >= 0.0f && pathWanted
                            && j != currentSlot.load();
        auto& slot = patternSlots[index];
        bool needed = false;
        {
            const juce::ScopedLock lock (stateLock);
            Graph*& held = slotGraphs[index];
            // A graph still heard in a fade or a morph stays until that ends.
            if (held != nullptr && ! wanted && held != graph && ! held->sounding && ! held->fading)
            {
                fadeRegistry.retire (held);
                held = nullptr;
                continue;
            }
            needed = held == nullptr || held->buildKey != slot.revision.load();
        }
        if (! wanted || ! needed)
            continue;

        std::unique_ptr<juce::XmlElement> copy;
        std::uint64_t generation = 0;
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            if (slot.working == nullptr)
                continue;
            copy = std::make_unique<juce::XmlElement> (*slot.working);
            generation = slot.revision.load();
        }
        const int epoch = graphEpoch.load();
        auto built = buildGraph (*copy, j, generation, nullptr, 0);
        if (built != nullptr)
        {
            const juce::ScopedLock lock (stateLock);
            Graph*& held = slotGraphs[index];
            const bool busy = held != nullptr && (held->sounding || held->fading || held == graph);
            if (graphEpoch.load() == epoch && ! busy && graph != nullptr)
            {
                fadeRegistry.retire (held);
                held = built.release();
                for (unsigned t = 0; t < Graph::kTracks; ++t)
                {
                    held->shell.tracks[t].setMuted (graph->shell.tracks[t].muted != 0);
                    held->shell.tracks[t].setSoloOut (graph->shell.tracks[t].soloOut != 0);
                }
                held->soloSet = graph->soloSet;
            }
        }
        built.reset(); // not taken: dropped on the worker
        return;        // one morph graph per pass
    }
}
