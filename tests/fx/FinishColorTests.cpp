#include "FinishTestSupport.h"
#include "fx/finish/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::finish;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

void setUp (Color& c, ColorModel model, const ColorControls& controls, double rate = kRate)
{
    c.prepare (rate);
    c.setModel (model);
    c.setControls (controls);
    c.reset(); // picks the path for the drive at once
}

std::vector<float> render (Color& c, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        float l = in[i], r = in[i];
        c.tick (l, r);
        out[i] = l;
    }
    return out;
}

// Small-signal gain of a model at hz, dB.
double gainAt (ColorModel model, ColorControls controls, double hz)
{
    Color c;
    setUp (c, model, controls);
    const auto in = sine (hz, kRate, 9600, 1e-4);
    const auto out = render (c, in);
    return toDb (amplitudeAt (out, hz, kRate, 4800) / amplitudeAt (in, hz, kRate, 4800));
}
} // namespace

TEST (FinishColor, OversamplingFollowsDriveWithHysteresis)
{
    Color c;
    ColorControls controls;
    controls.drive = 0.40f;
    setUp (c, ColorModel::TAPE, controls);
    ASSERT_EQ (c.activePath, 0u);

    struct Step
    {
        float drive;
        std::uint32_t path; // heard 15 ms later
    };
    const Step steps[] = { { 0.43f, 1 }, { 0.38f, 1 }, { 0.40f, 1 }, { 0.35f, 0 }, { 0.41f, 0 }, { 0.9f, 1 }, { 0.1f, 0 } };
    Noise noise;
    for (const auto& s : steps)
    {
        controls.drive = s.drive;
        c.setControls (controls);
        for (int i = 0; i < 720; ++i)
        {
            float l = noise.next (0.5f), r = noise.next (0.5f);
            c.tick (l, r);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        }
        EXPECT_EQ (c.activePath, s.path) << "drive " << s.drive;
        EXPECT_EQ (c.targetPath, s.path) << "drive " << s.drive;
    }
}

TEST (FinishColor, PathChangeTakesThirteenMilliseconds)
{
    Color c;
    ColorControls controls;
    controls.drive = 0.2f;
    setUp (c, ColorModel::HEAD, controls);
    controls.drive = 0.8f;
    c.setControls (controls);
    std::size_t switchedAt = 0;
    for (std::size_t i = 1; i <= 1000 && switchedAt == 0; ++i)
    {
        float l = 0.1f, r = 0.1f;
        c.tick (l, r);
        EXPECT_EQ (c.targetPath, 1u);
        if (c.activePath == 1u)
            switchedAt = i;
    }
    // 3 ms of filling, then a 10 ms crossfade.
    EXPECT_NEAR (static_cast<double> (switchedAt), 0.013 * kRate, 2.0);
}

TEST (FinishColor, SilenceStaysSilentForEveryModel)
{
    for (int m = 0; m < 8; ++m)
        for (float bias : { -1.0f, 0.0f, 0.7f })
            for (float drive : { 0.0f, 0.5f, 1.0f })
            {
                Color c;
                ColorControls controls;
                controls.drive = drive;
                controls.bias = bias;
                controls.tone = 0.6f;
                controls.memory = 1.0f;
                setUp (c, static_cast<ColorModel> (m), controls);
                for (int i = 0; i < 2000; ++i)
                {
                    float l = 0.0f, r = 0.0f;
                    c.tick (l, r);
                    ASSERT_EQ (l, 0.0f) << nameOf (c.model) << " bias " << bias << " drive " << drive << " at " << i;
                    ASSERT_EQ (r, 0.0f) << nameOf (c.model) << " bias " << bias << " drive " << drive << " at " << i;
                }
            }
}

TEST (FinishColor, MixZeroPassesOnlyTheOversamplingFilters)
{
    Noise noise;
    std::vector<float> in (4800);
    for (auto& v : in)
        v = noise.next (0.8f);
    for (float drive : { 0.2f, 0.9f })
        for (auto model : { ColorModel::HEAD, ColorModel::DESK, ColorModel::IRON, ColorModel::CLIP })
        {
            Color c;
            ColorControls controls;
            controls.drive = drive;
            controls.bias = 0.5f;
            controls.mix = 0.0f;
            setUp (c, model, controls);
            const auto out = render (c, in);

            // The same half-band filters on their own.
            qv::fx::halfband::SixStage two { qv::fx::halfband::g_six };
            qv::fx::Oversampler4 four;
            for (std::size_t i = 0; i < in.size(); ++i)
            {
                float expected;
                if (drive > 0.42f)
                {
                    float s[4];
                    four.up (in[i], s);
                    expected = four.down (s);
                }
                else
                {
                    float a, b;
                    two.up (in[i], a, b);
                    expected = two.down (a, b);
                }
                ASSERT_NEAR (out[i], expected, 1e-6f) << nameOf (model) << " drive " << drive << " at " << i;
            }
        }
}

TEST (FinishColor, MixRampsOverTwentyMilliseconds)
{
    Color c;
    ColorControls controls;
    controls.mix = 0.0f;
    setUp (c, ColorModel::SILK, controls);
    controls.mix = 1.0f;
    c.setControls (controls);
    const auto ramp = static_cast<int> (0.02 * kRate);
    for (int i = 0; i < ramp - 2; ++i)
    {
        float l = 0.0f, r = 0.0f;
        c.tick (l, r);
    }
    EXPECT_LT (c.mixNow, 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        float l = 0.0f, r = 0.0f;
        c.tick (l, r);
    }
    EXPECT_EQ (c.mixNow, 1.0f);
}

TEST (FinishColor, ToneZeroIsFlatAndToneUpLiftsTheHighs)
{
    // Small signals: the curve is linear and only the tilt pair remains. HEAD
    // and TAPE drive their highs into the curve even at tone 0; a one-pole shelf
    // and its reciprocal leave a small bump at the corner, so they are flat only
    // to within about a decibel.
    for (int m = 0; m < 8; ++m)
    {
        const auto model = static_cast<ColorModel> (m);
        const double tolerance = (model == ColorModel::HEAD || model == ColorModel::TAPE) ? 1.5 : 0.2;
        ColorControls controls;
        controls.memory = 0.0f;
        const double ref = gainAt (model, controls, 1000.0);
        for (double hz : { 3000.0, 8000.0, 16000.0 })
            EXPECT_NEAR (gainAt (model, controls, hz) - ref, 0.0, tolerance) << nameOf (model) << " " << hz << " Hz";
    }

    // Tone +1: small signals leave with their highs raised by the model's net tilt
    // (a one-pole shelf: nearly all of it well above the corner, none far below).
    struct Case
    {
        ColorModel model;
        double netTiltDb;
    };
    const Case cases[] = { { ColorModel::HEAD, 2.5 }, { ColorModel::CLIP, 1.5 }, { ColorModel::IRON, 2.0 } };
    for (const auto& c : cases)
    {
        ColorControls flat, bright;
        flat.memory = bright.memory = 0.0f;
        bright.tone = 1.0f;
        EXPECT_NEAR (gainAt (c.model, bright, 20000.0) - gainAt (c.model, flat, 20000.0), c.netTiltDb, 0.4) << nameOf (c.model);
        EXPECT_NEAR (gainAt (c.model, bright, 150.0) - gainAt (c.model, flat, 150.0), 0.0, 0.15) << nameOf (c.model);
    }
}

TEST (FinishColor, ValveLeansOnlyWithBias)
{
    auto harmonics = [] (float bias) {
        Color c;
        ColorControls controls;
        controls.drive = 0.6f;
        controls.bias = bias;
        controls.memory = 0.0f;
        setUp (c, ColorModel::VALVE, controls);
        const auto in = sine (1000.0, kRate, 9600, 0.5);
        const auto out = render (c, in);
        const double fundamental = amplitudeAt (out, 1000.0, kRate, 4800);
        return std::pair { toDb (amplitudeAt (out, 2000.0, kRate, 4800) / fundamental),
                           toDb (amplitudeAt (out, 3000.0, kRate, 4800) / fundamental) };
    };
    const auto symmetric = harmonics (0.0f);
    EXPECT_LT (symmetric.first, -80.0);  // no even harmonics
    EXPECT_GT (symmetric.second, -40.0); // but odd ones
    for (float bias : { -1.0f, 1.0f })
        EXPECT_GT (harmonics (bias).first, -30.0) << bias;
}

TEST (FinishColor, DriveRaisesSaturationAtAMatchedLevel)
{
    // Full drive pushes 30 dB into the curve; the gain pair brings the level
    // back so the stage is heard as colour, not loudness.
    for (int m = 0; m < 8; ++m)
    {
        const auto model = static_cast<ColorModel> (m);
        auto measure = [model] (float drive) {
            Color c;
            ColorControls controls;
            controls.drive = drive;
            setUp (c, model, controls);
            const auto in = sine (500.0, kRate, 9600, 0.25);
            const auto out = render (c, in);
            EXPECT_TRUE (allFinite (out)) << nameOf (model);
            const double fundamental = amplitudeAt (out, 500.0, kRate, 4800);
            return std::pair { toDb (rms (out, 4800) / rms (in, 4800)),
                               toDb (amplitudeAt (out, 1500.0, kRate, 4800) / fundamental) };
        };
        const auto soft = measure (0.0f);
        const auto hard = measure (1.0f);
        EXPECT_GT (hard.second, soft.second + 10.0) << nameOf (model);
        EXPECT_LT (std::abs (hard.first - soft.first), 12.0) << nameOf (model);
    }
}

TEST (FinishColor, NamesAndOutOfRangeModels)
{
    EXPECT_EQ (nameOf (ColorModel::HEAD), "HEAD");
    EXPECT_EQ (nameOf (ColorModel::CLIP), "CLIP");
    EXPECT_EQ (nameOf (static_cast<ColorModel> (8)), "");
    Color c;
    c.setModel (static_cast<ColorModel> (200));
    EXPECT_EQ (c.model, ColorModel::HEAD);
}

TEST (FinishColor, EveryModelStaysFiniteAtTheExtremes)
{
    Noise noise (7);
    for (int m = 0; m < 8; ++m)
        for (float knob : { 0.0f, 1.0f })
        {
            Color c;
            ColorControls controls;
            controls.drive = knob;
            controls.bias = knob > 0.5f ? 1.0f : -1.0f;
            controls.tone = knob > 0.5f ? -1.0f : 1.0f;
            controls.headroom = 1.0f - knob;
            controls.memory = knob;
            controls.outputDb = 12.0f;
            setUp (c, static_cast<ColorModel> (m), controls);
            for (int i = 0; i < 4800; ++i)
            {
                const float level = (i / 300) % 2 ? 8.0f : 0.001f;
                float l = noise.next (level), r = noise.next (level);
                c.tick (l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << nameOf (c.model) << " at " << i;
                ASSERT_LT (std::abs (l), 100.0f) << nameOf (c.model) << " at " << i;
            }
        }
}
