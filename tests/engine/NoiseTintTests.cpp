#include "engine/dsp/NoiseTint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using engine::wavetable::NoiseTint;

namespace
{
constexpr double kRate = 48000.0;

// The tint's intended response at hz, from its coefficients: DC blocker (when
// asked), the five sections (unless flat) and the low/high split (unless both
// gains are 1).
double modelDb (const NoiseTint& t, double hz, bool withDcBlocker = false)
{
    const auto zInv = std::polar (1.0, -2.0 * std::numbers::pi * hz / kRate);
    const double dc = t.dcCoeff;
    std::complex<double> h = withDcBlocker ? 1.0 - dc / (1.0 - (1.0 - dc) * zInv) : 1.0;
    if (! t.flat)
        for (int k = 0; k < 5; ++k)
            h *= (static_cast<double> (t.b0[k]) + static_cast<double> (t.b1[k]) * zInv) / (1.0 + static_cast<double> (t.a1[k]) * zInv);
    if (t.lowGain != 1.0f || t.highGain != 1.0f)
    {
        const double a = t.splitCoeff;
        const auto low = a / (1.0 - (1.0 - a) * zInv);
        h *= low * static_cast<double> (t.lowGain) + (1.0 - low) * static_cast<double> (t.highGain);
    }
    return 20.0 * std::log10 (std::abs (h));
}

// Response of run at hz, from two seconds of its impulse response.
double measuredDb (NoiseTint t, double hz)
{
    std::complex<double> sum;
    for (int n = 0; n < 96000; ++n)
        sum += static_cast<double> (t.run (n == 0 ? 1.0f : 0.0f)) * std::polar (1.0, -2.0 * std::numbers::pi * hz * n / kRate);
    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace

TEST (NoiseTint, DefaultAndZeroSettingsPassNoiseUnchanged)
{
    NoiseTint t;
    for (float x : { 0.5f, -0.25f, 1.0f })
        EXPECT_EQ (t.run (x), x);

    t.set (0.0f, 0.0f, 48000.0f);
    EXPECT_TRUE (t.flat);
    EXPECT_EQ (t.lowGain, 1.0f);
    EXPECT_EQ (t.highGain, 1.0f);
    t.set (-0.5f, 0.0f, 48000.0f);
    EXPECT_TRUE (t.flat);
    t.set (0.01f, 0.0f, 48000.0f);
    EXPECT_FALSE (t.flat);
}

TEST (NoiseTint, TintSlopesAndTilt)
{
    // Tint: average fall per octave between 100 Hz and 6.4 kHz and the level at
    // 100 Hz. Tilt: about -+9 dB far below the 1.2 kHz split. (The 25 Hz DC
    // blocker is left out of these figures, not out of the measurement.)
    struct Case
    {
        float tint, tilt;
        double slopePerOctave, lowDb;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0, 0.0 },  { 0.25f, 0.0f, -1.5, -4.6 }, { 0.5f, 0.0f, -3.0, -8.5 },
        { 1.0f, 0.0f, -6.0, -14.2 }, { 3.0f, 0.0f, -6.0, -14.2 }, { 0.0f, 1.0f, 0.0, -8.6 },
        { 0.0f, -1.0f, 0.0, 9.0 },  { 0.0f, -7.0f, 0.0, 9.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tint " << c.tint << ", tilt " << c.tilt);
        NoiseTint t;
        t.set (c.tint, c.tilt, static_cast<float> (kRate));
        if (c.tilt == 0.0f)
        {
            const double slope = (modelDb (t, 6400) - modelDb (t, 100)) / 6.0;
            EXPECT_NEAR (slope, c.slopePerOctave, 0.15);
            EXPECT_NEAR (modelDb (t, 100), c.lowDb, 0.2);
        }
        else
        {
            EXPECT_NEAR (modelDb (t, 50), c.lowDb, 0.5);
        }
        for (double hz : { 50.0, 100.0, 1200.0, 6400.0, 15000.0 })
            EXPECT_NEAR (measuredDb (t, hz), modelDb (t, hz, true), 0.02) << hz << " Hz";
    }
}

TEST (NoiseTint, LowSampleRatesStayFinite)
{
    // At low rates the upper sections are capped at 0.45 x the rate.
    for (float rate : { 1.0f, 8000.0f, 11025.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        NoiseTint t;
        t.set (1.0f, 0.7f, rate);
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        float peak = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            const float y = t.run (u (rng));
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 8.0f);
    }
}
