#pragma once

#include "engine/SyncedDivisions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace engine::fastlfo
{
// What a track hands to its runner each block.
struct Setting
{
    bool on = false;
    float depth = 0.0f;      // target modulation depth
    float skew = 0.0f;       // phase distortion of the sine, used clamped to -0.95..0.95
    float rate = 0.0f;       // rate dial 0..1: below 0.5 free running, from 0.5 synced
    float ratio = 0.0f;      // above 0: runs at ratio x the note frequency
    float sweep = 0.0f;      // -1..1: at a trig the rate starts up to 8 octaves away
    float sweepBeats = 1.0f; // length of the sweep's return in beats
};

// Cycle length in beats of the synced division the rate dial (0.5..1) selects.
inline double syncedCycleBeats (float rate, double barBeats) noexcept
{
    const double r = std::clamp (static_cast<double> (rate), 0.5, 1.0);
    const auto index = std::min (static_cast<int> ((r - 0.5) * 2.0 * 22.0), 21);
    return movement::g_syncedNinetySixths[static_cast<std::size_t> (index)] / 96.0 * barBeats;
}

// The audio-rate LFO a track keeps per wide parameter. Free running (2000 Hz down
// to 4 Hz), locked to the song position in bar divisions, or at a ratio of the
// note frequency; the depth glides to its target in 12 ms, and after the movement
// is switched off the runner fades out with its last setting, then idles.
struct Runner
{
    // Once per block, before the block's next calls.
    void block (const Setting& setting, double sampleRateIn, double start, double tempo, double barBeatsIn, bool playing,
                float noteHzIn) noexcept;

    // The next sample: rate offset x in octaves, result scaled by scale.
    float next (float x, float scale) noexcept
    {
        const Setting* used = &current;
        if (! current.on)
        {
            if (level == 0.0f)
            {
                output = 0.0f;
                return 0.0f;
            }
            used = &lastOn;
        }

        const double p = position;
        position += beatStep;

        if (level < target)
            level = std::min (level + levelStep, target);
        else if (level > target)
            level = std::max (level - levelStep, target);

        double hz;
        bool fixed = false, synced = false;
        double cycleBeats = 1.0;
        if (used->ratio > 0.0f)
        {
            hz = std::min (0.45 * sampleRate, static_cast<double> (used->ratio) * noteHz);
            fixed = true;
            if (wasSynced)
                phaseOffset = lastPhase;
        }
        else
        {
            hz = freeHz;
            synced = used->rate >= 0.5f;
            if (synced)
            {
                cycleBeats = syncedCycleBeats (used->rate, barBeats);
                if (wasFixed)
                    phaseOffset = frac (lastPhase - frac (p / cycleBeats));
            }
        }

        if (ramp >= 0.0f && ramp < 1.0f)
        {
            x += (1.0f - ramp) * 8.0f * std::clamp (used->sweep, -1.0f, 1.0f);
            ramp += rampStep;
        }

        const double hzNow = x != 0.0f ? std::min (hz * std::exp2 (static_cast<double> (x)), 0.45 * sampleRate) : hz;

        double phase;
        if (synced)
        {
            phaseOffset = frac (phaseOffset + (hzNow - hz) / sampleRate);
            phase = phaseOffset + p / cycleBeats;
        }
        else
        {
            phaseOffset = frac (phaseOffset + hzNow / sampleRate);
            phase = phaseOffset;
        }
        const double phi = frac (phase);
        lastPhase = static_cast<float> (phi);
        wasFixed = fixed;
        wasSynced = synced;

        constexpr double twoPi = 2.0 * std::numbers::pi;
        const double c = std::clamp (static_cast<double> (used->skew), -0.95, 0.95);
        const double s = std::sin (twoPi * phi);
        const float v = static_cast<float> (std::sin (twoPi * phi + c * s)) * level * scale;
        output = v;
        return v;
    }

    static double frac (double v) noexcept { return v - std::floor (v); }

    Setting current {};
    Setting lastOn {};
    double sampleRate = 48000.0;
    double position = 0.0;
    double beatStep = 0.0;
    double barBeats = 4.0;
    double phaseOffset = 0.0;
    float noteHz = 261.63f;
    float freeHz = 1.0f;
    float ramp = -1.0f;
    float rampStep = 0.0f;
    float level = 0.0f;
    float target = 0.0f;
    float levelStep = 0.0f;
    float output = 0.0f;
    float lastPhase = 0.0f;
    bool wasFixed = false;
    bool wasSynced = false;
};
} // namespace engine::fastlfo
