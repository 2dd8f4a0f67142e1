#pragma once

#include <array>
#include <cstdint>

namespace engine::deep
{
// Half-band FIR for running a nonlinear stage at twice the sample rate: one
// instance interpolates a base-rate signal up, another decimates the doubled-rate
// result back down. Every second tap of a half-band filter is zero, so both
// directions only touch the centre tap and the even-numbered taps.
//
// Latency: the interpolator's second output is the input delayed by
// (centre - 1) / 2 base-rate samples; a round trip (interpolate, then decimate the
// same pairs) delays a base-rate signal by centre - 0.5 samples.
class HalfBand
{
public:
    static constexpr unsigned maxTaps = 63;

    // Builds a Kaiser-windowed half-band of the requested length, brought to
    // 7..63 taps of the form 4k + 3.
    explicit HalfBand (unsigned requestedTaps);

    // Clears both delay lines.
    void reset() noexcept;

    // Two consecutive doubled-rate samples in (second is the newer), one
    // base-rate sample out.
    float decimate (float first, float second) noexcept
    {
        const unsigned n = taps;
        unsigned pos = (downIndex == 0 ? n : downIndex) - 1;
        downLine[pos] = first;
        downLine[pos + n] = first;
        pos = (pos == 0 ? n : pos) - 1;
        downLine[pos] = second;
        downLine[pos + n] = second;
        downIndex = pos;

        const float* line = downLine.data() + pos;
        float sum = coefficients[centre] * line[centre];
        for (unsigned j = 0; j < n; j += 2)
            sum += coefficients[j] * line[j];
        return sum;
    }

    // One base-rate sample in, two doubled-rate samples out (first, then second).
    void interpolate (float x, float& first, float& second) noexcept
    {
        const unsigned count = centre + 1; // (taps + 1) / 2 delayed inputs
        const unsigned pos = (upIndex == 0 ? count : upIndex) - 1;
        upLine[pos] = x;
        upIndex = pos;

        // Delayed input i sits at (pos + i) mod count: walk the two contiguous runs.
        float sum = 0.0f;
        unsigned i = 0;
        for (unsigned p = pos; p < count; ++p, ++i)
            sum += coefficients[2 * i] * upLine[p];
        for (unsigned p = 0; p < pos; ++p, ++i)
            sum += coefficients[2 * i] * upLine[p];
        first = 2.0f * sum;

        const unsigned delay = (centre - 1) / 2;
        const unsigned at = pos + delay;
        second = upLine[at < count ? at : at - count];
    }

    unsigned getTaps() const noexcept { return taps; }
    unsigned getCentre() const noexcept { return centre; }
    const std::array<float, maxTaps>& getCoefficients() const noexcept { return coefficients; }

private:
    std::uint32_t taps = 7;
    std::uint32_t centre = 3;
    std::array<float, maxTaps> coefficients {};
    std::array<float, 2 * maxTaps> downLine {};
    std::uint32_t downIndex = 0;
    std::array<float, maxTaps> upLine {};
    std::uint32_t upIndex = 0;
};
} // namespace engine::deep
