#include "FinishTestSupport.h"
#include "fx/Oversampler4.h"
#include "fx/master/Clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx;
using namespace qv::fx::master;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

template <int Factor, typename Oversampler>
void roundTrip (Oversampler& os, const std::vector<float>& in, std::vector<float>& out, std::vector<float>& high)
{
    out.resize (in.size());
    high.resize (in.size() * Factor);
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        float s[Factor];
        os.up (in[i], s);
        for (int k = 0; k < Factor; ++k)
            high[i * Factor + static_cast<std::size_t> (k)] = s[k];
        out[i] = os.down (s);
    }
}

std::vector<float> clipSine (Clipper& clipper, double hz, double amplitude, std::size_t count)
{
    auto left = sine (hz, kRate, count, amplitude);
    auto right = left;
    for (std::size_t i = 0; i < count; i += 256)
    {
        const auto n = static_cast<unsigned> (std::min<std::size_t> (256, count - i));
        clipper.process (left.data() + i, right.data() + i, n);
    }
    return left;
}
} // namespace

TEST (MasterOversamplers, RoundTripKeepsTheSignalAndRejectsImages)
{
    const auto in = sine (1000.0, kRate, 9600, 0.5);
    std::vector<float> out, high;

    Oversampler4 four;
    roundTrip<4> (four, in, out, high);
    ASSERT_TRUE (allFinite (out));
    EXPECT_NEAR (toDb (amplitudeAt (out, 1000.0, kRate, 4800) / 0.5), 0.0, 0.01);
    // At four times the rate the 1 kHz image around 48 kHz is gone.
    EXPECT_NEAR (toDb (amplitudeAt (high, 1000.0, 4 * kRate, 19200) / 0.5), 0.0, 0.01);
    EXPECT_LT (toDb (amplitudeAt (high, 47000.0, 4 * kRate, 19200) / 0.5), -65.0);
    EXPECT_LT (toDb (amplitudeAt (high, 95000.0, 4 * kRate, 19200) / 0.5), -60.0);

    Oversampler8 eight;
    roundTrip<8> (eight, in, out, high);
    ASSERT_TRUE (allFinite (out));
    EXPECT_NEAR (toDb (amplitudeAt (out, 1000.0, kRate, 4800) / 0.5), 0.0, 0.01);
    EXPECT_LT (toDb (amplitudeAt (high, 47000.0, 8 * kRate, 38400) / 0.5), -65.0);

    // Flat up to 0.46 of the base rate.
    Oversampler4 edge;
    const auto top = sine (0.45 * kRate, kRate, 9600, 0.5);
    roundTrip<4> (edge, top, out, high);
    EXPECT_NEAR (toDb (amplitudeAt (out, 0.45 * kRate, kRate, 4800) / 0.5), 0.0, 0.05);
}

TEST (MasterClipper, CurveValues)
{
    struct Case
    {
        float x, ceiling, soft, expected;
    };
    const Case cases[] = {
        { 0.5f, 1.0f, 0.25f, 0.5f },     { 1.0f, 1.0f, 0.25f, 0.9375f },  { 2.0f, 1.0f, 0.25f, 1.0f },
        { -1.0f, 1.0f, 0.25f, -0.9375f }, { -2.0f, 1.0f, 0.25f, -1.0f },  { 1.25f, 1.0f, 0.25f, 1.0f },
        { 0.9f, 1.0f, 0.0f, 0.9f },      { 1.1f, 1.0f, 0.0f, 1.0f },     { 1.0f, 1.0f, 5.0f, 0.7525f }, // soft held at 0.99
    };
    for (const auto& c : cases)
        EXPECT_NEAR (clipCurve (c.x, c.ceiling, c.soft), c.expected, 1e-6f) << c.x << " " << c.soft;

    // Continuous in value and slope across the knee.
    for (float edge : { 0.75f, 1.25f })
    {
        EXPECT_NEAR (clipCurve (edge - 1e-4f, 1.0f, 0.25f), clipCurve (edge + 1e-4f, 1.0f, 0.25f), 3e-4f);
        const float slopeBelow = (clipCurve (edge - 1e-3f, 1.0f, 0.25f) - clipCurve (edge - 2e-3f, 1.0f, 0.25f)) / 1e-3f;
        const float slopeAbove = (clipCurve (edge + 2e-3f, 1.0f, 0.25f) - clipCurve (edge + 1e-3f, 1.0f, 0.25f)) / 1e-3f;
        EXPECT_NEAR (slopeBelow, slopeAbove, 0.02f);
    }
}

TEST (MasterClipper, SettingsAreLimited)
{
    struct Case
    {
        float driveDb, limitCeilingDb, shape;
        double drive, ceilingDb, soft;
    };
    const Case cases[] = {
        { 6.0f, -1.0f, 0.5f, std::pow (10.0, 6.0 / 20.0), -2.0, 0.25 },
        { 20.0f, -30.0f, 1.0f, std::pow (10.0, 12.0 / 20.0), -25.0, 0.0 },
        { -3.0f, 3.0f, 0.0f, 1.0, -1.0, 0.5 },
        { 0.0f, -24.0f, -2.0f, 1.0, -25.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        Clipper clipper;
        clipper.set ({ true, c.driveDb, c.shape }, c.limitCeilingDb);
        EXPECT_NEAR (clipper.driveTarget, c.drive, 1e-6);
        EXPECT_NEAR (clipper.ceilingTargetDb, c.ceilingDb, 1e-6);
        EXPECT_NEAR (clipper.softTarget, c.soft, 1e-6);
        EXPECT_EQ (clipper.fadeTarget, 1.0f);
    }
}

TEST (MasterClipper, LowBandFollowsItsOwnClipAndHighsClipAtTheCeiling)
{
    const double ceiling = std::pow (10.0, -2.0 / 20.0);
    struct Case
    {
        double hz;
        double lowestPeak, highestPeak; // times the ceiling
    };
    // The low band's own clip ratio keeps a bass sine just under the ceiling.
    // A 5 kHz sine is clipped at the ceiling at eight times the rate; bringing
    // the clipped wave back to the base rate keeps only its first harmonics,
    // whose sum overshoots the ceiling a little.
    const Case cases[] = { { 100.0, 0.9, 1.0 }, { 5000.0, 0.97, 1.25 } };
    for (const auto& c : cases)
    {
        Clipper clipper;
        clipper.set ({ true, 0.0f, 0.5f }, -1.0f);
        clipper.prepare (kRate);
        const auto out = clipSine (clipper, c.hz, 2.0 * ceiling, 24000); // 6 dB over
        ASSERT_TRUE (allFinite (out));
        const double p = peak (out, 12000) / ceiling;
        EXPECT_GT (p, c.lowestPeak) << c.hz;
        EXPECT_LT (p, c.highestPeak) << c.hz;
        EXPECT_LT (clipper.meter(), -3.0f) << c.hz;
    }
}

TEST (MasterClipper, QuietSignalsPassAndOffCostsNothing)
{
    Clipper clipper;
    clipper.set ({ true, 0.0f, 0.5f }, -1.0f);
    clipper.prepare (kRate);
    const auto in = sine (440.0, kRate, 9600, 0.1);
    const auto out = clipSine (clipper, 440.0, 0.1, 9600);
    EXPECT_NEAR (toDb (amplitudeAt (out, 440.0, kRate, 4800) / amplitudeAt (in, 440.0, kRate, 4800)), 0.0, 0.01);
    EXPECT_EQ (clipper.meter(), 0.0f);

    // Switched off it fades out over 20 ms, then leaves the signal alone.
    clipper.set ({ false, 0.0f, 0.5f }, -1.0f);
    clipSine (clipper, 440.0, 2.0, 2400);
    EXPECT_EQ (clipper.fade, 0.0f);
    auto left = sine (440.0, kRate, 512, 3.0);
    auto right = left;
    const auto original = left;
    clipper.process (left.data(), right.data(), 512);
    EXPECT_EQ (left, original);
    EXPECT_EQ (clipper.meter(), 0.0f);
}

TEST (MasterClipper, DriveAndShapeGlideWithoutClicks)
{
    Clipper clipper;
    clipper.set ({ true, 0.0f, 1.0f }, -1.0f);
    clipper.prepare (kRate);
    clipper.set ({ true, 12.0f, 0.0f }, -6.0f);
    const auto out = clipSine (clipper, 220.0, 0.5, 24000);
    ASSERT_TRUE (allFinite (out));
    double largestStep = 0.0;
    for (std::size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, static_cast<double> (std::abs (out[i] - out[i - 1])));
    EXPECT_LT (largestStep, 0.1);
    EXPECT_NEAR (clipper.ceilingNowDb, -7.0, 0.02);
}
