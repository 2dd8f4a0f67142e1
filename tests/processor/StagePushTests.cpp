#include "common/TestSupport.h"
#include "processor/ProcessorEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Graph = Processor::Graph;

struct Fixture
{
    Fixture()
    {
        processor.sampleRate = 48000.0;
        processor.allocateBuffers (512);
        processor.prepareGraph (*graph, 512);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    std::unique_ptr<Graph> graph = std::make_unique<Graph>();

    // The back-half records of a push, captured into the track's bleed lane.
    Processor::BleedLane::Snapshot captured (Graph& g, unsigned track, float blockSeconds = 0.0f)
    {
        auto& lane = processor.bleedLaneState.get()[track];
        lane.snapshotCount = 0;
        g.bleedCapture[track] = 1;
        processor.pushTrackStageParameters (g, track, 0.0f, blockSeconds);
        g.bleedCapture[track] = 0;
        EXPECT_EQ (lane.snapshotCount, 1u);
        return lane.snapshots[0];
    }
};
} // namespace

TEST (StagePush, ReturningLocksGlideBackAndAreReleasedNearTheHostValue)
{
    Fixture f;
    auto& g = *f.graph;
    g.fxImage[1][10] = 0.2f;
    g.liveLocks[1][10] = { 1, 0.6f, 1, 1.0f };
    g.fxImage[1][11] = 0.2f;
    g.liveLocks[1][11] = { 1, 0.2039f, 1, 1.0f };
    g.fxImage[1][12] = 0.9f;
    g.liveLocks[1][12] = { 1, 0.1f, 1, 1.0f };
    f.processor.pushTrackStageParameters (g, 1, 0.5f, 0.0f);
    EXPECT_NEAR (g.liveLocks[1][10].value, 0.4f, 1e-6f);
    EXPECT_EQ (g.liveLocks[1][10].on, 1);
    EXPECT_EQ (g.liveLocks[1][11].on, 0) << "inside 0.02 x 0.20 + 0.0001";
    EXPECT_EQ (g.liveLocks[1][11].amount, 1.0f);
    EXPECT_EQ (g.liveLocks[1][11].returning, 0);

    f.processor.pushTrackStageParameters (g, 1, 3.0f, 0.0f);
    EXPECT_FLOAT_EQ (g.liveLocks[1][12].value, 0.9f) << "a glide above 1 lands on the host value";
}

TEST (StagePush, CombineTakesTheMixValuesAndAFixedSeedPerTrack)
{
    Fixture f;
    auto& g = *f.graph;
    for (int i = 0; i < 8; ++i)
        g.fxImage[3][18 + i] = 0.1f * static_cast<float> (i);
    for (unsigned t : { 0u, 3u, 7u })
        f.processor.pushTrackStageParameters (g, t, 0.0f, 0.0f);
    EXPECT_EQ (g.chains[0].combineSeed, 0x9E3779B97F4A7C15ULL);
    EXPECT_EQ (g.chains[3].combineSeed, 0x9E3779B97F4A7C15ULL + 3 * 0x100000001B3ULL);
    EXPECT_EQ (fxvalues::combineSeedOf (7), 0x9E3779B97F4A7C15ULL + 7 * 0x100000001B3ULL);
    EXPECT_EQ (g.chains[7].combineSeed, fxvalues::combineSeedOf (7));
    EXPECT_FLOAT_EQ (g.chains[3].combine[5], 0.5f);
}

TEST (StagePush, ShapeHeaderAndSlotsFollowTheirParameters)
{
    Fixture f;
    auto& g = *f.graph;
    struct Case
    {
        float in;
        float db;
    };
    for (auto c : { Case { 0.0f, -24.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 24.0f } })
    {
        g.fxImage[2][27] = c.in;
        f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ (g.chains[2].shape.settings.inDb, c.db) << c.in;
    }

    struct TypeCase
    {
        float value;
        int type;
    };
    for (auto c : { TypeCase { 20.5f, 20 }, TypeCase { 21.4f, 21 }, TypeCase { 30.0f, 21 }, TypeCase { -3.0f, 0 } })
    {
        g.fxImage[2][35] = c.value;
        f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
        EXPECT_EQ (g.chains[2].shape.settings.slots[0].type, c.type) << c.value;
    }

    g.fxImage[2][145] = 0.49f;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    EXPECT_TRUE (g.chains[2].bypassed (qv::instrument::SHAPE));
    g.fxImage[2][145] = 0.5f;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    EXPECT_FALSE (g.chains[2].bypassed (qv::instrument::SHAPE));
}

TEST (StagePush, ShapeMacrosAddUpClampedAndSkipStaleTargets)
{
    Fixture f;
    auto& g = *f.graph;
    auto word = [] (unsigned slot, unsigned knob, unsigned type, float depth) {
        return 0x80000000u | slot | (knob << 2) | (type << 8)
               | (static_cast<std::uint32_t> (std::lround (depth * 1000.0f + 1000.0f)) << 16);
    };
    // Slot C holds COMB (3) with knob 3 at 0.5; slot A holds BODY (6).
    g.fxImage[0][77] = 3.0f;
    g.fxImage[0][80 + 2] = 0.5f;
    g.fxImage[0][35] = 6.0f;
    g.fxImage[0][38] = 0.5f;
    g.fxImage[0][39] = 0.5f;
    g.fxImage[0][31] = 0.5f; // M2
    g.fxImage[0][30] = 1.0f; // M1
    auto& targets = f.processor.shapeMacroTargets[0];
    targets[1][0] = word (2, 3, 3, -0.4f);
    targets[0][0] = word (0, 1, 6, 0.8f);
    targets[0][1] = word (0, 1, 6, 0.8f);
    targets[0][2] = word (0, 2, 3, 0.8f); // made for COMB, slot A holds BODY
    f.processor.pushTrackStageParameters (g, 0, 0.0f, 0.0f);
    const auto& s = g.chains[0].shape.settings;
    EXPECT_NEAR (s.slots[2].parameters.knobs[2], 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ (s.slots[0].parameters.knobs[0], 1.0f);
    EXPECT_FLOAT_EQ (s.slots[0].parameters.knobs[1], 0.5f) << "a stale target does nothing";
}

TEST (StagePush, MotionTypeChoiceAndItsHarmony)
{
    Fixture f;
    auto& g = *f.graph;
    struct Case
    {
        float value;
        unsigned type;
    };
    for (auto c : { Case { 3.4f, 13u }, Case { 4.0f, 8u }, Case { -1.0f, 8u }, Case { 1.0f, 10u } })
    {
        g.fxImage[5][401] = c.value;
        f.processor.pushTrackStageParameters (g, 5, 0.0f, 0.0f);
        EXPECT_EQ (g.chains[5].motion.requested, c.type) << c.value;
    }
    EXPECT_NEAR (g.chains[5].motion.parameters.noteHz, 261.63f, 0.01f) << "no current note: the default note 60";
}

TEST (StagePush, FilterModelRoundsHalvesToEvenAndChoosesTheEngine)
{
    Fixture f;
    auto& g = *f.graph;
    struct Case
    {
        float model;
        bool dual;
        bool bypassed;
        const char* what;
    };
    g.fxImage[6][146] = 1.0f;
    const Case cases[] = {
        { 8.5f, false, false, "8.5 is SPIRAL on the slot" },
        { 9.5f, true, false, "9.5 is the flagship" },
        { 14.0f, true, false, "14 is the flagship" },
        { 0.0f, false, true, "OFF bypasses even with the stage on" },
    };
    for (const auto& c : cases)
    {
        g.fxImage[6][119] = c.model;
        f.processor.pushTrackStageParameters (g, 6, 0.0f, 0.0f);
        EXPECT_EQ (g.chains[6].useDual, c.dual) << c.what;
        EXPECT_EQ (g.chains[6].bypassed (qv::instrument::FILTER), c.bypassed) << c.what;
    }
    EXPECT_EQ (fxvalues::choice (8.5f, 0, 10), 8);
    EXPECT_EQ (fxvalues::choice (9.5f, 0, 10), 10);

    // A slot filter with its stage switched off still runs.
    g.fxImage[6][146] = 0.0f;
    g.fxImage[6][119] = 3.0f;
    f.processor.pushTrackStageParameters (g, 6, 0.0f, 0.0f);
    EXPECT_FALSE (g.chains[6].bypassed (qv::instrument::FILTER));

    // At 120 BPM the slot's motion turns once every 32 beats.
    g.shell.sequencer.tempo = 120.0f;
    f.processor.pushTrackStageParameters (g, 6, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (g.chains[6].filterSlot.rate, 0.0625f);
}

TEST (StagePush, DualFilterAtDefaultsWithItsStageOffIsBypassedUntilSomethingMoves)
{
    Fixture f;
    auto& g = *f.graph;
    auto& image = g.fxImage[4];
    const int bases[4] = { 120, 180, 188, 200 };
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned k = 0; k < 8; ++k)
            image[bases[p] + (int) k] = qv::fx::dual::defaultKnob (p, k);
    image[305] = 0.0f;
    image[320] = 0.5f;
    image[321] = 0.5f;
    image[146] = 0.0f;
    image[119] = 9.0f;
    f.processor.pushTrackStageParameters (g, 4, 0.0f, 0.0f);
    EXPECT_TRUE (g.chains[4].bypassed (qv::instrument::FILTER));
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoShift, 0.0f);
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoDepth, 1.0f);

    image[125] = 0.65f; // the second default of DRIVE
    f.processor.pushTrackStageParameters (g, 4, 0.0f, 0.0f);
    EXPECT_TRUE (g.chains[4].bypassed (qv::instrument::FILTER));

    image[305] = 0.01f;
    f.processor.pushTrackStageParameters (g, 4, 0.0f, 0.0f);
    EXPECT_FALSE (g.chains[4].bypassed (qv::instrument::FILTER)) << "ACID brings it back";

    image[320] = 0.75f;
    image[321] = 1.0f;
    f.processor.pushTrackStageParameters (g, 4, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoShift, 2.0f);
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoDepth, 2.0f);
    image[320] = 0.0f;
    image[321] = 0.0f;
    f.processor.pushTrackStageParameters (g, 4, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoShift, -4.0f);
    EXPECT_FLOAT_EQ (g.chains[4].dual.parameters.lfoDepth, 0.0f);
}

TEST (StagePush, DelayThrowRisesOverSixtyMillisecondsOnTheCurrentGraphOnly)
{
    Fixture f;
    auto& p = f.processor;
    auto& current = *p.graph;
    p.prepareGraph (current, 512);
    p.delayThrowHeld[2] = 1;
    p.pushStageParameters (current, 512, 2);
    EXPECT_NEAR (p.throwLevels[2], 0.178f, 0.0005f) << "one 512-frame block at 48 kHz";
    for (int block = 1; block < 24; ++block)
        p.pushStageParameters (current, 512, 2);
    EXPECT_GT (p.throwLevels[2], 0.99f);

    // A graph that is not the current one (a preview) gets no throw and moves no level.
    const float level = p.throwLevels[2];
    p.pushStageParameters (*f.graph, 512, 2);
    EXPECT_EQ (p.throwLevels[2], level);

    // Bypassed conduct falls back as after a release, and snaps to 0 at the end.
    p.conductBypassKey = 1;
    for (int block = 0; block < 80; ++block)
        p.pushStageParameters (current, 512, 2);
    EXPECT_EQ (p.throwLevels[2], 0.0f);
}

TEST (StagePush, DelayThrowBendsSendTimeAndFeedback)
{
    Fixture f;
    auto& p = f.processor;
    auto& g = *p.graph;
    p.prepareGraph (g, 512);
    g.fxImage[0][1] = 0.0f;  // send
    g.fxImage[0][3] = 0.8f;  // feedback
    p.delayThrowHeld[0] = 1;
    p.throwLevels[0] = 1.0f;
    p.throwLeans[0] = 1.0f;
    p.conductV3 = true;
    auto snap = f.captured (g, 0);
    EXPECT_FLOAT_EQ (snap.delay.knobs[0], 0.5f) << "send 0 at level 1 with the new conduct view";
    EXPECT_FLOAT_EQ (snap.delay.knobs[2], 0.88f) << "feedback is capped";

    g.fxImage[0][1] = 0.6f;
    p.conductV3 = false;
    p.throwLeans[0] = -0.1f;
    snap = f.captured (g, 0);
    EXPECT_FLOAT_EQ (snap.delay.knobs[0], 0.6f) << "the throw only raises the send";

    p.throwDivisionLocked[0] = 1;
    p.throwDivisions[0] = 0.5f;
    snap = f.captured (g, 0);
    EXPECT_EQ (fxvalues::throwDelayDivision (0.5f), 10) << "1/8D";
    EXPECT_NEAR (snap.delay.knobs[1], 0.6423f, 0.0001f);
}

TEST (StagePush, DelayHarmonyOnlyForTheModelsThatFollowTheMusic)
{
    Fixture f;
    auto& g = *f.graph;
    f.processor.projectScale = 0x0AB5;
    g.fxImage[1][0] = 16.0f;
    g.fxImage[1][466] = 0.5f;
    EXPECT_EQ (f.captured (g, 1).delay.harmony.scale, 0x0FFF);
    g.fxImage[1][466] = 0.7f;
    EXPECT_EQ (f.captured (g, 1).delay.harmony.scale, 0x0AB5);
}

TEST (StagePush, ReverbModelIsClampedAndFinishBypassFollowsTheNeutralFront)
{
    Fixture f;
    auto& g = *f.graph;
    struct Case
    {
        float value;
        int model;
    };
    for (auto c : { Case { 3.0f, 3 }, Case { 12.0f, 11 }, Case { -2.0f, 0 } })
    {
        g.fxImage[2][9] = c.value;
        EXPECT_EQ (static_cast<int> (f.captured (g, 2).reverb.model), c.model) << c.value;
    }

    // A neutral front takes FINISH out of the path; a non-neutral one puts it back.
    for (int i = 390; i < 400; ++i)
        g.fxImage[2][i] = 0.0f;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    const auto neutral = qv::fx::finish::frontNeutral (
        qv::fx::finish::effectiveFront (f.processor.finishFront (g, 2), std::array<float, 10> {}));
    EXPECT_EQ (g.chains[2].bypassed (qv::instrument::FINISH), neutral);
}

TEST (StagePush, FinishWatchedFollowsTheOpenEditors)
{
    Fixture f;
    auto& g = *f.graph;
    f.processor.finishViews[2] = 2;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    EXPECT_TRUE (g.chains[2].finishWatched);
    f.processor.finishViews[2] = 1;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    EXPECT_TRUE (g.chains[2].finishWatched);
    f.processor.finishViews[2] = 0;
    f.processor.pushTrackStageParameters (g, 2, 0.0f, 0.0f);
    EXPECT_FALSE (g.chains[2].finishWatched);
}

TEST (StagePush, CapturedPushesStopAtEightSnapshots)
{
    Fixture f;
    auto& g = *f.graph;
    auto& lane = f.processor.bleedLaneState.get()[3];
    lane.snapshotCount = 0;
    g.bleedCapture[3] = 1;
    g.fxImage[3][9] = 2.0f;
    for (int i = 0; i < 8; ++i)
        f.processor.pushTrackStageParameters (g, 3, 0.0f, 0.0f);
    EXPECT_EQ (lane.snapshotCount, 8u);
    g.fxImage[3][9] = 5.0f;
    f.processor.pushTrackStageParameters (g, 3, 0.0f, 0.0f);
    EXPECT_EQ (lane.snapshotCount, 8u) << "the ninth goes to the engines";
    for (const auto& s : lane.snapshots)
        EXPECT_EQ (static_cast<int> (s.reverb.model), 2);
    g.bleedCapture[3] = 0;
}

TEST (StagePush, PushesStageThrowEventsAndOnlyTheAudioThreadAppendsThem)
{
    Fixture f;
    auto& p = f.processor;
    auto& g = *p.graph;
    p.prepareGraph (g, 512);
    p.performanceHistory.tapping = 1;
    p.delayThrowHeld[5] = 1;
    p.throwDivisionLocked[5] = 1;
    // A push as a chain job makes it: nothing reaches the shared ring yet.
    p.pushTrackStageParameters (g, 5, 0.0f, 0.0107f);
    EXPECT_EQ (p.performanceHistory.writeIndex, 0);
    ASSERT_EQ (p.stagedThrows[5].count, 1u);
    p.flushThrowEvents();
    ASSERT_EQ (p.performanceHistory.writeIndex, 1);
    const auto& e = p.performanceHistory.ring[0];
    EXPECT_EQ (e.code, 0xF01B);
    EXPECT_EQ (e.track, 5);
    EXPECT_NEAR (e.value, 2.0f + p.throwLevels[5], 1e-6f) << "a division-locked throw is logged above 2";
    EXPECT_EQ (p.stagedThrows[5].count, 0u);

    // An unchanged value is not logged again unless the history asks for every value.
    p.pushTrackStageParameters (g, 5, 0.0f, 0.0f);
    EXPECT_EQ (p.stagedThrows[5].count, 0u);
    p.performanceHistory.tapAll = 1;
    p.pushTrackStageParameters (g, 5, 0.0f, 0.0f);
    EXPECT_EQ (p.stagedThrows[5].count, 1u);
}

TEST (StagePush, ParametersIntoAGraph)
{
    Fixture f;
    auto& p = f.processor;
    juce::AudioParameterFloat host ({ "t1_reverb_size", 1 }, "Size", juce::NormalisableRange<float> (0.0f, 1.0f), 0.3f);
    p.fxParams[1][11] = &host;
    p.fxParams[1][12] = nullptr; // as if the layout had no such parameter
    f.graph->fxImage[1][12] = 0.77f;
    p.refreshImage (*f.graph);
    EXPECT_FLOAT_EQ (f.graph->fxImage[1][11], 0.3f);
    EXPECT_FLOAT_EQ (f.graph->fxImage[1][12], 0.77f) << "no host parameter: the image keeps its value";

    // Before the first prepare no time passes and no lock glides.
    p.sampleRate = 0.0;
    f.graph->fxImage[1][13] = 0.2f;
    f.graph->liveLocks[1][13] = { 1, 0.6f, 1, 1.0f };
    p.pushStageParameters (*f.graph, 0, 1);
    EXPECT_FLOAT_EQ (f.graph->liveLocks[1][13].value, 0.6f);
    p.sampleRate = 48000.0;
    p.pushStageParameters (*f.graph, 0, -1);
    EXPECT_LT (f.graph->liveLocks[1][13].value, 0.6f);
}

TEST (StagePush, MachineKnobsReachTheTracksRoundedAndOnlyWhenChanged)
{
    Fixture f;
    auto& g = *f.graph;
    struct Case
    {
        float host;
        std::uint8_t expected;
    };
    const Case cases[] = { { 126.5f, 126 }, { 127.4f, 127 }, { 200.0f, 127 }, { -3.0f, 0 }, { 63.5f, 64 } };
    for (const auto& c : cases)
    {
        g.knobImage[2][17] = c.host;
        f.processor.pushParameters (g);
        EXPECT_EQ (g.pushedParams[2][17], c.expected) << c.host;
        EXPECT_EQ (g.shell.tracks[2].params[17], c.expected) << c.host;
    }

    // A knob whose host parameter is missing keeps its image value.
    juce::AudioParameterFloat knob ({ "t2_p18", 1 }, "K", juce::NormalisableRange<float> (0.0f, 127.0f), 90.0f);
    f.processor.machineKnobParams[2][18] = &knob;
    f.processor.machineKnobParams[2][19] = nullptr;
    g.knobImage[2][19] = 33.0f;
    f.processor.refreshImage (g);
    EXPECT_FLOAT_EQ (g.knobImage[2][18], 90.0f);
    EXPECT_FLOAT_EQ (g.knobImage[2][19], 33.0f);

    // While a live pattern lands, only the effect values of the current graph refresh.
    auto& current = *f.processor.graph;
    current.knobImage[2][18] = 5.0f;
    f.processor.landingHold = true;
    f.processor.refreshImage (current);
    EXPECT_FLOAT_EQ (current.knobImage[2][18], 5.0f);
    f.processor.landingHold = false;
}
