// Pattern launch: when the graph built for the queued slot takes over inside a
// piece, what it inherits from the playing graph, and how the playing graph
// fades out. Runs on the audio thread; never waits, allocates or frees.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"
#include "fx/delay/Time.h"

#include <algorithm>
#include <cmath>

namespace
{
const std::array<juce::String, 5> fadeNames { "NONE", "1 BAR", "2 BARS", "4 BARS", "8 BARS" };

// "P<slot>  FADE <name>" for every slot and fade, built before any audio runs.
const std::array<std::array<juce::String, 5>, 8> launchTexts = [] {
    std::array<std::array<juce::String, 5>, 8> texts;
    for (int s = 0; s < 8; ++s)
        for (int f = 0; f < 5; ++f)
            texts[static_cast<std::size_t> (s)][static_cast<std::size_t> (f)]
                = "P" + juce::String (s + 1) + "  FADE " + fadeNames[static_cast<std::size_t> (f)];
    return texts;
}();

// Leaves no mix ramp or morph movement in a graph that starts fading.
void settle (Processor::Graph& g) noexcept
{
    g.outputGain = 1.0f;
    for (unsigned t = 0; t < Processor::Graph::kTracks; ++t)
    {
        g.mixGainFrom[t] = g.mixGain[t];
        g.morphPlan.trackAmounts[t] = g.mixGain[t];
    }
}
} // namespace

const juce::String& Processor::patternFadeName (std::uint32_t setting)
{
    return fadeNames[setting < 5 ? setting : 3u];
}

std::uint32_t Processor::patternMorph() const
{
    return std::min<std::uint32_t> (patternMorphDuration, 5u);
}

std::uint32_t Processor::launchOffsetInBlock (std::uint32_t n) const
{
    const int queued = queuedSlot.load();
    if (queued < 0 || queued > 7 || ! fadeRegistry.hasReady || fadeRegistry.ready == nullptr || launchFollowUp.load())
        return n;
    const auto* ready = fadeRegistry.ready;
    if (ready->pattern != queued || ready->buildKey != slotSerial[static_cast<std::size_t> (queued)].load())
        return n;
    const auto& sequencer = graph->shell.sequencer;
    if (sequencer.playing == 0)
        return 0;
    if ((patternMorph() == 5 || launchNowRequested) && ! launchAtBarRequested)
        return 0;
    const double until = std::floor (std::max (sequencer.samplesUntilBarLineStep(), 0.0));
    return static_cast<std::uint32_t> (std::min (static_cast<double> (n), until));
}

void Processor::launchReady (std::uint32_t offset, bool arrived)
{
    // 1.
    if (! fadeRegistry.hasReady || fadeRegistry.ready == nullptr || graph == nullptr)
        return;
    Graph& old = *graph;
    Graph& next = *fadeRegistry.ready;
    const double position = ppqAfter (offset);
    const double rate = graphRate();

    // 2-3. The playing state of the keys, the arpeggiators and the sequencer.
    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        auto& from = old.shell.tracks[t];
        auto& to = next.shell.tracks[t];
        std::copy (std::begin (from.arpHeld), std::end (from.arpHeld), std::begin (to.arpHeld));
        to.arpHeldCount = from.arpHeldCount;
        to.arpPressed = from.arpPressed;
        to.heldKeys = from.heldKeys;
        to.keyList = from.keyList;
        to.keyCount = from.keyCount;
    }
    next.shell.sequencer.recordLive = old.shell.sequencer.recordLive;
    next.shell.sequencer.fill = old.shell.sequencer.fill;
    next.shell.sequencer.setTempo (old.shell.sequencer.tempo);

    // 4.
    adoptPatternMutes (next);

    // 5. Running levels, so the new pattern does not swell in.
    if (! arrived)
        for (unsigned t = 0; t < Graph::kTracks; ++t)
        {
            next.chains[t].finish.carryLevelFrom (old.chains[t].finish);
            next.chains[t].quiet = old.chains[t].quiet;
            next.chains[t].frontQuiet = old.chains[t].frontQuiet;
        }

    // 6. How long the outgoing graph may ring: its longest delay plus a quarter second.
    double hold = 0.25;
    constexpr FxParam delayTime = fxParam (2); // "delay_time"
    for (int t = 0; t < static_cast<int> (Graph::kTracks); ++t)
    {
        const float base = lockedBase (old, t, delayTime);
        const float value = leanFx (old, t, delayTime, fxValueMovedFrom (old, t, delayTime, base));
        int division = 0;
        const double seconds = qv::fx::delay::timeSeconds (value, static_cast<float> (transportTempo), division);
        if (std::isfinite (seconds))
            hold = std::max (hold, seconds + 0.25);
    }
    const auto silentLimit = static_cast<std::uint64_t> (hold * rate);

    // 7.
    engine::patternfade::Transition transition;
    transition.kind = static_cast<std::uint8_t> (std::min<std::uint32_t> (patternFade, 4u));
    transition.launchPpq = position;
    static constexpr double barsOfKind[] = { 0.0, 1.0, 2.0, 4.0, 8.0 };
    transition.fadeBeats = transition.kind >= 1 ? std::max (beatsPerBar, 0.0) * barsOfKind[transition.kind] : 0.0;
    transition.quickSamples = std::max<std::uint64_t> (1, static_cast<std::uint64_t> (rate * 0.015));
    transition.elapsedSamples = 0;

    // 8-10.
    settle (old);
    if (! fadeRegistry.launch (transition, position))
        return;
    graph = fadeRegistry.current;
    adoptTimedGraphs (transition, hold * rate);

    // 11. Morph partners fade out with the old pattern.
    if (morphEngaged)
    {
        for (auto& slot : slotGraphs)
        {
            Graph* g = slot;
            if (g == nullptr || g == graph || ! (g->sounding || g->fading))
                continue;
            g->shell.sequencer.stop();
            settle (*g);
            g->silentLimit = silentLimit;
            g->sounding = g->fading = false;
            g->silentFrames.fill (0);
            g->chainsDone.fill (false);
            if (fadeRegistry.fadingCount == fadeRegistry.maxFading)
                fadeRegistry.endFade (0);
            fadeRegistry.fading[static_cast<std::size_t> (fadeRegistry.fadingCount++)] = { g, transition };
            slot = nullptr;
        }
        morphEngaged = false;
        for (auto* g : { graph, &old })
            g->morphPlan = {};
    }

    // 12.
    old.silentLimit = silentLimit;
    old.silentFrames.fill (0);
    old.chainsDone.fill (false);

    // 13. The new graph takes the transport.
    for (auto& chain : next.chains)
        chain.setTransport (position, static_cast<float> (transportTempo), transportPlaying, beatsPerBar);
    next.shell.setTransport (position, transportTempo, beatsPerBar, transportPlaying);

    // 14.
    auto& oldSequencer = old.shell.sequencer;
    auto& newSequencer = next.shell.sequencer;
    if (oldSequencer.playing != 0 && ! (arrived && newSequencer.playing != 0))
    {
        if (oldSequencer.samplesUntilBarLineStep() >= 1.0)
            newSequencer.startAlignedTo (oldSequencer);
        else
            newSequencer.start();
    }

    // 15.
    launchAtBarRequested = false;
    launchNowRequested = false;

    // 16. Keys held on the note pads sound on in the new pattern.
    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        auto& track = next.shell.tracks[t];
        if (track.keyCount == 0)
            continue;
        const auto note = track.keyList[track.keyCount - 1];
        if (note < 0)
            continue;
        bool padHeld = false;
        for (const auto& pad : notePads)
            padHeld = padHeld || (pad.held && pad.track == static_cast<int> (t));
        if (padHeld)
        {
            if (track.arpSettings.on == 0)
                next.shell.playNote (t, note, 0.8f, 0);
        }
        else
        {
            track.keyCount = 0;
            old.shell.tracks[t].keyCount = 0;
        }
    }

    // 17. Hand-over to the pattern worker.
    const int entered = std::clamp (next.pattern, 0, 7);
    launchHandOver.outgoing.store (&old);
    launchHandOver.slotLeft.store (currentSlot.load());
    launchHandOver.slotEntered.store (entered);
    currentSlot.store (static_cast<int> (entered));
    int expected = entered;
    queuedSlot.compare_exchange_strong (expected, -1);
    launchFollowUp.store (true);
    wakePatternWorker();

    // 18.
    flashMessage (launchTexts[static_cast<std::size_t> (entered)][transition.kind]);
}
