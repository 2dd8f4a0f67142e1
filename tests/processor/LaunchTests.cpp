#include "processor/PatternWorker.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr double kRate = 48000.0;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    // The tests run every piece themselves: no pattern worker takes the state
    // lock between their blocks.
    Fixture()
    {
        p.patternWorker->stopAndReport();
        p.patternWorker.reset();
        p.prepareToPlay (kRate, 512);
    }
    ~Fixture() { p.releaseResources(); }

    // Builds the graph of a slot at the slot's serial and offers it as the ready graph.
    Processor::Graph* offer (int slot)
    {
        auto* g = new Processor::Graph();
        g->processor = &p;
        g->pattern = slot;
        g->buildKey = p.slotSerial[static_cast<std::size_t> (slot)].load();
        p.prepareGraph (*g, 0);
        p.fadeRegistry.ready = g;
        p.fadeRegistry.hasReady = true;
        p.queuedSlot.store (slot);
        return g;
    }

    // The running sequencer's next bar-line step lies this many samples ahead.
    void runWithBarIn (double samples)
    {
        auto& s = p.graph->shell.sequencer;
        s.playing = 1;
        s.lastBarTime = s.now + samples;
    }
};
} // namespace

TEST (PatternLaunch, OffsetInThePiece)
{
    Fixture f;
    const juce::ScopedLock lock (f.p.stateLock);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u); // nothing queued

    f.offer (2);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 0u); // stopped: at the piece start

    f.runWithBarIn (300.7);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 300u); // at the bar-line step
    f.runWithBarIn (512.0);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u); // a bar line at the piece's end waits for the next piece

    f.p.patternMorphDuration = 5; // "Now"
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 0u);
    f.p.launchAtBarRequested = true; // a return home queued for the bar still waits
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u);
    f.p.launchAtBarRequested = false;
    f.p.patternMorphDuration = 0;
    f.p.launchNowRequested = true;
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 0u);
    f.p.launchNowRequested = false;

    // A graph built for another slot or an older edit does not launch; nor while the last launch is followed up.
    f.p.slotSerial[2].store (7);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u);
    f.p.slotSerial[2].store (0);
    f.p.queuedSlot.store (3);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u);
    f.p.queuedSlot.store (2);
    f.p.launchFollowUp.store (true);
    EXPECT_EQ (f.p.launchOffsetInBlock (512), 512u);
    f.p.launchFollowUp.store (false);
}

TEST (PatternLaunch, ReadyGraphTakesOverAndTheOldOneFades)
{
    Fixture f;
    const juce::ScopedLock lock (f.p.stateLock);
    auto* old = f.p.graph;
    old->shell.tracks[1].keyList[0] = 64;
    old->shell.tracks[1].keyCount = 1;
    old->shell.sequencer.fill = 1;
    f.p.patternFade = 1;
    f.p.beatsPerBar = 3.0;
    f.p.transportPpq = 5.0;
    auto* next = f.offer (2);
    f.p.launchReady (0, false);

    EXPECT_EQ (f.p.graph, next);
    EXPECT_EQ (f.p.fadeRegistry.current, next);
    EXPECT_FALSE (f.p.fadeRegistry.hasReady);
    ASSERT_EQ (f.p.fadeRegistry.fadingCount, 1);
    const auto& fade = f.p.fadeRegistry.fading[0];
    EXPECT_EQ (fade.graph, old);
    EXPECT_EQ (fade.transition.kind, 1);
    EXPECT_DOUBLE_EQ (fade.transition.fadeBeats, 3.0); // one bar of 3 quarter notes
    EXPECT_DOUBLE_EQ (fade.transition.launchPpq, 5.0);
    EXPECT_EQ (fade.transition.quickSamples, 720u);
    EXPECT_GE (old->silentLimit, static_cast<std::uint64_t> (0.25 * kRate));

    EXPECT_EQ (f.p.currentSlot.load(), 2);
    EXPECT_EQ (f.p.queuedSlot.load(), -1);
    EXPECT_TRUE (f.p.launchFollowUp.load());
    EXPECT_EQ (f.p.launchHandOver.outgoing.load(), old);
    EXPECT_EQ (f.p.launchHandOver.slotEntered.load(), 2);
    EXPECT_EQ (f.p.shownMessage().text, "P3  FADE 1 BAR");
    EXPECT_EQ (next->shell.sequencer.fill, 1);
    // No pad of the track is held: its held keys are let go in both graphs.
    EXPECT_EQ (next->shell.tracks[1].keyCount, 0u);
    EXPECT_EQ (old->shell.tracks[1].keyCount, 0u);

    // Without a ready graph nothing happens.
    f.p.launchFollowUp.store (false);
    f.p.launchReady (0, false);
    EXPECT_EQ (f.p.graph, next);
    EXPECT_EQ (f.p.fadeRegistry.fadingCount, 1);
}

TEST (PatternLaunch, NinthLaunchRetiresTheOldestFade)
{
    Fixture f;
    const juce::ScopedLock lock (f.p.stateLock);
    f.p.patternFade = 4; // "8 BARS": no fade ends on its own here
    std::vector<Processor::Graph*> launched { f.p.graph };
    for (int i = 0; i < 9; ++i)
    {
        f.p.launchFollowUp.store (false);
        launched.push_back (f.offer (i % 8));
        f.p.launchReady (0, false);
    }
    EXPECT_EQ (f.p.fadeRegistry.fadingCount, 8);
    ASSERT_GE (f.p.fadeRegistry.retiredCount, 1);
    EXPECT_EQ (f.p.fadeRegistry.retired[0], launched[0]);
    EXPECT_EQ (f.p.fadeRegistry.fading[0].graph, launched[1]);
    EXPECT_EQ (f.p.fadeRegistry.fading[7].graph, launched[8]);
    EXPECT_EQ (f.p.graph, launched[9]);
    EXPECT_EQ (f.p.shownMessage().text, "P1  FADE 8 BARS");
}

TEST (PatternLaunch, HeldPadKeySoundsOnUnlessTheArpeggiatorPlays)
{
    Fixture f;
    const juce::ScopedLock lock (f.p.stateLock);
    for (const bool arp : { false, true })
    {
        f.p.launchFollowUp.store (false);
        auto& track = f.p.graph->shell.tracks[4];
        track.keyList[0] = 60;
        track.keyCount = 1;
        f.p.notePads[84].held = true;
        f.p.notePads[84].track = 4;
        auto* next = f.offer (1);
        next->shell.tracks[4].arpSettings.on = arp ? 1 : 0;
        const auto before = next->shell.sequencer.live.size();
        f.p.launchReady (0, false);
        // The key stays held in the new graph; it is played again at 0.8 unless the arpeggiator carries it.
        EXPECT_EQ (next->shell.tracks[4].keyCount, 1u) << arp;
        const auto& live = next->shell.sequencer.live;
        ASSERT_EQ (live.size(), before + (arp ? 0u : 1u)) << arp;
        if (! arp)
        {
            EXPECT_EQ (live.back().track, 4u);
            EXPECT_FLOAT_EQ (live.back().velocity, 0.8f);
        }
    }
}

TEST (PatternLaunch, MorphPartnersFadeOutWithTheOldPattern)
{
    Fixture f;
    const juce::ScopedLock lock (f.p.stateLock);
    auto* partner = new Processor::Graph();
    partner->processor = &f.p;
    f.p.prepareGraph (*partner, 0);
    partner->sounding = true;
    partner->shell.sequencer.playing = 1;
    f.p.slotGraphs[5] = partner;
    f.p.morphEngaged = true;
    auto* old = f.p.graph;
    auto* next = f.offer (2);
    f.p.launchReady (0, false);

    EXPECT_EQ (f.p.graph, next);
    EXPECT_FALSE (f.p.morphEngaged);
    EXPECT_EQ (f.p.slotGraphs[5], nullptr);
    ASSERT_EQ (f.p.fadeRegistry.fadingCount, 2);
    EXPECT_EQ (f.p.fadeRegistry.fading[0].graph, old);
    EXPECT_EQ (f.p.fadeRegistry.fading[1].graph, partner);
    EXPECT_FALSE (partner->sounding);
    EXPECT_EQ (partner->shell.sequencer.playing, 0);
    EXPECT_EQ (partner->silentLimit, old->silentLimit);
}

TEST (PatternLaunch, QueuedSlotLaunchesInsideTheBlockPathAtTheBar)
{
    Fixture f;
    auto* play = f.p.parameters->getParameter ("play");
    play->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 40; ++i) // the pattern runs into its first bar
        f.p.processBlock (buffer, midi);
    Processor::Graph* next = nullptr;
    double untilBar = 0.0;
    {
        const juce::ScopedLock lock (f.p.stateLock);
        untilBar = f.p.graph->shell.sequencer.samplesUntilBarLineStep();
        next = f.offer (6);
    }
    const int blocksToBar = static_cast<int> (untilBar) / 512;
    ASSERT_GT (blocksToBar, 10);
    for (int i = 0; i < blocksToBar; ++i)
    {
        f.p.processBlock (buffer, midi);
        ASSERT_NE (f.p.graph, next) << "launched before the bar, block " << i;
    }
    f.p.processBlock (buffer, midi);
    f.p.processBlock (buffer, midi);
    EXPECT_EQ (f.p.graph, next);
    EXPECT_EQ (f.p.currentSlot.load(), 6);
    EXPECT_NE (next->shell.sequencer.playing, 0);
    EXPECT_EQ (f.p.shownMessage().text, "P7  FADE 4 BARS");
}
