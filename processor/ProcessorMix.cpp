// Render spans: the current graph, the morph partners and the graphs fading
// out after a launch are rendered (machines, then the track chains on the
// render pool) and mixed into the main output with their levels, mutes, morph
// weights and span gains.

#include "processor/PluginProcessor.h"
#include "processor/BlockWatches.h"
#include "processor/ProcessorGraph.h"
#include "processor/ProcessorEffects.h"
#include "engine/RenderPool.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kMixLevel = static_cast<FxParam> (196);
constexpr auto kStageFinish = static_cast<FxParam> (147);
constexpr auto kFinComp = static_cast<FxParam> (134);
constexpr auto kFinSc = static_cast<FxParam> (164);
constexpr auto kDelayType = static_cast<FxParam> (0);
constexpr auto kDelaySend = static_cast<FxParam> (1);
constexpr auto kLayerIn = static_cast<FxParam> (208);
constexpr auto kLayerGhost = static_cast<FxParam> (209);
constexpr int kReservoir = 9;

void raise (std::atomic<float>& hold, float value) noexcept
{
    auto seen = hold.load (std::memory_order_relaxed);
    while (value > seen && ! hold.compare_exchange_weak (seen, value, std::memory_order_relaxed))
    {
    }
}

// A choice value: rounded to the nearest integer, halves to the even neighbour.
int choiceOf (float v) noexcept
{
    return std::isfinite (v) ? static_cast<int> (std::nearbyint (v)) : 0;
}

float fadeCurve (double x) noexcept
{
    if (x <= 0.0)
        return 1.0f;
    if (x >= 1.0)
        return 0.0f;
    return static_cast<float> (std::pow (std::max (std::cos (x * juce::MathConstants<double>::halfPi), 0.0), 1.25));
}
} // namespace

void Processor::fadeGains (engine::patternfade::Transition& tr, double beatStart, double beatEnd, std::uint32_t count,
                           float& gainStart, float& gainEnd) noexcept
{
    gainStart = gainEnd = 0.0f;
    if (tr.kind != 0)
    {
        // Timed in beats: a quarter cosine, bent by the power 1.25.
        if (tr.fadeBeats > 0.0)
        {
            gainStart = fadeCurve ((beatStart - tr.launchPpq) / tr.fadeBeats);
            gainEnd = fadeCurve ((beatEnd - tr.launchPpq) / tr.fadeBeats);
        }
        tr.elapsedSamples += count;
        return;
    }
    // Timed in samples: a straight line.
    if (tr.quickSamples > 0)
    {
        const auto e = static_cast<double> (tr.elapsedSamples);
        const auto q = static_cast<double> (tr.quickSamples);
        gainStart = static_cast<float> (std::max (1.0 - e / q, 0.0));
        gainEnd = static_cast<float> (std::max (1.0 - (e + count) / q, 0.0));
    }
    tr.elapsedSamples += count;
}

float Processor::mixLevelGain (float dB) noexcept
{
    if (! (dB > -100.0f) || dB <= -59.5f)
        return 0.0f;
    return std::pow (10.0f, dB * 0.05f);
}

Processor::ListenMap Processor::listeningIn (const Graph& g) const
{
    ListenMap map;
    for (std::uint32_t j = 0; j < 8; ++j)
    {
        if (fxValue (g, j, kStageFinish) > 0.5f && fxValue (g, j, kFinComp) > 0.0f)
        {
            const int s = choiceOf (fxValue (g, j, kFinSc));
            if (s >= 0 && s < 8 && s != static_cast<int> (j))
                map.keySource[static_cast<std::size_t> (s)] = map.needed[static_cast<std::size_t> (s)] = true;
        }
        if (choiceOf (fxValue (g, j, kDelayType)) == kReservoir)
        {
            const float a = std::clamp (fxValue (g, j, kDelaySend), 0.0f, 1.0f);
            const int n = static_cast<int> (a * 9.0f);
            const auto source = static_cast<std::size_t> (n == 0 ? static_cast<int> (j) : std::min (n - 1, 7));
            if (source != j)
                map.heardAnyway[source] = map.needed[source] = true;
            map.analysed[source] = true;
        }
        if (fxValue (g, j, kLayerIn) > 0.5f && fxValue (g, j, kLayerGhost) > 0.5f)
            map.heardAnyway[j] = map.needed[j] = true;
    }
    return map;
}

void Processor::setMutedEverywhere (std::uint32_t track, bool muted)
{
    if (track > 7 || graph == nullptr)
        return;
    const auto bit = static_cast<std::uint8_t> (1u << track);
    graph->muteMask = static_cast<std::uint8_t> (muted ? (graph->muteMask | bit) : (graph->muteMask & ~bit));
    auto apply = [&] (Graph* g) {
        if (g != nullptr)
            g->shell.tracks[track].setMuted (muted);
    };
    apply (graph);
    for (int i = 0; i < fadeRegistry.fadingCount; ++i)
        apply (fadeRegistry.fading[static_cast<std::size_t> (i)].graph);
    for (auto* g : slotGraphs)
        if (g != nullptr && g->sounding)
            apply (g);
}

float Processor::trackPeakForTest (std::uint32_t track) const
{
    if (track > 7 || trackOut.data.empty())
        return 0.0f;
    const auto n = std::min<std::uint64_t> (bufferFrames, pieceSamples.load());
    float peak = 0.0f;
    for (std::uint64_t i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (trackOut.left[track][i]), std::abs (trackOut.right[track][i]) });
    return peak;
}

void Processor::renderMorphGraph (Graph& g, juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count,
                                  float rampFrom, float rampTo)
{
    renderGraph (g, count, g.fading);
    mixGraph (g, main, start, count, 1.0f, 1.0f, rampFrom, rampTo);
}

void Processor::renderSpan (juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count)
{
    if (count == 0 || graph == nullptr)
        return;
    // Work buffers never grow here: a span longer than them renders only what fits.
    count = static_cast<std::uint32_t> (std::min<std::uint64_t> (count, bufferFrames));
    if (count == 0)
        return;
    spikeMark (SpikeWatch::setup);
    spanOffset = start;
    const auto pieceLength = static_cast<float> (std::max<std::uint32_t> (pieceSamples.load(), 1));

    auto& g = *graph;
    prepareMidiOut (g, start, count);
    renderGraph (g, count, false);

    fadeFrontCopied = false;
    if (fadeRegistry.fadingCount > 0 && bufferFrames >= count)
    {
        for (std::size_t t = 0; t < 8; ++t)
        {
            std::copy_n (frontOut.left[t], count, fadeFrontCopyLeft[t]);
            std::copy_n (frontOut.right[t], count, fadeFrontCopyRight[t]);
        }
        fadeFrontCopied = true;
    }

    const float rampFrom = static_cast<float> (start) / pieceLength;
    const float rampTo = static_cast<float> (start + count) / pieceLength;
    mixGraph (g, main, start, count, 1.0f, 1.0f, rampFrom, rampTo);

    for (auto* partner : slotGraphs)
        if (partner != nullptr && partner != graph && (partner->sounding || partner->fading))
            renderMorphGraph (*partner, main, start, count, rampFrom, rampTo);

    double beatStart = transportPpq, beatEnd = transportPpq;
    if (transportPlaying && sampleRate > 0.0)
    {
        beatStart = transportPpq + (transportTempo / 60.0) * start / sampleRate;
        beatEnd = transportPpq + (transportTempo / 60.0) * (start + count) / sampleRate;
    }

    for (int i = 0; i < fadeRegistry.fadingCount; ++i)
    {
        auto& fade = fadeRegistry.fading[static_cast<std::size_t> (i)];
        if (fade.graph == nullptr)
            continue;
        auto& tr = fade.transition;
        const float level = fade.graph->outputGain;
        float gainStart = 0.0f, gainEnd = 0.0f;
        fadeGains (tr, beatStart, beatEnd, count, gainStart, gainEnd);
        for (auto& chain : fade.graph->chains)
            chain.setTransport (transportPpq, static_cast<float> (transportTempo), transportPlaying, beatsPerBar);
        renderGraph (*fade.graph, count, true);
        mixGraph (*fade.graph, main, start, count, gainStart * level, gainEnd * level, 0.0f, 1.0f);
    }

    // Fades that ran their course, then fades whose tails are over.
    for (int i = 0; i < fadeRegistry.fadingCount;)
    {
        const auto& tr = fadeRegistry.fading[static_cast<std::size_t> (i)].transition;
        const bool over = tr.kind != 0 ? (tr.fadeBeats <= 0.0 || beatEnd - tr.launchPpq >= tr.fadeBeats)
                                       : tr.elapsedSamples >= tr.quickSamples;
        if (over)
            fadeRegistry.endFade (i);
        else
            ++i;
    }
    for (int i = 0; i < fadeRegistry.fadingCount;)
    {
        const auto* fg = fadeRegistry.fading[static_cast<std::size_t> (i)].graph;
        const bool quiet = fg != nullptr && std::all_of (fg->chainsDone.begin(), fg->chainsDone.end(), [] (bool d) { return d; });
        if (quiet)
            fadeRegistry.endFade (i);
        else
            ++i;
    }

    collectMidiOut (g, start);
    spikeMark (SpikeWatch::graph);
}

void Processor::renderGraph (Graph& g, std::uint32_t count, bool continuation)
{
    applySolo (g);
    const auto map = listeningIn (g);
    for (std::size_t t = 0; t < 8; ++t)
    {
        g.analyse[t] = map.analysed[t];
        trackIo[t] = { frontOut.left[t], frontOut.right[t], map.analysed[t] ? &g.analysers[t] : nullptr };
        g.shell.tracks[t].setHeard (! continuation && (map.heardAnyway[t] || (map.keySource[t] && mutedKeys)));
        g.shell.tracks[t].setTuneCents (trackTune[t], false);
    }
    spikeMark (SpikeWatch::graph);

    if (continuation)
        g.shell.processContinuation (machineOut.left.data(), machineOut.right.data(), count);
    else
    {
        steerConduct (g);
        g.shell.processTracks (machineOut.left.data(), machineOut.right.data(), count);
    }
    spikeMark (SpikeWatch::tracks);

    if (! continuation && &g == graph && clickWatch != nullptr)
    {
        for (std::uint32_t t = 0; t < 8; ++t)
            clickWatch->listen (t, machineOut.left[t], machineOut.right[t], count);
        spikeMark (SpikeWatch::clicks);
    }
    // The chains' clocked stages follow the span's absolute time.
    for (auto& chain : g.chains)
    {
        chain.clock = pieceStartSample + static_cast<std::int64_t> (spanOffset);
        chain.clocked = true;
    }
    spikeMark (SpikeWatch::graph);

    ChainJob job;
    job.processor = this;
    job.frames = count;
    job.graph = &g;
    job.continuation = continuation;
    renderPool->run (8, &Processor::chainTask, &job);

    // A fading graph's compressors key from the old and the new pattern's source tracks together.
    if (continuation && fadeFrontCopied && bufferFrames >= count)
    {
        for (std::size_t s = 0; s < 8; ++s)
        {
            if (! map.keySource[s])
                continue;
            for (std::uint32_t i = 0; i < count; ++i)
            {
                fadeKeySumLeft[s][i] = fadeFrontCopyLeft[s][i] + frontOut.left[s][i];
                fadeKeySumRight[s][i] = fadeFrontCopyRight[s][i] + frontOut.right[s][i];
            }
            trackIo[s].left = fadeKeySumLeft[s];
            trackIo[s].right = fadeKeySumRight[s];
        }
    }

    job.backPass = true;
    if (bleedInUse (g, count))
    {
        for (std::uint32_t phase = 1; phase <= 3; ++phase)
        {
            job.phase = phase;
            renderPool->run (8, &Processor::chainTask, &job);
        }
        bleedRuns.fetch_add (1);
    }
    else
    {
        job.phase = 0;
        renderPool->run (8, &Processor::chainTask, &job);
    }
    // The pushes staged their throw events per track; the history ring has one writer.
    flushThrowEvents();
    spikeMark (SpikeWatch::chains);
}

void Processor::mixGraph (Graph& g, juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count,
                          float gainFrom, float gainTo, float rampFrom, float rampTo) noexcept
{
    const int channels = main.getNumChannels();
    if (count == 0 || start + count > static_cast<std::uint64_t> (main.getNumSamples()) || bufferFrames < count)
        return;

    const float spanStep = count < 2 ? 0.0f : (gainTo - gainFrom) / static_cast<float> (count);
    const float master = gainParam != nullptr ? gainParam->load (std::memory_order_relaxed) : 1.0f;

    std::array<float, 8> weightStart {}, weightStep {}, gainStart {}, gainStep {};
    bool unity = true;
    const float muteMove = static_cast<float> (count / (std::max (sampleRate, 8000.0) * 0.02));
    for (std::size_t t = 0; t < 8; ++t)
    {
        const float from = g.mixGainFrom[t], to = g.mixGain[t];
        weightStart[t] = from + (to - from) * rampFrom;
        const float weightEnd = from + (to - from) * rampTo;
        weightStep[t] = count < 2 ? 0.0f : (weightEnd - weightStart[t]) / static_cast<float> (count);

        const float gain = mixLevelGain (fxValue (g, static_cast<std::uint32_t> (t), kMixLevel));
        const auto& track = g.shell.tracks[t];
        const float muteTarget = muteSilencesTails && (track.muted != 0 || track.soloOut != 0) ? 0.0f : 1.0f;
        const float oldMute = g.muteLevel[t];
        g.muteLevel[t] = oldMute < muteTarget ? std::min (oldMute + muteMove, muteTarget)
                                              : std::max (oldMute - muteMove, muteTarget);
        const float rampStart = (g.trackLevel[t] >= 0.0f ? g.trackLevel[t] : gain) * oldMute;
        const float rampEnd = gain * g.muteLevel[t];
        gainStart[t] = rampStart;
        gainStep[t] = (rampEnd - rampStart) / static_cast<float> (count);
        g.trackLevel[t] = gain;

        if (from != 1.0f || to != 1.0f || rampStart != 1.0f || rampEnd != 1.0f)
            unity = false;
    }

    const bool tapUsable = tapTrack >= 0 && tapTrack < 8 && tapBuffers[0].size() >= start + count
                           && tapBuffers[1].size() >= start + count;

    if (trackOutputsOn && bufferFrames >= start + count)
    {
        for (std::size_t t = 0; t < 8; ++t)
        {
            float w = weightStart[t], k = gainStart[t], span = gainFrom;
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const float scale = (unity ? 1.0f : w * k) * span * master;
                trackOutputs.left[t][start + i] += trackOut.left[t][i] * scale;
                trackOutputs.right[t][start + i] += trackOut.right[t][i] * scale;
                w += weightStep[t];
                k += gainStep[t];
                span += spanStep;
            }
        }
    }

    const bool mono = channels == 1;
    const float masterOut = master * (mono ? 0.5f : 1.0f);
    std::array<float, 8> peakAll {}, peakLeft {}, peakRight {};
    for (int c = 0; c < channels; ++c)
    {
        auto* out = main.getWritePointer (c) + start;
        auto weights = weightStart;
        auto gains = gainStart;
        float span = gainFrom;
        auto& sidePeak = c == 0 ? peakLeft : peakRight;
        const bool tapThisSide = tapUsable && c < 2;
        float* tap = tapThisSide ? tapBuffers[static_cast<std::size_t> (c == 0 ? 0 : 1)].data() + start : nullptr;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (std::size_t t = 0; t < 8; ++t)
            {
                float signal = mono ? trackOut.left[t][i] + trackOut.right[t][i]
                                    : (c == 0 ? trackOut.left[t][i] : trackOut.right[t][i]);
                const bool tapped = tap != nullptr && static_cast<int> (t) == tapTrack;
                if (tapped && sampleTapPre)
                {
                    const float front = mono ? frontOut.left[t][i] + frontOut.right[t][i]
                                             : (c == 0 ? frontOut.left[t][i] : frontOut.right[t][i]);
                    tap[i] += front * (unity ? 1.0f : weights[t]) * span;
                }
                if (! unity)
                {
                    signal *= weights[t] * gains[t];
                    weights[t] += weightStep[t];
                    gains[t] += gainStep[t];
                }
                const float metered = std::abs (span * signal);
                peakAll[t] = std::max (peakAll[t], metered);
                sidePeak[t] = std::max (sidePeak[t], metered);
                if (tapped && ! sampleTapPre)
                    tap[i] += span * signal;
                if ((directOutMask & (1u << t)) == 0)
                    sum += signal;
            }
            out[i] += sum * masterOut * span;
            span += spanStep;
        }
    }
    if (channels > 0)
        main.setNotClear();

    for (std::size_t t = 0; t < 8; ++t)
    {
        raise (peakHold[t], peakAll[t]);
        raise (peakHoldL[t], peakLeft[t]);
        raise (windowPeakL[t], peakLeft[t]);
        const float right = mono ? peakLeft[t] : peakRight[t];
        raise (peakHoldR[t], right);
        raise (windowPeakR[t], right);
    }
}
