#include "engine/dsp/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine::deep
{
void fft (std::vector<std::complex<double>>& data, bool inverse)
{
    const std::size_t n = data.size();
    if (n < 2 || (n & (n - 1)) != 0)
        return;

    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = sign * 2.0 * std::numbers::pi / static_cast<double> (length);
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        const std::size_t half = length / 2;
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0, 0.0);
            for (std::size_t k = 0; k < half; ++k)
            {
                const std::complex<double> t = w * data[start + k + half];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
                w *= step;
            }
        }
    }

    if (inverse)
    {
        const double scale = 1.0 / static_cast<double> (n);
        for (auto& x : data)
            x *= scale;
    }
}
} // namespace engine::deep

namespace engine
{
void Fft::prepare (std::uint32_t n)
{
    if (n == 0 || (n & (n - 1)) != 0)
    {
        size = 0;
        bitReverse.clear();
        cosines.clear();
        sines.clear();
        return;
    }

    size = n;
    unsigned bits = 0;
    while ((std::uint64_t { 1 } << bits) < n)
        ++bits;

    bitReverse.assign (n, 0);
    for (std::uint32_t j = 0; j < n; ++j)
    {
        std::uint32_t r = 0;
        for (unsigned b = 0; b < bits; ++b)
            r |= ((j >> b) & 1u) << (bits - 1 - b);
        bitReverse[j] = r;
    }

    cosines.assign (n / 2, 0.0f);
    sines.assign (n / 2, 0.0f);
    for (std::uint32_t k = 0; k < n / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * static_cast<double> (k) / static_cast<double> (n);
        cosines[k] = static_cast<float> (std::cos (angle));
        sines[k] = static_cast<float> (std::sin (angle));
    }
}

void Fft::transform (float* re, float* im, bool inverse) const noexcept
{
    const std::uint32_t n = size;
    if (n < 2)
        return;

    for (std::uint32_t j = 0; j < n; ++j)
    {
        const std::uint32_t r = bitReverse[j];
        if (j < r)
        {
            std::swap (re[j], re[r]);
            std::swap (im[j], im[r]);
        }
    }

    const float conj = inverse ? -1.0f : 1.0f;
    for (std::uint32_t m = 2; m <= n; m <<= 1)
    {
        const std::uint32_t half = m / 2;
        const std::uint32_t step = n / m;
        for (std::uint32_t group = 0; group < n; group += m)
        {
            for (std::uint32_t k = 0; k < half; ++k)
            {
                const float wr = cosines[k * step];
                const float wi = conj * sines[k * step];
                const std::uint32_t a = group + k;
                const std::uint32_t b = a + half;
                const float tr = wr * re[b] - wi * im[b];
                const float ti = wr * im[b] + wi * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }

    if (inverse)
    {
        const float scale = 1.0f / static_cast<float> (n);
        for (std::uint32_t j = 0; j < n; ++j)
        {
            re[j] *= scale;
            im[j] *= scale;
        }
    }
}
} // namespace engine
