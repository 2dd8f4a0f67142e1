#pragma once

// Signals and measurements shared by the finish and master module tests.

#include <cmath>
#include <cstdint>
#include <vector>

namespace finishtest
{
constexpr double kPi = 3.14159265358979323846;

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-30)); }

inline std::vector<float> sine (double hz, double rate, std::size_t count, double amplitude = 1.0)
{
    std::vector<float> out (count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float> (amplitude * std::sin (2.0 * kPi * hz * static_cast<double> (i) / rate));
    return out;
}

// Fixed-seed white noise in -amplitude..amplitude.
class Noise
{
public:
    explicit Noise (std::uint32_t seed = 12345u) : state (seed) {}
    float next (float amplitude = 1.0f)
    {
        state = state * 1664525u + 1013904223u;
        return amplitude * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
    }

private:
    std::uint32_t state;
};

inline double rms (const std::vector<float>& x, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - from));
}

inline double peak (const std::vector<float>& x, std::size_t from = 0)
{
    double p = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (static_cast<double> (x[i])));
    return p;
}

// Amplitude of the component at hz (a single-bin DFT over the range).
inline double amplitudeAt (const std::vector<float>& x, double hz, double rate, std::size_t from = 0)
{
    double re = 0.0, im = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
    {
        const double phase = 2.0 * kPi * hz * static_cast<double> (i) / rate;
        re += x[i] * std::cos (phase);
        im -= x[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / static_cast<double> (x.size() - from);
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace finishtest
