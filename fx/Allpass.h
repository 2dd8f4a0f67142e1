#pragma once

// A Schroeder all-pass diffuser on its own ring, read at a fractional delay
// with Catmull-Rom interpolation so the delay can move smoothly. The owner
// sizes the ring and sets delay (samples) and gain.

#include "fx/FractionalDelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qv::fx
{
struct Allpass
{
    double sampleRate = 48000.0;
    std::vector<float> buffer;
    std::size_t index = 0;
    double delay = 100.0; // samples
    float gain = 0.5f;

    // A cleared ring of floor(seconds x rate) + 4 samples. Allocates.
    void prepare (double rate, double seconds)
    {
        sampleRate = rate;
        buffer.assign (static_cast<std::size_t> (seconds * rate) + 4, 0.0f);
        index = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        index = 0;
    }

    // One sample: read the delayed value r, write x + g r (0 when not finite),
    // return r - g w.
    float tick (float x) noexcept
    {
        const std::size_t n = buffer.size();
        if (n < 5)
            return x;
        const double limit = static_cast<double> (n) - 4.0;
        const double d = delay < 1.0 ? 1.0 : (delay > limit ? limit : delay);
        const auto whole = static_cast<std::size_t> (d);
        const auto f = static_cast<float> (d - static_cast<double> (whole));
        // i - D and its neighbours, wrapped without division.
        const std::size_t at = index >= whole ? index - whole : index + n - whole;
        const std::size_t up = at + 1 == n ? 0 : at + 1;
        const std::size_t down = at == 0 ? n - 1 : at - 1;
        const std::size_t down2 = down == 0 ? n - 1 : down - 1;
        const float p0 = buffer[up];
        const float p1 = buffer[at];
        const float p2 = buffer[down];
        const float p3 = buffer[down2];
        const float r = catmullRom (p0, p1, p2, p3, f);
        float w = x + gain * r;
        if (! std::isfinite (w) || (w < 1e-20f && w > -1e-20f))
            w = 0.0f;
        buffer[index] = w;
        if (++index >= n)
            index = 0;
        return r - gain * w;
    }
};
} // namespace qv::fx
