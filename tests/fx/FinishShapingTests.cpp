// TRANS and SUSTN: the attack of every hit and what follows it, shaped without
// a threshold.

#include "FinishStageRig.h"
#include "fx/finish/FinishStage.h"
#include "fx/finish/SustainShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::finish;
using finishtest::frontWith;
using finishtest::StageRig;

namespace
{
constexpr double kRate = 48000.0;
constexpr std::size_t kPeriod = 24000; // a hit every half second
constexpr std::size_t kHits = 6;

// Noise bursts decaying with 60 ms over a floor at -70 dB.
std::vector<float> hits()
{
    finishtest::Noise noise (5);
    std::vector<float> out (kPeriod * kHits);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const auto since = static_cast<float> (i % kPeriod);
        out[i] = noise.next (0.8f) * std::exp (-since / 2880.0f) + noise.next (3.2e-4f);
    }
    return out;
}

double ratioDb (const std::vector<float>& out, const std::vector<float>& in, std::size_t from, std::size_t length)
{
    double a = 0.0, b = 0.0;
    for (std::size_t i = from; i < from + length; ++i)
    {
        a += static_cast<double> (out[i]) * out[i];
        b += static_cast<double> (in[i]) * in[i];
    }
    return 10.0 * std::log10 (a / b);
}
} // namespace

TEST (FinishShaping, TransientRaisesOrLowersTheAttackOfEveryHit)
{
    struct Case
    {
        float knob;
        double attackDb;
    };
    const auto in = hits();
    for (const Case c : { Case { 1.0f, 12.0 }, Case { 0.0f, -12.0 } })
    {
        SCOPED_TRACE (c.knob);
        StageRig rig (frontWith ({ { 14, c.knob } }));
        const auto out = rig.runMono (in, 64);
        const std::size_t last = kPeriod * (kHits - 1);
        // The front of the last hit (2 to 4 ms in), and its tail.
        EXPECT_NEAR (ratioDb (out, in, last + 96, 96), c.attackDb, 2.0);
        EXPECT_NEAR (ratioDb (out, in, last + 12000, 4800), 0.0, 1.0);
        EXPECT_LE (std::abs (finishtest::toDb (rig.stage->transientGain)), 12.0 + 1e-3);
        EXPECT_TRUE (finishtest::allFinite (out));
    }
}

TEST (FinishShaping, SustainHoldsTheDecayUpOrTakesItDown)
{
    const auto in = hits();
    const std::size_t last = kPeriod * (kHits - 1);

    StageRig up (frontWith ({ { 15, 1.0f } }));
    const auto lifted = up.runMono (in, 64);
    EXPECT_GT (ratioDb (lifted, in, last + 4800, 4800), 3.0) << "the decay held up";
    EXPECT_LT (ratioDb (lifted, in, last + 4800, 4800), 12.0 + 1e-3);
    EXPECT_NEAR (ratioDb (lifted, in, last + 24, 48), 0.0, 1.5) << "the attack itself is left alone";
    // The floor between hits, within 6 dB of the noise floor, is not raised.
    EXPECT_NEAR (ratioDb (lifted, in, last - 2400, 2400), 0.0, 1.0);

    StageRig down (frontWith ({ { 15, 0.0f } }));
    const auto lowered = down.runMono (in, 64);
    EXPECT_LT (ratioDb (lowered, in, last + 4800, 4800), -3.0) << "taken down sooner";
}

TEST (FinishShaping, SustainGainStaysWithinTwelveDecibelsOfItsAmount)
{
    for (float amount : { 1.0f, 0.3f, -1.0f, -0.5f })
    {
        SustainShaper shaper;
        shaper.prepare (kRate);
        const auto in = hits();
        float largest = 0.0f;
        for (float x : in)
            largest = std::max (largest, std::abs (shaper.process (x * x, amount)));
        EXPECT_LE (largest, 12.0f * std::abs (amount) + 1e-4f) << amount;
        EXPECT_GT (largest, 1.0f * std::abs (amount)) << amount;
    }
}

TEST (FinishShaping, SustainLeavesSteadyAndVeryQuietSoundsAlone)
{
    struct Case
    {
        const char* what;
        float amplitude;
        bool noise;
    };
    const Case cases[] = {
        { "steady tone", 0.5f, false },
        { "steady noise", 0.1f, true },
        { "under -110 dB", 1e-6f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SustainShaper shaper;
        shaper.prepare (kRate);
        finishtest::Noise noise (3);
        const auto tone = finishtest::sine (440.0, kRate, 96000, c.amplitude);
        float last = 0.0f;
        for (std::size_t i = 0; i < tone.size(); ++i)
        {
            const float x = c.noise ? noise.next (c.amplitude) : tone[i];
            last = shaper.process (x * x, 1.0f);
        }
        EXPECT_LT (std::abs (last), 0.5f);
        if (c.amplitude < 1e-5f)
            EXPECT_EQ (last, 0.0f);
    }
}

TEST (FinishShaping, SustainBackAtItsCentreGlidesOutThenPassesExactly)
{
    const auto in = hits();
    StageRig rig (frontWith ({ { 15, 1.0f } }));
    rig.runMono (std::vector<float> (in.begin(), in.begin() + kPeriod + 4800), 64);
    EXPECT_GT (rig.stage->sustainShaper.gainDb, 1.0f);

    rig.set (defaultFront());
    std::vector<float> rest (in.begin() + kPeriod + 4800, in.end());
    const auto out = rig.runMono (rest, 64);
    EXPECT_EQ (rig.stage->sustainShaper.gainDb, 0.0f);
    EXPECT_EQ (rig.stage->sustainNow, 0.0f);
    // Well after the glide the output is the input, bit for bit.
    for (std::size_t i = 24000; i < rest.size(); ++i)
        ASSERT_EQ (out[i], rest[i]) << i;
    // And on the way there the gain never stepped.
    float biggest = 0.0f, previous = out[0] / rest[0];
    for (std::size_t i = 1; i < 4800; ++i)
        if (std::abs (rest[i]) > 1e-3f)
        {
            const float gain = out[i] / rest[i];
            biggest = std::max (biggest, std::abs (gain - previous));
            previous = gain;
        }
    EXPECT_LT (biggest, 0.02f);
}
