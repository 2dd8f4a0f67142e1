#include "common/TestSupport.h"
#include "engine/Movement.h"
#include "processor/ProcessorEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Graph = Processor::Graph;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    std::unique_ptr<Graph> graph = std::make_unique<Graph>();
};

constexpr FxParam P (int i) { return fxParam (i); }
} // namespace

TEST (EffectValues, LockBlendPullsTheImageValueByTheLocksAmount)
{
    struct Case
    {
        const char* what;
        std::uint8_t on;
        float amount;
        float expected;
    };
    const Case cases[] = {
        { "quarter pull", 1, 0.25f, 0.4f },
        { "amount above 1 is the locked value", 1, 1.5f, 1.0f },
        { "amount 1 is the locked value", 1, 1.0f, 1.0f },
        { "off leaves the image", 0, 1.0f, 0.2f },
        { "only 1 counts as locked", 2, 1.0f, 0.2f },
    };
    Fixture f;
    for (const auto& c : cases)
    {
        f.graph->fxImage[3][120] = 0.2f;
        f.graph->liveLocks[3][120] = { c.on, 1.0f, 0, c.amount };
        EXPECT_NEAR (f.processor.lockedBase (*f.graph, 3, P (120)), c.expected, 1e-6f) << c.what;
        // Without movements or leans the effective value is the blended one.
        EXPECT_NEAR (f.processor.fxValue (*f.graph, 3, P (120)), c.expected, 1e-6f) << c.what;
    }
}

TEST (EffectValues, BoundsAndTheRackAnswerNeutralValues)
{
    Fixture f;
    f.graph->fxImage[0][5] = 0.7f;
    f.graph->rackValues[5] = 0.3f;
    f.graph->rackValues[136] = 0.9f; // "sample_tune" is not on the rack
    EXPECT_EQ (f.processor.fxValue (*f.graph, 0, kFxNone), 0.0f);
    EXPECT_EQ (f.processor.fxValue (*f.graph, 9, P (5)), 0.0f);
    EXPECT_EQ (f.processor.fxValue (*f.graph, -1, P (5)), 0.0f);
    EXPECT_FLOAT_EQ (f.processor.fxValue (*f.graph, 8, P (5)), 0.3f);
    EXPECT_EQ (f.processor.fxValue (*f.graph, 8, P (136)), 0.0f) << "no rack parameter: 0, not its value";
    EXPECT_EQ (f.processor.fxValue (8, P (136)), 0.0f) << "the current-graph form reads the rack's host value, here none";
    EXPECT_EQ (f.processor.fxValueMoved (*f.graph, 0, kFxNone), 0.0f);
}

TEST (EffectValues, MetaAmountIsClampedToTheLfoRange)
{
    EXPECT_FLOAT_EQ (fxvalues::withMeta (0.6f, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ (fxvalues::withMeta (-0.6f, -0.7f), -1.0f);
    EXPECT_FLOAT_EQ (fxvalues::withMeta (0.2f, 0.3f), 0.5f);
}

TEST (EffectValues, MovementsWorkInTheHostRangeAndAreClampedThere)
{
    Fixture f;
    juce::AudioParameterFloat host ({ "t0_filter_1", 1 }, "F1", juce::NormalisableRange<float> (0.0f, 10.0f), 0.0f);
    f.processor.fxParams[0][120] = &host;
    engine::movement::Movement lfo;
    lfo.active = 1;
    lfo.amount = 1.0f;
    f.graph->shell.movements.setLfo (0, 3, 0, lfo);
    ASSERT_GT (f.graph->shell.movements.activeCount, 0u);

    for (float x : { 0.0f, 2.5f, 8.0f, 10.0f })
    {
        const float moved = f.processor.fxValueMovedFrom (*f.graph, 0, P (120), x);
        EXPECT_GE (moved, 0.0f) << x;
        EXPECT_LE (moved, 10.0f) << x << ": the animated value stays inside the host range";
    }
    // A parameter without a movement page, or a track without a host parameter, is not moved.
    EXPECT_FLOAT_EQ (f.processor.fxValueMovedFrom (*f.graph, 0, P (3), 0.4f), 0.4f);
    EXPECT_FLOAT_EQ (f.processor.fxValueMovedFrom (*f.graph, 1, P (120), 0.4f), 0.4f);
}

TEST (EffectValues, TinyLfoCountsAsAbsentForTheDualKnob)
{
    Fixture f;
    engine::movement::Movement lfo;
    lfo.active = 1;
    lfo.amount = 0.00005f;
    f.graph->shell.movements.setLfo (2, 3, 2, lfo);
    f.graph->fxImage[2][122] = 0.3f;
    qv::fx::dual::LfoSetting s;
    s.on = 1;
    EXPECT_FLOAT_EQ (f.processor.dualKnobValue (*f.graph, 2, P (122), s), 0.3f);
    EXPECT_EQ (s.on, 0);
    EXPECT_FALSE (f.processor.fastFilterLfo (*f.graph, 2, P (122)));
}

TEST (EffectValues, FastLfoOnAFilterKnobIsHandedOverInsteadOfMovingTheValue)
{
    Fixture f;
    engine::movement::Movement lfo;
    lfo.active = 1;
    lfo.amount = 0.5f;
    lfo.length = 3;
    engine::movement::makeFast (lfo);
    f.graph->shell.movements.setLfo (2, 3, 2, lfo);
    f.graph->fxImage[2][122] = 0.3f;
    ASSERT_TRUE (f.processor.fastFilterLfo (*f.graph, 2, P (122)));
    qv::fx::dual::LfoSetting s;
    EXPECT_FLOAT_EQ (f.processor.dualKnobValue (*f.graph, 2, P (122), s), 0.3f);
    EXPECT_EQ (s.on, 1);
    EXPECT_NEAR (s.depth, 0.25f, 0.002f) << "half the amount (as the store keeps it) at a neutral LFO scale";
    EXPECT_NEAR (s.rate, 8.75f / 22.0f + 0.5f, 1e-4f);
}

TEST (EffectValues, MakeFastKeepsThePeriodAndLeavesEnvelopesAndFastLfosAlone)
{
    engine::movement::Movement m;
    m.length = 0;
    m.speedEnv = 0.3f;
    m.phase = 0.2f;
    engine::movement::makeFast (m);
    EXPECT_EQ (m.fast, 1);
    EXPECT_NEAR (m.rate, 6.75f / 22.0f + 0.5f, 1e-6f) << "2 bars becomes the division 2 BARS";
    EXPECT_EQ (m.speedEnv, 0.0f);
    EXPECT_EQ (m.speedTime, 1.0f);
    EXPECT_EQ (m.phase, 0.0f);

    auto before = m;
    before.rate = 0.9f;
    auto again = before;
    engine::movement::makeFast (again);
    EXPECT_EQ (again.rate, 0.9f);

    engine::movement::Movement envelope;
    envelope.kind = 1;
    engine::movement::makeFast (envelope);
    EXPECT_EQ (envelope.fast, 0);
}

TEST (EffectValues, SynthIndexOfMachinePages)
{
    EXPECT_EQ (Processor::synthIndexOf (0, 5), 5u);
    EXPECT_EQ (Processor::synthIndexOf (8, 0), 8u);
    EXPECT_EQ (Processor::synthIndexOf (19, 7), 103u);
    EXPECT_EQ (Processor::synthIndexOf (104, 0), 104u);
    EXPECT_EQ (Processor::synthIndexOf (131, 7), 327u);
    EXPECT_EQ (Processor::synthIndexOf (3, 0), 328u);
    EXPECT_EQ (Processor::synthIndexOf (20, 0), 328u);
}

TEST (EffectValues, DualKnobBaseFollowsTheFilterModel)
{
    Fixture f;
    auto& image = f.processor.graph->fxImage[1];
    image[119] = 9.0f;
    EXPECT_EQ (f.processor.dualKnobBase (1, 3), 0);
    EXPECT_EQ (f.processor.dualKnobBase (1, 44), 8);
    EXPECT_EQ (f.processor.dualKnobBase (1, 46), 24);
    EXPECT_EQ (f.processor.dualKnobBase (1, 47), -1);
    image[119] = 10.0f;
    EXPECT_EQ (f.processor.dualKnobBase (1, 50), 56);
    image[119] = 4.0f;
    EXPECT_EQ (f.processor.dualKnobBase (1, 3), 0);
    EXPECT_EQ (f.processor.dualKnobBase (1, 44), -1);
    image[119] = 0.0f;
    EXPECT_EQ (f.processor.dualKnobBase (1, 3), -1);
    EXPECT_EQ (f.processor.dualKnobBase (8, 3), -1);
}

TEST (EffectValues, StageLockReadersPreferTheNoteLock)
{
    Fixture f;
    auto& g = *f.processor.graph;
    g.stepStageSlots[2][5][10] = { 1, 0.7f, 0, 1.0f };
    g.noteStageLocks[5 * 8 + 2][2][10] = 0.25f; // note 3 of step 5
    EXPECT_TRUE (f.processor.noteStageLocked (2, 5, P (10), 3));
    EXPECT_FALSE (f.processor.noteStageLocked (2, 5, P (10), 2));
    EXPECT_TRUE (f.processor.stageLocked (2, 5, P (10), 2));
    EXPECT_FLOAT_EQ (f.processor.stageLockValue (2, 5, P (10), 3), 0.25f);
    EXPECT_FLOAT_EQ (f.processor.stageLockValue (2, 5, P (10), 0), 0.7f);
    EXPECT_FALSE (f.processor.stageLocked (2, 16, P (10), 0));
    EXPECT_EQ (f.processor.stageLockValue (9, 5, P (10), 0), 0.0f);
}

TEST (EffectValues, SourceKnobsTakeNoLean)
{
    Fixture f;
    auto& image = f.graph->fxImage[0];
    EXPECT_TRUE (f.processor.isSourceKnob (*f.graph, 0, P (228)));      // multishape_0_sample
    EXPECT_TRUE (f.processor.isSourceKnob (*f.graph, 0, P (240 + 42))); // multishape_2_reverse
    EXPECT_FALSE (f.processor.isSourceKnob (*f.graph, 0, P (222)));     // a drive knob
    EXPECT_TRUE (f.processor.isSourceKnob (*f.graph, 0, P (304)));
    image[0] = 9.4f;
    EXPECT_TRUE (f.processor.isSourceKnob (*f.graph, 0, P (1)));
    image[0] = 8.0f;
    EXPECT_FALSE (f.processor.isSourceKnob (*f.graph, 0, P (1)));
}

TEST (EffectValues, HeardPitchDoesNotReadPastTheTable)
{
    engine::Track track;
    track.base = 48;
    // A track whose machine does not follow notes sounds its base note.
    EXPECT_FLOAT_EQ (Processor::heardPitch (track, 127.5f, 30.0f), 48.0f);
}

TEST (FinishValues, SectionLevelsFadeOverSixtyMilliseconds)
{
    Fixture f;
    auto& g = *f.graph;
    g.fxImage[4][390] = 0.0f;
    auto levels = f.processor.finishSectionsIn (g, 4, 0.01f);
    EXPECT_EQ (levels[0], 0.0f) << "the first call jumps to the targets";
    g.fxImage[4][390] = 1.0f;
    for (int block = 1; block <= 6; ++block)
    {
        levels = f.processor.finishSectionsIn (g, 4, 0.01f);
        EXPECT_NEAR (levels[0], std::min (1.0f, block / 6.0f), 1e-5f) << block;
    }
    g.fxImage[4][390] = 0.0f;
    EXPECT_EQ (f.processor.finishSectionsIn (g, 4, 0.0f)[0], 0.0f) << "no time: the levels jump";
}

TEST (FinishValues, FrontGathersTheScatteredParameters)
{
    Fixture f;
    auto& g = *f.graph;
    g.fxImage[1][128] = 0.11f;
    g.fxImage[1][306] = 0.22f;
    g.fxImage[1][419] = 0.33f;
    const auto front = f.processor.finishFront (g, 1);
    EXPECT_FLOAT_EQ (front[0], 0.11f);
    EXPECT_FLOAT_EQ (front[24], 0.22f);
    EXPECT_FLOAT_EQ (front[53], 0.33f);
    EXPECT_EQ (front[31], 0.0f);
    const auto none = f.processor.finishFront (g, 9);
    EXPECT_EQ (none[0], 0.0f);
}

TEST (FinishValues, OldFinishFrontsConvert)
{
    struct Case
    {
        unsigned kind;
        float a;
        unsigned position;
        float value;
    };
    const Case cases[] = {
        { 3, 0.99f, 11, 0.96f },
        { 18, 0.5f, 3, 0.5f },
        { 18, 0.75f, 3, 0.76f },
        { 20, 0.01f, 0, 0.0f },
        { 23, 0.5f, 7, 0.8f },
        { 23, 1.0f, 7, 1.0f },
    };
    for (const auto& c : cases)
    {
        float old[24] {};
        old[c.kind] = c.a;
        unsigned position = 99;
        float value = -1.0f;
        ASSERT_TRUE (Processor::frontOfOldFinish (c.kind, old, position, value)) << c.kind;
        EXPECT_EQ (position, c.position) << c.kind;
        EXPECT_NEAR (value, c.value, 1e-4f) << c.kind << " at " << c.a;
    }
    float old[24] {};
    unsigned position = 0;
    float value = 0.0f;
    for (unsigned kind : { 5u, 7u, 10u, 16u, 21u, 24u })
        EXPECT_FALSE (Processor::frontOfOldFinish (kind, old, position, value)) << kind;
}

TEST (EffectValues, FilterLfoNowReadsTheEngineTheModelChooses)
{
    Fixture f;
    auto& g = *f.processor.graph;
    auto& knob = g.chains[2].filterSlot.knobLfos[3];
    g.fxImage[2][119] = 4.0f;
    float value = 1.0f, phase = 1.0f;
    f.processor.filterLfoNow (2, 9, value, phase);
    EXPECT_EQ (value, 0.0f);
    EXPECT_EQ (phase, -1.0f) << "a slot filter has eight knobs";

    knob.output = 0.4f;
    knob.phase = 0.25f;
    f.processor.filterLfoNow (2, 3, value, phase);
    EXPECT_EQ (value, 0.0f) << "an idle LFO without depth shows nothing";
    EXPECT_EQ (phase, -1.0f);
    knob.depth = 0.3f;
    f.processor.filterLfoNow (2, 3, value, phase);
    EXPECT_EQ (value, 0.4f);
    EXPECT_EQ (phase, 0.25f);

    g.fxImage[2][119] = 9.0f;
    g.chains[2].dual.publishedLfoOut[63] = 0.7f;
    g.chains[2].dual.publishedLfoPhase[63] = 0.5f;
    f.processor.filterLfoNow (2, 200, value, phase);
    EXPECT_EQ (value, 0.7f) << "the dual filter's last knob serves larger numbers";
    EXPECT_EQ (phase, 0.5f);
    EXPECT_EQ (f.processor.dualViewAt (2).lfoOut[63], 0.7f);
}
