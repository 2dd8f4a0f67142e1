#pragma once

#include <cstdint>
#include <vector>

namespace engine
{
// Forward complex radix-2 FFT over separate real and imaginary float arrays,
// with its stages fused in pairs and its bit-reversal swaps and twiddles made
// once in prepare. run allocates nothing, is unscaled (X(k) = sum of
// x(m) e^(-2 pi i m k / n)) and may be called from several threads at once on
// one prepared transform.
class FastFft
{
public:
    // Builds the swap list and twiddle tables for n points. n must be a power of
    // two; any other n prepares size 0, for which run changes nothing (the loops
    // would otherwise run past the caller's arrays).
    void prepare (std::uint32_t n);

    // Transforms size complex values in place.
    void run (float* re, float* im) const noexcept;

    std::uint32_t size = 0;
    std::uint32_t log2Size = 0;
    std::vector<std::uint32_t> swaps;  // pairs of positions to exchange
    std::vector<float> twiddles;       // the tables of the fused stages, one after another
};
} // namespace engine
