#include "processor/PluginProcessor.h"
#include "processor/AbletonLink.h"
#include "processor/ProcessorGraph.h"
#include "engine/RenderPool.h"
#include "engine/machines/ensemble/Zuradovura.h"
#include "fx/master/Chain.h"
#include "sampling/InstrumentPreferences.h"
#include "support/Log.h"

#include <juce_data_structures/juce_data_structures.h>

#include <system_error>

#include <algorithm>

namespace
{
void zeroFill (std::vector<float>& data, std::size_t channels, std::uint64_t frames)
{
    data.assign (channels * static_cast<std::size_t> (frames), 0.0f);
}
} // namespace

void Processor::allocateBuffers (unsigned frames)
{
    bufferFrames = frames == 0 ? 1u : frames;
    const auto n = static_cast<std::size_t> (bufferFrames);

    // Pointers are recomputed right after each assignment so none points into a freed vector.
    for (auto* pair : { &machineOut, &trackOut, &frontOut })
    {
        zeroFill (pair->data, 16, bufferFrames);
        for (std::size_t t = 0; t < 8; ++t)
        {
            pair->left[t] = pair->data.data() + (2 * t) * n;
            pair->right[t] = pair->data.data() + (2 * t + 1) * n;
        }
    }

    zeroFill (bleedLaneData, 80, bufferFrames);
    for (std::size_t t = 0; t < 8; ++t)
    {
        auto* base = bleedLaneData.data() + 10 * t * n;
        auto& lane = bleedLanes[t];
        float** slots[] = { &lane.preDelay[0], &lane.preDelay[1], &lane.reverbFeed[0], &lane.reverbFeed[1],
                            &lane.delaySend[0], &lane.delaySend[1], &lane.reverbSend[0], &lane.reverbSend[1],
                            &lane.bleedIn[0], &lane.bleedIn[1] };
        for (std::size_t c = 0; c < 10; ++c)
            *slots[c] = base + c * n;
    }

    zeroFill (fadeBuffers, 32, bufferFrames);
    for (std::size_t t = 0; t < 8; ++t)
    {
        fadeFrontCopyLeft[t] = fadeBuffers.data() + (4 * t) * n;
        fadeFrontCopyRight[t] = fadeBuffers.data() + (4 * t + 1) * n;
        fadeKeySumLeft[t] = fadeBuffers.data() + (4 * t + 2) * n;
        fadeKeySumRight[t] = fadeBuffers.data() + (4 * t + 3) * n;
    }
    fadeFrontCopied = false;

    zeroFill (layerBuffers.data, 20, bufferFrames);
    for (std::size_t t = 0; t < 8; ++t)
    {
        layerBuffers.left[t] = layerBuffers.data.data() + (2 * t) * n;
        layerBuffers.right[t] = layerBuffers.data.data() + (2 * t + 1) * n;
    }
    for (std::size_t i = 0; i < 4; ++i)
        layerBuffers.extra[i] = layerBuffers.data.data() + (16 + i) * n;

    allocateBlockBuffers (bufferFrames);
}

void Processor::prepareToPlay (double rate, int block)
{
    // The block path decides per block whether to render in parallel.
    renderPool->setParallel (false);
    if (rate > 0.0 && block > 0)
        renderPool->setPeriod (block * 1000.0 / rate);
    try
    {
        renderPool->start (0);
    }
    catch (const std::system_error& e)
    {
        // Fewer workers than wanted: the audio thread renders with those that started.
        report::log ("error", "render pool: " + juce::String (e.what()));
    }

    if (! backgroundInstance)
    {
        startReportSession();
        useZuradovuraDirectory();
    }
    startMidiSender();
    if (link != nullptr)
        link->prepare();

    noteEdit();

    // A rate of 0 (no device yet) would leave the master filters undefined.
    masterChain->prepare (rate > 0.0 ? rate : 48000.0, static_cast<unsigned> (std::max (1, block)));
    masterChain->reset();

    const auto scratchFrames = static_cast<std::size_t> (std::max (8192, block));
    masterScratchLeft.assign (scratchFrames, 0.0f);
    masterScratchRight.assign (scratchFrames, 0.0f);

    // The remote panel belongs to the live instrument; a later prepare keeps the running server.
    if (! backgroundInstance)
        startPanel();
    applyMachineChanges();

    const juce::ScopedLock lock (stateLock);
    sampleRate = rate;

    // Without a device to ask, the block itself is the output latency.
    DeviceFigures device;
    if (standaloneDevice != nullptr && standaloneDevice (device))
    {
        outputLatency = static_cast<double> (device.outputLatency + device.bufferSize) / std::max (device.rate, 1.0);
        roundTripLatency = static_cast<std::int64_t> (device.inputLatency) + device.outputLatency + 2 * static_cast<std::int64_t> (device.bufferSize);
    }
    else
    {
        outputLatency = static_cast<double> (std::max (block, 0)) / std::max (rate, 1.0);
        roundTripLatency = 0;
    }
    outputLatency = std::clamp (outputLatency, 0.0, 0.25);

    applyMachineMidiMode();
    if (! backgroundInstance)
        recordOffsetMs = std::clamp (instrumentPreferences().getDoubleValue ("recordOffsetMs", 0.0), -100.0, 100.0);
    narrowRandomConditions = ! instrumentPreferences().getBoolValue ("wideRandomConditions", false);

    prepareGeneration.fetch_add (1);

    allocateBuffers (static_cast<unsigned> (std::max (1, block)));
    maxPieceFrames = bufferFrames;
    pieceMidi.ensureSize (8192);

    // Graphs built for the old rate are dropped; the current one is prepared again.
    retireGraphsForNewRate();
    if (graph != nullptr)
    {
        prepareGraph (*graph, 0);
        // One render warms the machines up; its output is not used.
        graph->shell.processTracks (machineOut.left.data(), machineOut.right.data(), static_cast<unsigned> (bufferFrames));
    }

    if (reportStarted)
        reportAudio (rate, block);
}

void Processor::useZuradovuraDirectory()
{
    if (backgroundInstance)
        return;
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("KAVRO")
                            .getChildFile ("Zuradovuras");
    engine::zuradovura::store().setDirectory (folder.getFullPathName().toStdString());
}

void Processor::reportAudio (double rate, int block)
{
    report::log ("audio", juce::String (rate, 0) + " Hz, " + juce::String (block) + " frames per block, output latency "
                              + juce::String (outputLatency * 1000.0, 1) + " ms, round trip "
                              + juce::String (roundTripLatency) + " samples");
}

void Processor::releaseResources()
{
    // Only the calling thread renders while audio is stopped.
    renderPool->start (1);
}
