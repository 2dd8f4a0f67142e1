#include "engine/dsp/FastLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using engine::fastlfo::Runner;
using engine::fastlfo::Setting;

namespace
{
Setting on (float rate, float depth = 1.0f)
{
    Setting s;
    s.on = true;
    s.depth = depth;
    s.rate = rate;
    return s;
}

// Phase advance from one sample's phase to the next, 0..1.
double advance (float from, float to)
{
    return Runner::frac (static_cast<double> (to) - static_cast<double> (from));
}
} // namespace

TEST (FastLfo, IdleRunnerReturnsZeroAndKeepsItsPhase)
{
    Runner r;
    r.phaseOffset = 0.3;
    r.lastPhase = 0.3f;
    r.output = 0.7f;
    r.block (Setting {}, 48000, 0, 120, 4, true, 440);
    EXPECT_EQ (r.output, 0.0f);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (r.next (2.0f, 1.0f), 0.0f);
    EXPECT_EQ (r.phaseOffset, 0.3);
    EXPECT_EQ (r.lastPhase, 0.3f);
    EXPECT_EQ (r.position, 0.0);
}

TEST (FastLfo, DepthReachesItsTargetInTwelveMilliseconds)
{
    struct Case
    {
        double rate;
        int samples; // 12 ms, rounded up
    };
    for (const Case c : { Case { 48000, 576 }, Case { 44100, 530 }, Case { 96000, 1152 } })
    {
        SCOPED_TRACE (c.rate);
        Runner r;
        r.block (on (0.3f), c.rate, 0, 120, 4, true, 440);
        int reached = -1;
        for (int n = 1; n <= 2000 && reached < 0; ++n)
        {
            r.next (0.0f, 1.0f);
            if (r.level == 1.0f)
                reached = n;
        }
        EXPECT_GE (reached, c.samples - 1);
        EXPECT_LE (reached, c.samples + 1);

        // Switched off, it fades out over 12 ms with its last setting, then idles.
        r.block (Setting {}, c.rate, 0, 120, 4, true, 440);
        int silent = -1;
        for (int n = 1; n <= 2000 && silent < 0; ++n)
        {
            const float v = r.next (0.0f, 1.0f);
            if (r.level == 0.0f)
                silent = n;
            else
                ASSERT_NE (v, 0.0f) << n;
        }
        EXPECT_GE (silent, c.samples - 1);
        EXPECT_LE (silent, c.samples + 1);
        r.block (Setting {}, c.rate, 0, 120, 4, true, 440);
        EXPECT_EQ (r.next (0.0f, 1.0f), 0.0f);
    }
}

TEST (FastLfo, RateDialGivesFreeAndSyncedRates)
{
    struct Case
    {
        float dial;
        double tempo, barBeats, rate;
        float hz;
    };
    const Case cases[] = {
        { 0.0f, 120, 4, 48000, 2000.0f },           // fastest free rate
        { 0.25f, 120, 4, 48000, 89.4427191f },      // 2000 x 0.002^0.5
        { 0.49f, 120, 4, 48000, 4.52939f },          // just below the synced half
        { 0.0f, 120, 4, 4000, 1800.0f },            // capped at 0.45 x the sample rate
        { 0.5f, 120, 4, 48000, 12.0f },             // 4/96 of a bar at 2 beats a second
        { 0.5f, 90, 3, 48000, 12.0f },              // 4/96 of a 3-beat bar at 1.5 beats a second
        { 0.75f, 120, 4, 48000, 2.0f / 3.0f },      // 72/96 of a bar
        { 1.0f, 120, 4, 48000, 1.0f / 64.0f },      // 32 bars
        { 1.0f, 120, 0.1, 48000, 2.0f / 8.0f },     // bars of less than 0.25 beats count as 0.25
        { 0.5f, 0, 4, 48000, 1.0f / 60.0f / (4.0f / 96.0f * 4.0f) }, // tempo 0 counts as 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dial " << c.dial << ", " << c.tempo << " bpm");
        Runner r;
        r.block (on (c.dial), c.rate, 0, c.tempo, c.barBeats, true, 440);
        EXPECT_NEAR (r.freeHz, c.hz, c.hz * 1e-4f);

        // A free-running runner advances by freeHz / sample rate each sample.
        if (c.dial < 0.5f)
        {
            r.next (0.0f, 1.0f);
            const float before = r.lastPhase;
            r.next (0.0f, 1.0f);
            EXPECT_NEAR (advance (before, r.lastPhase), c.hz / c.rate, 1e-6);
        }
    }
}

TEST (FastLfo, SyncedPhaseFollowsTheSongPosition)
{
    // Dial 0.5: a cycle of 4/96 of a 4-beat bar = 1/6 beat.
    const double cycle = 1.0 / 6.0;
    Runner r;
    r.block (on (0.5f), 48000, 10.3, 120, 4, true, 440);
    const double beatStep = 2.0 / 48000.0;
    for (int n = 0; n < 500; ++n)
    {
        r.next (0.0f, 1.0f);
        ASSERT_NEAR (r.lastPhase, Runner::frac ((10.3 + n * beatStep) / cycle), 1e-5) << n;
    }
    EXPECT_TRUE (r.wasSynced);

    // A relocation moves the phase with the song; a stopped transport holds it.
    r.block (on (0.5f), 48000, 33.05, 120, 4, false, 440);
    for (int n = 0; n < 100; ++n)
        r.next (0.0f, 1.0f);
    EXPECT_NEAR (r.lastPhase, Runner::frac (33.05 / cycle), 1e-5);
}

TEST (FastLfo, NoteRatioAndModeChangesWithoutPhaseJumps)
{
    Setting s = on (0.5f);
    s.ratio = 2.0f;
    Runner r;
    r.block (s, 48000, 1.0, 120, 4, true, 440);
    r.next (0.0f, 1.0f);
    float before = r.lastPhase;
    r.next (0.0f, 1.0f);
    EXPECT_NEAR (advance (before, r.lastPhase), 880.0 / 48000.0, 1e-6);
    EXPECT_TRUE (r.wasFixed);

    // Leaving the note ratio for the song-locked mode continues from the last phase.
    s.ratio = 0.0f;
    before = r.lastPhase;
    r.block (s, 48000, 1.5, 120, 4, true, 440);
    r.next (0.0f, 1.0f);
    EXPECT_NEAR (r.lastPhase, before, 1e-6);
    EXPECT_TRUE (r.wasSynced);
    r.next (0.0f, 1.0f);
    EXPECT_NEAR (advance (before, r.lastPhase), 12.0 / 48000.0, 1e-6);

    // And back: the ratio mode starts from the synced phase.
    s.ratio = 100.0f; // 44 kHz, capped at 0.45 x 48 kHz
    before = r.lastPhase;
    r.block (s, 48000, 2.0, 120, 4, true, 440);
    r.next (0.0f, 1.0f);
    EXPECT_NEAR (advance (before, r.lastPhase), 21600.0 / 48000.0, 1e-6);
}

TEST (FastLfo, TrigSweepStartsOctavesAwayAndReturns)
{
    // Free rate of dial 0.4 is 2000 x 0.002^0.8 Hz; at 120 bpm one beat of sweep
    // return is 24000 samples.
    const double hz = 2000.0 * std::pow (0.002, 0.8);
    struct Case
    {
        float sweep;
        double startFactor;
    };
    for (const Case c : { Case { 1.0f, 256.0 }, Case { -1.0f, 1.0 / 256.0 }, Case { 0.5f, 16.0 }, Case { 3.0f, 256.0 } })
    {
        SCOPED_TRACE (c.sweep);
        Setting s = on (0.4f);
        s.sweep = c.sweep;
        s.sweepBeats = 1.0f;
        Runner r;
        r.block (s, 48000, 0, 120, 4, true, 440);
        r.next (0.0f, 1.0f);
        r.ramp = 0.0f; // a trig
        float before = r.lastPhase;
        r.next (0.0f, 1.0f);
        EXPECT_NEAR (advance (before, r.lastPhase), hz * c.startFactor / 48000.0, 1e-6);
        for (int n = 1; n < 12000; ++n)
            r.next (0.0f, 1.0f);
        before = r.lastPhase;
        r.next (0.0f, 1.0f); // halfway: half the octaves
        const double halfway = hz * std::sqrt (c.startFactor) / 48000.0;
        EXPECT_NEAR (advance (before, r.lastPhase), halfway, 2e-3 * halfway);
        for (int n = 0; n < 12010; ++n)
            r.next (0.0f, 1.0f);
        EXPECT_GE (r.ramp, 1.0f);
        before = r.lastPhase;
        r.next (0.0f, 1.0f);
        EXPECT_NEAR (advance (before, r.lastPhase), hz / 48000.0, 3e-7);
    }
}

TEST (FastLfo, ValueIsASkewedSineTimesLevelAndScale)
{
    struct Case
    {
        float skew, used;
    };
    for (const Case c : { Case { 0.0f, 0.0f }, Case { 0.5f, 0.5f }, Case { -0.3f, -0.3f }, Case { 3.0f, 0.95f } })
    {
        SCOPED_TRACE (c.skew);
        Setting s = on (0.2f, 0.8f);
        s.skew = c.skew;
        Runner r;
        r.block (s, 48000, 0, 120, 4, true, 440);
        for (int n = 0; n < 2000; ++n)
        {
            const float v = r.next (0.0f, -1.5f);
            const double phi = 2.0 * std::numbers::pi * r.lastPhase;
            ASSERT_NEAR (v, std::sin (phi + c.used * std::sin (phi)) * r.level * -1.5, 1e-4) << n;
            ASSERT_EQ (v, r.output);
        }
        EXPECT_EQ (r.level, 0.8f);
    }
}
