// The tuned FM, modal and sustaining compact voices: GND, EFM, P-I, SWAVE, FM+,
// DPRO and PX-FM.

#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/core_tuning.h"
#include "engine/machines/compact/EfmFm.h"
#include "engine/machines/compact/EfmGround.h"
#include "engine/machines/compact/MmDigiPro.h"
#include "engine/machines/compact/MmFmPlus.h"
#include "engine/machines/compact/MmSustainAmp.h"
#include "engine/machines/compact/MmSuperWave.h"
#include "engine/machines/compact/Modal.h"
#include "engine/machines/compact/NordFm.h"

#include "AllocationCounter.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace engine;
using voicetest::frequencyOf;
using voicetest::make;

constexpr float kRate = 48000.0f;

struct SynthCase
{
    std::uint16_t id;
    const char* name;
    bool sustains;          // holds until released (not the same as answering sustains())
    unsigned longKnob;      // the knob that, at 127, makes the longest sound (a one-shot's DECAY)
    // A hit from silence with the free amount at 0 repeats the first exactly. Not
    // so where something runs on between hits: SWAVE-ENS's drift, FM+'s doubled-
    // rate filter, DPRO's GRIT counter (with GRIT at 0 it does repeat), PX-FM's noise.
    bool repeatsFromIdle;
};

const SynthCase g_synths[] = {
    { 4, "GND-SW", false, 1, true },     { 5, "GND-PU", false, 1, true },     { 33, "EFM-SD", false, 1, true },
    { 34, "EFM-XT", false, 1, true },    { 38, "EFM-HH", false, 1, true },    { 64, "P-I-BD", false, 1, true },
    { 65, "P-I-SD", false, 1, true },    { 66, "P-I-MT", false, 1, true },    { 1004, "SWAVE", true, 5, true },
    { 1014, "SWAVE-ENS", true, 5, false }, { 1008, "FM+", true, 5, false },   { 1032, "DPRO-DDRW", true, 7, false },
    { 1033, "DPRO-DENS", true, 7, false }, { 2203, "PX-FM", false, 4, false },
};

template <typename T>
T& as (Machine& machine)
{
    return dynamic_cast<T&> (machine);
}

std::vector<float> renderMono (Machine& machine, unsigned frames, unsigned block = 512)
{
    std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
    for (unsigned done = 0; done < frames; done += block)
    {
        const unsigned n = std::min (block, frames - done);
        machine.render (left.data() + done, right.data() + done, n);
    }
    return left;
}

float peakOf (const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (std::size_t i = from; i < std::min (to, v.size()); ++i)
        p = std::max (p, std::fabs (v[i]));
    return p;
}

bool finite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

float coefficient (Machine& machine, const char* name)
{
    for (const Coefficient& c : machine.coefficients())
        if (std::strcmp (c.name, name) == 0)
            return *c.slot;
    ADD_FAILURE() << machine.name() << " lists no " << name;
    return NAN;
}

// --- what every voice of this family shares

TEST (CompactSynthVoices, PanelsNamesRolesAndDefaults)
{
    struct Case
    {
        std::uint16_t id;
        const char* first;
        const char* third;
        const char* last;
        RoleHint role;
        Knobs8 defaults;
    };
    const Knobs8 centre { 64, 64, 64, 64, 64, 64, 64, 64 };
    const Knobs8 modal { 64, 64, 64, 64, 40, 45, 8, 48 };
    const Case cases[] = {
        { 4, "PITCH", "SHAPE", "HOLD", RoleHint::Melodic, centre },     { 5, "PITCH", "WIDTH", "HOLD", RoleHint::Melodic, centre },
        { 33, "PITCH", "RATIO", "HOLD", RoleHint::Snare, centre },      { 34, "PITCH", "RATIO", "HOLD", RoleHint::Membrane, centre },
        { 38, "PITCH", "RATIO", "HOLD", RoleHint::Hat, centre },        { 64, "TUNE", "STRUCT", "POS", RoleHint::Kick, modal },
        { 65, "TUNE", "STRUCT", "POS", RoleHint::Snare, modal },        { 66, "TUNE", "STRUCT", "POS", RoleHint::Membrane, modal },
        { 1004, "TUNE", "WAVE", "TONE", RoleHint::Melodic, centre },    { 1014, "TUNE", "SHAPE", "TONE", RoleHint::Melodic, centre },
        { 1008, "RATIOA", "INDEXA", "MIX", RoleHint::Melodic, centre }, { 1032, "WAVE", "FOLD", "GRIT", RoleHint::Melodic, centre },
        { 1033, "WAVE", "FOLD", "GRIT", RoleHint::Melodic, centre },    { 2203, "TUNE", "TIMBRE", "BEND", RoleHint::Percussion, centre },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto machine = make (c.id);
        EXPECT_EQ (machine->roleHint(), c.role);
        EXPECT_EQ (machine->defaults(), c.defaults);
        const ParamInfo* infos = machine->paramInfos();
        EXPECT_STREQ (infos[0].name, c.first);
        EXPECT_STREQ (infos[2].name, c.third);
        EXPECT_STREQ (infos[7].name, c.last);
        voicetest::expectReadablePanel (infos);
        EXPECT_TRUE (machine->pitched());
        EXPECT_EQ (machine->releasesAtGate(), c.id >= 1004 && c.id <= 1033);
    }
}

TEST (CompactSynthVoices, SilentUntilTriggeredAndSilenceEndsTheSoundQuickly)
{
    for (const SynthCase& c : g_synths)
    {
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        EXPECT_FALSE (machine->audible());
        Knobs8 knobs = machine->defaults();
        knobs[c.longKnob] = 127;
        machine->trigger (knobs, 1.0f);
        EXPECT_TRUE (machine->audible());
        const std::vector<float> before = renderMono (*machine, 9600);
        EXPECT_TRUE (finite (before));
        EXPECT_GT (peakOf (before, 4800), 1e-3f) << "still sounding after 100 ms";

        machine->silence();
        const std::vector<float> after = renderMono (*machine, 4800);
        EXPECT_LT (peakOf (after, 2400), 0.01f) << "50 ms after silence";
        renderMono (*machine, 48000);
        EXPECT_FALSE (machine->audible()) << "a second after silence";
    }
}

TEST (CompactSynthVoices, SustainingVoicesHoldUntilReleasedThenEnd)
{
    for (const SynthCase& c : g_synths)
    {
        if (! c.sustains)
            continue;
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        machine->trigger (machine->defaults(), 0.9f);
        EXPECT_TRUE (machine->holdsOver (false));
        const std::vector<float> held = renderMono (*machine, 96000);
        EXPECT_GT (peakOf (held, 90000), 1e-3f) << "still holding after 1.9 s";
        machine->release();
        renderMono (*machine, 9600);
        EXPECT_LT (peakOf (renderMono (*machine, 4800)), 0.01f) << "300 ms after the release";
        renderMono (*machine, 96000);
        EXPECT_FALSE (machine->audible());
    }
}

TEST (CompactSynthVoices, OneShotsEndOnTheirOwn)
{
    for (const SynthCase& c : g_synths)
    {
        if (c.sustains)
            continue;
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        Knobs8 knobs = machine->defaults();
        knobs[c.longKnob] = 0;
        machine->trigger (knobs, 1.0f);
        const std::vector<float> out = renderMono (*machine, 96000);
        EXPECT_GT (peakOf (out), 1e-3f);
        EXPECT_FALSE (machine->audible()) << "two seconds after a short hit";
    }
}

TEST (CompactSynthVoices, FiniteAndBoundedForEveryPresetRandomKnobsAndModulation)
{
    std::mt19937 random (20240917u);
    std::uniform_int_distribution<int> byte (0, 255); // bytes above 127 count as 127
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> travel (-2.0f, 2.0f);
    const float bound = 4.0f;

    std::vector<std::vector<float>> buffers (kKnobsPerPanel, std::vector<float> (8192, 0.0f));
    AudioModulation modulation;

    for (const SynthCase& c : g_synths)
    {
        SCOPED_TRACE (c.name);
        for (float rate : { 22050.0f, 48000.0f, 96000.0f })
        {
            auto machine = make (c.id, rate);
            const unsigned frames = (unsigned) (0.3f * rate);
            for (unsigned p = 0; p < machine->factoryPresetCount(); ++p)
            {
                SCOPED_TRACE (machine->factoryPresetName (p));
                machine->silence();
                machine->triggerWide (machine->factoryPreset (p), 1.0f);
                const std::vector<float> out = renderMono (*machine, frames);
                ASSERT_TRUE (finite (out));
                ASSERT_LE (peakOf (out), bound);
                EXPECT_GT (peakOf (out), 1e-4f) << "a preset that makes no sound";
            }
            for (int trial = 0; trial < 14; ++trial)
            {
                Wide wide = machine->wideDefaults();
                for (auto& b : wide)
                    b = (std::uint8_t) byte (random);
                const float velocity = trial == 0 ? 0.0f : (trial == 1 ? 1.5f : unit (random));
                machine->setNoteOffset ((float) std::uniform_int_distribution<int> (-48, 48) (random));
                machine->setFree (unit (random), (unsigned) random());
                machine->setNote ((std::uint8_t) std::uniform_int_distribution<int> (0, 127) (random));
                machine->triggerWide (wide, velocity);
                if (trial % 3 == 2)
                    machine->triggerWide (wide, velocity); // again while sounding

                // Knob modulation the track may send, well beyond the knobs' travel.
                modulation.present.reset();
                for (unsigned k = 0; k < kKnobsPerPanel; ++k)
                {
                    if (! machine->audioRate (k) || trial % 2 == 0)
                        continue;
                    for (float& m : buffers[k])
                        m = travel (random);
                    modulation.buffers[k] = buffers[k].data();
                    modulation.present.set (k);
                }
                machine->audioRateIn = &modulation;

                std::vector<float> out (frames / 2, 0.0f), right (frames / 2, 0.0f);
                for (unsigned done = 0; done < out.size(); done += 333)
                {
                    const unsigned n = std::min (333u, (unsigned) out.size() - done);
                    if (trial % 4 == 3 && done == 999)
                    {
                        Knobs8 knobs;
                        for (auto& k : knobs)
                            k = (std::uint8_t) byte (random);
                        machine->setParamsWhileSounding (knobs);
                        machine->release();
                    }
                    machine->render (out.data() + done, right.data() + done, n);
                }
                machine->audioRateIn = nullptr;
                ASSERT_TRUE (finite (out)) << "trial " << trial;
                ASSERT_LE (peakOf (out), bound) << "trial " << trial;
            }
            machine->setNoteOffset (0.0f);
        }
    }
}

TEST (CompactSynthVoices, TriggeringRenderingAndReleasingDoNotAllocate)
{
    std::vector<float> tune (4096, 0.1f);
    AudioModulation modulation;
    for (const SynthCase& c : g_synths)
    {
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        const Wide wide = machine->factoryPresetCount() > 0 ? machine->factoryPreset (0) : machine->wideDefaults();
        Knobs8 moved = machine->defaults();
        moved[2] = 100;
        std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
        if (machine->audioRate (1))
        {
            modulation.buffers[1] = tune.data();
            modulation.present.set (1);
        }

        const auto before = kavrotest::allocations();
        machine->setFree (0.7f, 1234u);
        machine->setNoteOffset (3.0f);
        machine->setNote (48);
        machine->trigger (machine->defaults(), 0.8f);
        machine->render (left.data(), right.data(), 2048);
        machine->triggerWide (wide, 1.0f);
        machine->setParamsWhileSounding (moved);
        machine->audioRateIn = &modulation;
        machine->render (left.data(), right.data(), 700);
        machine->audioRateIn = nullptr;
        machine->release();
        machine->render (left.data(), right.data(), 500);
        machine->silence();
        machine->render (left.data(), right.data(), 1000);
        machine->kill();
        EXPECT_EQ (kavrotest::allocations(), before);
    }
}

TEST (CompactSynthVoices, HitsRepeatForTheSameSettings)
{
    for (const SynthCase& c : g_synths)
    {
        SCOPED_TRACE (c.name);
        const auto play = [&c] (Machine& machine) {
            machine.trigger (machine.defaults(), 0.8f);
            return renderMono (machine, 6000);
        };
        auto a = make (c.id);
        auto b = make (c.id);
        EXPECT_EQ (play (*a), play (*b));

        if (c.repeatsFromIdle)
        {
            // a second hit on the same voice, once the first has ended
            auto machine = make (c.id);
            const std::vector<float> first = play (*machine);
            machine->release();
            Knobs8 knobs = machine->defaults();
            knobs[c.longKnob] = 0;
            machine->trigger (knobs, 0.8f); // shortens the one-shots' tails
            machine->silence();
            for (int i = 0; i < 100 && machine->audible(); ++i)
                renderMono (*machine, 4800);
            ASSERT_FALSE (machine->audible());
            EXPECT_EQ (play (*machine), first);
        }
    }
}

TEST (CompactSynthVoices, FreeVariationFollowsTheSeedAndIsOffAtZero)
{
    for (const SynthCase& c : g_synths)
    {
        if (! make (c.id)->takesFree())
            continue;
        SCOPED_TRACE (c.name);
        const auto play = [&c] (float amount, unsigned seed) {
            auto machine = make (c.id);
            machine->setFree (amount, seed);
            Knobs8 knobs = machine->defaults();
            knobs[0] = 100; // high enough for the full start-phase draw
            machine->trigger (knobs, 0.8f);
            return renderMono (*machine, 4800);
        };
        EXPECT_EQ (play (1.0f, 77), play (1.0f, 77));
        EXPECT_NE (play (1.0f, 77), play (1.0f, 78));
        EXPECT_NE (play (0.3f, 77), play (0.3f, 78)) << "start phase and noise vary below half";
        EXPECT_EQ (play (0.0f, 77), play (0.0f, 78)) << "no variation at amount 0";
    }
}

// --- EFM

TEST (EfmVoices, CoefficientsInUseAfterConstruction)
{
    struct Row
    {
        const char* name;
        float sd, xt, hh;
    };
    const Row rows[] = {
        { "pitchLo", 122.759f, 41.7859f, 700.0f },          { "pitchHi", 654.333f, 180.62f, 5000.0f },
        { "decayLo", 21.1203f, 36.3745f, 7.60787f },        { "decayHi", 679.635f, 435.704f, 1933.31f },
        { "ratioLo", 0.5f, 0.265249f, 1.39176f },           { "ratioHi", 12.0f, 1.13719f, 27.8576f },
        { "indexLo", 1.24383f, 0.699508f, 0.5f },           { "indexHi", 7.24383f, 6.69951f, 12.0f },
        { "indexDecayLo", 11.5537f, 20.3868f, 2.0f },       { "indexDecayHi", 127.546f, 152.163f, 250.0f },
        { "indexSustain", 0.01f, 0.03f, 0.3f },             { "pitchSweep", 0.207021f, 8.0f, 0.0f },
        { "pitchSweepMs", 128.926f, 53.899f, 88.2766f },    { "noiseMax", 1.26874f, 1.6f, 2.0f },
        { "noiseHz", 3800.0f, 1400.0f, 7157.27f },          { "noiseQ", 0.6f, 0.9f, 1.05499f },
        { "feedback", 1.0f, 1.0f, 0.031374f },              { "dirtMax", 1.75928f, 3.0f, 0.6f },
        { "holdDepth", 0.3f, 0.3f, 0.3f },                  { "attackMs", 3.11158f, 1.19023f, 0.516942f },
        { "outGain", 0.213156f, 0.186507f, 0.327915f },
    };
    auto sd = make (33), xt = make (34), hh = make (38);
    ASSERT_EQ (sd->coefficients().size(), std::size (rows));
    for (std::size_t i = 0; i < std::size (rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (sd->coefficients()[i].name, row.name) << "listed in order";
        const auto near = [] (float actual, float expected) { EXPECT_NEAR (actual, expected, 2e-6f * std::max (1.0f, std::fabs (expected))); };
        near (coefficient (*sd, row.name), row.sd);
        near (coefficient (*xt, row.name), row.xt);
        near (coefficient (*hh, row.name), row.hh);
    }

    // The knob table follows the coefficients in force.
    const ParamInfo* knobs = hh->paramInfos();
    EXPECT_FLOAT_EQ (format::physical (knobs[0], 0), 700.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[0], 127), 5000.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[3], 127), 12.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[5], 127), 200.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[6], 127), 60.0f);
    EXPECT_EQ (format::text (knobs[7], 100), "100");
    EXPECT_EQ (hh->factoryPresetCount(), 12u);
    EXPECT_STREQ (hh->factoryPresetName (0), "CLOSED CHIRP HAT");
    EXPECT_EQ (hh->factoryPreset (0)[7], 100);
    EXPECT_EQ (sd->factoryPresetCount(), 0u);
}

TEST (EfmVoices, HoldKnobHoldsBelowCentreAndShortensAbove)
{
    EXPECT_FLOAT_EQ (efm::holdMsFor (0), 150.0f);
    EXPECT_FLOAT_EQ (efm::holdMsFor (32), 37.5f);
    EXPECT_EQ (efm::holdMsFor (64), 0.0f);
    EXPECT_EQ (efm::decayFactorFor (64, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ (efm::decayFactorFor (127, 0.3f), 0.3f);

    // HOLD 0 keeps the amplitude at its peak for 150 ms before it decays.
    efm::Fm voice (efm::Fm::Kind::Sd, 0);
    voice.setSampleRate (kRate);
    voice.trigger ({ 64, 0, 64, 64, 64, 0, 0, 0 }, 1.0f);
    std::vector<float> out (8000, 0.0f);
    voice.renderMono (out.data(), 1000);
    EXPECT_FLOAT_EQ (voice.amp.level, 1.0f);
    voice.renderMono (out.data(), 6000); // the 3.1 ms attack and 150 ms of hold end at 7349
    EXPECT_FLOAT_EQ (voice.amp.level, 1.0f) << "still held at 146 ms";
    voice.renderMono (out.data(), 1000);
    EXPECT_LT (voice.amp.level, 0.9f);

    // HOLD 127 makes the decay 0.3 times as long: compare the decay factors.
    efm::Fm a (efm::Fm::Kind::Sd, 0), b (efm::Fm::Kind::Sd, 0);
    a.setSampleRate (kRate);
    b.setSampleRate (kRate);
    a.trigger ({ 64, 64, 64, 64, 64, 64, 64, 64 }, 1.0f);
    b.trigger ({ 64, 64, 64, 64, 64, 64, 64, 127 }, 1.0f);
    EXPECT_NEAR (std::log (b.amp.factor) / std::log (a.amp.factor), 1.0f / 0.3f, 1e-3f);
}

TEST (EfmVoices, StartPhaseOnlyAboveSixtyHertzAndRetriggerKeepsThePhases)
{
    // Below 60 Hz (with the sweep) no random start phase, even at full amount.
    efm::Fm xt (efm::Fm::Kind::Xt, 0);
    xt.setSampleRate (kRate);
    xt.setFree (1.0f, 99u);
    xt.trigger ({ 0, 64, 64, 64, 64, 64, 64, 64 }, 1.0f); // 41.8 Hz, sweep 8 times up: 376 Hz
    EXPECT_NE (xt.carrierPhase, 0.0f) << "the sweep counts towards the 60 Hz";
    efm::Fm flat (efm::Fm::Kind::Sd, 0);
    flat.pitchSweep = 0.0f;
    flat.pitchLo = 40.0f;
    flat.pitchHi = 400.0f;
    flat.setSampleRate (kRate);
    flat.setFree (1.0f, 99u);
    flat.trigger ({ 0, 64, 64, 64, 64, 64, 64, 64 }, 1.0f);
    EXPECT_EQ (flat.carrierPhase, 0.0f);
    EXPECT_EQ (flat.fadeLength, 0u);

    // A retrigger keeps the phases and noise, and restarts the index and sweep.
    efm::Fm sd (efm::Fm::Kind::Sd, 0);
    sd.setSampleRate (kRate);
    sd.trigger (sd.defaults(), 1.0f);
    std::vector<float> out (1000, 0.0f);
    sd.renderMono (out.data(), 1000);
    const float phase = sd.carrierPhase;
    const std::uint32_t noise = sd.noise.state;
    sd.trigger (sd.defaults(), 1.0f);
    EXPECT_EQ (sd.carrierPhase, phase);
    EXPECT_EQ (sd.noise.state, noise);
    EXPECT_EQ (sd.indexEnv.level, 1.0f);
    EXPECT_EQ (sd.sweepEnv.level, sd.frequency * sd.pitchSweep);
}

// --- GND

TEST (GroundVoices, CoefficientsKnobsAndPitch)
{
    auto sw = make (4), pu = make (5);
    EXPECT_EQ (coefficient (*sw, "filterQ"), 4.0f);
    EXPECT_EQ (coefficient (*sw, "outGain"), 1.6f);
    EXPECT_EQ (coefficient (*pu, "outGain"), 0.8f);
    EXPECT_EQ (coefficient (*sw, "pitchHi"), 2000.0f);

    const ParamInfo* knobs = sw->paramInfos();
    EXPECT_FLOAT_EQ (format::physical (knobs[1], 0), 10.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[1], 64), 65.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[1], 127), 2000.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[4], 0), 0.5f);
    EXPECT_FLOAT_EQ (format::physical (knobs[4], 127), 4.0f);
    EXPECT_FLOAT_EQ (format::physical (knobs[6], 127), 80.0f);

    // SHAPE leans towards the saw with energy; WIDTH has no row of its own.
    EXPECT_FLOAT_EQ (sw->energyLean (2).low, 0.3f);
    EXPECT_FLOAT_EQ (sw->energyLean (2).high, -0.3f);

    // PITCH 64 with the filter open, no sub and no dirt: a steady tone at
    // 20 * 100^(64/127) Hz that follows the note offset.
    for (float offset : { 0.0f, 7.0f })
    {
        auto voice = make (4);
        voice->setNoteOffset (offset);
        voice->trigger ({ 64, 127, 0, 127, 0, 0, 0, 64 }, 1.0f);
        const std::vector<float> out = renderMono (*voice, 24000);
        const double expected = 20.0 * std::pow (100.0, 64.0 / 127.0) * std::exp2 (offset / 12.0);
        EXPECT_NEAR (frequencyOf (out, 2400, 24000, kRate), expected, expected * 0.003);
    }

    // WIDTH 0 is a square; WIDTH 127 a thin pulse of width 0.95.
    efm::Ground pulse (efm::Ground::Kind::Pu, 0);
    pulse.setSampleRate (kRate);
    pulse.trigger ({ 64, 127, 0, 127, 0, 0, 0, 64 }, 1.0f);
    EXPECT_FLOAT_EQ (0.5f + 0.45f * pulse.shape, 0.5f);
    pulse.trigger ({ 64, 127, 127, 127, 0, 0, 0, 64 }, 1.0f);
    EXPECT_FLOAT_EQ (0.5f + 0.45f * pulse.shape, 0.95f);

    // With BODY at 0 the sub does not move.
    efm::Ground saw (efm::Ground::Kind::Sw, 0);
    saw.setSampleRate (kRate);
    saw.trigger ({ 64, 127, 0, 127, 0, 0, 0, 64 }, 1.0f);
    std::vector<float> out (1000, 0.0f);
    saw.renderMono (out.data(), 1000);
    EXPECT_EQ (saw.subPhase, 0.0f);
}

// --- P-I

TEST (ModalVoices, DefaultPitchesDecaysAndTunedRatios)
{
    struct Case
    {
        std::uint16_t id;
        float hz;       // lowest mode at the defaults
        float t20Ms;    // its T20
        float spread;
        float ratio2;
    };
    const Case cases[] = {
        { 64, 58.0f, 350.0f, 1.65687001f, 2.41145706f },
        { 65, 262.0f, 180.0f, 0.8f, 2.71099997f },
        { 66, 133.0f, 320.0f, 0.8f, 3.07484698f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto machine = make (c.id);
        auto& voice = as<modal::Modal> (*machine);
        EXPECT_FLOAT_EQ (voice.ratioSpread, c.spread);
        EXPECT_FLOAT_EQ (voice.ratio2, c.ratio2);
        EXPECT_EQ (voice.gainTiltP, 0.7f);
        EXPECT_EQ (voice.factoryPresetCount(), 0u);

        voice.trigger (voice.defaults(), 1.0f);
        EXPECT_FLOAT_EQ (voice.lowestHz, c.hz);
        EXPECT_FLOAT_EQ (voice.modes[0].frequency, c.hz);
        // 60 dB in three times T20
        EXPECT_NEAR (std::log (voice.modes[0].decay) * 3.0f * c.t20Ms * 0.001f * kRate, -6.9077554f, 1e-3f);

        // STRUCT 0 pulls the second mode to ratio2^(0.5 spread), 127 pushes it to ratio2^(1.8 spread).
        Knobs8 knobs = voice.defaults();
        knobs[2] = 0;
        voice.trigger (knobs, 1.0f);
        EXPECT_NEAR (voice.modes[1].frequency, c.hz * std::pow (c.ratio2, 0.5f * c.spread), 1e-3f * c.hz);
        knobs[2] = 127;
        voice.trigger (knobs, 1.0f);
        const float pushed = std::min (c.hz * std::pow (c.ratio2, 1.8f * c.spread), 0.45f * kRate);
        EXPECT_NEAR (voice.modes[1].frequency, pushed, 1e-3f * pushed);

        // The tone at the defaults rings at the lowest mode.
        auto fresh = make (c.id);
        Knobs8 pure = fresh->defaults();
        pure[1] = 127;
        fresh->trigger (pure, 1.0f);
        const std::vector<float> out = renderMono (*fresh, 48000);
        EXPECT_GT (peakOf (out), 0.01f);
    }
}

TEST (ModalVoices, RetriggerAddsUnlessSilencedAndTheVoiceEndsAfterQuiet)
{
    modal::Modal voice (modal::Modal::Kind::Mt, 0);
    voice.setSampleRate (kRate);
    voice.trigger (voice.defaults(), 1.0f);
    std::vector<float> out (4800, 0.0f);
    voice.renderMono (out.data(), 4800);
    const float ringing = voice.modes[0].im;
    ASSERT_NE (ringing, 0.0f);
    voice.trigger (voice.defaults(), 1.0f);
    EXPECT_EQ (voice.modes[0].im, ringing) << "a retrigger keeps what rings";

    voice.silence();
    voice.trigger (voice.defaults(), 1.0f);
    EXPECT_EQ (voice.modes[0].im, 0.0f) << "after silence the next hit starts from silence";
    EXPECT_FALSE (voice.fading);

    // Contact and tick are never shorter than two samples.
    Knobs8 hard = voice.defaults();
    hard[0] = 127;
    hard[4] = 127;
    voice.setNoteOffset (48.0f);
    voice.trigger (hard, 1.0f);
    EXPECT_GE (voice.exciterLength, 2.0f);
    EXPECT_GE (voice.tickLength, 2.0f);
    voice.setNoteOffset (0.0f);

    // Left alone: quiet for 20 ms, a 2 ms fade, then not audible.
    modal::Modal shortOne (modal::Modal::Kind::Sd, 0);
    shortOne.setSampleRate (kRate);
    Knobs8 knobs = shortOne.defaults();
    knobs[1] = 0;
    shortOne.trigger (knobs, 1.0f);
    unsigned samples = 0;
    std::vector<float> one (1, 0.0f);
    bool wentQuiet = false;
    unsigned quietAt = 0;
    while (shortOne.audible() && samples < 200000)
    {
        shortOne.renderMono (one.data(), 1);
        ++samples;
        if (! wentQuiet && shortOne.quietCount == 1)
        {
            wentQuiet = true;
            quietAt = samples;
        }
        if (shortOne.quietCount == 0)
            wentQuiet = false;
    }
    ASSERT_TRUE (wentQuiet);
    EXPECT_NEAR ((float) (samples - quietAt), 0.022f * kRate, 3.0f);
}

// --- SWAVE

TEST (SuperWaveVoices, PanelsDefaultsTuningAndVoiceCounts)
{
    auto single = make (1004), ensemble = make (1014);
    EXPECT_EQ (single->panelCount(), 2u);
    EXPECT_STREQ (single->panelName (0), "WAVE");
    EXPECT_STREQ (single->panelName (1), "ENVELOPE");
    EXPECT_STREQ (single->panelName (5), "WAVE");
    EXPECT_STREQ (single->panelInfos (1)[0].name, "ATTACK");
    EXPECT_STREQ (single->panelInfos (1)[7].name, "F.SUS");
    EXPECT_EQ (single->panelInfos (2), single->paramInfos());
    EXPECT_STREQ (ensemble->paramInfos()[6].name, "VOICES");
    EXPECT_EQ (format::text (ensemble->paramInfos()[6], 64), "9");

    const Wide wide = single->wideDefaults();
    const std::uint8_t envelope[] = { 20, 127, 127, 46, 64, 20, 77, 127 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ (wide[8 + i], envelope[i]) << i;
    EXPECT_EQ (wide[6], 0) << "SWAVE's RES starts at its lowest";
    EXPECT_EQ (ensemble->wideDefaults()[6], 64);
    EXPECT_EQ (wide[16], 64);
    // the default bytes sit on 2 ms, 40 ms and 400 ms
    EXPECT_NEAR (format::physical (single->panelInfos (1)[0], 20), 2.0f, 0.06f);
    EXPECT_NEAR (format::physical (single->panelInfos (1)[3], 46), 40.0f, 1.2f);
    EXPECT_NEAR (format::physical (single->panelInfos (1)[6], 77), 400.0f, 12.0f);
    EXPECT_FLOAT_EQ (format::physical (single->panelInfos (1)[4], 0), -72.0f);

    // Tuning: SWAVE-ENS takes its output gain from the table but keeps its own drift.
    EXPECT_FLOAT_EQ (coefficient (*ensemble, "outGain"), 0.568238974f);
    EXPECT_FLOAT_EQ (coefficient (*ensemble, "driftHz"), 0.9f);
    EXPECT_EQ (coefficient (*single, "outGain"), 1.0f);
    EXPECT_EQ (coefficient (*single, "driftHz"), 0.0f);

    // VOICES 0, 64 and 127 give 5, 9 and 12 oscillators.
    auto& ens = as<mm::SuperWave> (*ensemble);
    for (auto [knob, count] : { std::pair<std::uint8_t, unsigned> { 0, 5 }, { 64, 9 }, { 127, 12 } })
    {
        Knobs8 knobs = ens.defaults();
        knobs[6] = knob;
        ens.trigger (knobs, 1.0f);
        EXPECT_EQ (ens.voices, count) << (int) knob;
    }
    EXPECT_EQ (as<mm::SuperWave> (*single).voices, 7u);

    EXPECT_FLOAT_EQ (ensemble->energyLean (2).low, 0.3f);
    EXPECT_FLOAT_EQ (ensemble->energyLean (2).high, -0.3f);
    EXPECT_TRUE (single->audioRate (6));
    EXPECT_FALSE (ensemble->audioRate (6));
}

TEST (SuperWaveVoices, MixAtTopIsTheCentreOscillatorAloneAndRetriggerKeepsPhases)
{
    // With MIX at 100 % only oscillator 0 (and the sub) sound: DETUNE and SPREAD change nothing.
    const auto play = [] (std::uint8_t detune, std::uint8_t spread, std::uint8_t mix) {
        auto machine = make (1004);
        machine->trigger ({ 64, detune, 64, spread, mix, 64, 0, 90 }, 0.9f);
        return renderMono (*machine, 4800);
    };
    EXPECT_EQ (play (10, 0, 127), play (127, 127, 127));
    EXPECT_NE (play (10, 0, 64), play (127, 127, 64));

    auto machine = make (1014);
    auto& voice = as<mm::SuperWave> (*machine);
    voice.trigger (voice.defaults(), 1.0f);
    EXPECT_FLOAT_EQ (voice.phase[3], 0.411f);
    renderMono (voice, 1000);
    const float phase = voice.phase[3];
    voice.trigger (voice.defaults(), 1.0f);
    EXPECT_EQ (voice.phase[3], phase) << "a retrigger while sounding keeps the phases";
    EXPECT_EQ (voice.ampEnv.stage, mm::SustainAmp::Attack);

    // A knob move while sounding glides the targets; the envelopes keep their settings.
    const float attack = voice.ampEnv.attackStep;
    Wide moved = voice.wide;
    moved[7] = 0;
    moved[8] = 127;
    voice.setWideParamsWhileSounding (moved);
    EXPECT_FLOAT_EQ (voice.tone.target, 350.0f);
    EXPECT_NE (voice.tone.current, 350.0f);
    EXPECT_EQ (voice.ampEnv.attackStep, attack);
}

// --- the sustain envelope

TEST (SustainAmp, AttackDecaySustainReleaseAndRetriggerFromTheLevel)
{
    mm::SustainAmp env;
    env.setSampleRate (1000.0f); // one sample per millisecond
    env.configure (10.0f, 50.0f, 0.5f, 100.0f);
    EXPECT_EQ (env.next(), 0.0f) << "idle";
    env.trigger (0.8f);
    EXPECT_NEAR (env.next(), 0.08f, 1e-6f);
    int attack = 1;
    while (env.stage == mm::SustainAmp::Attack && attack < 100)
    {
        env.next();
        ++attack;
    }
    EXPECT_NEAR (attack, 10, 1) << "10 ms to the peak";
    EXPECT_EQ (env.level, 0.8f);
    for (int i = 0; i < 2000 && env.stage == mm::SustainAmp::Decay; ++i)
        env.next();
    EXPECT_EQ (env.stage, mm::SustainAmp::Sustain);
    EXPECT_EQ (env.level, 0.4f);
    env.release();
    for (int i = 0; i < 100; ++i)
        env.next();
    EXPECT_NEAR (env.level, 0.04f, 0.002f) << "20 dB down after the release time";
    for (int i = 0; i < 10000 && ! env.idle(); ++i)
        env.next();
    EXPECT_TRUE (env.idle());
    EXPECT_EQ (env.level, 0.0f);

    // A retrigger climbs from where the level is.
    env.level = 0.5f;
    env.stage = mm::SustainAmp::Release;
    env.trigger (1.0f);
    EXPECT_NEAR (env.next(), 0.6f, 1e-6f);
    env.release();
    env.stage = mm::SustainAmp::Idle;
    env.release();
    EXPECT_TRUE (env.idle()) << "an idle envelope stays idle on release";
}

// --- DPRO

TEST (DigiProVoices, TunedEnvelopeAndGritZeroRetriggersBitIdentically)
{
    struct Case
    {
        std::uint16_t id;
        float attack, decay, sustain, gain;
    };
    const Case cases[] = {
        { 1032, 29.4508553f, 396.018646f, 0.631072998f, 0.418312013f },
        { 1033, 3.71515298f, 35.2837601f, 0.16855f, 0.617456973f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto machine = make (c.id);
        EXPECT_FLOAT_EQ (coefficient (*machine, "attackMs"), c.attack);
        EXPECT_FLOAT_EQ (coefficient (*machine, "decayMs"), c.decay);
        EXPECT_FLOAT_EQ (coefficient (*machine, "sustain"), c.sustain);
        EXPECT_FLOAT_EQ (coefficient (*machine, "outGain"), c.gain);

        Knobs8 knobs = machine->defaults();
        knobs[7] = 0; // GRIT off
        machine->trigger (knobs, 0.9f);
        const std::vector<float> first = renderMono (*machine, 9600);
        machine->release();
        for (int i = 0; i < 100 && machine->audible(); ++i)
            renderMono (*machine, 4800);
        ASSERT_FALSE (machine->audible());
        machine->trigger (knobs, 0.9f);
        EXPECT_EQ (renderMono (*machine, 9600), first);

        // A retrigger while sounding keeps the phases and the noise running.
        auto& voice = as<mm::DigiPro> (*machine);
        const float phase = voice.phase[1];
        const std::uint32_t noise = voice.noiseState;
        voice.trigger (knobs, 0.9f);
        EXPECT_EQ (voice.phase[1], phase);
        EXPECT_EQ (voice.noiseState, noise);
    }
}

TEST (DigiProVoices, WaveformsRunThroughTheirShapes)
{
    mm::DigiPro dens (mm::DigiPro::Kind::Dens, 0);
    mm::DigiPro ddrw (mm::DigiPro::Kind::Ddrw, 0);
    const float p = 0.3f;
    EXPECT_NEAR (dens.waveform (p, 0.0f, 0.01f), std::sin (2.0f * 3.14159265f * p), 1e-5f) << "sine";
    EXPECT_NEAR (dens.waveform (p, 1.0f / 3.0f, 0.01f), 2.0f * std::fabs (2.0f * p - 1.0f) - 1.0f, 1e-5f) << "triangle";
    EXPECT_NEAR (dens.waveform (p, 2.0f / 3.0f, 0.01f), 2.0f * p - 1.0f, 1e-5f) << "saw away from its edge";
    EXPECT_NEAR (dens.waveform (p, 1.0f, 0.01f), 1.0f, 1e-5f) << "square";
    EXPECT_NEAR (dens.waveform (p, 5.0f, 0.01f), 1.0f, 1e-5f) << "WAVE held within 0..1";

    // The added harmonics: harmonic n at n^(3w - 2) / n; WAVE 2/3 is a saw spectrum.
    for (float w : { 0.0f, 2.0f / 3.0f, 1.0f })
    {
        float expected = 0.0f;
        for (int n = 1; n <= 8; ++n)
            expected += std::sin (2.0f * 3.14159265f * (float) n * p) * std::pow ((float) n, 3.0f * w - 2.0f) / (float) n;
        EXPECT_NEAR (ddrw.waveform (p, w, 0.01f), 0.8f * expected, 1e-4f) << w;
    }
}

TEST (DigiProVoices, PitchFollowsTuneTrackCentsAndAudioRateTune)
{
    // WAVE 0 on the six-oscillator kind is a sine; no detune, fold, noise or grit.
    const Knobs8 sine { 0, 64, 0, 0, 0, 127, 0, 0 };
    const double c4 = 440.0 * std::exp2 ((60.0 - 69.0) / 12.0);

    auto machine = make (1033);
    machine->trigger (sine, 1.0f);
    std::vector<float> out = renderMono (*machine, 24000);
    EXPECT_NEAR (frequencyOf (out, 4800, 24000, kRate), c4, c4 * 0.003);

    // A change of the track's cents moves a sounding note at the next block.
    tuning::t_trackCents = 1200.0f;
    out = renderMono (*machine, 24000);
    tuning::t_trackCents = 0.0f;
    EXPECT_NEAR (frequencyOf (out, 2400, 24000, kRate), 2.0 * c4, 2.0 * c4 * 0.003);

    // TUNE knob: +12 semitones at 96.
    auto tuned = make (1033);
    Knobs8 up = sine;
    up[1] = 96;
    tuned->trigger (up, 1.0f);
    out = renderMono (*tuned, 24000);
    EXPECT_NEAR (frequencyOf (out, 4800, 24000, kRate), 2.0 * c4, 2.0 * c4 * 0.003);

    // An audio-rate TUNE buffer of 1 / 3.96875 travels raises it an octave, from
    // the frame where it starts, across the render's 4096-frame chunks.
    auto modulated = make (1033);
    modulated->trigger (sine, 1.0f);
    const unsigned frames = 12000;
    std::vector<float> tune (frames, 0.0f);
    std::fill (tune.begin() + 6000, tune.end(), 1.0f / 3.96875f);
    AudioModulation modulation;
    modulation.buffers[1] = tune.data();
    modulation.present.set (1);
    modulated->audioRateIn = &modulation;
    std::vector<float> left (frames, 0.0f), right (frames, 0.0f);
    modulated->render (left.data(), right.data(), frames);
    modulated->audioRateIn = nullptr;
    EXPECT_NEAR (frequencyOf (left, 1000, 5990, kRate), c4, c4 * 0.01);
    EXPECT_NEAR (frequencyOf (left, 6010, frames, kRate), 2.0 * c4, 2.0 * c4 * 0.01);
}

// --- FM+

TEST (FmPlusVoice, RatiosMixFilterAndIndexEnvelope)
{
    auto machine = make (1008);
    auto& voice = as<mm::FmPlus> (*machine);
    for (auto [knob, ratio] : { std::pair<std::uint8_t, float> { 0, 0.5f }, { 7, 0.5f }, { 8, 1.0f }, { 64, 5.0f }, { 120, 16.0f }, { 127, 16.0f }, { 255, 16.0f } })
    {
        Knobs8 knobs = voice.defaults();
        knobs[0] = knob;
        knobs[4] = knob;
        voice.trigger (knobs, 1.0f);
        EXPECT_EQ (voice.ratioA.current, ratio) << (int) knob;
        EXPECT_EQ (voice.ratioB.current, ratio) << (int) knob;
    }
    EXPECT_EQ (format::text (voice.paramInfos()[1], 65), "+0.5 st");

    // The doubled-rate low-pass never sits above 18 kHz.
    for (float rate : { 22050.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        voice.setSampleRate (rate);
        const float corner = std::atan (voice.filter.g) * 2.0f * rate / 3.14159265f;
        EXPECT_NEAR (corner, std::min (0.45f * rate, 18000.0f), 0.5f) << rate;
    }

    // With MIX at 0, or INDEXB at 0, the second pair has no effect at all.
    const auto play = [] (const Knobs8& knobs) {
        auto fm = make (1008);
        fm->trigger (knobs, 0.9f);
        return renderMono (*fm, 4800);
    };
    EXPECT_EQ (play ({ 16, 64, 80, 40, 0, 10, 64, 0 }), play ({ 16, 64, 80, 40, 127, 127, 64, 0 }));
    EXPECT_EQ (play ({ 16, 64, 80, 40, 0, 0, 64, 127 }), play ({ 16, 64, 80, 40, 127, 0, 64, 127 }));
    EXPECT_NE (play ({ 16, 64, 80, 40, 0, 64, 64, 127 }), play ({ 16, 64, 80, 40, 127, 64, 64, 127 }));

    // ENVDEC 0 lets the index fall to its sustain share within a few milliseconds.
    auto fast = make (1008);
    auto& f = as<mm::FmPlus> (*fast);
    Knobs8 knobs = f.defaults();
    knobs[6] = 0;
    f.trigger (knobs, 1.0f);
    renderMono (f, 480);
    EXPECT_LT (f.indexEnv.level, 0.05f);
    f.trigger (knobs, 1.0f);
    EXPECT_EQ (f.indexEnv.level, 1.0f) << "restarts on every trigger";
}

// --- PX-FM

TEST (PxFmVoice, RatioDwellsOnItsAttractors)
{
    const auto& a = nord::Fm::attractors;
    EXPECT_EQ (a.front(), 0.5f);
    EXPECT_EQ (a.back(), 8.0f);
    for (unsigned i = 0; i < a.size(); ++i)
        EXPECT_NEAR (nord::Fm::ratioFor ((float) i / 12.0f), a[i], 1e-5f * a[i]) << i;
    for (unsigned i = 0; i + 1 < a.size(); ++i)
        EXPECT_NEAR (nord::Fm::ratioFor (((float) i + 0.5f) / 12.0f), std::sqrt (a[i] * a[i + 1]), 1e-4f) << "halfway is the geometric mean";

    auto machine = make (2203);
    auto& voice = as<nord::Fm> (*machine);
    float previous = 0.0f;
    for (int b = 0; b <= 127; ++b)
    {
        Knobs8 knobs = voice.defaults();
        knobs[1] = (std::uint8_t) b;
        voice.trigger (knobs, 1.0f);
        EXPECT_GE (voice.ratio, previous) << b;
        previous = voice.ratio;
        if (b == 0)
        {
            EXPECT_FLOAT_EQ (voice.ratio, 0.5f);
        }
        if (b == 127)
        {
            EXPECT_FLOAT_EQ (voice.ratio, 8.0f);
        }
    }
    // Near an attractor the path is flat: a byte on either side of 1.0 (x = 2/12) stays close.
    const float near = nord::Fm::ratioFor (2.0f / 12.0f + 1.0f / 127.0f);
    EXPECT_NEAR (near, 1.0f, 0.01f);
}

TEST (PxFmVoice, TuneDecayBendAndOneShot)
{
    auto machine = make (2203);
    auto& voice = as<nord::Fm> (*machine);
    EXPECT_FALSE (voice.sustains());
    EXPECT_TRUE (voice.velocityShapesTone());
    EXPECT_TRUE (voice.coefficients().empty());
    EXPECT_FLOAT_EQ (voice.energyLean (2).low, -0.3f);
    EXPECT_FLOAT_EQ (voice.energyLean (2).high, 0.3f);

    Knobs8 knobs = voice.defaults();
    knobs[0] = 0;
    voice.trigger (knobs, 1.0f);
    EXPECT_NEAR (std::exp2 (voice.pitch.target), 35.0f, 1e-3f);
    knobs[0] = 127;
    voice.trigger (knobs, 1.0f);
    EXPECT_NEAR (std::exp2 (voice.pitch.target), 2500.0f, 0.1f);
    voice.setNoteOffset (48.0f);
    voice.trigger (knobs, 1.0f);
    EXPECT_NEAR (std::exp2 (voice.pitch.target), 0.2f * kRate, 1.0f) << "a note offset stops at 0.2 of the rate";
    voice.setNoteOffset (0.0f);

    // DECAY: 60 dB over 30 ms .. 8 s at full velocity, 0.72 of that at 0.25 and below.
    for (auto [velocity, scale] : { std::pair<float, float> { 1.0f, 1.0f }, { 0.25f, 0.72f }, { 0.1f, 0.72f } })
    {
        knobs = voice.defaults();
        knobs[4] = 0;
        voice.trigger (knobs, velocity);
        EXPECT_NEAR (std::log (voice.body.decayPole) * 0.03f * scale * kRate, -6.9077554f, 1e-3f) << velocity;
    }

    // BEND: none at a third of the way, -24 and +48 semitones (by velocity) at the ends.
    for (auto [bend, semitones] : { std::pair<std::uint8_t, float> { 0, -24.0f }, { 127, 48.0f } })
    {
        knobs = voice.defaults();
        knobs[7] = bend;
        voice.trigger (knobs, 0.5f);
        EXPECT_NEAR (voice.bendAmount, semitones * (0.3f + 0.7f * std::pow (0.5f, 1.15f)), 1e-4f);
    }
    knobs[7] = 42;
    voice.trigger (knobs, 1.0f);
    EXPECT_LT (std::fabs (voice.bendAmount), 0.6f);

    // NOISE below 0.45 goes only straight to the output, not into the modulator.
    knobs[5] = 57;
    voice.trigger (knobs, 1.0f);
    EXPECT_EQ (voice.noiseMod, 0.0f);
    EXPECT_GT (voice.noiseDirect, 0.0f);

    // After the sound has died only the DC blockers' tails are left, and they end.
    auto hit = make (2203);
    knobs = hit->defaults();
    knobs[4] = 0;
    hit->trigger (knobs, 1.0f);
    renderMono (*hit, 24000);
    EXPECT_FALSE (as<nord::Fm> (*hit).producing());
    renderMono (*hit, 48000);
    EXPECT_FALSE (hit->audible());
}
} // namespace
