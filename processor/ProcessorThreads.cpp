#include "processor/PluginProcessor.h"
#include "engine/Gesture.h"
#include "processor/PatternWorker.h"
#include "processor/ProcessorGraph.h"
#include "processor/ProcessorWorkerStates.h"

#include <cstdlib>

void Processor::NamingStateDeleter::operator() (NamingState* state) const noexcept { delete state; }

Processor::NamingState* Processor::makeNamingState() { return new NamingState(); }

std::optional<int> Processor::constructionKitSeed()
{
    if (std::getenv ("KAVRO_FIXED_KIT") != nullptr)
        return std::nullopt;
    if (const char* seed = std::getenv ("KAVRO_KIT_SEED"))
        return std::atoi (seed);
    return static_cast<int> (juce::Time::currentTimeMillis() & 0x7fffffff);
}

void Processor::startPatternWorkers()
{
    patternWorker = std::make_unique<PatternWorker> ("kavro patterns", [this] { patternWorkerPass(); });
    patternWorker->startThread();
}

void Processor::startSideWorkers()
{
    previewState = std::make_unique<PreviewState>();
    namingState.reset (makeNamingState());
    previewWorker = std::make_unique<PatternWorker> ("kavro preview", [this] {
        namingPass();
        previewPass();
    });
    previewWorker->startThread (juce::Thread::Priority::low);

    laneState = std::make_unique<LaneState>();
    lanesWorker = std::make_unique<PatternWorker> ("kavro lanes", [this] { lanesPass(); });
    lanesWorker->startThread (juce::Thread::Priority::low);
}

void Processor::stopPatternWorkers()
{
    std::unique_ptr<PatternWorker>* workers[] = { &lanesWorker, &previewWorker, &patternWorker };
    for (auto* w : workers)
        if (*w != nullptr)
        {
            (*w)->signalThreadShouldExit();
            (*w)->notify();
        }
    for (auto* w : workers)
        if (*w != nullptr)
        {
            (*w)->stopAndReport (60000);
            w->reset();
        }
}

void Processor::wakePatternWorker()
{
    if (patternWorker != nullptr)
        patternWorker->notify();
}

void Processor::requestPreview()
{
    if (previewState == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock (previewState->mutex);
        previewState->requested = true;
    }
    if (previewWorker != nullptr)
        previewWorker->notify();
}

void Processor::requestDealtPresetName()
{
    if (namingState == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock (namingState->mutex);
        namingState->requested = true;
    }
    if (previewWorker != nullptr)
        previewWorker->notify();
}

void Processor::requestLanes()
{
    // Nobody wakes the lanes worker: it picks the request up on its next cycle.
    if (laneState == nullptr)
        return;
    std::lock_guard<std::mutex> lock (laneState->mutex);
    laneState->requested = true;
}

void Processor::patternWorkerPass()
{
    // The live graph's evolution pass: the graph is read under the lock, the
    // pass runs without it and touches only the shell's job. Graphs are freed
    // only below, on this thread, so the graph outlives the pass.
    Graph* live = nullptr;
    {
        const juce::ScopedLock lock (stateLock);
        live = graph;
    }
    if (live != nullptr)
        live->shell.serviceEvolution();
    // The gesture plan is rebuilt only when its input changed. Only copying
    // the tracks' part of the input holds the graph lock; hashing and
    // planning run without it (the graph stays: it is freed only below).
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
    // Building slots, pastes and history join here as their owners arrive.
    const std::lock_guard<std::mutex> pass (workerMutex);
    slotRequestsPass();
    kitCopyPass();
    zuradovuraPass();
    freeRetiredGraphs();
    historyPass (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void Processor::namingPass()
{
    std::lock_guard<std::mutex> lock (namingState->mutex);
    namingState->requested = false;
}

void Processor::previewPass()
{
    std::lock_guard<std::mutex> lock (previewState->mutex);
    previewState->requested = false;
}

void Processor::lanesPass()
{
    std::lock_guard<std::mutex> lock (laneState->mutex);
    laneState->requested = false;
}
