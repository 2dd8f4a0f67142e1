#include "engine/dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// The textbook DFT, in double precision; the inverse is scaled by 1 / n.
std::vector<Complex> directDft (const std::vector<Complex>& x, bool inverse)
{
    const std::size_t n = x.size();
    std::vector<Complex> out (n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k)
    {
        Complex sum;
        for (std::size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar (1.0, sign * 2.0 * std::numbers::pi * static_cast<double> ((j * k) % n) / n);
        out[k] = inverse ? sum / static_cast<double> (n) : sum;
    }
    return out;
}

std::vector<Complex> randomSignal (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<Complex> x (n);
    for (auto& v : x)
        v = { d (rng), d (rng) };
    return x;
}

double maxError (const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double e = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        e = std::max (e, std::abs (a[i] - b[i]));
    return e;
}
} // namespace

TEST (DeepFft, MatchesTheDirectDftBothWays)
{
    for (std::size_t n : { 2u, 4u, 8u, 16u, 128u, 1024u })
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, static_cast<unsigned> (n));
        for (bool inverse : { false, true })
        {
            auto y = x;
            engine::deep::fft (y, inverse);
            EXPECT_LT (maxError (y, directDft (x, inverse)), 1e-10 * static_cast<double> (n));
        }
        auto round = x;
        engine::deep::fft (round, false);
        engine::deep::fft (round, true);
        EXPECT_LT (maxError (round, x), 1e-12);
    }
}

TEST (DeepFft, SizesThatAreNotPowersOfTwoAreLeftAlone)
{
    for (std::size_t n : { 0u, 1u, 3u, 6u, 12u, 1000u })
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, 3);
        for (bool inverse : { false, true })
        {
            auto y = x;
            engine::deep::fft (y, inverse);
            EXPECT_EQ (y, x);
        }
    }
}

TEST (Fft, MatchesTheDirectDftBothWays)
{
    engine::Fft fft;
    for (std::uint32_t n : { 2u, 4u, 32u, 256u, 2048u })
    {
        SCOPED_TRACE (n);
        fft.prepare (n);
        ASSERT_EQ (fft.size, n);
        const auto x = randomSignal (n, n + 11);
        for (bool inverse : { false, true })
        {
            std::vector<float> re (n), im (n);
            for (std::size_t i = 0; i < n; ++i)
            {
                re[i] = static_cast<float> (x[i].real());
                im[i] = static_cast<float> (x[i].imag());
            }
            fft.transform (re.data(), im.data(), inverse);
            const auto expected = directDft (x, inverse);
            // Float tables and arithmetic: error grows with the size and, for the
            // unscaled forward transform, with the output's scale.
            const double scale = inverse ? 1.0 : std::sqrt (static_cast<double> (n));
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_NEAR (re[i], expected[i].real(), 2e-6 * scale * std::log2 (n) + 1e-6) << i;
                ASSERT_NEAR (im[i], expected[i].imag(), 2e-6 * scale * std::log2 (n) + 1e-6) << i;
            }
        }
    }
}

TEST (Fft, KernelSignScalingAndRoundTrip)
{
    engine::Fft fft;
    const std::uint32_t n = 64;
    fft.prepare (n);

    // e^(+2 pi i 5 j / n) lands entirely in bin 5 with weight n (forward unscaled).
    std::vector<float> re (n), im (n);
    for (std::uint32_t j = 0; j < n; ++j)
    {
        re[j] = static_cast<float> (std::cos (2.0 * std::numbers::pi * 5 * j / n));
        im[j] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 5 * j / n));
    }
    const auto re0 = re, im0 = im;
    fft.transform (re.data(), im.data(), false);
    for (std::uint32_t k = 0; k < n; ++k)
    {
        EXPECT_NEAR (re[k], k == 5 ? 64.0f : 0.0f, 1e-4f) << k;
        EXPECT_NEAR (im[k], 0.0f, 1e-4f) << k;
    }
    fft.transform (re.data(), im.data(), true);
    for (std::uint32_t j = 0; j < n; ++j)
    {
        EXPECT_NEAR (re[j], re0[j], 1e-6f);
        EXPECT_NEAR (im[j], im0[j], 1e-6f);
    }
}

TEST (Fft, SizesZeroOneAndNonPowersOfTwoLeaveTheArraysUnchanged)
{
    // A non-power-of-two prepare must not make transform touch points past the
    // caller's arrays.
    for (std::uint32_t n : { 0u, 1u, 6u, 100u })
    {
        SCOPED_TRACE (n);
        engine::Fft fft;
        fft.prepare (256);
        fft.prepare (n);
        EXPECT_EQ (fft.size, n == 1 ? 1u : 0u);
        std::vector<float> re (std::max (n, 1u), 0.25f), im (std::max (n, 1u), -0.5f);
        const auto re0 = re, im0 = im;
        fft.transform (re.data(), im.data(), false);
        fft.transform (re.data(), im.data(), true);
        EXPECT_EQ (re, re0);
        EXPECT_EQ (im, im0);
    }
}
