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
