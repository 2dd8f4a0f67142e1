#include "engine/dsp/FastFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine
{
void FastFft::prepare (std::uint32_t n)
{
    swaps.clear();
    twiddles.clear();
    if (n == 0 || (n & (n - 1)) != 0)
    {
        size = 0;
        log2Size = 0;
        return;
    }

    size = n;
    log2Size = 0;
    while ((1u << log2Size) < n)
        ++log2Size;

    for (std::uint32_t j = 0; j < n; ++j)
    {
        std::uint32_t r = 0;
        for (std::uint32_t b = 0; b < log2Size; ++b)
            r |= ((j >> b) & 1u) << (log2Size - 1 - b);
        if (r > j)
        {
            swaps.push_back (j);
            swaps.push_back (r);
        }
    }

    // Each fused pass after the first (the first needs no twiddles when the
    // size is an even power of two) gets the twiddles of its 2q- and 4q-point
    // levels.
    const bool odd = (log2Size & 1u) != 0;
    for (std::uint64_t q = odd ? 2 : 4; 4 * q <= n; q *= 4)
    {
        const double pi = std::numbers::pi;
        const auto dq = static_cast<double> (q);
        for (std::uint64_t j = 0; j < q; ++j)
            twiddles.push_back (static_cast<float> (std::cos (pi * static_cast<double> (j) / dq)));
        for (std::uint64_t j = 0; j < q; ++j)
            twiddles.push_back (static_cast<float> (-std::sin (pi * static_cast<double> (j) / dq)));
        for (std::uint64_t j = 0; j < q; ++j)
            twiddles.push_back (static_cast<float> (std::cos (pi * static_cast<double> (j) / (2.0 * dq))));
        for (std::uint64_t j = 0; j < q; ++j)
            twiddles.push_back (static_cast<float> (-std::sin (pi * static_cast<double> (j) / (2.0 * dq))));
    }
}

void FastFft::run (float* re, float* im) const noexcept
{
    const std::uint32_t n = size;
    if (n < 2)
        return;

    for (std::size_t i = 0; i + 1 < swaps.size(); i += 2)
    {
        std::swap (re[swaps[i]], re[swaps[i + 1]]);
        std::swap (im[swaps[i]], im[swaps[i + 1]]);
    }

    const bool odd = (log2Size & 1u) != 0;
    std::uint32_t q = 1;
    if (odd)
    {
        for (std::uint32_t o = 0; o < n; o += 2)
        {
            const float ar = re[o], ai = im[o], br = re[o + 1], bi = im[o + 1];
            re[o] = ar + br;
            im[o] = ai + bi;
            re[o + 1] = ar - br;
            im[o + 1] = ai - bi;
        }
        q = 2;
    }

    // Two radix-2 levels per pass: 2q-point transforms from pairs of q-point
    // ones, then 4q-point transforms from pairs of those.
    const float* table = twiddles.data();
    for (; 4 * static_cast<std::uint64_t> (q) <= n; q *= 4)
    {
        const bool plain = q == 1;
        const float* c2 = table;
        const float* s2 = table + q;
        const float* c4 = table + 2 * q;
        const float* s4 = table + 3 * q;
        for (std::uint32_t o = 0; o < n; o += 4 * q)
        {
            for (std::uint32_t j = 0; j < q; ++j)
            {
                float* r0 = re + o + j;
                float* i0 = im + o + j;
                const float a0r = r0[0], a0i = i0[0];
                float a1r = r0[q], a1i = i0[q];
                const float a2r = r0[2 * q], a2i = i0[2 * q];
                float a3r = r0[3 * q], a3i = i0[3 * q];
                float w4r = 1.0f, w4i = 0.0f;
                if (! plain)
                {
                    const float w2r = c2[j], w2i = s2[j];
                    const float t1r = a1r * w2r - a1i * w2i, t1i = a1r * w2i + a1i * w2r;
                    const float t3r = a3r * w2r - a3i * w2i, t3i = a3r * w2i + a3i * w2r;
                    a1r = t1r;
                    a1i = t1i;
                    a3r = t3r;
                    a3i = t3i;
                    w4r = c4[j];
                    w4i = s4[j];
                }
                const float b0r = a0r + a1r, b0i = a0i + a1i;
                const float b1r = a0r - a1r, b1i = a0i - a1i;
                const float c0r = a2r + a3r, c0i = a2i + a3i;
                const float c1r = a2r - a3r, c1i = a2i - a3i;
                // c0 w4 and c1 w4
                const float d0r = c0r * w4r - c0i * w4i, d0i = c0r * w4i + c0i * w4r;
                const float d1r = c1r * w4r - c1i * w4i, d1i = c1r * w4i + c1i * w4r;
                r0[0] = b0r + d0r;
                i0[0] = b0i + d0i;
                r0[2 * q] = b0r - d0r;
                i0[2 * q] = b0i - d0i;
                // b1 - i d1 and b1 + i d1
                r0[q] = b1r + d1i;
                i0[q] = b1i - d1r;
                r0[3 * q] = b1r - d1i;
                i0[3 * q] = b1i + d1r;
            }
        }
        if (! plain)
            table += 4 * q;
    }
}
} // namespace engine
