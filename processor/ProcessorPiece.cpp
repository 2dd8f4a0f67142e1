// One piece of a host block: the audio thread's fixed schedule, under the
// state lock. Controller events and MIDI come before the launch decision, the
// launch splits the render, the pattern mix is finished before the master
// stages, and meters and watches see the final output.

#include "processor/PluginProcessor.h"
#include "processor/BlockViews.h"
#include "processor/BlockWatches.h"
#include "processor/ProcessorGraph.h"
#include "engine/RenderPool.h"
#include "engine/Threads.h"
#include "fx/master/Chain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sched.h>

std::atomic<std::uint32_t> g_shellLockMisses { 0 };

namespace
{
using Steady = std::chrono::steady_clock;

void raise (std::atomic<float>& hold, float value) noexcept
{
    auto seen = hold.load (std::memory_order_relaxed);
    while (value > seen && ! hold.compare_exchange_weak (seen, value, std::memory_order_relaxed))
    {
    }
}

std::int64_t steadyNanos (Steady::time_point t) noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}
} // namespace

void Processor::spikeMark (std::uint8_t stage) noexcept
{
    if (spikeWatch != nullptr)
        spikeWatch->mark (stage);
}

void Processor::spikeCollect() noexcept
{
    if (spikeWatch == nullptr)
        return;
    auto& record = spikeWatch->current;
    if (graph != nullptr)
    {
        for (std::size_t t = 0; t < 8; ++t)
        {
            record.trackRender[t] = SpikeWatch::addMicros (record.trackRender[t], graph->shell.renderNanos[t] / 1000);
            graph->shell.renderNanos[t] = 0;
        }
    }
    if (renderPool != nullptr)
    {
        auto& pool = *renderPool;
        record.poolWait = SpikeWatch::addMicros (record.poolWait, pool.waitNanos / 1000);
        record.poolRuns = static_cast<std::uint16_t> (std::min<std::uint32_t> (record.poolRuns + pool.runs, 0xffff));
        record.poolTasks = static_cast<std::uint16_t> (std::min<std::uint32_t> (record.poolTasks + pool.jobsDispatched, 0xffff));
        record.callerTasks = static_cast<std::uint16_t> (std::min<std::uint32_t> (record.callerTasks + pool.callerJobs, 0xffff));
        record.poolSpread = pool.isParallel() ? 1 : 0;
        pool.waitNanos = 0;
        pool.runs = pool.jobsDispatched = pool.callerJobs = 0;
    }
}

double Processor::imageSignatureOf (const Graph& g) noexcept
{
    // Each value weighted by its place, so any single change moves the sum.
    double sum = 0.0;
    for (std::size_t t = 0; t < Graph::kTracks; ++t)
    {
        for (std::size_t j = 0; j < Graph::kWide && j < 328; ++j)
            sum += static_cast<double> (g.knobImage[t][j]) * static_cast<double> (j + 1 + 131 * t);
        for (std::size_t j = 0; j < Graph::kStageParams; ++j)
            sum += static_cast<double> (g.image.tracks[t][j]) * static_cast<double> (j + 7 + 977 * t);
    }
    for (std::size_t k = 0; k < Graph::kStageParams; ++k)
        sum += static_cast<double> (g.image.rack[k]) * static_cast<double> (11 + 3 * k);
    return sum;
}

void Processor::runMasterChain (juce::AudioBuffer<float>& main, std::uint32_t samples) noexcept
{
    if (masterChain == nullptr || main.getNumChannels() == 0 || samples == 0)
        return;
    auto* left = main.getWritePointer (0);
    if (main.getNumChannels() > 1)
    {
        masterChain->process (left, main.getWritePointer (1), samples);
        return;
    }
    // A mono output runs the chain on a copy for its right side.
    if (masterScratchRight.size() < samples)
        return;
    std::copy (left, left + samples, masterScratchRight.data());
    masterChain->process (left, masterScratchRight.data(), samples);
}

void Processor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto pieceStart = Steady::now();
    spikeMark (SpikeWatch::outside);

    const int samplesInt = buffer.getNumSamples();
    const auto samples = static_cast<std::uint32_t> (std::max (samplesInt, 0));

    // The input is heard by the arranger's recorder before the buffer is cleared
    // (once the arranger lands); then the whole buffer becomes the output.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // The main output: the first bus's channels when the processor has track buses.
    int mainFirst = 0, mainChannels = buffer.getNumChannels();
    if (getBusCount (false) >= 2)
    {
        auto* bus = getBus (false, 0);
        mainChannels = bus != nullptr ? bus->getNumberOfChannels() : 0;
        mainFirst = getChannelIndexInProcessBlockBuffer (false, 0, 0);
        mainChannels = std::max (0, std::min (mainChannels, buffer.getNumChannels() - mainFirst));
    }
    juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers() + mainFirst, mainChannels, samplesInt);

    juce::ScopedNoDenormals noDenormals;
    if (! main.hasBeenCleared())
        main.clear();

    if (samples == 0)
    {
        midi.clear();
        return;
    }

    // The lock, with a deadline of a third of the piece (at most 8 ms).
    if (! stateLock.tryEnter())
    {
        double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
        if (rate <= 0.0)
            rate = 48000.0;
        const double budgetMs = std::min (samples * 1000.0 / rate / 3.0, 8.0);
        const auto lockStart = Steady::now();
        bool got = false;
        while (std::chrono::duration<double, std::milli> (Steady::now() - lockStart).count() < budgetMs)
        {
            sched_yield();
            if (stateLock.tryEnter())
            {
                got = true;
                break;
            }
        }
        if (! got)
        {
            g_shellLockMisses.fetch_add (1);
            midi.clear();
            return;
        }
    }
    struct Unlock
    {
        juce::CriticalSection& lock;
        ~Unlock() { lock.exit(); }
    } unlock { stateLock };
    spikeMark (SpikeWatch::lock);

    // Nothing renders before prepare has sized the work buffers.
    if (bufferFrames == 0 || graph == nullptr)
    {
        midi.clear();
        return;
    }
    // Buffers are sized by prepare; a longer piece is cut to fit rather than grow them here.
    if (bufferFrames < samples)
    {
        for (std::uint32_t at = 0; at < samples;)
        {
            const auto length = static_cast<int> (std::min<std::uint64_t> (samples - at, bufferFrames));
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), static_cast<int> (at), length);
            // Each part hears the piece's MIDI that falls inside it (storage reserved by prepare).
            partMidi.clear();
            for (const auto event : midi)
                if (event.samplePosition >= static_cast<int> (at) && event.samplePosition < static_cast<int> (at) + length)
                    partMidi.addEvent (event.data, event.numBytes, event.samplePosition - static_cast<int> (at));
            processPiece (part, partMidi);
            at += static_cast<std::uint32_t> (length);
        }
        midi.clear();
        return;
    }

    pieceSamples.exchange (samples);
    pieceStartSample = static_cast<std::int64_t> (historyClock);
    updateTransport();
    if (graph != nullptr && graph->shell.jobState.load() == 1)
        wakePatternWorker();
    spikeMark (SpikeWatch::transport);

    if (graph != nullptr && ! launchFollowUp.load())
    {
        refreshImage (*graph);
        const double signature = imageSignatureOf (*graph);
        if (signature != imageSignature || std::isnan (signature) || std::isnan (imageSignature))
        {
            imageSignature = signature;
            editCount.fetch_add (1);
        }
    }
    spikeMark (SpikeWatch::image);

    if (graph != nullptr)
    {
        pushParameters (*graph);
        pushStageParameters (*graph, 0, -1);
    }
    spikeMark (SpikeWatch::params);

    handleMidi (midi, samples);
    drainKeyboard();
    runFoldTake (samples);
    applyPanelEvents();
    spikeMark (SpikeWatch::midi);
    spikeMark (SpikeWatch::midiplugins);

    midi.clear();
    midiClock (samples);

    // Sampling tap: only while sampling is armed or running.
    tapTrack = -1;
    const bool tapWanted = sampleState == 1 || sampleState == 2;
    if (tapWanted && sampleSource >= 0 && sampleSource < 8 && tapBuffers[0].size() >= samples
        && tapBuffers[1].size() >= samples)
    {
        tapTrack = sampleSource;
        std::fill_n (tapBuffers[0].data(), samples, 0.0f);
        std::fill_n (tapBuffers[1].data(), samples, 0.0f);
    }

    // Track outputs: for direct outputs and for a host that enabled the track buses.
    bool outputsWanted = directOutMask != 0;
    for (int b = 1; b < getBusCount (false) && ! outputsWanted; ++b)
        if (auto* bus = getBus (false, b); bus != nullptr && bus->getNumberOfChannels() > 0 && bus->isEnabled())
            outputsWanted = true;
    trackOutputsOn = outputsWanted && trackOutputs.data.size() >= 16u * samples && bufferFrames >= samples;
    if (trackOutputsOn)
        for (std::size_t t = 0; t < 8; ++t)
        {
            std::fill_n (trackOutputs.left[t], samples, 0.0f);
            std::fill_n (trackOutputs.right[t], samples, 0.0f);
        }

    // Launch split.
    const auto launchAt = std::min (launchOffsetInBlock (samples), samples);
    const std::uint32_t timedEnd = samples;
    const auto first = std::min (timedEnd, launchAt);

    // The arranger workspace may silence the pattern engine completely.
    composePadsLive = false;
    patternRenderSkipped = (patternDuckReasons.load() & 4u) != 0 && patternDuckLevel >= 1.0f
                           && patternDuckTarget.load() >= 1.0f && ! composePadsLive;

    if (first > 0 && ! patternRenderSkipped)
        renderSpan (main, 0, std::min (samples, first));
    if (first < samples)
    {
        if (launchAt < samples)
            launchReady (launchAt, false);
        if (! patternRenderSkipped)
            renderSpan (main, first, samples - first);
    }
    spikeMark (SpikeWatch::setup);
    spikeMark (SpikeWatch::masterfx);

    trackOutputSamples = trackOutputsOn ? samples : 0;
    spikeMark (SpikeWatch::record);

    if (main.getNumChannels() > 0)
    {
        // The pattern duck: everything mixed so far bows out for the arranger's previews and workspace.
        float target = patternDuckTarget.load();
        double rampSeconds = patternDuckSeconds.load();
        const auto reasons = patternDuckReasons.load();
        if (composePadsLive && (reasons == 0 || reasons == 4))
        {
            target = 0.0f;
            rampSeconds = 0.01;
        }
        if (target > 0.0f || patternDuckLevel > 0.0f)
        {
            const auto step = static_cast<float> (1.0 / (std::max (sampleRate, 8000.0) * std::max (rampSeconds, 1.0e-6)));
            auto* left = main.getWritePointer (0);
            auto* right = main.getNumChannels() > 1 ? main.getWritePointer (1) : nullptr;
            for (std::uint32_t i = 0; i < samples; ++i)
            {
                patternDuckLevel = patternDuckLevel < target ? std::min (patternDuckLevel + step, target)
                                                             : std::max (patternDuckLevel - step, target);
                const float keep = 1.0f - patternDuckLevel;
                left[i] *= keep;
                if (right != nullptr)
                    right[i] *= keep;
            }
        }
    }
    spikeMark (SpikeWatch::compose);

    runMasterChain (main, samples);
    spikeMark (SpikeWatch::masterchain);

    // Output peaks.
    {
        float largest = 0.0f;
        for (int c = 0; c < main.getNumChannels(); ++c)
        {
            const auto range = main.hasBeenCleared() ? juce::Range<float>() : main.findMinMax (c, 0, samplesInt);
            const float peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
            largest = std::max (largest, peak);
            if (c == 0)
            {
                raise (outputPeakL, peak);
                raise (windowOutputPeakL, peak);
                if (main.getNumChannels() == 1)
                {
                    raise (outputPeakR, peak);
                    raise (windowOutputPeakR, peak);
                }
            }
            else
            {
                raise (outputPeakR, peak);
                raise (windowOutputPeakR, peak);
            }
        }
        raise (peakHold[8], largest);
    }

    historyClock += samples;
    beatClock += transportTempo * samples / std::max (sampleRate, 1.0) / 60.0;

    if (main.getNumChannels() > 0)
    {
        auto* left = main.getWritePointer (0);
        auto* right = main.getNumChannels() > 1 ? main.getWritePointer (1) : left;
        const double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
        if (retroGlance != nullptr)
            retroGlance->write (left, right, samples, rate);
        if (audition != nullptr)
            audition->process (left, right == left ? nullptr : right, samples, rate);
        main.setNotClear();
    }

    deliverTrackOutputs (buffer, samples);

    if (asyncCountdown > samples)
        asyncCountdown -= samples;
    else
    {
        asyncCountdown = static_cast<std::uint32_t> (std::max (getSampleRate(), 0.0) / 30.0);
        if (! previewInstance)
            triggerAsyncUpdate();
    }
    spikeMark (SpikeWatch::output);

    // Load of this piece, and from it how the next pieces use the render pool.
    const auto loadTime = Steady::now();
    const double seconds = sampleRate > 0.0 ? samples / sampleRate : 0.0;
    const double pieceLoad = seconds > 0.0 ? std::chrono::duration<double> (loadTime - pieceStart).count() / seconds : 0.0;
    load.store (pieceLoad);
    const double smoothed = loadSmoothed.load();
    loadSmoothed.store (pieceLoad > smoothed ? pieceLoad : 0.92 * smoothed + 0.08 * pieceLoad);
    pieceCount.fetch_add (1);
    audioThreadHandle.store (engine::currentThreadHandle());
    if (renderPool != nullptr)
        parallelDecision.decideParallel (*renderPool, pieceLoad, seconds);
    spikeMark (SpikeWatch::publish);

    if (clickWatch != nullptr && main.getNumChannels() > 0)
    {
        clickWatch->pieceSamples = samples;
        clickWatch->listen (8, main.getReadPointer (0), main.getNumChannels() > 1 ? main.getReadPointer (1) : nullptr,
                            samples);
    }
    spikeMark (SpikeWatch::clicks);

    if (pieceLoad > 0.5)
        over50.fetch_add (1);
    if (pieceLoad > 0.8)
        over80.fetch_add (1);
    if (pieceLoad > 1.0)
        dropouts.fetch_add (1);
    if (pieceLoad > loadWorst.load())
    {
        loadWorst.store (pieceLoad);
        loadWorstTime.store (steadyNanos (loadTime));
    }
}

void Processor::allocateBlockBuffers (std::uint64_t frames)
{
    // Like the scratch pairs, these never hold fewer than 8192 frames.
    const auto n = static_cast<std::size_t> (std::max<std::uint64_t> (frames, 8192));
    for (auto& tap : tapBuffers)
        tap.assign (n, 0.0f);
    partMidi.ensureSize (8192);
    trackOutputs.data.assign (16 * n, 0.0f);
    for (std::size_t t = 0; t < 8; ++t)
    {
        trackOutputs.left[t] = trackOutputs.data.data() + (2 * t) * n;
        trackOutputs.right[t] = trackOutputs.data.data() + (2 * t + 1) * n;
    }
}

void Processor::deliverTrackOutputs (juce::AudioBuffer<float>& buffer, std::uint32_t samples) noexcept
{
    for (int b = 1; b < getBusCount (false) && b <= 8; ++b)
    {
        auto* bus = getBus (false, b);
        if (bus == nullptr || bus->getNumberOfChannels() == 0)
            continue;
        const auto t = static_cast<std::size_t> (b - 1);
        const int first = getChannelIndexInProcessBlockBuffer (false, b, 0);
        for (int c = 0; c < bus->getNumberOfChannels() && c < 2; ++c)
        {
            const int channel = first + c;
            if (channel < 0 || channel >= buffer.getNumChannels())
                continue;
            auto* out = buffer.getWritePointer (channel);
            if (trackOutputSamples >= samples && trackOutputsOn)
                std::copy_n (c == 0 ? trackOutputs.left[t] : trackOutputs.right[t], samples, out);
            else
                std::fill_n (out, samples, 0.0f);
        }
    }
}
