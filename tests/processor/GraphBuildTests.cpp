#include "processor/FxParam.h"
#include "processor/PatternWorker.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Graph = Processor::Graph;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    // The tests run the worker's passes themselves.
    explicit Fixture (bool prepared = true)
    {
        p.patternWorker->stopAndReport();
        p.patternWorker.reset();
        if (prepared)
            p.prepareToPlay (48000.0, 256);
    }
    ~Fixture() { p.releaseResources(); }

    juce::String message() const { return p.shownMessage().text; }

    // A block with the transport stopped: a ready graph launches at its start.
    void block()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // The playing pattern as a document, with one parameter set to a value.
    std::unique_ptr<juce::XmlElement> documentWith (const juce::String& id, double value) const
    {
        auto doc = p.capturePattern (*p.graph, true);
        auto* params = doc->getChildByName ("PARAMS");
        auto* param = params->getChildByAttribute ("id", id);
        if (param == nullptr)
        {
            param = params->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
        }
        param->setAttribute ("value", value);
        return doc;
    }
};

constexpr int sampleEngine = 498;
} // namespace

TEST (PatternWorkerPass, MorphPathIsEvenOverTheOccupiedSlotsUnlessAnAnchorIsSet)
{
    Fixture f (false);
    auto& p = f.p;
    for (int s : { 0, 3, 5 })
        p.patternSlots[static_cast<std::size_t> (s)].occupied = true;

    EXPECT_TRUE (p.morphPathIsAuto());
    EXPECT_FLOAT_EQ (p.morphAnchorReal (0), 0.0f);
    EXPECT_FLOAT_EQ (p.morphAnchorReal (3), 0.5f);
    EXPECT_FLOAT_EQ (p.morphAnchorReal (5), 1.0f);
    EXPECT_FLOAT_EQ (p.morphAnchorReal (1), -1.0f) << "an empty slot is off the path";
    EXPECT_FLOAT_EQ (p.morphAnchorReal (8), -1.0f);

    // An anchor on an empty slot does not count.
    p.morphAnchors[1] = 0.2f;
    EXPECT_TRUE (p.morphPathIsAuto());

    // One anchored slot: the path is the anchors, the others fall off it.
    p.morphAnchors[3] = 0.3f;
    EXPECT_FALSE (p.morphPathIsAuto());
    EXPECT_FLOAT_EQ (p.morphAnchorReal (3), 0.3f);
    EXPECT_LT (p.morphAnchorReal (0), 0.0f);
    EXPECT_LT (p.morphAnchorReal (5), 0.0f);

    // A single occupied slot makes no path.
    p.morphAnchors[3] = -1.0f;
    p.patternSlots[3].occupied = false;
    p.patternSlots[5].occupied = false;
    EXPECT_FLOAT_EQ (p.morphAnchorReal (0), -1.0f);
}

TEST (PatternWorkerPass, ASlotThatCannotBeBuiltIsNotReadyAndItsRequestDropped)
{
    Fixture f;
    auto& p = f.p;
    p.queuedSlot = 2; // occupied in name only: no document to build from
    p.patternSlots[2].occupied = true;
    p.patternWorkerPass();
    EXPECT_EQ (f.message(), "P3  NOT READY");
    EXPECT_EQ (p.queuedSlot.load(), -1);
    EXPECT_FALSE (p.fadeRegistry.hasReady);
}

TEST (PatternWorkerPass, RequestedSlotIsBuiltSwappedInAndTheSlotLeftCapturedBack)
{
    Fixture f;
    auto& p = f.p;
    // P1 plays; P2 is a copy of it.
    p.pressPattern (0, false);
    p.patternWorkerPass();
    p.currentSlot = 0;
    p.pressPattern (1, false);
    p.patternWorkerPass();
    ASSERT_TRUE (p.patternOccupied (1));

    p.pressPattern (1, false);
    EXPECT_EQ (f.message(), "P2  QUEUED");
    p.patternWorkerPass();
    {
        const juce::ScopedLock lock (p.stateLock);
        ASSERT_TRUE (p.fadeRegistry.hasReady);
        EXPECT_EQ (p.fadeRegistry.ready->pattern, 1);
        EXPECT_EQ (p.fadeRegistry.ready->buildKey, p.patternSlots[1].revision.load());
        EXPECT_EQ (p.fadeRegistry.ready->processor, &p);
    }
    // A second pass finds the graph current and builds nothing.
    auto* built = p.fadeRegistry.ready;
    p.patternWorkerPass();
    EXPECT_EQ (p.fadeRegistry.ready, built);

    // An edit on the playing pattern, then the launch.
    {
        const juce::ScopedLock lock (p.stateLock);
        p.graph->shell.tracks[4].steps[9].trig = 1;
    }
    auto* outgoing = p.graph;
    f.block();
    EXPECT_EQ (p.graph, built);
    EXPECT_EQ (p.currentSlot.load(), 1);
    EXPECT_EQ (p.queuedSlot.load(), -1);
    EXPECT_TRUE (p.launchFollowUp.load());
    EXPECT_EQ (p.launchHandOver.outgoing.load(), outgoing);

    // The hand-over: P1 keeps what was played, and the launch point is open again.
    p.patternWorkerPass();
    EXPECT_FALSE (p.launchFollowUp.load());
    EXPECT_EQ (p.launchHandOver.outgoing.load(), nullptr);
    auto saved = p.patternStateForTest (0);
    ASSERT_NE (saved, nullptr);
    auto* track = saved->getChildByName ("steps")->getChildByAttribute ("index", "4");
    EXPECT_EQ (track->getChildByAttribute ("index", "9")->getIntAttribute ("trig"), 1);
}

TEST (PatternWorkerPass, ReloadingThePlayingSlotRebuildsItAndDropsItsEdits)
{
    Fixture f;
    auto& p = f.p;
    p.pressPattern (0, false);
    p.patternWorkerPass();
    p.currentSlot = 0;
    const int epoch = p.graphEpoch.load();
    {
        const juce::ScopedLock lock (p.stateLock);
        p.graph->shell.tracks[2].steps[3].trig = 1;
    }
    p.editCount.fetch_add (1);
    p.reloadPattern (0);
    p.patternWorkerPass();
    EXPECT_EQ (p.discardSlot.load(), 0);
    EXPECT_GT (p.graphEpoch.load(), epoch);
    ASSERT_TRUE (p.fadeRegistry.hasReady) << "the saved copy is built to replace the playing graph";
    EXPECT_EQ (p.fadeRegistry.ready->shell.tracks[2].steps[3].trig, 0);
}

TEST (PatternWorkerPass, RetiredGraphIsFreedOnTheWorkerASecondLaterNeverBefore)
{
    Fixture f (false);
    auto& p = f.p;
    const auto freed = Processor::graphsFreed();
    {
        const juce::ScopedLock lock (p.stateLock);
        ASSERT_TRUE (p.fadeRegistry.retire (new Graph()));
    }
    p.freeRetiredGraphs (100.0);
    EXPECT_EQ (Processor::graphsFreed(), freed);
    p.freeRetiredGraphs (100.9);
    EXPECT_EQ (Processor::graphsFreed(), freed) << "retired 0.9 s ago: kept";
    p.freeRetiredGraphs (101.0);
    EXPECT_EQ (Processor::graphsFreed(), freed + 1) << "retired 1 s ago: freed";
    EXPECT_TRUE (p.doomedGraphs.empty());

    // The graph the hand-over still has to capture stays, however old.
    auto* outgoing = new Graph();
    {
        const juce::ScopedLock lock (p.stateLock);
        p.fadeRegistry.retire (outgoing);
    }
    p.launchHandOver.outgoing = outgoing;
    p.freeRetiredGraphs (200.0);
    p.freeRetiredGraphs (205.0);
    EXPECT_EQ (Processor::graphsFreed(), freed + 1);
    p.launchHandOver.outgoing = nullptr;
    p.freeRetiredGraphs (205.0);
    EXPECT_EQ (Processor::graphsFreed(), freed + 2);
}

TEST (PatternWorkerPass, WithEveryRetireListFullAGraphWaitsForTheWorker)
{
    Fixture f (false);
    auto& p = f.p;
    const auto freed = Processor::graphsFreed();
    constexpr int lists = engine::patternfade::Registry<Graph*>::maxRetired
                          + engine::patternfade::Registry<Graph*>::maxOverflow;
    {
        // What the audio thread does when it lets graphs go: it only ever hands them on.
        const juce::ScopedLock lock (p.stateLock);
        for (int i = 0; i < lists + 3; ++i)
            ASSERT_TRUE (p.fadeRegistry.retire (new Graph())) << i;
        EXPECT_NE (p.strandedGraphs, nullptr);
    }
    EXPECT_EQ (Processor::graphsFreed(), freed);
    p.freeRetiredGraphs (10.0);
    EXPECT_EQ (p.strandedGraphs, nullptr);
    EXPECT_EQ (p.doomedGraphs.size(), static_cast<std::size_t> (lists + 3));
    p.freeRetiredGraphs (11.0);
    EXPECT_EQ (Processor::graphsFreed(), freed + lists + 3);
}

TEST (GraphBuild, OlderDocumentsAreMigratedOnACopyBeforeBuilding)
{
    Fixture f;
    auto& p = f.p;
    // A wavetable track's bank knob at 126 is renumbered to 124 by the version 45 migration.
    const int wavetable = Processor::machineIndexForId (2703);
    ASSERT_GE (wavetable, 0);
    auto doc = f.documentWith (Processor::machineParamId (0), wavetable);
    doc->getChildByName ("PARAMS")->getChildByAttribute ("id", Processor::trackParamId (0, 76))->setAttribute ("value", 126);
    // The machine list the document names agrees, as a capture's does.
    auto ids = juce::StringArray::fromTokens (doc->getStringAttribute ("machineIds"), ",", "");
    ids.set (0, "2703");
    doc->setAttribute ("machineIds", ids.joinIntoString (","));

    struct Case
    {
        const char* version; // null: no attribute
        float bank;
    };
    for (const Case c : { Case { "44", 124.0f }, Case { "45", 126.0f }, Case { nullptr, 124.0f } })
    {
        juce::XmlElement copy (*doc);
        if (c.version == nullptr)
            copy.removeAttribute ("version");
        else
            copy.setAttribute ("version", c.version);
        auto g = p.buildGraph (copy, 3, 17, nullptr, 0);
        ASSERT_NE (g, nullptr) << (c.version != nullptr ? c.version : "none");
        EXPECT_FLOAT_EQ (g->knobImage[0][76], c.bank) << (c.version != nullptr ? c.version : "none");
        EXPECT_EQ (g->shell.tracks[0].machineKind, 2703);
        EXPECT_EQ (copy.getStringAttribute ("version"), juce::String (c.version != nullptr ? c.version : ""))
            << "the caller's document is left as it was";
        EXPECT_EQ (g->pattern, 3);
        EXPECT_EQ (g->buildKey, 17u);
    }

    // A root of another name is built as it stands.
    juce::XmlElement other (*doc);
    other.setTagName ("PATTERN");
    other.setAttribute ("version", 44);
    auto g = p.buildGraph (other, 0, 0, nullptr, 0);
    ASSERT_NE (g, nullptr);
    EXPECT_FLOAT_EQ (g->knobImage[0][76], 126.0f);
}

TEST (GraphBuild, SampleEngineRoundsToTheLayerEngine)
{
    struct Case
    {
        float value;
        int engine;
    };
    for (const Case c : { Case { 1.4f, 1 }, Case { 2.49f, 2 }, Case { 2.5f, 0 }, Case { -0.7f, 0 }, Case { 0.5f, 1 },
                          Case { NAN, 0 } })
        EXPECT_EQ (Processor::layerEngineFor (c.value), c.engine) << c.value;

    // Through a whole build of a version 44 document: 2.5 gives the sampler.
    Fixture f;
    auto doc = f.documentWith (Processor::stageParamId (2, fxParam (sampleEngine)), 2.5);
    doc->getChildByName ("PARAMS")->createNewChildElement ("PARAM")->setAttribute ("id", Processor::stageParamId (5, fxParam (sampleEngine)));
    doc->getChildByName ("PARAMS")->getChildByAttribute ("id", Processor::stageParamId (5, fxParam (sampleEngine)))
        ->setAttribute ("value", 1.4);
    doc->setAttribute ("version", 44);
    auto g = f.p.buildGraph (*doc, 0, 0, nullptr, 0);
    ASSERT_NE (g, nullptr);
    EXPECT_EQ (g->layerEngines[2], 0);
    EXPECT_EQ (g->layerEngines[5], 1);
}

TEST (GraphBuild, BuiltGraphTakesThePlayingTempoAndPoolAndIsWarm)
{
    Fixture f;
    auto& p = f.p;
    p.graph->shell.sequencer.setTempo (97.0);
    auto doc = p.capturePattern (*p.graph, true);
    auto g = p.buildGraph (*doc, 1, 5, nullptr, 0);
    ASSERT_NE (g, nullptr);
    EXPECT_DOUBLE_EQ (g->shell.sequencer.tempo, 97.0);
    EXPECT_EQ (g->samplePool, p.graph->samplePool);
    EXPECT_EQ (g->shell.sharedPool, p.renderPool.get());
    EXPECT_EQ (g->shell.onTrig, &Processor::onShellTrig);
    EXPECT_EQ (g->shell.hookUser, g.get());
    for (unsigned t = 0; t < 8; ++t)
        EXPECT_EQ (g->shell.tracks[t].machineKind, p.graph->shell.tracks[t].machineKind) << t;
}

TEST (EngineReadiness, SelectedHeavyEnginesAreMadeOnceAndNeverRemoved)
{
    Fixture f (false); // no rate yet: engines are made for 48000 Hz
    auto g = std::make_unique<Graph>();
    g->processor = &f.p;
    constexpr int delayType = 0, reverbType = 9, delayMode = 466;
    g->fxImage[0][delayType] = 16.0f;
    g->fxImage[0][delayMode] = 0.5f; // the sixteenth model's middle mode: the spectral delay
    g->fxImage[1][delayType] = 16.0f;
    g->fxImage[1][delayMode] = 0.9f; // a live stage: none of these engines
    g->fxImage[2][delayType] = 11.0f;
    g->fxImage[3][reverbType] = 9.0f;
    f.p.ensureSpectral (*g, false);
    EXPECT_NE (g->chains[0].delay.spectral, nullptr);
    EXPECT_EQ (g->chains[1].delay.spectral, nullptr);
    EXPECT_EQ (g->chains[1].delay.reservoir, nullptr);
    EXPECT_EQ (g->chains[1].delay.drone.engine, nullptr);
    EXPECT_NE (g->chains[2].delay.drone.engine, nullptr);
    EXPECT_NE (g->chains[3].reverb.nimbus.engine, nullptr);

    // Made again: the engines in place stay; switched away: they stay too.
    auto* nimbus = g->chains[3].reverb.nimbus.engine.get();
    g->fxImage[0][delayType] = 3.0f;
    f.p.ensureSpectral (*g, true);
    EXPECT_EQ (g->chains[3].reverb.nimbus.engine.get(), nimbus);
    EXPECT_NE (g->chains[0].delay.spectral, nullptr);
}

TEST (TrigCallbacks, ASendLockHoldsPastItsStepUnlessTheSendGateIsOn)
{
    constexpr unsigned delaySend = 1, reverbSend = 10, other = 40;
    const std::array<std::uint8_t, 8> knobs {};
    for (const bool gate : { false, true })
    {
        Fixture f (false);
        f.p.lockSendGateValue->store (gate ? 1.0f : 0.0f);
        auto g = std::make_unique<Graph>();
        g->processor = &f.p;
        for (unsigned i : { delaySend, reverbSend, other })
            g->stepStageSlots[0][0][i] = Graph::LockRecord { 1, 0.9f, 0, 1.0f };
        Processor::onShellTrig (g.get(), 0, 0, 60, 1.0f, knobs, 0, 1.0f);
        Processor::onShellTrig (g.get(), 0, 100, 60, 1.0f, knobs, 1, 1.0f); // step 2 locks nothing
        for (unsigned i : { delaySend, reverbSend })
        {
            EXPECT_EQ (g->liveLocks[0][i].on, gate ? 0 : 1) << "gate " << gate << " param " << i;
            if (! gate)
            {
                EXPECT_FLOAT_EQ (g->liveLocks[0][i].value, 0.9f);
                EXPECT_EQ (g->liveLocks[0][i].returning, 1) << "marked held";
            }
        }
        EXPECT_EQ (g->liveLocks[0][other].on, 0) << "other locks end with their step";
    }
}

TEST (TrigCallbacks, SlideCarriesFromTheStepBeforeAndCountersFollowTheHeardGraph)
{
    Fixture f (false);
    auto& p = f.p;
    const std::array<std::uint8_t, 8> knobs {};
    auto& track = p.graph->shell.tracks[3];
    track.steps[0].slide = 127;
    track.steps[0].accent = 127;
    track.steps[1].slide = 0;
    const auto before = p.trigCounters[3].load();
    const auto total = p.totalTrigs.load();

    Processor::onShellTrig (p.graph, 3, 0, 60, 1.0f, knobs, 0, 1.0f);
    Processor::onShellTrig (p.graph, 3, 10, 60, 1.0f, knobs, 1, 1.0f);
    Processor::onShellTrig (p.graph, 3, 20, 60, 1.0f, knobs, 16, 1.0f); // a played note
    Processor::onShellTrig (p.graph, 3, 30, 60, 1.0f, knobs, 0, 1.0f);
    Processor::onShellTrig (p.graph, 3, 40, 60, 1.0f, knobs, 0, 1.0f); // the same step again
    const auto& hits = p.graph->chainTrigs[3];
    ASSERT_EQ (hits.count, 5u);
    EXPECT_FLOAT_EQ (hits.trigs[0].accent, 1.0f);
    EXPECT_FLOAT_EQ (hits.trigs[0].slide, 0.0f);
    EXPECT_FLOAT_EQ (hits.trigs[1].slide, 1.0f) << "step 1's slide carries into step 2";
    EXPECT_FLOAT_EQ (hits.trigs[3].slide, 0.0f) << "a played note cuts the carry";
    EXPECT_FLOAT_EQ (hits.trigs[4].slide, 0.0f) << "a step carries no slide into itself";
    EXPECT_EQ (p.trigCounters[3].load(), before + 5);
    EXPECT_EQ (p.totalTrigs.load(), total + 5);

    // A private graph (a preview or a bounce) still queues its hits, but shows nothing.
    auto offline = std::make_unique<Graph>();
    offline->processor = &p;
    p.trigLogs[1].subscribers = 1;
    Processor::onShellTrig (offline.get(), 1, 0, 60, 1.0f, knobs, 0, 1.0f);
    EXPECT_EQ (offline->chainTrigs[1].count, 1u);
    EXPECT_EQ (p.trigCounters[1].load(), 0u);
    EXPECT_EQ (p.trigLogs[1].written.load(), 0u);
    EXPECT_EQ (p.stepLanes[1].count, 0u);
    EXPECT_EQ (p.totalTrigs.load(), total + 6);
    Processor::onShellTrig (p.graph, 1, 0, 60, 1.0f, knobs, 0, 1.0f);
    EXPECT_EQ (p.trigLogs[1].written.load(), 1u);
    EXPECT_EQ (p.stepLanes[1].count, 1u);
}

TEST (PatternWorkerPass, RequestingThePlayingSlotBuildsItOnceWhileNothingChanges)
{
    Fixture f;
    auto& p = f.p;
    p.pressPattern (0, false);
    p.patternWorkerPass();
    p.currentSlot = 0;
    p.launchPatternNow (0);
    p.patternWorkerPass();
    ASSERT_TRUE (p.fadeRegistry.hasReady);
    auto* built = p.fadeRegistry.ready;
    const auto revision = p.patternSlots[0].revision.load();
    p.patternWorkerPass();
    p.patternWorkerPass();
    EXPECT_EQ (p.fadeRegistry.ready, built) << "no new build while the pattern stays as it was";
    EXPECT_EQ (p.patternSlots[0].revision.load(), revision);
    EXPECT_EQ (p.slotSerial[0].load(), built->buildKey);

    // An edit is captured and built again before the launch.
    {
        const juce::ScopedLock lock (p.stateLock);
        p.graph->shell.tracks[6].steps[2].trig = 1;
    }
    p.patternWorkerPass();
    ASSERT_TRUE (p.fadeRegistry.hasReady);
    EXPECT_NE (p.fadeRegistry.ready->buildKey, revision);
    EXPECT_EQ (p.fadeRegistry.ready->shell.tracks[6].steps[2].trig, 1);
}

TEST (PatternWorkerPass, MorphGraphsFollowThePathOnePerPass)
{
    Fixture f;
    auto& p = f.p;
    for (int s : { 0, 1, 2 })
    {
        p.pressPattern (s, false);
        p.patternWorkerPass();
    }
    p.currentSlot = 0;
    p.patternWorkerPass();
    EXPECT_EQ (p.slotGraphs[1], nullptr) << "no path wanted: nothing built";

    {
        const juce::ScopedLock lock (p.stateLock);
        p.graph->shell.tracks[5].setMuted (true);
    }
    p.stripMorph = true;
    p.patternWorkerPass();
    ASSERT_NE (p.slotGraphs[1], nullptr);
    EXPECT_EQ (p.slotGraphs[2], nullptr) << "one morph graph per pass";
    EXPECT_EQ (p.slotGraphs[1]->shell.tracks[5].muted, 1) << "the playing graph's mutes";
    p.patternWorkerPass();
    EXPECT_NE (p.slotGraphs[2], nullptr);
    EXPECT_EQ (p.slotGraphs[0], nullptr) << "the playing slot has none";

    // Off the path again: the graphs are retired, not freed on the spot.
    p.stripMorph = false;
    p.patternWorkerPass();
    EXPECT_EQ (p.slotGraphs[1], nullptr);
    EXPECT_EQ (p.slotGraphs[2], nullptr);
    EXPECT_EQ (p.doomedGraphs.size(), 2u);
}
