#pragma once

// Small measuring tools for the DSP helper tests.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dsptest
{
inline bool allFinite (const std::vector<float>& v)
{
    for (float x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}

// Complex amplitude of the tone at hz in the samples [begin, end): exact when the
// span holds a whole number of the tone's cycles.
inline std::complex<double> tone (const std::vector<float>& v, double hz, double sampleRate, std::size_t begin,
                                  std::size_t end)
{
    std::complex<double> sum;
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    for (std::size_t n = begin; n < end; ++n)
        sum += static_cast<double> (v[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return sum * 2.0 / static_cast<double> (end - begin);
}

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-30)); }
} // namespace dsptest
