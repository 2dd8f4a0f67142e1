#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace engine::deep
{
// In-place radix-2 complex FFT in double precision (wavetable import, resampling
// into tables, sound naming, preview analysis). Sizes that are not a power of two
// of at least 2 are left untouched. The inverse divides by the size, so forward
// then inverse gives the input back. Allocates nothing.
void fft (std::vector<std::complex<double>>& data, bool inverse);
} // namespace engine::deep

namespace engine
{
// Complex FFT over split real and imaginary float arrays with tables made once in
// prepare (spectrum pictures, sonograms, filter measurements, short-time
// analysis). transform allocates nothing; the forward transform is unscaled, the
// inverse scales by 1 / size.
class Fft
{
public:
    // Makes the tables for n points. n must be a power of two; any other n
    // prepares size 0, for which transform changes nothing (a larger table would
    // make transform read and write past the caller's arrays).
    void prepare (std::uint32_t n);

    // Transforms size points of re and im in place (kernel e^(-2 pi i k / n)
    // forward, its conjugate inverse).
    void transform (float* re, float* im, bool inverse) const noexcept;

    std::uint32_t size = 0;
    std::vector<std::uint32_t> bitReverse;
    std::vector<float> cosines, sines;
};
} // namespace engine
