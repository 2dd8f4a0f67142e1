#pragma once

// Reads a fractional delay line at a delay that may jump: a jump crossfades
// (equal power) from the old read position to the new one. The owner starts
// crossfades and queues a change that arrives while one runs.

#include "fx/FractionalDelayLine.h"

#include <cmath>
#include <cstddef>

namespace qv::fx
{
struct CrossfadingReader
{
    double sampleRate = 48000.0;
    double delay = 1.0;          // frames: the current read delay
    double previousDelay = 1.0;  // the delay being faded away from
    float progress = 1.0f;       // 0..1; 1 = no crossfade running
    float step = 0.0f;           // progress per read
    float fadeSamples = 720.0f;  // crossfade length in frames
    double pendingDelay = 0.0;   // a change that arrived while a crossfade ran
    bool hasPending = false;

    bool fading() const noexcept { return progress < 1.0f; }

    // Starts a crossfade from the current delay to another one.
    void start (double to) noexcept
    {
        previousDelay = delay;
        delay = to;
        progress = 0.0f;
        step = 1.0f / fadeSamples;
    }

    // Snaps to a delay with no crossfade and nothing pending.
    void settle (double at) noexcept
    {
        delay = previousDelay = at;
        progress = 1.0f;
        hasPending = false;
    }

    // The Catmull-Rom value at d + offset frames behind the line's write
    // position, d + offset limited to [1, N - 4]; a ring under 5 samples reads 0.
    static float at (const FractionalDelayLine& line, double d) noexcept
    {
        const std::size_t n = line.buffer.size();
        if (n < 5)
            return 0.0f;
        const double limit = static_cast<double> (n) - 4.0;
        d = d < 1.0 ? 1.0 : (d > limit ? limit : d);
        const auto i = static_cast<std::size_t> (d);
        const auto t = static_cast<float> (d - static_cast<double> (i));
        auto w = static_cast<std::size_t> (line.writeIndex);
        if (w >= n)
            w %= n;
        // The sample i behind the write position and its neighbours, wrapped without division.
        const std::size_t b = w >= i ? w - i : w + n - i;
        const std::size_t a = b + 1 == n ? 0 : b + 1;
        const std::size_t c = b == 0 ? n - 1 : b - 1;
        const std::size_t e = c == 0 ? n - 1 : c - 1;
        const float* x = line.buffer.data();
        return catmullRom (x[a], x[b], x[c], x[e], t);
    }

    // One sample at delay + offset; advances a running crossfade.
    float read (const FractionalDelayLine& line, double offset) noexcept
    {
        const float y = at (line, delay + offset);
        if (progress >= 1.0f)
            return y;
        const float p = progress > 0.0f ? (progress < 1.0f ? progress : 1.0f) : 0.0f;
        const float old = at (line, previousDelay + offset);
        constexpr float halfPi = 1.57079632679f;
        const float out = std::cos (p * halfPi) * old + std::sin (p * halfPi) * y;
        progress += step;
        if (progress >= 1.0f)
        {
            progress = 1.0f;
            previousDelay = delay;
            if (hasPending)
            {
                hasPending = false;
                if (std::abs (pendingDelay - delay) >= 0.5)
                    start (pendingDelay);
            }
        }
        return out;
    }
};
} // namespace qv::fx
