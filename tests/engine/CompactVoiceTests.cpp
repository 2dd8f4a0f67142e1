#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/core_tuning.h"
#include "engine/machines/compact/DrumsCircuit.h"
#include "engine/machines/compact/DrumsFm.h"
#include "engine/machines/compact/DrumsMembrane.h"
#include "engine/machines/compact/DrumsMetal.h"
#include "engine/machines/compact/DrumsModal.h"
#include "engine/machines/compact/DrumsPulse.h"
#include "engine/machines/compact/VodBass.h"
#include "engine/machines/compact/VodClap.h"
#include "engine/machines/compact/VodHat.h"

#include "AllocationCounter.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace engine;
using voicetest::frequencyOf;
using voicetest::make;
using voicetest::Stereo;

struct VoiceCase
{
    std::uint16_t id;
    const char* name;
    bool renderMono;      // renders through renderMono (all but the clap)
    bool repeatsFromIdle; // a second hit from silence, free amount 0, repeats the first exactly
};

const VoiceCase g_voices[] = {
    { 2001, "CIRCUIT", true, true }, { 2003, "METAL", true, false },   { 2004, "FM", true, false },
    { 2006, "MODAL", true, true },   { 2007, "PULSE", true, false },   { 2008, "MEMBRANE", true, true },
    { 16, "VOD-BD", true, true },    { 28, "VOD-B2", true, true },     { 19, "VOD-CP", false, true },
    { 24, "VOD-CY", true, true },
};

// Renders in host-sized blocks.
Stereo render (Machine& machine, unsigned frames, unsigned block = 512)
{
    Stereo out { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
    for (unsigned done = 0; done < frames; done += block)
    {
        const unsigned n = std::min (block, frames - done);
        machine.render (out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

Stereo hit (std::uint16_t id, const Knobs8& knobs, float velocity, unsigned frames, float rate = 48000.0f)
{
    auto machine = make (id, rate);
    machine->trigger (knobs, velocity);
    return render (*machine, frames);
}

TEST (CompactVoicePanel, EightDistinctKnobsWithTheirDefaultsAndRoles)
{
    struct Case
    {
        std::uint16_t id;
        Knobs8 defaults;
        const char* firstKnob;
        const char* lastKnob;
        RoleHint role;
    };
    const Case cases[] = {
        { 2001, { 64, 64, 64, 64, 64, 64, 95, 64 }, "TUNE", "DRIVE", RoleHint::Kick },
        { 2003, { 64, 64, 64, 64, 64, 64, 64, 64 }, "TUNE", "DRIVE", RoleHint::Hat },
        { 2004, { 64, 64, 64, 64, 64, 64, 64, 64 }, "TUNE", "DRIVE", RoleHint::Percussion },
        { 2006, { 64, 50, 64, 48, 48, 64, 44, 48 }, "TUNE", "PLACE", RoleHint::Percussion },
        { 2007, { 64, 64, 64, 64, 64, 64, 64, 64 }, "TUNE", "DRIVE", RoleHint::Melodic },
        { 2008, { 64, 64, 48, 48, 40, 64, 32, 40 }, "TUNE", "SHELL", RoleHint::Membrane },
        { 16, { 64, 64, 46, 48, 32, 12, 36, 0 }, "TUNE", "TYPE", RoleHint::Kick },
        { 28, { 32, 64, 28, 48, 35, 16, 0, 72 }, "TUNE", "CUTOFF", RoleHint::Bass },
        { 19, { 73, 64, 64, 71, 82, 32, 109, 48 }, "TONE", "STEREO", RoleHint::Clap },
        { 24, { 64, 64, 64, 64, 64, 64, 64, 64 }, "PITCH", "HOLD", RoleHint::Hat },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto machine = make (c.id);
        EXPECT_EQ (machine->defaults(), c.defaults);
        EXPECT_EQ (machine->roleHint(), c.role);
        const ParamInfo* infos = machine->paramInfos();
        EXPECT_STREQ (infos[0].name, c.firstKnob);
        EXPECT_STREQ (infos[7].name, c.lastKnob);
        voicetest::expectReadablePanel (infos);
    }

    // knobs read through their break points
    const auto clap = make (19);
    EXPECT_FLOAT_EQ (format::physical (clap->paramInfos()[6], 109), 0.0f);
    EXPECT_FLOAT_EQ (format::physical (clap->paramInfos()[2], 127), 5.96094f);
    EXPECT_EQ (format::text (clap->paramInfos()[2], 103).substr (0, 1), "5");
}

TEST (CompactVoiceRender, StereoRenderIsTheMonoRenderInChunksOf4096)
{
    for (const VoiceCase& c : g_voices)
    {
        if (! c.renderMono)
            continue;
        SCOPED_TRACE (c.name);
        auto viaRender = make (c.id);
        auto viaMono = make (c.id);
        Knobs8 knobs = viaRender->defaults();
        knobs[1] = 127; // long decays where the knob is DECAY or ENV
        viaRender->trigger (knobs, 0.9f);
        viaMono->trigger (knobs, 0.9f);

        const unsigned frames = 10000;
        std::vector<float> left (frames, 0.25f), right (frames, -0.5f);
        viaRender->render (left.data(), right.data(), frames);

        std::vector<float> mono (frames, 0.0f);
        unsigned done = 0;
        for (unsigned chunk : { 4096u, 4096u, 1808u })
        {
            viaMono->renderMono (mono.data() + done, chunk);
            done += chunk;
        }
        float energy = 0.0f;
        for (unsigned i = 0; i < frames; ++i)
        {
            ASSERT_EQ (left[i], 0.25f + mono[i]) << i;
            ASSERT_EQ (right[i], -0.5f + mono[i]) << i;
            energy += mono[i] * mono[i];
        }
        EXPECT_GT (energy, 0.0f) << "the voice made no sound";
    }
}

TEST (CompactVoiceRender, FiniteAndBoundedForEveryPresetAndRandomKnobs)
{
    std::mt19937 random (20240611u);
    std::uniform_int_distribution<int> byte (0, 255); // bytes above 127 count as 127
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float bound = 4.0f;

    for (const VoiceCase& c : g_voices)
    {
        SCOPED_TRACE (c.name);
        for (float rate : { 22050.0f, 48000.0f, 96000.0f })
        {
            auto machine = make (c.id, rate);
            const unsigned frames = (unsigned) (0.4f * rate);
            for (unsigned p = 0; p < machine->factoryPresetCount(); ++p)
            {
                SCOPED_TRACE (machine->factoryPresetName (p));
                machine->silence();
                machine->triggerWide (machine->factoryPreset (p), 1.0f);
                const Stereo out = render (*machine, frames);
                ASSERT_TRUE (out.finite());
                ASSERT_LE (out.peak(), bound);
                EXPECT_GT (out.peak(), 1e-4f) << "a preset that makes no sound";
            }
            for (int trial = 0; trial < 12; ++trial)
            {
                Knobs8 knobs;
                for (auto& k : knobs)
                    k = (std::uint8_t) byte (random);
                const float velocity = trial == 0 ? 0.0f : (trial == 1 ? 1.5f : unit (random));
                machine->setNoteOffset ((float) std::uniform_int_distribution<int> (-48, 48) (random));
                machine->setFree (unit (random), (unsigned) random());
                machine->setNote ((std::uint8_t) std::uniform_int_distribution<int> (0, 127) (random));
                machine->trigger (knobs, velocity);
                if (trial % 3 == 2)
                    machine->trigger (knobs, velocity); // again while sounding
                const Stereo out = render (*machine, frames / 2, 333);
                ASSERT_TRUE (out.finite()) << "trial " << trial;
                ASSERT_LE (out.peak(), bound) << "trial " << trial;
            }
            machine->setNoteOffset (0.0f);
        }
    }
}

TEST (CompactVoiceRender, TriggerRenderAndSilenceDoNotAllocate)
{
    for (const VoiceCase& c : g_voices)
    {
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        Machine::VoiceView view;
        const Wide wide = machine->factoryPreset (0);
        std::vector<float> left (2048, 0.0f), right (2048, 0.0f);

        const auto before = kavrotest::allocations();
        machine->setFree (0.7f, 1234u);
        machine->setNoteOffset (3.0f);
        machine->trigger (machine->defaults(), 0.8f);
        machine->render (left.data(), right.data(), 2048);
        machine->triggerWide (wide, 1.0f);
        machine->render (left.data(), right.data(), 700);
        machine->voiceView (view);
        machine->silence();
        machine->render (left.data(), right.data(), 1000);
        machine->kill();
        EXPECT_EQ (kavrotest::allocations(), before);
    }
}

TEST (CompactVoiceRender, SilentUntilTriggeredThenSilenceEndsTheSoundQuickly)
{
    for (const VoiceCase& c : g_voices)
    {
        SCOPED_TRACE (c.name);
        auto machine = make (c.id);
        EXPECT_FALSE (machine->audible());
        Knobs8 knobs = machine->defaults();
        knobs[1] = 127; // the longest DECAY, ENV or HANDS, as the voice reads it
        machine->trigger (knobs, 1.0f);
        EXPECT_TRUE (machine->audible());
        const Stereo before = render (*machine, 9600);
        EXPECT_GT (before.peak (4800), 1e-3f) << "still sounding after 100 ms";

        // The envelopes end within milliseconds; what is left is the DC blocker
        // letting go of the offset it held (a 12 Hz corner).
        machine->silence();
        const Stereo after = render (*machine, 4800);
        EXPECT_LT (after.peak (2400), 0.01f) << "50 ms after silence";
        render (*machine, 48000);
        EXPECT_FALSE (machine->audible()) << "a second after silence";
    }
}

TEST (CompactVoiceRender, HitsRepeatForTheSameSettings)
{
    for (const VoiceCase& c : g_voices)
    {
        SCOPED_TRACE (c.name);
        Knobs8 knobs = make (c.id)->defaults();
        const Stereo a = hit (c.id, knobs, 0.8f, 6000);
        const Stereo b = hit (c.id, knobs, 0.8f, 6000);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);

        if (c.repeatsFromIdle)
        {
            // a second hit on the same voice, once the first has died away
            auto machine = make (c.id);
            knobs[1] = 0; // short
            machine->trigger (knobs, 0.8f);
            const Stereo first = render (*machine, 3000);
            for (int i = 0; i < 200 && machine->audible(); ++i)
                render (*machine, 4800);
            ASSERT_FALSE (machine->audible());
            machine->trigger (knobs, 0.8f);
            const Stereo second = render (*machine, 3000);
            EXPECT_EQ (first.left, second.left);
        }
    }
}

TEST (CompactVoiceRender, FreeVariationFollowsTheSeed)
{
    for (const VoiceCase& c : g_voices)
    {
        auto probe = make (c.id);
        if (! probe->takesFree())
            continue;
        SCOPED_TRACE (c.name);
        const auto play = [&c] (float amount, unsigned seed) {
            auto machine = make (c.id);
            machine->setFree (amount, seed);
            machine->trigger (machine->defaults(), 0.8f);
            return render (*machine, 4800);
        };
        EXPECT_EQ (play (1.0f, 77).left, play (1.0f, 77).left);
        EXPECT_NE (play (1.0f, 77).left, play (1.0f, 78).left);
        // At amount 0 nothing varies, except METAL's contact noise, which
        // restarts from the seed on every hit from silence.
        if (c.id != 2003)
        {
            EXPECT_EQ (play (0.0f, 77).left, play (0.0f, 78).left) << "no variation at amount 0";
        }
    }
}

TEST (CompactVoiceRender, TriggerWideHearsOnlyTheFirstEightBytes)
{
    for (const VoiceCase& c : g_voices)
    {
        SCOPED_TRACE (c.name);
        auto a = make (c.id);
        auto b = make (c.id);
        Wide wide = a->wideDefaults();
        for (unsigned i = kKnobsPerPanel; i < kWideParams; ++i)
            wide[i] = (std::uint8_t) (i * 7);
        a->triggerWide (wide, 0.7f);
        b->trigger (b->defaults(), 0.7f);
        EXPECT_EQ (render (*a, 4000).left, render (*b, 4000).left);
    }
}

// --- CIRCUIT

TEST (Circuit, PunchSwellsTheStartOfTheHit)
{
    // body only: sine, no drop, no click, bright tone, no drive, long decay
    Knobs8 knobs { 127, 0, 0, 0, 127, 0, 127, 0 };
    drums::Circuit circuit (0);
    circuit.setSampleRate (48000.0f);
    circuit.trigger (knobs, 0.0f);
    EXPECT_EQ (circuit.punch, 0.0f);
    knobs[2] = 127;
    circuit.trigger (knobs, 1.0f);
    EXPECT_NEAR (circuit.punch + 1.0f, std::pow (10.0f, 0.6f), 1e-3f) << "about 3.98 times the body at full velocity";

    // At a low velocity the chain stays linear and the swell is (0.6 + 0.4 v) of the full one.
    const float velocity = 1e-4f;
    knobs[2] = 0;
    const float plain = hit (2001, knobs, velocity, 480).peak();
    knobs[2] = 127;
    const float punched = hit (2001, knobs, velocity, 480).peak();
    const float v = std::pow (velocity, 0.7f);
    EXPECT_NEAR (punched / plain, 1.0f + (0.6f + 0.4f * v) * (std::pow (10.0f, 0.6f) - 1.0f), 0.1f);
}

TEST (Circuit, PitchFollowsTuneAndNoteOffset)
{
    const Knobs8 knobs { 64, 0, 0, 0, 127, 0, 127, 0 }; // f = 25 * 8.8^(64/127)
    const double expected = 25.0 * std::pow (8.8, 64.0 / 127.0);
    const Stereo out = hit (2001, knobs, 0.5f, 48000);
    EXPECT_NEAR (frequencyOf (out.left, 4800, 48000, 48000.0), expected, 0.5);

    auto octave = make (2001);
    octave->setNoteOffset (12.0f);
    octave->trigger (knobs, 0.5f);
    const Stereo up = render (*octave, 48000);
    EXPECT_NEAR (frequencyOf (up.left, 4800, 48000, 48000.0), 2.0 * expected, 1.0);
}

// --- METAL

TEST (Metal, RatiosRunFromOrderedToInharmonic)
{
    drums::Metal metal (0);
    metal.setSampleRate (44100.0f);
    metal.trigger ({ 64, 0, 0, 64, 64, 64, 64, 64 }, 1.0f);
    const float ordered[] = { 1.0f, std::sqrt (2.0f), std::sqrt (3.0f), 2.0f, 1.0f + std::sqrt (2.0f), 3.0f };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_NEAR (metal.ratios[i], ordered[i], 5e-4f) << i;

    metal.trigger ({ 127, 127, 0, 64, 64, 64, 64, 64 }, 1.0f);
    const float inharmonic[] = { 1.0f, 1.447f, 1.939f, 2.731f, 3.811f, 5.173f };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_NEAR (metal.ratios[i], inharmonic[i], 2e-3f) << i;
    // the sixth partial, about 16.55 kHz at 44.1 kHz, plays at about a quarter of full gain
    EXPECT_NEAR (metal.gains[5], 0.25f, 0.02f);
    EXPECT_EQ (metal.gains[0], 1.0f);

    // SPREAD pushes the outer partials apart
    metal.trigger ({ 64, 0, 127, 64, 64, 64, 64, 64 }, 1.0f);
    EXPECT_NEAR (metal.ratios[0], 0.88f, 1e-5f);
    EXPECT_NEAR (metal.ratios[5], 3.0f * 1.12f, 1e-4f);
}

TEST (Metal, PartialsAboveTheBandStandStill)
{
    drums::Metal metal (0);
    metal.setSampleRate (8000.0f);
    metal.trigger ({ 127, 127, 127, 64, 127, 64, 0, 64 }, 1.0f); // 3.2 kHz and up: all but the first are cut
    const auto phases = metal.phases;
    std::vector<float> out (256, 0.0f);
    metal.renderMono (out.data(), 256);
    for (unsigned i = 1; i < 6; ++i)
    {
        EXPECT_EQ (metal.gains[i], 0.0f) << i;
        EXPECT_EQ (metal.phases[i], phases[i]) << i;
    }
}

// --- FM

TEST (DrumFm, RatioKnobSelectsTwelveRatios)
{
    struct Case
    {
        std::uint8_t knob;
        float ratio;
    };
    const Case cases[] = { { 0, 0.5f }, { 10, 0.5f }, { 11, 1.0f }, { 21, 1.0f }, { 22, 1.5f }, { 64, 3.5f }, { 116, 7.0f }, { 117, 8.0f }, { 127, 8.0f } };
    drums::Fm fm (0);
    fm.setSampleRate (48000.0f);
    for (const Case& c : cases)
    {
        fm.trigger ({ 64, c.knob, 64, 64, 64, 64, 64, 64 }, 1.0f);
        EXPECT_EQ (fm.ratio, c.ratio) << (int) c.knob;
    }
    // SWEEP: 24 below at 0, 60 above at 127
    fm.trigger ({ 64, 64, 64, 0, 64, 64, 64, 64 }, 1.0f);
    EXPECT_FLOAT_EQ (fm.sweep, -24.0f);
    fm.trigger ({ 64, 64, 64, 127, 64, 64, 64, 64 }, 1.0f);
    EXPECT_FLOAT_EQ (fm.sweep, 60.0f);
}

// --- MODAL and MEMBRANE: they end by themselves

TEST (RingingVoices, EndByThemselvesAndFadeOutOnSilence)
{
    struct Case
    {
        std::uint16_t id;
        Knobs8 knobs;
    };
    const Case cases[] = {
        { 2006, { 64, 50, 64, 48, 48, 0, 44, 48 } },  // MODAL, shortest decay
        { 2008, { 64, 64, 48, 48, 40, 0, 0, 40 } },   // MEMBRANE, shortest decay, no air
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto machine = make (c.id);
        machine->trigger (c.knobs, 1.0f);
        unsigned blocks = 0;
        while (machine->audible() && blocks < 2000)
        {
            render (*machine, 480);
            ++blocks;
        }
        EXPECT_LT (blocks, 200u) << "ended within two seconds";
        EXPECT_FALSE (machine->audible());
        EXPECT_EQ (render (*machine, 480).peak(), 0.0f);

        // silence(): inaudible within 2 ms
        machine->trigger (c.knobs, 1.0f);
        render (*machine, 480);
        machine->silence();
        const Stereo fade = render (*machine, 97); // 2 ms at 48 kHz is 96 samples
        EXPECT_FALSE (machine->audible());
        EXPECT_EQ (fade.left.back(), 0.0f);
    }
}

TEST (Membrane, TightnessMovesThePartialsFromMembraneToHarmonic)
{
    drums::Membrane membrane (0);
    membrane.setSampleRate (48000.0f);
    membrane.trigger ({ 64, 0, 48, 48, 0, 64, 32, 40 }, 1.0f);
    const float loose[] = { 1.0f, 1.593f, 2.135f, 2.295f, 2.917f };
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR (membrane.head[i].frequency / membrane.head[0].frequency, loose[i], 2e-3f) << i;
    EXPECT_NEAR (membrane.head[0].frequency, 145.0f, 0.01f);

    membrane.trigger ({ 64, 127, 48, 48, 0, 64, 32, 0 }, 1.0f);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR (membrane.head[i].frequency / membrane.head[0].frequency, (float) (i + 1), 1e-3f) << i;

    // SHELL 0 puts the shell at 0.85 f1, silent
    EXPECT_NEAR (membrane.shell.frequency, 0.85f * 145.0f, 0.01f);
    EXPECT_EQ (membrane.shellLevel, 0.0f);
    // velocity 100 of 127 leaves the air at its knob level
    membrane.trigger ({ 64, 127, 48, 48, 0, 64, 127, 0 }, 100.0f / 127.0f);
    EXPECT_NEAR (membrane.airLevel, 0.84f, 1e-5f);
}

TEST (Membrane, BendStartsSharpAndSettles)
{
    drums::Membrane membrane (0);
    membrane.setSampleRate (48000.0f);
    membrane.trigger ({ 64, 64, 48, 48, 127, 64, 32, 40 }, 1.0f);
    std::vector<float> out (1, 0.0f);
    membrane.renderMono (out.data(), 1);
    EXPECT_NEAR (membrane.bend, 1.35f, 0.01f);
    std::vector<float> rest (48000, 0.0f);
    membrane.renderMono (rest.data(), (unsigned) rest.size());
    EXPECT_NEAR (membrane.bend, 1.0f, 0.01f);

    Machine::VoiceView view;
    ASSERT_TRUE (membrane.voiceView (view));
    EXPECT_NEAR (view.values[1], 145.0f * membrane.bend, 0.1f);
    EXPECT_EQ (view.values[0], 0.0f) << "the first value slot is left as it is";
}

// --- PULSE

TEST (Pulse, NoteOffsetNeverTakesThePitchAboveAFifthOfTheRate)
{
    drums::Pulse pulse (0);
    pulse.setSampleRate (48000.0f);
    pulse.setNoteOffset (48.0f);
    pulse.trigger ({ 127, 64, 64, 64, 64, 64, 64, 64 }, 1.0f);
    EXPECT_FLOAT_EQ (pulse.baseFrequency, 0.2f * 48000.0f);

    Machine::VoiceView view;
    std::vector<float> out (256, 0.0f);
    pulse.renderMono (out.data(), 256);
    ASSERT_TRUE (pulse.voiceView (view));
    EXPECT_EQ (view.sounding, 1u);
    EXPECT_EQ (view.stage, 2);
    EXPECT_FLOAT_EQ (view.values[2], 0.05f + 0.9f * 64.0f / 127.0f);
}

// --- VOD-BD and VOD-B2

TEST (VodBass, KickAndBassFindTheirPitch)
{
    // VOD-BD at TUNE 64 without drop: 45 Hz
    const Stereo kick = hit (16, { 64, 127, 0, 48, 0, 0, 0, 0 }, 0.8f, 48000);
    EXPECT_NEAR (frequencyOf (kick.left, 2400, 48000, 48000.0), 45.0, 0.3);

    // VOD-B2 plays TUNE 64 (-12 semitones) below the note, and follows the track's cents
    auto bass = make (28);
    bass->setNote (69);
    bass->trigger ({ 64, 127, 0, 48, 0, 0, 0, 127 }, 0.8f);
    const Stereo a = render (*bass, 48000);
    EXPECT_NEAR (frequencyOf (a.left, 2400, 48000, 48000.0), 220.0, 0.5);

    tuning::t_trackCents = 1200.0f;
    bass->silence();
    render (*bass, 48000);
    bass->trigger ({ 64, 127, 0, 48, 0, 0, 0, 127 }, 0.8f);
    tuning::t_trackCents = 0.0f;
    const Stereo b = render (*bass, 48000);
    EXPECT_NEAR (frequencyOf (b.left, 2400, 48000, 48000.0), 440.0, 1.0);
}

TEST (VodBass, DefaultKickDecaysTwentyDecibelsInItsDecayTime)
{
    vod::Bass kick (false);
    kick.setSampleRate (48000.0f);
    kick.trigger (kick.defaults(), 1.0f);
    EXPECT_NEAR (kick.drop, 48.0f * std::pow (46.0f / 127.0f, 1.7f), 1e-4f);
    std::vector<float> out (48000, 0.0f);
    kick.renderMono (out.data(), 24); // past the 0.5 ms attack
    const float start = kick.body.level;
    kick.renderMono (out.data(), (unsigned) (0.240 * 48000) - 24);
    EXPECT_NEAR (20.0f * std::log10 (kick.body.level / start), -20.0f, 0.3f);

    // ENV 95 and 96 of the bass: 1.8 s and 2.5 s
    vod::Bass bass (true);
    bass.setSampleRate (1000.0f);
    Knobs8 knobs = bass.defaults();
    knobs[1] = 95;
    bass.trigger (knobs, 1.0f);
    EXPECT_NEAR (bass.body.factor, std::exp (-2.302585f / 1800.0f), 1e-6f);
    knobs[1] = 96;
    bass.trigger (knobs, 1.0f);
    EXPECT_NEAR (bass.body.factor, std::exp (-2.302585f / 2500.0f), 1e-6f);
}

// --- VOD-CP

TEST (VodClap, HandsKnobCountsOneToFive)
{
    struct Case
    {
        std::uint8_t knob;
        unsigned hands;
    };
    const Case cases[] = { { 0, 1 }, { 25, 1 }, { 26, 2 }, { 51, 2 }, { 52, 3 }, { 102, 4 }, { 103, 5 }, { 127, 5 } };
    vod::Clap clap;
    clap.setSampleRate (48000.0f);
    for (const Case& c : cases)
    {
        clap.trigger ({ 73, 64, c.knob, 71, 82, 32, 109, 48 }, 1.0f);
        EXPECT_EQ (clap.handCount, c.hands) << (int) c.knob;
    }

    // five hands 24 ms apart make the room last 96 ms longer
    clap.trigger ({ 73, 0, 127, 127, 82, 32, 109, 48 }, 1.0f);
    EXPECT_EQ (clap.hands[4].start, 4u * (unsigned) std::floor (24.0f * 0.001f * 48000.0f));
    EXPECT_NEAR (clap.room.envelope.factor, std::exp (-2.302585f / ((45.0f + 96.0f) * 0.001f * 48000.0f)), 1e-6f);

    // LEVEL 0: no hands, the room at 0.25; LEVEL 127: the room 3 dB down
    clap.trigger ({ 73, 64, 64, 71, 82, 32, 0, 48 }, 1.0f);
    EXPECT_EQ (clap.handLevel, 0.0f);
    EXPECT_EQ (clap.roomLevel, 0.25f);
    clap.trigger ({ 73, 64, 64, 71, 82, 32, 127, 48 }, 1.0f);
    EXPECT_NEAR (clap.roomLevel, 0.25f * std::pow (10.0f, -6.0f / 40.0f), 1e-6f);
}

TEST (VodClap, StereoZeroIsMonoAndTheSideWidensOverTime)
{
    const Stereo mono = hit (19, { 73, 64, 64, 71, 82, 32, 109, 0 }, 1.0f, 9600);
    EXPECT_EQ (mono.left, mono.right);

    const Stereo wide = hit (19, { 73, 127, 64, 71, 82, 32, 109, 127 }, 1.0f, 24000);
    float side = 0.0f;
    for (std::size_t i = 0; i < wide.left.size(); ++i)
        side = std::max (side, std::fabs (wide.left[i] - wide.right[i]));
    EXPECT_GT (side, 1e-3f);

    vod::Clap clap;
    clap.setSampleRate (48000.0f);
    clap.trigger ({ 73, 127, 64, 71, 82, 32, 109, 127 }, 1.0f);
    const double a = clap.tapA, b = clap.tapB;
    std::vector<float> l (4800, 0.0f), r (4800, 0.0f);
    clap.render (l.data(), r.data(), 4800);
    EXPECT_GT (clap.tapA, a);
    EXPECT_LT (clap.tapB, b);
}

TEST (VodClap, DelayLineReadsBehindTheWriteIndex)
{
    vod::Clap clap;
    clap.setSampleRate (1000.0f); // 128 samples
    ASSERT_EQ (clap.delay.size(), 128u);
    for (std::size_t i = 0; i < clap.delay.size(); ++i)
        clap.delay[i] = (float) i;
    clap.writeIndex = 10;
    EXPECT_FLOAT_EQ (clap.readDelayed (1.0), 9.0f);
    EXPECT_FLOAT_EQ (clap.readDelayed (2.5), 7.5f);
    EXPECT_FLOAT_EQ (clap.readDelayed (12.0), 126.0f); // wrapped
}

// --- VOD-CY

TEST (VodHat, HoldKnobHoldsOrShortens)
{
    vod::Hat hat;
    hat.setSampleRate (48000.0f);
    Knobs8 knobs;
    knobs.fill (64);
    knobs[7] = 0;
    hat.trigger (knobs, 0.5f);
    EXPECT_EQ (hat.envelope.hold, (std::uint32_t) std::floor (48000.0f * (16.6308594f + 250.0f) * 0.001f));
    std::vector<float> out (9600, 0.0f);
    hat.renderMono (out.data(), 9600); // 200 ms: still held at the target
    EXPECT_EQ (hat.envelope.level, 0.5f);

    knobs[7] = 127;
    hat.silence();
    hat.renderMono (out.data(), 9600);
    hat.trigger (knobs, 0.5f);
    const float shortened = hat.envelope.factor;
    knobs[7] = 64;
    hat.trigger (knobs, 0.5f);
    const float plain = hat.envelope.factor;
    // the decay time at HOLD 127 is 0.35 of the plain one
    EXPECT_NEAR (std::log (plain) / std::log (shortened), 0.35f, 1e-3f);
}
} // namespace
