#include "engine/dsp/HalfBand.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using engine::deep::HalfBand;

namespace
{
constexpr double kBase = 48000.0;
constexpr double kDoubled = 2.0 * kBase;

// Interpolates a base-rate signal up to the doubled rate.
std::vector<float> upsample (HalfBand& hb, const std::vector<float>& in)
{
    std::vector<float> out (2 * in.size());
    for (std::size_t n = 0; n < in.size(); ++n)
        hb.interpolate (in[n], out[2 * n], out[2 * n + 1]);
    return out;
}

std::vector<float> downsample (HalfBand& hb, const std::vector<float>& in)
{
    std::vector<float> out (in.size() / 2);
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = hb.decimate (in[2 * n], in[2 * n + 1]);
    return out;
}

std::vector<float> sine (double hz, double rate, std::size_t count, double delay = 0.0)
{
    std::vector<float> v (count);
    for (std::size_t n = 0; n < count; ++n)
        v[n] = static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * (static_cast<double> (n) - delay) / rate));
    return v;
}
} // namespace

TEST (HalfBand, LengthIsBroughtToFourKPlusThreeAndGainIsOneAtDc)
{
    struct Case
    {
        unsigned requested, taps;
    };
    const Case cases[] = { { 0, 7 },   { 3, 7 },   { 7, 7 },   { 8, 11 },  { 9, 11 },
                           { 12, 15 }, { 23, 23 }, { 40, 43 }, { 62, 63 }, { 100, 63 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        HalfBand hb (c.requested);
        ASSERT_EQ (hb.getTaps(), c.taps);
        const unsigned centre = hb.getCentre();
        EXPECT_EQ (centre, (c.taps - 1) / 2);
        EXPECT_EQ (centre % 2, 1u);

        const auto& h = hb.getCoefficients();
        double sum = 0.0;
        for (unsigned i = 0; i < HalfBand::maxTaps; ++i)
        {
            sum += h[i];
            if (i >= c.taps)
                EXPECT_EQ (h[i], 0.0f) << "past the length, tap " << i;
            else if (i != centre && (i % 2) == 1)
                EXPECT_EQ (h[i], 0.0f) << "odd distance from the centre, tap " << i;
            else
                EXPECT_FLOAT_EQ (h[i], h[c.taps - 1 - i]) << "symmetry, tap " << i;
        }
        EXPECT_EQ (h[centre], 0.5f);
        EXPECT_NEAR (sum, 1.0, 1e-6);
    }
}

TEST (HalfBand, KaiserDesignOfElevenTaps)
{
    // Kaiser window with beta 5, side taps normalised to 0.5 (reference computed
    // independently in double precision).
    const float expected[] = { 0.00944801115f, 0.0f, -0.0586991772f, 0.0f, 0.299251166f, 0.5f,
                               0.299251166f,   0.0f, -0.0586991772f, 0.0f, 0.00944801115f };
    HalfBand hb (11);
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR (hb.getCoefficients()[static_cast<std::size_t> (i)], expected[i], 1e-7f) << i;
}

TEST (HalfBand, PassBandAndStopBandPerLength)
{
    // Base rate 48 kHz. Interpolation keeps tones up to passHz within passDb and
    // leaves their images (at 48 kHz - f) at least stopDb down; decimation keeps
    // doubled-rate tones up to passHz and folds tones from 48 kHz - passHz up
    // at least stopDb down.
    struct Case
    {
        unsigned taps;
        double passHz, passDb, stopDb;
    };
    const Case cases[] = { { 7, 4000, 0.1, 40 },   { 11, 8000, 0.05, 50 },  { 23, 12000, 0.01, 70 },
                           { 31, 16000, 0.01, 70 }, { 63, 16000, 0.01, 90 }, { 63, 20000, 0.02, 60 } };
    const std::size_t settle = 256;
    for (const auto& c : cases)
    {
        for (int step = 1; step <= 8; ++step)
        {
            const double f = std::round (c.passHz * step / 8.0);
            SCOPED_TRACE (testing::Message() << c.taps << " taps, " << f << " Hz");

            HalfBand up (c.taps);
            const auto x = sine (f, kBase, settle + 48000);
            const auto y = upsample (up, x);
            ASSERT_TRUE (dsptest::allFinite (y));
            const auto wanted = dsptest::tone (y, f, kDoubled, 2 * settle, y.size());
            const auto image = dsptest::tone (y, kBase - f, kDoubled, 2 * settle, y.size());
            EXPECT_NEAR (dsptest::toDb (std::abs (wanted)), 0.0, c.passDb);
            EXPECT_LT (dsptest::toDb (std::abs (image)), -c.stopDb);

            HalfBand downPass (c.taps), downStop (c.taps);
            const auto low = downsample (downPass, sine (f, kDoubled, 2 * (settle + 48000)));
            const auto high = downsample (downStop, sine (kBase - f, kDoubled, 2 * (settle + 48000)));
            ASSERT_TRUE (dsptest::allFinite (low) && dsptest::allFinite (high));
            EXPECT_NEAR (dsptest::toDb (std::abs (dsptest::tone (low, f, kBase, settle, low.size()))), 0.0, c.passDb);
            // A doubled-rate tone at 48 kHz - f folds onto f at the base rate.
            EXPECT_LT (dsptest::toDb (std::abs (dsptest::tone (high, f, kBase, settle, high.size()))), -c.stopDb);
        }
    }
}

TEST (HalfBand, LatencyOfEachDirectionAndOfTheRoundTrip)
{
    for (unsigned taps : { 7u, 11u, 31u, 63u })
    {
        SCOPED_TRACE (taps);
        HalfBand hb (taps);
        const unsigned centre = hb.getCentre();
        const auto& h = hb.getCoefficients();

        // Interpolation of an impulse: the second output is the input delayed by
        // (centre - 1) / 2 base samples, the first output walks the even taps.
        std::vector<float> impulse (taps, 0.0f);
        impulse[0] = 1.0f;
        const auto up = upsample (hb, impulse);
        for (unsigned n = 0; n < taps; ++n)
        {
            EXPECT_EQ (up[2 * n + 1], n == (centre - 1) / 2 ? 1.0f : 0.0f) << n;
            EXPECT_FLOAT_EQ (up[2 * n], n <= centre ? 2.0f * h[2 * n] : 0.0f) << n;
        }

        // Decimation of an impulse in the first slot of the first pair: the centre
        // tap (0.5) comes out after (centre - 1) / 2 base samples.
        HalfBand down (taps);
        std::vector<float> pairs (2 * taps, 0.0f);
        pairs[0] = 1.0f;
        const auto d = downsample (down, pairs);
        for (unsigned n = 0; n < taps; ++n)
            EXPECT_FLOAT_EQ (d[n], 2 * n + 1 < taps ? h[2 * n + 1] : 0.0f) << n;
        EXPECT_EQ (d[(centre - 1) / 2], 0.5f);

        // Round trip of a low tone: delayed by centre - 0.5 base samples.
        HalfBand a (taps), b (taps);
        const double f = 1000.0;
        const auto x = sine (f, kBase, 4800);
        const auto y = downsample (b, upsample (a, x));
        const auto expected = sine (f, kBase, 4800, centre - 0.5);
        for (std::size_t n = 2 * taps; n < y.size(); ++n)
            ASSERT_NEAR (y[n], expected[n], 2e-3) << n;
    }
}

TEST (HalfBand, ConstantSettlesToItselfAndResetForgetsThePast)
{
    for (unsigned taps : { 7u, 15u, 39u, 63u })
    {
        SCOPED_TRACE (taps);
        HalfBand up (taps), down (taps);
        float first = 0.0f, second = 0.0f, out = 0.0f;
        for (unsigned n = 0; n < 2 * taps; ++n)
        {
            up.interpolate (0.7f, first, second);
            out = down.decimate (first, second);
        }
        EXPECT_NEAR (first, 0.7f, 1e-6f);
        EXPECT_NEAR (second, 0.7f, 1e-6f);
        EXPECT_NEAR (out, 0.7f, 1e-6f);

        // After noise and a reset, both directions behave as freshly built.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int n = 0; n < 37; ++n)
        {
            up.interpolate (noise (rng), first, second);
            down.decimate (noise (rng), noise (rng));
        }
        up.reset();
        down.reset();
        HalfBand freshUp (taps), freshDown (taps);
        for (unsigned n = 0; n < 3 * taps; ++n)
        {
            const float x = n == 1 ? 1.0f : 0.0f;
            float f1, s1, f2, s2;
            up.interpolate (x, f1, s1);
            freshUp.interpolate (x, f2, s2);
            ASSERT_EQ (f1, f2);
            ASSERT_EQ (s1, s2);
            ASSERT_EQ (down.decimate (x, 0.5f * x), freshDown.decimate (x, 0.5f * x));
        }
    }
}
