#pragma once

// A ring of float samples read at fractional delays with four-point
// Catmull-Rom interpolation. The owner sizes the ring (the longest delay it
// needs in samples, truncated, plus 4) and steps it on the audio thread.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::fx
{
// The four-point Catmull-Rom value at fraction t between p0 and p1, with pm1
// the sample on the other side of p0 and p2 the one beyond p1.
inline float catmullRom (float pm1, float p0, float p1, float p2, float t) noexcept
{
    return p0 + t * (0.5f * (p1 - pm1) + t * ((pm1 - 2.5f * p0 + 2.0f * p1 - 0.5f * p2) + t * (0.5f * (p2 - pm1) + 1.5f * (p0 - p1))));
}

struct FractionalDelayLine
{
    double sampleRate = 48000.0;
    std::vector<float> buffer;   // its length is the ring size
    std::uint64_t writeIndex = 0; // where the next sample goes

    // Sizes the ring to the longest delay in samples (truncated) plus 4, cleared. Allocates.
    void prepare (double rate, double longestSamples)
    {
        sampleRate = rate;
        buffer.assign (static_cast<std::size_t> (longestSamples > 0.0 ? longestSamples : 0.0) + 4, 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    // Stores one sample (a sample that is not finite as 0) and advances.
    void write (float x) noexcept
    {
        if (buffer.empty())
            return;
        buffer[static_cast<std::size_t> (writeIndex)] = std::isfinite (x) ? x : 0.0f;
        if (++writeIndex >= buffer.size())
            writeIndex = 0;
    }

    // The value d samples behind the write position (d >= 1): read before
    // writing, d = 1 is the last sample written.
    float read (double d) const noexcept
    {
        const std::size_t size = buffer.size();
        if (size < 4)
            return 0.0f;
        const double limit = static_cast<double> (size) - 4.0;
        d = d < 1.0 ? 1.0 : (d > limit ? limit : d);
        const auto n = static_cast<std::size_t> (d);
        const auto t = static_cast<float> (d - static_cast<double> (n));
        auto w = static_cast<std::size_t> (writeIndex);
        if (w >= size)
            w %= size;
        const std::size_t base = w >= n ? w - n : w + size - n;
        const std::size_t newer = base + 1 == size ? 0 : base + 1;
        const std::size_t older = base == 0 ? size - 1 : base - 1;
        const std::size_t oldest = older == 0 ? size - 1 : older - 1;
        return catmullRom (buffer[newer], buffer[base], buffer[older], buffer[oldest], t);
    }
};
} // namespace qv::fx
