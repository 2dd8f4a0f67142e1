#include "engine/FastRate.h"
#include "engine/Movement.h"
#include "processor/FxParam.h"
#include "processor/MovementRows.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mv = engine::movement;

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;

    Fixture()
    {
        processor.selectedTrack.store (1);
        processor.surfaceStage = 0;
    }

    // The store entry of a machine-page column on the current track.
    std::pair<int, int> entryOf (int column)
    {
        int page = 0, slot = 0;
        EXPECT_TRUE (processor.surfaceMovementTarget (column, page, slot));
        return { page, slot };
    }

    Processor::MovementRecord stored (int column, int kind)
    {
        const auto [page, slot] = entryOf (column);
        return processor.movementAt (processor.selectedTrack.load(), page, slot, kind);
    }

    std::string message() { return processor.shownMessage().text.toStdString(); }
};

Processor::MovementRecord record (std::uint8_t kind)
{
    auto m = mv::inactive (kind);
    m.active = 1;
    return m;
}
} // namespace

TEST (MovementEditor, FirstPressMakesARandomLfoAndTheSecondOpensIt)
{
    Fixture f;
    auto& p = f.processor;
    ASSERT_NE (p.graph, nullptr);
    const auto edits = p.editCount.load();

    EXPECT_TRUE (p.movementEditorButton (2));
    const auto lfo = f.stored (2, mv::lfoKind);
    EXPECT_EQ (lfo.active, 1);
    EXPECT_GE (lfo.amount, 0.059f);
    EXPECT_LE (lfo.amount, 0.301f);
    // "LFO  ", the depth in percent, the cycle in bars.
    EXPECT_TRUE (f.message().rfind ("LFO  ", 0) == 0 && f.message().find ("%  ") != std::string::npos
                 && f.message().size() > 9 && f.message().substr (f.message().size() - 5) == " BARS")
        << f.message();
    EXPECT_EQ (juce::String (f.message()).fromFirstOccurrenceOf ("LFO  ", false, false).getIntValue(),
               (int) std::nearbyint (lfo.amount * 100.0f))
        << f.message();
    EXPECT_EQ (p.movementEditorColumn.load(), -1);
    EXPECT_GT (p.editCount.load(), edits);

    EXPECT_TRUE (p.movementEditorButton (2));
    EXPECT_EQ (p.movementEditorColumn.load(), 2);
    EXPECT_EQ (p.movementEditorKind.load(), mv::lfoKind);
    // Its own column closes it again; nothing was made by opening.
    EXPECT_TRUE (p.movementEditorButton (2));
    EXPECT_EQ (p.movementEditorColumn.load(), -1);
    EXPECT_EQ (f.stored (2, mv::envelopeKind).active, 0);

    EXPECT_FALSE (p.movementEditorButton (8));
}

TEST (MovementEditor, ShiftMakesAnEnvelopeWithTheRememberedTrigger)
{
    Fixture f;
    auto& p = f.processor;
    p.rememberEnvTrigger (4);
    p.shiftHeld.store (true);
    EXPECT_TRUE (p.movementEditorButton (0));
    const auto env = f.stored (0, mv::envelopeKind);
    EXPECT_EQ (env.active, 1);
    EXPECT_EQ (env.trigger, 4);
    EXPECT_EQ (f.stored (0, mv::lfoKind).active, 0);
    const juce::String envText (f.message());
    EXPECT_TRUE (envText.startsWith ("ENV  ") && (envText.contains ("%  PLUCK  ") || envText.contains ("%  SWELL  "))
                 && envText.containsIgnoreCase ("BEAT"))
        << f.message();

    // Seven draws in ten are plucks; every draw stays in its ranges.
    int plucks = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const auto m = p.randomisedEnvelope();
        plucks += m.tilt < 0.0f ? 1 : 0;
        ASSERT_GE (std::abs (m.tilt), 0.2f);
        ASSERT_LE (std::abs (m.tilt), 0.9f);
        ASSERT_GE (m.decay, 0.25f);
        ASSERT_LE (m.decay, 4.0f);
        ASSERT_GE (std::abs (m.amount), 0.1f);
        ASSERT_LE (std::abs (m.amount), 0.4f);
    }
    EXPECT_NEAR (plucks / 2000.0, 0.7, 0.04);
}

TEST (MovementEditor, RowsAndButtonSlotsFollowTheKnobsColumn)
{
    // Per knob column: general layout, slow-LFO layout without and with the
    // trigger row, then the kind, remove, mod and rate-mode slots.
    struct Case
    {
        const char* general;
        const char* lfo;
        const char* lfoTrigger;
        int kind, remove, mod, rate;
    };
    const Case cases[8] = {
        { "12345600", "12347800", "12345780", 1, 7, 6, 3 }, { "01234560", "01234780", "01234578", 0, 7, 6, 4 },
        { "00123456", "00123478", "08123457", 0, 7, 6, 5 }, { "00612345", "00812347", "08712345", 0, 7, 5, 6 },
        { "54321600", "74321800", "54321780", 0, 7, 6, 1 }, { "65432100", "87432100", "75432180", 0, 7, 6, 2 },
        { "06543210", "08743210", "87543210", 0, 7, 5, 3 }, { "00654321", "00874321", "08754321", 0, 6, 5, 4 },
    };
    auto text = [] (const qv::push2::MovementRow& row) {
        std::string s;
        for (auto r : row)
            s += (char) ('0' + r);
        return s;
    };
    Fixture f;
    auto& p = f.processor;
    EXPECT_EQ (p.movementModSlot(), 8);
    EXPECT_EQ (p.movementRateModeSlot(), 8);
    for (int c = 0; c < 8; ++c)
    {
        const auto& e = cases[c];
        EXPECT_EQ (text (qv::push2::generalLayout (c)), e.general) << c;
        EXPECT_EQ (text (qv::push2::lfoLayout (c, false)), e.lfo) << c;
        EXPECT_EQ (text (qv::push2::lfoLayout (c, true)), e.lfoTrigger) << c;
        p.movementEditorColumn.store (c);
        EXPECT_EQ (p.movementKindSlot(), e.kind) << c;
        EXPECT_EQ (p.movementRemoveSlot(), e.remove) << c;
        EXPECT_EQ (p.movementModSlot(), e.mod) << c;
        EXPECT_EQ (p.movementRateModeSlot(), e.rate) << c;
        const int curve = Processor::movementCurveSlotFor (c);
        for (int taken : { c, e.kind, e.remove, e.mod, e.rate })
            EXPECT_NE (curve, taken) << c;
        for (int lower = 0; lower < curve; ++lower)
            EXPECT_TRUE (lower == c || lower == e.kind || lower == e.remove || lower == e.mod || lower == e.rate) << c;
    }
}

TEST (MovementEditor, RemoveSlotTakesTheMovementAndClosesTheEditor)
{
    Fixture f;
    auto& p = f.processor;
    p.movementEditorButton (7);
    p.movementEditorButton (7);
    ASSERT_EQ (p.movementEditorColumn.load(), 7);
    // Column 7 keeps its remove slot at 6; 7 is the knob and closes.
    EXPECT_TRUE (p.movementEditorButton (6));
    EXPECT_EQ (p.movementEditorColumn.load(), -1);
    EXPECT_EQ (f.stored (7, mv::lfoKind).active, 0);
}

TEST (MovementEditor, MetaMovementsAreMadeSwitchedAndRemovedWithTheirLfo)
{
    Fixture f;
    auto& p = f.processor;
    const int owner = p.selectedTrack.load();
    const auto [page, slot] = f.entryOf (0);
    p.setMovementAt (owner, page, slot, record (mv::lfoKind));
    p.movementEditorButton (0);
    ASSERT_EQ (p.movementEditorColumn.load(), 0);

    // The mod slot (6 for column 0) makes an amount LFO at half depth and edits it.
    EXPECT_TRUE (p.movementEditorButton (6));
    EXPECT_EQ (p.movementEditorMeta(), 0);
    auto meta = p.lfoModulator (0, mv::lfoKind);
    EXPECT_EQ (meta.active, 1);
    EXPECT_NEAR (meta.amount, 0.5f, 0.002f);
    EXPECT_EQ (meta.length, 1);
    // Reads and writes of the knob now go to the meta movement.
    EXPECT_NEAR (p.editedMovementAt (owner, page, slot, mv::lfoKind).amount, 0.5f, 0.002f);

    // The kind slot switches to the amount envelope, made at no depth.
    EXPECT_TRUE (p.movementEditorButton (1));
    EXPECT_EQ (p.movementEditorKind.load(), mv::envelopeKind);
    meta = p.lfoModulator (0, mv::envelopeKind);
    EXPECT_EQ (meta.active, 1);
    EXPECT_EQ (meta.amount, 0.0f);
    EXPECT_NEAR (meta.tilt, -0.6f, 0.02f);

    // The knob's column leaves meta editing; the remove slot then takes the LFO and both metas.
    EXPECT_TRUE (p.movementEditorButton (0));
    EXPECT_EQ (p.movementEditorMeta(), -1);
    EXPECT_EQ (p.movementEditorKind.load(), mv::lfoKind);
    EXPECT_EQ (p.movementEditorColumn.load(), 0);
    EXPECT_TRUE (p.movementEditorButton (7));
    EXPECT_EQ (p.graph->shell.movements.metaCount, 0u);
    EXPECT_EQ (f.stored (0, mv::lfoKind).active, 0);
}

TEST (MovementEditor, TurningRowsStepsAccumulatesAndSnaps)
{
    float length = 0.0f, trigger = 0.0f, stop = 0.0f;
    auto lfo = record (mv::lfoKind);

    // LENGTH moves after four units in one direction; turning back first uses up the travel.
    EXPECT_TRUE (Processor::turnMovementRow (lfo, qv::push2::roleLength, 3.0f, false, 0, length, trigger, stop));
    EXPECT_EQ (lfo.length, 3);
    Processor::turnMovementRow (lfo, qv::push2::roleLength, 1.5f, false, 0, length, trigger, stop);
    EXPECT_EQ (lfo.length, 4);
    Processor::turnMovementRow (lfo, qv::push2::roleLength, -4.0f, false, 0, length, trigger, stop);
    EXPECT_EQ (lfo.length, 4);
    Processor::turnMovementRow (lfo, qv::push2::roleLength, -0.6f, false, 0, length, trigger, stop);
    EXPECT_EQ (lfo.length, 3);

    // SHAPE snaps to exactly 0 near the sine and always moves at least a notch.
    lfo.shape = 0.0025f;
    Processor::turnMovementRow (lfo, qv::push2::roleShape, -0.05f, true, 0, length, trigger, stop);
    EXPECT_EQ (lfo.shape, 0.0f);
    Processor::turnMovementRow (lfo, qv::push2::roleShape, 0.01f, true, 0, length, trigger, stop);
    EXPECT_NEAR (lfo.shape, 1.0f / 511.0f, 1e-7f);
    // A slow LFO on a track has no trigger row.
    const auto before = lfo;
    EXPECT_FALSE (Processor::turnMovementRow (lfo, qv::push2::roleTrigger, 8.0f, false, 1, length, trigger, stop));
    EXPECT_EQ (lfo.trigger, before.trigger);

    // TRIGGER on track 2 (own track 1) skips track 2 both ways, and SELF is 0.
    auto env = record (mv::envelopeKind);
    std::vector<int> seen { env.trigger };
    for (int i = 0; i < 2; ++i)
    {
        Processor::turnMovementRow (env, qv::push2::roleTrigger, 4.0f, false, 1, length, trigger, stop);
        seen.push_back (env.trigger);
    }
    for (int i = 0; i < 2; ++i)
    {
        Processor::turnMovementRow (env, qv::push2::roleTrigger, -4.0f, false, 1, length, trigger, stop);
        seen.push_back (env.trigger);
    }
    EXPECT_EQ (seen, (std::vector<int> { 0, 1, 3, 1, 0 }));

    // DECAY spans a sixteenth to sixteen beats.
    Processor::turnMovementRow (env, qv::push2::roleLength, 1000.0f, false, 1, length, trigger, stop);
    EXPECT_FLOAT_EQ (env.decay, 16.0f);
    Processor::turnMovementRow (env, qv::push2::roleLength, -1000.0f, false, 1, length, trigger, stop);
    EXPECT_FLOAT_EQ (env.decay, 1.0f / 16.0f);
    // Stop-muted does not apply to an envelope of its own track.
    EXPECT_FALSE (Processor::turnMovementRow (env, qv::push2::roleTime, 4.0f, false, 1, length, trigger, stop));
}

TEST (MovementEditor, EncoderRowsEditTheOpenMovement)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_FALSE (p.movementEditorEncoder (3, 10.0f, false));
    const int owner = p.selectedTrack.load();
    const auto [page, slot] = f.entryOf (2);
    auto lfo = record (mv::lfoKind);
    lfo.amount = 0.25f;
    p.setMovementAt (owner, page, slot, lfo);
    p.movementEditorButton (2);
    ASSERT_EQ (p.movementEditorColumn.load(), 2);

    EXPECT_FALSE (p.movementEditorEncoder (2, 10.0f, false)); // the knob itself turns as usual
    EXPECT_TRUE (p.movementEditorEncoder (0, 10.0f, false));  // an empty column is consumed
    EXPECT_TRUE (p.movementEditorEncoder (3, 16.0f, false));  // AMOUNT
    EXPECT_NEAR (f.stored (2, mv::lfoKind).amount, 0.5f, 0.003f);

    juce::String label;
    EXPECT_TRUE (p.movementRowInfo (3, label).isNotEmpty());
    EXPECT_EQ (label, juce::String ("AMOUNT"));
    const bool fast = p.movementEditorShowsFast();
    p.movementRowInfo (5, label);
    EXPECT_EQ (label, juce::String (fast ? "SPEED" : "LENGTH"));
    EXPECT_TRUE (p.knobInfo (2).isEmpty());
}

TEST (MovementEditor, FastRatesChangeModeAndNameThemselves)
{
    Fixture f;
    auto& p = f.processor;
    auto lfo = record (mv::lfoKind);
    lfo.fast = 1;
    lfo.rate = 0.0f; // 2000 Hz
    p.transportTempo = 120.0;
    p.beatsPerBar = 4.0;
    p.setFastRateMode (lfo, 1, 0);
    EXPECT_EQ (p.fastRateName (lfo, 0), juce::String ("1/16T"));
    EXPECT_EQ (lfo.length, 0);

    struct Case
    {
        float rate;
        const char* text;
    };
    auto freeAt = [] (double hz) { return (float) (std::log (hz / 2000.0) / std::log (0.002) * 0.5); };
    const Case cases[] = {
        { freeAt (1000.0), "1.00 KHZ" }, { freeAt (99.96), "100.0 HZ" }, { freeAt (250.0), "250 HZ" },
        { 1.0f, "32 BARS" },              { engine::fastrate::rateOfCode (50), "X0.05" },
        { engine::fastrate::rateOfCode (1500), "X1.5" }, { engine::fastrate::rateOfCode (2000), "X2" },
        { engine::fastrate::rateOfCode (61440), "X1/16" },
    };
    for (const auto& c : cases)
    {
        lfo.rate = c.rate;
        // A track that does not follow the played note adds its base note after a blank.
        EXPECT_EQ (p.fastRateName (lfo, 0).upToFirstOccurrenceOf (" ", false, false),
                   juce::String (c.text).upToFirstOccurrenceOf (" ", false, false))
            << c.text;
        if (c.rate < 2.0f)
        {
            EXPECT_EQ (p.fastRateName (lfo, 0), juce::String (c.text));
        }
    }
}

TEST (KnobDescriptions, DelayPanelsFollowTheModelShown)
{
    Fixture f;
    auto& p = f.processor;
    const int t = p.selectedTrack.load();
    auto panels = [&] (float model) {
        p.graph->fxImage[t][0] = model;
        return p.stagePanelCount (t, 5);
    };
    EXPECT_EQ (panels (9.0f), 3);
    EXPECT_EQ (fxIndex (p.stageKnobParam (t, 5, 2, 0)), 323); // "delay_bleed"
    for (int column = 1; column < 8; ++column)
        EXPECT_EQ (p.stageKnobParam (t, 5, 2, column), kFxNone) << column;
    EXPECT_EQ (panels (8.0f), 3);
    EXPECT_EQ (p.stageKnobParam (t, 5, 2, 1), kFxNone);
    EXPECT_EQ (panels (11.0f), 4);
    EXPECT_EQ (panels (16.0f), 10);
    EXPECT_EQ (fxIndex (p.stageKnobParam (t, 5, 0, 4)), 319); // "delay_side" on the flagship's first panel
    EXPECT_EQ (panels (0.0f), 2);
    EXPECT_EQ (fxIndex (p.stageKnobParam (t, 5, 1, 1)), 319);
    EXPECT_EQ (p.stageKnobParam (t, 5, 2, 0), kFxNone); // beyond the last panel
    EXPECT_EQ (p.stageKnobParam (t, 5, 0, 8), kFxNone);
    EXPECT_EQ (p.stagePanelCount (9, 5), 1);
    EXPECT_EQ (p.stagePanelCount (t, 7), 7);
}

TEST (KnobDescriptions, FilterPanelNamesNeedTheFullFilter)
{
    Fixture f;
    auto& p = f.processor;
    const int t = p.selectedTrack.load();
    p.graph->fxImage[t][119] = 9.0f;
    EXPECT_EQ (p.stagePanelCount (t, 3), 4);
    EXPECT_EQ (p.stagePanelName (t, 3, 3), juce::String ("ORBIT"));
    EXPECT_EQ (p.stagePanelName (t, 3, 0), juce::String ("FILTER"));
    p.graph->fxImage[t][119] = 8.0f;
    EXPECT_EQ (p.stagePanelCount (t, 3), 1);
    EXPECT_TRUE (p.stagePanelName (t, 3, 3).isEmpty());
    EXPECT_EQ (p.stagePanelName (t, 1, 1), juce::String ("COMBINE"));
    EXPECT_EQ (p.stagePanelName (t, 1, 2), juce::String ("SAMPLING"));
}

TEST (KnobDescriptions, ChoicesAreFoundInTheirContextFirst)
{
    struct Case
    {
        const char* name;
        const char* context;
        const char* expected;
    };
    const Case cases[] = {
        { "echo", "delay", "a dub echo: tone, diffusion, drive and a worn machine in the loop" },
        { "  Abyss ", "", "very large and dark, heavy at the bottom" },
        { "off", "filter", "no filter at all: the track's sound passes as it is" },
        { "empty", "shape", "nothing in the slot: what comes in goes out" },
        { "abyss", "reverb", "very large and dark, heavy at the bottom" },
        { "nothing like it", "delay", "" },
        { "empty", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::describeChoice (c.name, c.context), juce::String (c.expected)) << c.name;
    // With no context "ECHO" is its own row, not the delay's.
    EXPECT_EQ (Processor::describeChoice ("echo", ""), Processor::describeChoice ("ECHO", ""));
    EXPECT_TRUE (Processor::describeChoice ("echo", "").isNotEmpty());
}

TEST (KnobDescriptions, FilterFocusFadesAfterItsHold)
{
    Fixture f;
    auto& p = f.processor;
    p.noteFilterFocus (3, 1);
    const double at = p.focusTimeMs.load();
    float amount = -1.0f;
    EXPECT_EQ (p.filterFocusAt (3, amount, at + 100.0), 1);
    EXPECT_FLOAT_EQ (amount, 1.0f);
    EXPECT_EQ (p.filterFocusAt (3, amount, at + 450.0), 1);
    EXPECT_NEAR (amount, 0.5f, 1e-6f);
    EXPECT_EQ (p.filterFocusAt (3, amount, at + 750.0), -1);
    EXPECT_EQ (amount, 0.0f);
    EXPECT_EQ (p.filterFocusAt (4, amount, at + 100.0), -1);
    // Only parts 0 and 1 are remembered.
    p.noteFilterFocus (5, 2);
    EXPECT_EQ (p.filterFocusAt (5, amount, at + 100.0), -1);
}

TEST (MovementEditor, FilterKnobsGetFastLfosWhoseRateModeCycles)
{
    Fixture f;
    auto& p = f.processor;
    const int t = p.selectedTrack.load();
    p.graph->fxImage[t][119] = 1.0f; // a filter model is on: its knobs run audio-rate LFOs
    p.surfaceStage = 3;
    ASSERT_TRUE (p.movementEditorButton (2));
    auto lfo = f.stored (2, mv::lfoKind);
    ASSERT_EQ (lfo.active, 1);
    EXPECT_EQ (lfo.fast, 1);
    EXPECT_EQ (engine::fastrate::modeOf (lfo.rate), engine::fastrate::Mode::synced);
    EXPECT_EQ (p.movementEditorColumn.load(), -1);

    p.movementEditorButton (2);
    ASSERT_EQ (p.movementEditorColumn.load(), 2);
    const int rateSlot = p.movementRateModeSlot();
    ASSERT_EQ (rateSlot, 5);
    using engine::fastrate::Mode;
    for (const Mode expected : { Mode::ratio, Mode::free, Mode::synced })
    {
        EXPECT_TRUE (p.movementEditorButton (rateSlot));
        EXPECT_EQ (engine::fastrate::modeOf (f.stored (2, mv::lfoKind).rate), expected);
    }
    juce::String label;
    p.movementRowInfo (5, label);
    EXPECT_EQ (label, juce::String ("SPEED"));
}

TEST (MovementEditor, RefusalsFlashWhyAndChangeNothing)
{
    Fixture f;
    auto& p = f.processor;
    const int t = p.selectedTrack.load();
    p.surfaceStage = 5;
    ASSERT_EQ (fxIndex (p.surfaceKnobParam (0)), 1); // "delay_send"
    p.graph->fxImage[t][0] = 9.0f;                   // a delay model that takes its send as a source
    const auto edits = p.editCount.load();
    EXPECT_TRUE (p.movementEditorButton (0));
    EXPECT_EQ (f.message(), "NO MOVEMENT ON A SOURCE");
    EXPECT_EQ (p.graph->shell.movements.activeCount, 0u);
    EXPECT_EQ (p.editCount.load(), edits);
    EXPECT_EQ (p.movementEditorColumn.load(), -1);

    // The same knob on another model takes a movement.
    p.graph->fxImage[t][0] = 0.0f;
    EXPECT_TRUE (p.movementEditorButton (0));
    EXPECT_EQ (p.graph->shell.movements.activeCount, 1u);
    // A closed editor shows no reach.
    EXPECT_EQ (p.movementEditorReach(), 0.0f);

    // The mask rack has its sample sources too; other owners are never sources.
    EXPECT_FALSE (p.isSourceKnob (8, fxParam (1)));
    EXPECT_TRUE (p.isSourceKnob (8, fxParam (252))); // "multishape_1_start"
    EXPECT_FALSE (p.isSourceKnob (9, fxParam (252)));
}
