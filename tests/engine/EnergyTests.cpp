#include "engine/Energy.h"
#include "engine/Machine.h"

#include "TestMachines.h"

#include <gtest/gtest.h>

using engine::ParamUnit;
using engine::energy::Lean;
using kavrotest::knob;
using kavrotest::PanelMachine;

namespace
{
struct Expected
{
    float low = 0.0f, high = 0.0f, floor = 0.0f, ceiling = 1.0f;
    std::uint8_t feedback = 0;
};

const Expected none {};
const Expected decay { 0.12f, -0.18f, 0.08f, 1.0f };
const Expected attack { 0.25f, -0.35f, 0.0f, 1.0f };
const Expected drive { -0.45f, 0.50f };
const Expected transient { -0.30f, 0.35f };
const Expected tone { -0.28f, 0.22f };
const Expected movement { -0.30f, 0.30f };
const Expected feedback { -0.30f, 0.30f, 0.0f, 0.92f, 1 };
const Expected damping { 0.25f, -0.25f };
const Expected resonance { -0.30f, 0.30f, 0.0f, 0.85f };

void expectLean (const Lean& lean, const Expected& e, const std::string& what)
{
    EXPECT_FLOAT_EQ (lean.low, e.low) << what;
    EXPECT_FLOAT_EQ (lean.high, e.high) << what;
    EXPECT_FLOAT_EQ (lean.floor, e.floor) << what;
    EXPECT_FLOAT_EQ (lean.ceiling, e.ceiling) << what;
    EXPECT_EQ (lean.feedback, e.feedback) << what;
    EXPECT_EQ (lean.lowCurve, 0) << what;
    EXPECT_EQ (lean.highCurve, 0) << what;
    EXPECT_EQ (lean.keepZero, 0) << what;
}
} // namespace

TEST (LeanByName, NamesMapToTheirLeans)
{
    struct Case
    {
        const char* name;
        bool isTime, isChoice;
        Expected expected;
    };
    const Case cases[] = {
        { "DECAY", false, false, decay },
        { "decay", false, false, decay },
        { "Decay", false, false, decay },
        { "DECAY2", false, false, none },     // whole names only
        { "LONGDECAY", false, false, none },
        { "RELEASE", false, false, decay },
        { "TIME", false, false, decay },
        { "ATTACK", true, false, attack },
        { "f atk", true, false, attack },
        { "ATTACK", false, false, transient },
        { "WHATEVER", true, false, decay },   // any time knob not listed otherwise
        { "TUNE", true, false, none },        // the no-lean list comes first
        { "FREQ", false, false, none },
        { "IDXDEC", true, false, Expected { -0.15f, 0.20f } },
        { "DRIVE", false, false, drive },
        { "AMOUNT", false, false, drive },
        { "SNAP", false, false, transient },
        { "TONE", false, false, tone },
        { "CUTOFF", false, false, tone },
        { "REGEN", false, false, feedback },
        { "Fdbk", false, false, feedback },
        { "DEPTH", false, false, movement },
        { "E>FILT", false, false, movement },
        { "DETUNE", false, false, Expected { -0.15f, 0.15f } },
        { "DAMP", false, false, damping },
        { "RESO", false, false, resonance },
        { "SQUELCH", false, false, resonance },
        { "TONE", false, true, none },        // choice knobs never lean
        { "DECAY ", false, false, none },     // blanks count
        { "", false, false, none },
        { nullptr, true, false, none },
        { "UNLISTED", false, false, none },
    };
    for (const Case& c : cases)
        expectLean (engine::energy::leanByName (c.name, c.isTime, c.isChoice), c.expected,
                    c.name != nullptr ? c.name : "(null)");
}

TEST (LeanByName, ColourLeansAndSoundKinds)
{
    struct Case
    {
        const char* name;
        bool isTime;
        Expected colour;
        std::int8_t kind;
    };
    const Case cases[] = {
        { "TONE", false, Expected { -0.35f, 0.25f }, 0 },
        { "air", false, Expected { -0.35f, 0.25f }, 0 },
        { "DAMPING", false, Expected { 0.30f, -0.25f }, 0 },
        { "TONE", true, none, 0 },
        { "DECAY", false, none, 1 },
        { "RELEAS", true, none, 1 },
        { "TIME", false, none, -1 },
        { "GRIT", false, none, 2 },
        { "PLUCK", false, none, 3 },
        { "ATTACK", false, none, 3 },
        { "ATTACK", true, none, -1 },
        { "F ATK", false, none, 3 },
        { "RESO", false, none, -1 },
        { "", false, none, -1 },
        { nullptr, false, none, -1 },
    };
    for (const Case& c : cases)
    {
        const std::string what = c.name != nullptr ? c.name : "(null)";
        expectLean (engine::energy::colorLeanByName (c.name, c.isTime, false), c.colour, what);
        EXPECT_EQ (engine::sound::kindByName (c.name, c.isTime), c.kind) << what;
    }
    expectLean (engine::energy::colorLeanByName ("TONE", false, true), none, "choice");

    EXPECT_TRUE (engine::energy::is ("tone", "TONE"));
    EXPECT_FALSE (engine::energy::is (nullptr, "TONE"));
    EXPECT_TRUE (engine::energy::among ("Snap", { "KICK", "SNAP" }));
    EXPECT_FALSE (engine::energy::among (nullptr, { "SNAP" }));
}

namespace
{
// Panel 0: a time knob, tone, attack, a choice, a bipolar drive, regen, an
// unlisted name and SHAPE. Panel 1: DECAY, SLOPE, ATTACK ...
PanelMachine leanMachine (const char* machineName)
{
    static const char* const modes[] = { "A", "B", "C" };
    engine::ParamInfo choice = knob ("MODE");
    choice.choices = modes;
    choice.choiceCount = 3;
    engine::ParamInfo choiceDecay = knob ("DECAY");
    choiceDecay.choices = modes;
    choiceDecay.choiceCount = 3;
    engine::ParamInfo bipolarDrive = knob ("DRIVE", ParamUnit::Semitones, -24.0f, 24.0f);
    engine::ParamInfo pointedDrive = knob ("DRIVE", ParamUnit::Semitones, 0.0f, 0.0f);
    pointedDrive.points = engine::deep::g_bipolarTwoOctaves;
    pointedDrive.pointCount = 3;

    PanelMachine m;
    m.machineName = machineName;
    m.add ("MAIN", { knob ("DECAY", ParamUnit::Millis), knob ("TONE"), knob ("ATTACK", ParamUnit::Millis), choice,
                     bipolarDrive, knob ("REGEN"), knob ("FOO"), knob ("SHAPE") });
    m.add ("ENV", { knob ("DECAY"), knob ("SLOPE"), knob ("ATTACK", ParamUnit::Seconds), knob ("SUSTN"),
                    knob ("FUSE"), pointedDrive, choiceDecay, knob ("LENGTH") });
    return m;
}
} // namespace

TEST (MachineLeans, KnobsLeanByNameUnitAndRange)
{
    const PanelMachine m = leanMachine ("ANY");
    struct Case
    {
        unsigned index;
        Expected energy;
        Expected colour;
        std::int8_t kind;
    };
    const Case cases[] = {
        { 0, decay, none, 1 },                          // DECAY in ms
        { 1, tone, Expected { -0.35f, 0.25f }, 0 },     // TONE
        { 2, attack, none, -1 },                        // ATTACK in ms: no sound kind
        { 3, none, none, -1 },                          // choice
        { 4, none, none, -1 },                          // bipolar by range
        { 5, feedback, none, -1 },                      // REGEN
        { 6, none, none, -1 },                          // unlisted name
        { 7, movement, none, -1 },                      // SHAPE
        { 13, none, none, -1 },                         // bipolar by break points
        { 14, none, none, -1 },                         // a choice knob named DECAY
        { 16, none, none, -1 },                         // beyond the panels
        { 327, none, none, -1 },
        { 400, none, none, -1 },
    };
    for (const Case& c : cases)
    {
        const std::string what = "index " + std::to_string (c.index);
        expectLean (m.energyLean (c.index), c.energy, what);
        expectLean (m.energyLeanFor (c.index, engine::Wide {}), c.energy, what);
        expectLean (m.colorLean (c.index), c.colour, what);
        EXPECT_EQ (m.soundClass (c.index), c.kind) << what;
    }
}

TEST (MachineLeans, PerMachineRowsOverrideTheNameRule)
{
    struct Case
    {
        const char* machine;
        unsigned index;
        Expected energy;
        std::int8_t kind;
    };
    const Case cases[] = {
        { "SAMPLE", 8, none, -1 },                            // DECAY switched off on any panel
        { "SAMPLE", 15, none, -1 },                           // LENGTH too
        { "sample", 0, none, -1 },                            // machine names compare without case
        { "ZURADOVURA", 8, none, -1 },                        // DECAY on panel 1 switched off
        { "ZURADOVURA", 0, decay, 1 },                        // DECAY on panel 0 follows the name
        { "ZURADOVURA", 10, none, -1 },                       // ATTACK on panel 1
        { "ZURADOVURA", 12, Expected { 0.30f, -0.30f }, -1 }, // FUSE on any panel
        { "PULSE", 7, none, -1 },                             // SHAPE switched off
        { "GND-SW", 7, Expected { 0.30f, -0.30f }, -1 },
        { "ADDITIVE BASS", 9, none, -1 },                     // SLOPE row is for panel 0 only
        { "ZURADOVURA", 2, attack, -1 },
    };
    for (const Case& c : cases)
    {
        const PanelMachine m = leanMachine (c.machine);
        const std::string what = std::string (c.machine) + " index " + std::to_string (c.index);
        expectLean (m.energyLean (c.index), c.energy, what);
        EXPECT_EQ (m.soundClass (c.index), c.kind) << what;
    }

    // A row applies before the bipolar rule: the override table can give a lean
    // to a knob whose range crosses zero.
    PanelMachine bass;
    bass.machineName = "ADDITIVE BASS";
    bass.add ("MAIN", { knob ("SLOPE", ParamUnit::Percent, -100.0f, 100.0f), knob ("A"), knob ("B"), knob ("C"),
                        knob ("D"), knob ("E"), knob ("F"), knob ("G") });
    expectLean (bass.energyLean (0), Expected { 0.20f, -0.22f }, "bipolar SLOPE");
    expectLean (bass.colorLean (0), none, "bipolar SLOPE colour");
    EXPECT_EQ (bass.soundClass (0), -1);
}
