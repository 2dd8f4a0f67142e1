// Pitch points of the current block: placed by replays, or planned each block
// from the sequencer's per-bar transpositions, jumping or gliding at bar lines.

#include "engine/Shell.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr double kGlideSteps[6] = { 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };
constexpr double kTicksPerBar = 96.0;
} // namespace

void Shell::pitchPoint (unsigned track, unsigned offset, float semitones, double glideSamples) noexcept
{
    if (track >= kTracks || pitchPointCount[track] >= kPitchPoints)
        return;
    PitchPoint* points = pitchPoints[track];
    std::uint32_t pos = pitchPointCount[track];
    while (pos > 0 && points[pos - 1].offset > offset)
    {
        points[pos] = points[pos - 1];
        --pos;
    }
    points[pos] = PitchPoint { offset, semitones, glideSamples };
    ++pitchPointCount[track];
}

void Shell::planPitch (unsigned n) noexcept
{
    const Sequencer& s = sequencer;
    const double tick = s.samplesPerStep / 6.0;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        const std::uint8_t mode = s.xposeMode[t];
        const auto& bars = s.xposeBars[t];
        float wanted = 0.0f;
        bool barValid = false;
        bool change = false;
        std::uint32_t changeAt = 0;
        float changeTo = 0.0f;
        std::int64_t bar = -1;

        if (mode == Sequencer::jump || mode == Sequencer::glide)
        {
            if (s.playing == 0 || ! (tick > 0.0))
                wanted = bars[0];
            else
            {
                const double b = std::floor (((double) s.nextTick - (s.nextTickTime - s.now) / tick) / kTicksPerBar + 1e-9);
                bar = b > 0.0 ? (std::int64_t) b : 0;
                wanted = bars[(std::size_t) (bar % 8)];
                const double nextBarTime = s.nextTickTime + ((double) (bar + 1) * kTicksPerBar - (double) s.nextTick) * tick;
                if (nextBarTime >= s.now && nextBarTime < s.now + n)
                {
                    change = true;
                    changeAt = (std::uint32_t) std::max (0.0, nextBarTime - s.now);
                    changeTo = bars[(std::size_t) ((bar + 1) % 8)];
                }
                barValid = true;
            }
        }

        const double glide = mode == Sequencer::glide ? kGlideSteps[s.xposeGlide[t] <= 5 ? s.xposeGlide[t] : 1] * s.samplesPerStep : 0.0;
        if (tracks[t].pitchTarget != wanted)
        {
            const bool follows = barValid && plannedBar[t] >= 0 && bar == plannedBar[t] + 1;
            pitchPoint (t, 0, wanted, follows ? glide : 0.0);
        }
        if (change && changeTo != wanted)
            pitchPoint (t, changeAt, changeTo, glide);
        plannedBar[t] = ! barValid ? -1 : (change ? bar + 1 : bar);
    }
}
} // namespace engine
