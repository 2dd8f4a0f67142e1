#pragma once

// The building blocks of the algorithmic reverb engine: two 8-point mixing
// transforms, a delay line whose length can change without clicks, a
// modulated all-pass diffuser, a cheap sine oscillator and a two-grain pitch
// shifter. One float sample per call, on the audio thread of the engine that
// owns them; only prepare allocates.
//
// Delay-based blocks prepared for maxSeconds at a rate hold C =
// floor(maxSeconds x rate) + 4 samples (N = C - 4 usable). The write position
// is where the next sample goes; the sample written k samples ago (k = 1 the
// newest) sits at (C + write - k) mod C. Fractional reads use the 4-point
// Hermite (Catmull-Rom) polynomial.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::fx::reverb
{
// y_i = (1/sqrt 8) sum_j (-1)^popcount(i & j) x_j: orthonormal and its own inverse.
inline void hadamard8 (std::array<float, 8>& x) noexcept
{
    for (unsigned h = 1; h < 8; h <<= 1)
        for (unsigned i = 0; i < 8; i += 2 * h)
            for (unsigned j = i; j < i + h; ++j)
            {
                const float a = x[j];
                const float b = x[j + h];
                x[j] = a + b;
                x[j + h] = a - b;
            }
    for (auto& v : x)
        v *= 0.35355338f;
}

// The reflection I - (2/8) 1 1^T.
inline void householder8 (std::array<float, 8>& x) noexcept
{
    float s = 0.0f;
    for (const float v : x)
        s += v;
    s *= 0.25f;
    for (auto& v : x)
        v -= s;
}

// The Hermite value at fraction f past y0, with ym1 the newer neighbour and
// y1, y2 the older ones; f = 0 gives y0 exactly.
inline float hermite (float ym1, float y0, float y1, float y2, float f) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

// The Hermite read of a ring at delay d (already limited to [1, C - 4]).
inline float ringRead (const float* data, std::size_t c, std::size_t write, double d) noexcept
{
    const auto i = static_cast<std::size_t> (d);
    const auto f = static_cast<float> (d - static_cast<double> (i));
    const std::size_t at = write >= i ? write - i : write + c - i;
    const std::size_t newer = at + 1 == c ? 0 : at + 1;
    const std::size_t older = at == 0 ? c - 1 : at - 1;
    const std::size_t oldest = older == 0 ? c - 1 : older - 1;
    return hermite (data[newer], data[at], data[older], data[oldest], f);
}

enum class SizeBehavior : std::uint8_t
{
    Crossfade = 0, // a size change crossfades from the old length to the new one
    Glide = 1      // the read position slides to the new length (pitch bends while it moves)
};

// One delay line of the reverb's network.
struct SizedLine
{
    double sampleRate = 48000.0;
    float sampleRateF = 48000.0f;
    std::vector<float> buffer;
    std::uint64_t writePosition = 0;
    double current = 1000.0;
    double previous = 1000.0;
    double target = 1000.0;
    float phase = 1.0f; // 1: no crossfade running
    float step = 0.0f;
    SizeBehavior behavior = SizeBehavior::Crossfade;
    // The correction low-pass that keeps a crossfade's low band linear.
    float g = 0.0f;
    float k = 1.4142135f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    bool correcting = false;

    void prepare (double rate, double maxSeconds);
    void reset() noexcept;
    void snapTo (double samples) noexcept;
    void setTarget (double samples, SizeBehavior b) noexcept;
    // The line at its current delay plus offset; call before the step's write.
    float read (double offset) noexcept;
    // Stores one sample and advances (the caller keeps it finite).
    void write (float v) noexcept
    {
        buffer[static_cast<std::size_t> (writePosition)] = v;
        if (++writePosition >= buffer.size())
            writePosition = 0;
    }
    double usable() const noexcept { return buffer.size() > 4 ? static_cast<double> (buffer.size() - 4) : 0.0; }
    // The Hermite value at delay d, limited to [1, N].
    float tap (double d) const noexcept
    {
        const std::size_t c = buffer.size();
        if (c < 5)
            return 0.0f;
        const double n = static_cast<double> (c - 4);
        d = d < 1.0 ? 1.0 : (d > n ? n : d);
        return ringRead (buffer.data(), c, static_cast<std::size_t> (writePosition), d);
    }
    float correct (float u) noexcept;
};

// An all-pass diffuser with a gliding fractional delay:
// H(z) = (-g + z^-D) / (1 - g z^-D).
struct DiffusionAllpass
{
    double sampleRate = 48000.0;
    std::vector<float> buffer;
    std::size_t writePosition = 0;
    double current = 100.0;
    double target = 100.0;
    float coefficient = 0.0f;
    float targetCoefficient = 0.0f;
    double glideScale = 1.0 / 4800.0; // 1 / (0.1 x rate)

    void prepare (double rate, double maxSeconds);
    void reset() noexcept;
    void snap() noexcept
    {
        current = target;
        coefficient = targetCoefficient;
    }
    void set (double samples, float coefficient) noexcept;
    float next (float x) noexcept
    {
        const std::size_t c = buffer.size();
        if (c < 5)
            return x;
        if (current != target)
        {
            double s = (target - current) * glideScale;
            s = s > 0.2 ? 0.2 : (s < -0.2 ? -0.2 : s);
            current += s;
        }
        coefficient += 0.002f * (targetCoefficient - coefficient);
        const double n = static_cast<double> (c - 4);
        const double d = current < 1.0 ? 1.0 : (current > n ? n : current);
        const float v = ringRead (buffer.data(), c, writePosition, d);
        float w = x + coefficient * v;
        if (! std::isfinite (w) || (w < 1e-20f && w > -1e-20f))
            w = 0.0f;
        buffer[writePosition] = w;
        if (++writePosition >= c)
            writePosition = 0;
        return v - coefficient * w;
    }
};

// A coupled-form sine oscillator; the owner advances it.
struct SlowSine
{
    float s = 0.0f;
    float c = 1.0f;
    float k = 0.0f;

    void reset (float phase) noexcept
    {
        const double a = 2.0 * 3.14159265358979323846 * static_cast<double> (phase);
        s = static_cast<float> (std::sin (a));
        c = static_cast<float> (std::cos (a));
    }
    void setRate (double hz, double rate) noexcept
    {
        k = static_cast<float> (2.0 * std::sin (3.14159265358979323846 * hz / rate));
    }
    float advance() noexcept
    {
        s += k * c;
        c -= k * s;
        return s;
    }
};

// A pitch shifter of two overlapping Hann-windowed grains.
struct GrainShifter
{
    std::vector<float> buffer; // power-of-two length
    std::uint32_t mask = 0;
    std::uint32_t writeIndex = 0;
    float phase = 0.0f;
    float length = 1.0f; // grain length in samples

    void prepare (double rate, double grainSeconds);
    void reset() noexcept;
    // x transposed by a frequency ratio (2 = an octave up).
    float next (float x, float ratio) noexcept;
};
} // namespace qv::fx::reverb
