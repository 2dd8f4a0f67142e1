// Tracks whose machine plays continuously (takers) take audio from the other
// tracks. After the other tracks rendered, their fresh output is mixed into
// each taker's external input; another taker is heard from its history ring,
// late by a fixed delay, so that takers never wait on each other. Every gain
// moves per sample towards its wanted amount, so a changing amount never clicks.

#include "engine/Shell.h"

#include <algorithm>
#include <cmath>

namespace engine
{
void Shell::feedTakers (float* const* left, float* const* right, unsigned n) noexcept
{
    for (unsigned j = 0; j < kTracks; ++j)
    {
        const Track& taker = tracks[j];
        if (! taker.continuous())
            continue;

        if (takerInL[j].size() < n)
        {
            // A block longer than any before: grows once.
            takerInL[j].resize (n);
            takerInR[j].resize (n);
            crossInL[j].resize (n);
            crossInR[j].resize (n);
        }
        if (n > 0)
        {
            std::fill_n (takerInL[j].data(), n, 0.0f);
            std::fill_n (takerInR[j].data(), n, 0.0f);
            std::fill_n (crossInL[j].data(), n, 0.0f);
            std::fill_n (crossInR[j].data(), n, 0.0f);
        }

        for (unsigned e = 0; e < kTracks; ++e)
        {
            const float wanted = e == j ? 0.0f : taker.takesFromTrack (e);
            float g = takeGain[j][e];
            if (g == 0.0f && wanted == 0.0f)
                continue;

            // In single precision the gain would stall a few millionths short
            // of its target; where a step no longer moves it, it arrives.
            const auto step = [&] () noexcept {
                if (std::abs (wanted - g) < 1e-6f)
                {
                    g = wanted;
                    return;
                }
                const float next = g + (wanted - g) * smoothing;
                g = next == g ? wanted : next;
            };

            if (tracks[e].continuous())
            {
                // Another taker: its own past output, max(2048, n) samples late.
                if (crossHistL[e].size() != kCrossHistory || crossHistR[e].size() != kCrossHistory)
                    continue;
                const std::uint64_t delay = std::max<std::uint64_t> (kCrossDelay, n) % kCrossHistory;
                const float* hl = crossHistL[e].data();
                const float* hr = crossHistR[e].data();
                float* outL = crossInL[j].data();
                float* outR = crossInR[j].data();
                for (unsigned d = 0; d < n; ++d)
                {
                    step();
                    const std::size_t at = (std::size_t) (((crossWrite + d) % kCrossHistory + kCrossHistory - delay) % kCrossHistory);
                    outL[d] += hl[at] * g;
                    outR[d] += hr[at] * g;
                }
            }
            else
            {
                const float* srcL = left[e];
                const float* srcR = right[e];
                float* outL = takerInL[j].data();
                float* outR = takerInR[j].data();
                for (unsigned d = 0; d < n; ++d)
                {
                    step();
                    outL[d] += srcL[d] * g;
                    outR[d] += srcR[d] * g;
                }
            }
            takeGain[j][e] = g;
        }
    }
}

void Shell::keepForCross (float* const* left, float* const* right, unsigned n) noexcept
{
    for (unsigned k = 0; k < kTracks; ++k)
    {
        if (! tracks[k].continuous() || crossHistL[k].size() != kCrossHistory || crossHistR[k].size() != kCrossHistory)
            continue;
        float* hl = crossHistL[k].data();
        float* hr = crossHistR[k].data();
        for (unsigned d = 0; d < n; ++d)
        {
            const std::size_t at = (std::size_t) ((crossWrite + d) % kCrossHistory);
            hl[at] = left[k][d];
            hr[at] = right[k][d];
        }
    }
    crossWrite += n;
}
} // namespace engine
