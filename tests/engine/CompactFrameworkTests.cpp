#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/DrumsCircuit.h"
#include "engine/machines/compact/Tuned.h"
#include "engine/machines/compact/VoiceBlocks.h"
#include "engine/machines/compact/VodHat.h"
#include "engine/machines/drums/DrumPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace engine;

// Every id whose machine is a compact voice.
const std::uint16_t g_compactIds[] = { 4,    5,    16,   19,   24,   28,   33,   34,   38,   64,   65,   66,
                                       1004, 1005, 1008, 1014, 1032, 1033, 2001, 2003, 2004, 2006, 2007, 2008,
                                       2101, 2103, 2104, 2203, 2402, 2403, 2404 };

// A compact voice that lists a coefficient for every coefficient name in the
// program's tuning table, all starting at -1.
struct Listener : voice::CompactVoice
{
    std::string voiceName;
    std::map<std::string, float> values;
    ParamInfo infos[kKnobsPerPanel] {};

    explicit Listener (std::string n) : voiceName (std::move (n))
    {
        for (const tuned::Entry& row : tuned::table())
            values.emplace (row.coefficient, -1.0f);
    }
    const char* name() const override { return voiceName.c_str(); }
    const ParamInfo* paramInfos() const override { return infos; }
    void setSampleRate (float) override {}
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}
    std::vector<Coefficient> coefficients() override
    {
        std::vector<Coefficient> list;
        for (auto& [key, value] : values)
            list.push_back ({ key.c_str(), &value, 0.0f, 1.0f });
        return list;
    }
    unsigned changed() const
    {
        unsigned count = 0;
        for (const auto& entry : values)
            count += entry.second != -1.0f ? 1u : 0u;
        return count;
    }
};

TEST (CompactTuning, TableHoldsItsGroupsInOrderWithoutRepeats)
{
    const std::vector<std::pair<std::string, unsigned>> groups {
        { "VOD-B2", 16 },    { "VOD-BD", 16 },    { "VOD-CP", 18 },   { "VOD-CY", 22 },    { "EFM-HH", 21 },
        { "EFM-SD", 21 },    { "EFM-XT", 21 },    { "P-I-BD", 19 },   { "P-I-MT", 19 },    { "P-I-SD", 19 },
        { "DPRO-DDRW", 15 }, { "DPRO-DENS", 15 }, { "FM+-STAT", 16 }, { "SWAVE-ENS", 17 }, { "SWAVE-PULS", 17 },
        { "SWAVE-SAW", 17 },
    };
    const auto& table = tuned::table();
    ASSERT_EQ (table.size(), 289u);
    EXPECT_EQ (&table, &tuned::table()) << "one table for the program";

    std::size_t row = 0;
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [machine, count] : groups)
    {
        for (unsigned i = 0; i < count; ++i, ++row)
        {
            ASSERT_LT (row, table.size());
            ASSERT_STREQ (table[row].machine, machine.c_str()) << "row " << row;
            ASSERT_NE (table[row].coefficient, nullptr);
            EXPECT_TRUE (std::isfinite (table[row].value));
            EXPECT_TRUE (seen.insert ({ machine, table[row].coefficient }).second)
                << machine << " " << table[row].coefficient << " twice";
        }
    }
    EXPECT_EQ (row, table.size());
}

TEST (CompactTuning, RowsReachOnlyTheVoiceOfExactlyTheirName)
{
    struct Case
    {
        const char* name;
        unsigned changed; // coefficients the built-in table writes
    };
    const Case cases[] = {
        { "VOD-CY", 22 },   { "SWAVE-ENS", 17 }, { "P-I-BD", 19 },
        { "vod-cy", 0 },    { "VOD-CY ", 0 },    { "VOD", 0 }, // exact, case-sensitive names only
        { "FM+", 0 },       { "SWAVE", 0 },      { "DPRO", 0 }, // near names of the groups no voice answers to
        { "FM+-STAT", 16 }, { "SWAVE-PULS", 17 }, { "SWAVE-SAW", 17 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Listener voice (c.name);
        voice.applyTuning();
        EXPECT_EQ (voice.changed(), c.changed);
    }

    Listener ensemble ("SWAVE-ENS");
    ensemble.applyTuning();
    EXPECT_EQ (ensemble.values["outGain"], 0.568238974f);

    // No voice the factory makes answers to the names of those three groups, so
    // their rows change nothing.
    for (std::uint16_t id : g_compactIds)
    {
        const auto machine = createMachine (id, 0);
        ASSERT_NE (machine, nullptr) << id;
        for (const char* unused : { "FM+-STAT", "SWAVE-PULS", "SWAVE-SAW" })
            EXPECT_STRNE (machine->name(), unused) << id;
    }
}

TEST (CompactTuning, HatTakesItsTunedValuesThenRepairsThePairsItCannotUse)
{
    vod::Hat hat;
    // tuned and usable
    EXPECT_EQ (hat.pitchLo, 127.917435f);
    EXPECT_EQ (hat.pitchHi, 1205.43872f);
    EXPECT_EQ (hat.decayLo, 200.0f);
    EXPECT_EQ (hat.decayHi, 1051.80029f);
    EXPECT_EQ (hat.bandLo, 639.005493f);
    EXPECT_EQ (hat.bandHi, 3000.0f);
    EXPECT_EQ (hat.ratio2, 2.93825197f);
    EXPECT_EQ (hat.attackMs, 10.2981186f);
    EXPECT_EQ (hat.holdMs, 16.6308594f);
    EXPECT_EQ (hat.outGain, 0.28501299f);
    EXPECT_EQ (hat.highQ, 0.646453023f);
    // repaired
    EXPECT_EQ (hat.highLo, 2000.0f); // the table's 2959.4 .. 2000 runs backwards
    EXPECT_EQ (hat.highHi, 11000.0f);
    EXPECT_EQ (hat.qLo, 0.5f);
    EXPECT_EQ (hat.qHi, 6.0f);
    EXPECT_EQ (hat.noiseMax, 0.6f);
    EXPECT_EQ (hat.dirtMax, 0.6f);
    EXPECT_EQ (hat.holdDepth, 0.35f);

    // The knob table follows the coefficients in force.
    const ParamInfo* infos = hat.paramInfos();
    EXPECT_FLOAT_EQ (format::physical (infos[0], 0), 127.917435f);
    EXPECT_NEAR (format::physical (infos[0], 127), 1205.43872f, 0.01f);
    EXPECT_NEAR (format::physical (infos[3], 0), 2000.0f, 0.01f);
    EXPECT_NEAR (format::physical (infos[3], 127), 11000.0f, 0.1f);
    EXPECT_FLOAT_EQ (format::physical (infos[4], 127), 60.0f);
    EXPECT_FLOAT_EQ (format::physical (infos[5], 127), 60.0f);
    EXPECT_NEAR (format::physical (infos[6], 0), 0.5f, 1e-6f);
    EXPECT_NEAR (format::physical (infos[6], 127), 6.0f, 1e-5f);
    EXPECT_STREQ (infos[7].name, "HOLD");

    // Without tuning the same checks leave the untuned values where they are usable.
    vod::Hat plain;
    plain.pitchLo = 180.0f, plain.pitchHi = 700.0f, plain.decayLo = 40.0f, plain.decayHi = 1600.0f;
    plain.bandLo = 3000.0f, plain.bandHi = 14000.0f, plain.qLo = 0.6f, plain.qHi = 4.0f;
    plain.highLo = 2000.0f, plain.highHi = 11000.0f, plain.noiseMax = 1.0f, plain.dirtMax = 1.0f, plain.holdDepth = 0.13f;
    plain.check();
    EXPECT_EQ (plain.pitchHi, 700.0f);
    EXPECT_EQ (plain.decayHi, 1600.0f);
    EXPECT_EQ (plain.noiseMax, 1.0f);
    EXPECT_EQ (plain.dirtMax, 1.0f);
    EXPECT_EQ (plain.holdDepth, 0.13f);
    EXPECT_EQ (plain.qLo, 0.5f);
    EXPECT_EQ (plain.qHi, 6.0f);

    // A decay pair too close together keeps its low end and widens.
    plain.decayLo = 10.0f, plain.decayHi = 30.0f;
    plain.check();
    EXPECT_EQ (plain.decayHi, 120.0f);
}

TEST (CompactVoices, AnswerPitchedAndSustainingUnlessTheySayOtherwise)
{
    for (std::uint16_t id : g_compactIds)
    {
        SCOPED_TRACE (id);
        const auto machine = createMachine (id, 0);
        ASSERT_NE (dynamic_cast<voice::CompactVoice*> (machine.get()), nullptr);
        EXPECT_EQ (machine->pitched(), id != 16);    // the VOD-BD kick is the one unpitched compact voice
        EXPECT_EQ (machine->sustains(), id != 2203); // PX-FM is a one-shot
        const bool superWave = id == 1004 || id == 1005 || id == 1014; // WAVE and ENVELOPE panels
        EXPECT_EQ (machine->panelCount(), superWave ? 2u : 1u);
        EXPECT_EQ (machine->panelInfos (3), machine->paramInfos());
    }
}

TEST (CompactVoices, WideArrayCarriesTheEightKnobsAndNothingElse)
{
    drums::Circuit circuit (0);
    const Wide wide = circuit.wideDefaults();
    const Knobs8 expected { 64, 64, 64, 64, 64, 64, 95, 64 };
    for (unsigned i = 0; i < kKnobsPerPanel; ++i)
        EXPECT_EQ (wide[i], expected[i]) << i;
    for (unsigned i = kKnobsPerPanel; i < kWideParams; ++i)
        ASSERT_EQ (wide[i], 64) << i;
}

// --- building blocks

TEST (VoiceBlocks, BreakpointsAreGeometricBetweenPositiveNeighbours)
{
    EXPECT_EQ (voice::breakpoint (drums::g_circuitTone, 0.0f), 90.0f);
    EXPECT_EQ (voice::breakpoint (drums::g_circuitTone, 127.0f), 18000.0f);
    EXPECT_EQ (voice::breakpoint (drums::g_circuitTone, 200.0f), 18000.0f);
    EXPECT_NEAR (voice::breakpoint (drums::g_circuitTone, 32.0f), 180.0f, 1e-3f);
    EXPECT_NEAR (voice::breakpoint (drums::g_circuitTone, 48.0f), 180.0f * std::sqrt (700.0f / 180.0f), 0.01f);

    // a segment that touches zero or goes negative is linear
    const ParamPoint level[] = { { 0, -12.0f }, { 1, -12.0f }, { 109, 0.0f }, { 127, 6.0f } };
    EXPECT_NEAR (voice::breakpoint (level, 55.0f), -6.0f, 1e-5f);
    EXPECT_NEAR (voice::breakpoint (level, 118.0f), 3.0f, 1e-5f);
}

TEST (VoiceBlocks, FreeDrawsRepeatForTheSameSeedAndSaltAndStayInRange)
{
    float lowest = 1.0f, highest = 0.0f;
    for (std::uint32_t seed = 0; seed < 2000; ++seed)
    {
        const float u = voice::freeUnit (seed * 2654435761u, 0x82C138B7u);
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
        lowest = std::min (lowest, u);
        highest = std::max (highest, u);
        ASSERT_EQ (u, voice::freeUnit (seed * 2654435761u, 0x82C138B7u));
        ASSERT_EQ (voice::freeSigned (seed, 7), 2.0f * voice::freeUnit (seed, 7) - 1.0f);
    }
    EXPECT_LT (lowest, 0.01f);
    EXPECT_GT (highest, 0.99f);
    EXPECT_NE (voice::freeUnit (1, 0x82C138B7u), voice::freeUnit (1, 0x20F8B270u));

    // the hash by hand for one seed: s = 1, salt 0
    std::uint32_t h = 1u ^ ((1u << 6) + 0u + 0u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    EXPECT_EQ (voice::freeHash (1, 0), h);
}

TEST (VoiceBlocks, HitEnvelopeRisesFromWhereItIsAndCanEndExactlyAtZero)
{
    for (bool clean : { false, true })
    {
        SCOPED_TRACE (clean ? "clean end" : "plain end");
        voice::HitEnvelope env;
        env.cleanEnd = clean;
        env.start (0.25f, 100.0f, 0.3f);
        float previous = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            const float level = env.next();
            EXPECT_GT (level, previous);
            previous = level;
        }
        EXPECT_EQ (previous, 1.0f);
        EXPECT_FALSE (env.attacking);
        float last = 1.0f;
        int samples = 0;
        while (! env.idle() && samples < 1000)
        {
            last = env.next();
            ++samples;
        }
        EXPECT_NEAR (samples, 100, 1); // 1 / L summed in floats
        EXPECT_EQ (last, 0.0f);

        // A pure exponential fall: the plain end drops from about e^-5 to 0, the
        // clean end arrives there.
        voice::HitEnvelope probe;
        probe.cleanEnd = clean;
        probe.start (1.0f, 100.0f, 0.0f);
        probe.next();
        float beforeEnd = 1.0f;
        while (probe.position < 0.985f)
            beforeEnd = probe.next();
        if (clean)
            EXPECT_LT (beforeEnd, 1e-3f);
        else
            EXPECT_GT (beforeEnd, 5e-3f);

        // a re-attack starts from the present level
        env.level = 0.5f;
        env.start (0.25f, 100.0f, 0.3f);
        EXPECT_EQ (env.next(), 0.75f);
    }
}

TEST (VoiceBlocks, PulseEdgesAreSmoothedOnlyNearTheSteps)
{
    const float dt = 0.01f;
    EXPECT_EQ (voice::stepCorrection (0.5f, dt), 0.0f);
    EXPECT_FLOAT_EQ (voice::stepCorrection (0.0f, dt), -1.0f);
    EXPECT_NEAR (voice::stepCorrection (0.99999f, dt), 1.0f, 3e-3f);
    EXPECT_EQ (voice::stepCorrection (0.0f, 0.0f), 0.0f);
    // a square averages to zero over a cycle and keeps its level between the edges
    double sum = 0.0;
    for (int i = 0; i < 100; ++i)
        sum += voice::pulseWave ((float) i * dt, dt, 0.5f);
    EXPECT_NEAR (sum / 100.0, 0.0, 1e-4);
    EXPECT_EQ (voice::pulseWave (0.25f, dt, 0.5f), 1.0f);
    EXPECT_EQ (voice::pulseWave (0.75f, dt, 0.5f), -1.0f);
}

TEST (VoiceBlocks, SaturatorPassesUnitAndRoundsOffBeyond)
{
    EXPECT_NEAR (voice::softLimit (1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (voice::softLimit (-1.0f), -1.0f, 1e-6f);
    EXPECT_LT (voice::softLimit (100.0f), 1.18f);
    EXPECT_NEAR (voice::softLimit (0.001f), 0.001f * 1.25f / std::tanh (1.25f), 1e-7f);
}

// --- the drum presets

TEST (DrumPresets, SetsByKindWithNamesAndKnobs)
{
    struct Case
    {
        std::uint16_t kind;
        unsigned count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        { 19, 12, "BRIGHT CRACK CLAP", "BRIGHT ROOM CLAP" },
        { 38, 12, "CLOSED CHIRP HAT", "BRIGHT TONAL HAT" },
        { 2003, 12, "GLASS SIZZLE HAT", "OPEN HAT 2" },
        { 2008, 12, "DARK RING TOM", "LOOSE TOM" },
        { 24, 0, "", "" },
        { 33, 0, "", "" },
        { 34, 0, "", "" },
        { 64, 0, "", "" },
        { 65, 0, "", "" },
        { 66, 0, "", "" },
    };
    Wide base;
    for (unsigned i = 0; i < kWideParams; ++i)
        base[i] = (std::uint8_t) (i % 97);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (drumpresets::count (c.kind), c.count);
        EXPECT_STREQ (drumpresets::name (c.kind, 0), c.first);
        EXPECT_STREQ (drumpresets::name (c.kind, c.count > 0 ? c.count - 1 : 0), c.last);
        EXPECT_STREQ (drumpresets::name (c.kind, c.count), "");
        EXPECT_EQ (drumpresets::preset (c.kind, c.count, base), base);
    }

    // preset 3 of MEMBRANE: bytes 0..7 replaced, the rest kept
    const Wide dull = drumpresets::preset (2008, 3, base);
    const std::uint8_t knobs[] = { 64, 64, 10, 10, 127, 80, 0, 0 };
    for (unsigned i = 0; i < kWideParams; ++i)
        ASSERT_EQ (dull[i], i < 8 ? knobs[i] : base[i]) << i;

    // the voices answer through the store, starting from their wide defaults
    const auto metal = createMachine (2003, 0);
    EXPECT_EQ (metal->factoryPresetCount(), 12u);
    EXPECT_STREQ (metal->factoryPresetName (4), "EVOLVING CYMBAL");
    EXPECT_STREQ (metal->factoryPresetName (12), "");
    const Wide cymbal = metal->factoryPreset (4);
    EXPECT_EQ (cymbal[4], 127);
    EXPECT_EQ (cymbal[200], 64);
    EXPECT_EQ (createMachine (24, 0)->factoryPresetCount(), 0u);
    EXPECT_EQ (createMachine (19, 0)->factoryPresetCount(), 12u);
    EXPECT_EQ (createMachine (2008, 0)->factoryPresetCount(), 12u);
}

TEST (FactoryPresetStore, PulseAndSubBassPresetsSetTheirNamedKnobs)
{
    // PULSE "DEEP RUBBER BASS": TUNE 25, LOGIC 30, DIVIDE 120, DECAY 60, COLOR 40, DRIVE 60; SHAPE and SWEEP stay at 64
    const auto pulse = createMachine (2007, 0);
    const Wide rubber = pulse->factoryPreset (2);
    const std::uint8_t pulseKnobs[] = { 25, 64, 30, 120, 64, 60, 40, 60 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ (rubber[i], pulseKnobs[i]) << i;
    EXPECT_STREQ (pulse->factoryPresetName (2), "DEEP RUBBER BASS");

    // VOD-B2 "MUDDY SUB BASS" starts from VOD-B2's defaults: TUNE 0, ENV 55, BODY 127, DIRT 45, CUTOFF 127
    const auto bass = createMachine (28, 0);
    const Wide muddy = bass->factoryPreset (4);
    const std::uint8_t bassKnobs[] = { 0, 55, 28, 48, 127, 45, 0, 127 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ (muddy[i], bassKnobs[i]) << i;
    EXPECT_EQ (bass->factoryPresetCount(), 11u);
    EXPECT_EQ (createMachine (16, 0)->factoryPresetCount(), 0u);
}

TEST (CompactLeans, DirtOfTheVodBassRisesLessAndPulseShapeDoesNotLean)
{
    for (std::uint16_t id : { std::uint16_t (16), std::uint16_t (28) })
    {
        const auto bass = createMachine (id, 0);
        const energy::Lean dirt = bass->energyLean (5);
        const energy::Lean plain = energy::leanByName ("DIRT", false, false);
        EXPECT_FLOAT_EQ (dirt.high, plain.high * 0.45f);
        EXPECT_FLOAT_EQ (dirt.low, plain.low);
        // other knobs are the framework's
        const energy::Lean decay = bass->energyLean (3);
        EXPECT_EQ (decay.high, bass->Machine::energyLean (3).high);
    }
    EXPECT_TRUE (createMachine (2007, 0)->energyLean (1).none());
}
} // namespace
