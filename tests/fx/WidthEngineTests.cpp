// The width engine: knob laws, pass-through, narrowing, widening with the
// decorrelated middle, and mono below a corner.

#include "FinishTestSupport.h"
#include "fx/width/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::width;

namespace
{
constexpr double kRate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo noisePair (std::size_t n, float correlation)
{
    finishtest::Noise a (11), b (29);
    Stereo s { std::vector<float> (n), std::vector<float> (n) };
    for (std::size_t i = 0; i < n; ++i)
    {
        const float common = a.next (0.5f);
        s.left[i] = common;
        s.right[i] = correlation * common + (1.0f - correlation) * b.next (0.5f);
    }
    return s;
}

Engine prepared (Settings settings)
{
    Engine e;
    e.set (settings);
    e.prepare (kRate);
    return e;
}
} // namespace

TEST (WidthEngine, KnobLaws)
{
    EXPECT_EQ (widthOfKnob (0.51f), 1.0f);
    EXPECT_EQ (widthOfKnob (0.49f), 1.0f);
    EXPECT_EQ (widthOfKnob (0.0f), 0.0f);
    EXPECT_EQ (widthOfKnob (1.0f), 2.0f);
    EXPECT_EQ (widthOfKnob (std::nanf ("")), 0.0f);
    EXPECT_EQ (knobOfWidth (1.0f), 0.5f);
    EXPECT_EQ (knobOfWidth (2.0f), 1.0f);
    EXPECT_EQ (knobOfWidth (0.0f), 0.0f);
    for (float k = 0.0f; k <= 1.0f; k += 0.05f)
        if (std::abs (k - 0.5f) >= 0.02f)
            EXPECT_NEAR (knobOfWidth (widthOfKnob (k)), k, 1e-5f);
    EXPECT_EQ (monoHzOfKnob (0.01f), 0.0f);
    EXPECT_NEAR (monoHzOfKnob (1.0f), 500.0f, 1e-3f);
    EXPECT_NEAR (monoHzOfKnob (0.02f), 40.0f, 1e-4f);
    EXPECT_NEAR (knobOfMonoHz (40.0f), 0.02f, 1e-6f);
    EXPECT_EQ (knobOfMonoHz (0.0f), 0.0f);
    EXPECT_NEAR (knobOfMonoHz (monoHzOfKnob (0.6f)), 0.6f, 1e-5f);
    EXPECT_EQ (monoText (monoHzOfKnob (0.01f)), "OFF");
    EXPECT_EQ (monoText (120.0f), "120 HZ");
    EXPECT_EQ (widthText (1.5f), "150%");
    EXPECT_EQ (widthText (7.0f), "200%");

    // The drawing gains.
    EXPECT_EQ (sideGainAt ({ 1.5f, 0.0f }, 50.0f), 1.5f);
    EXPECT_LT (sideGainAt ({ 1.0f, 200.0f }, 60.0f), 0.01f);
    EXPECT_NEAR (sideGainAt ({ 1.0f, 200.0f }, 20000.0f), 1.0f, 1e-3f);
    EXPECT_EQ (madeGainAt ({ 1.0f, 0.0f }, 5000.0f), 0.0f);
    EXPECT_NEAR (madeGainAt ({ 2.0f, 0.0f }, 20000.0f), 0.5f, 1e-3f);
    EXPECT_LT (madeGainAt ({ 2.0f, 0.0f }, 20.0f), 0.01f);
}

TEST (WidthEngine, UnityPassesBitExactAndSleeps)
{
    Engine e = prepared ({ 1.0f, 0.0f });
    EXPECT_TRUE (e.idle);
    Stereo s = noisePair (2048, 0.3f);
    const Stereo in = s;
    e.process (s.left.data(), s.right.data(), 2048);
    EXPECT_EQ (s.left, in.left);
    EXPECT_EQ (s.right, in.right);

    // Woken by a change and sent back: asleep again after the glides, then exact.
    e.set ({ 0.5f, 0.0f });
    EXPECT_FALSE (e.idle);
    Stereo t = noisePair (4800, 0.3f);
    e.process (t.left.data(), t.right.data(), 4800);
    e.set ({ 1.0f, 0.0f });
    for (int b = 0; b < 40 && ! e.idle; ++b)
    {
        Stereo u = noisePair (480, 0.3f);
        e.process (u.left.data(), u.right.data(), 480);
    }
    EXPECT_TRUE (e.idle);
    Stereo v = noisePair (512, 0.1f);
    const Stereo vin = v;
    e.process (v.left.data(), v.right.data(), 512);
    EXPECT_EQ (v.left, vin.left);
}

TEST (WidthEngine, ZeroWidthIsMono)
{
    Engine e = prepared ({ 0.0f, 0.0f });
    Stereo s = noisePair (4096, 0.2f);
    const Stereo in = s;
    e.process (s.left.data(), s.right.data(), 4096);
    for (std::size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (s.left[i], s.right[i]);
        ASSERT_NEAR (s.left[i], (in.left[i] + in.right[i]) * 0.5f, 1e-6f);
    }
}

TEST (WidthEngine, WideMonoGetsADecorrelatedHighPassedSide)
{
    Engine e = prepared ({ 2.0f, 0.0f });
    Stereo s = noisePair (48000, 1.0f); // mono
    const Stereo in = s;
    e.process (s.left.data(), s.right.data(), 48000);
    std::vector<float> mid (48000), side (48000);
    for (std::size_t i = 0; i < mid.size(); ++i)
    {
        mid[i] = (s.left[i] + s.right[i]) * 0.5f;
        side[i] = (s.left[i] - s.right[i]) * 0.5f;
        ASSERT_NEAR (mid[i], in.left[i], 1e-6f) << "the middle is never touched";
    }
    const double sideRms = finishtest::rms (side, 4800);
    const double midRms = finishtest::rms (mid, 4800);
    EXPECT_GT (sideRms, 0.2 * midRms);
    EXPECT_LT (sideRms, 0.55 * midRms) << "at most half of the middle";
    // High-passed at 200 Hz: little of the side is at 50 Hz.
    Engine tone = prepared ({ 2.0f, 0.0f });
    auto low = finishtest::sine (50.0, kRate, 48000, 0.5);
    auto lowR = low;
    tone.process (low.data(), lowR.data(), 48000);
    std::vector<float> lowSide (48000);
    for (std::size_t i = 0; i < lowSide.size(); ++i)
        lowSide[i] = (low[i] - lowR[i]) * 0.5f;
    EXPECT_LT (finishtest::rms (lowSide, 9600), 0.02 * 0.5);
}

TEST (WidthEngine, MonoCornersAndTheirGlide)
{
    struct Case
    {
        float monoHz, sideCorner, madeCorner;
    };
    for (const Case c : { Case { 100.0f, 120.0f, 200.0f }, Case { 300.0f, 360.0f, 500.0f } })
    {
        Engine e = prepared ({ 1.0f, c.monoHz });
        EXPECT_NEAR (e.monoCorner, c.sideCorner, 1e-3f);
        EXPECT_NEAR (e.madeCorner, c.madeCorner, 1e-2f);
    }

    // Below the corner the side is gone, above it stays.
    Engine e = prepared ({ 1.0f, 200.0f });
    auto low = finishtest::sine (40.0, kRate, 48000, 0.5);
    std::vector<float> lowR (48000, 0.0f);
    e.process (low.data(), lowR.data(), 48000);
    std::vector<float> side (48000);
    for (std::size_t i = 0; i < side.size(); ++i)
        side[i] = (low[i] - lowR[i]) * 0.5f;
    EXPECT_LT (finishtest::rms (side, 9600), 0.01 * 0.25);

    // A new corner glides over about 20 ms: no jump in the corner per sample.
    e.set ({ 1.0f, 400.0f });
    float last = e.monoCorner, biggest = 0.0f;
    for (int i = 0; i < 960; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.run (l, r);
        biggest = std::max (biggest, std::abs (e.monoCorner - last));
        last = e.monoCorner;
    }
    // One time constant (20 ms) on a logarithmic scale: 1 - 1/e of the way.
    EXPECT_NEAR (std::log (e.monoCorner / 240.0f) / std::log (2.0f), 1.0f - std::exp (-1.0f), 0.01f);
    EXPECT_LT (biggest, 1.0f);

    // Mono off fades the side filter out over 20 ms, then sleeps.
    e.set ({ 1.0f, 0.0f });
    int ran = 0;
    while (! e.idle && ran < 48000)
    {
        float l = 0.0f, r = 0.0f;
        e.run (l, r);
        ++ran;
    }
    EXPECT_NEAR (ran, 960, 16);
}

TEST (WidthEngine, DecorrelatedPathRunsOnFor40Ms)
{
    Engine e = prepared ({ 2.0f, 0.0f });
    e.set ({ 1.0f, 0.0f });
    int afterUnity = -1;
    for (int i = 0; i < 48000 && ! e.idle; ++i)
    {
        float l = 0.1f, r = 0.1f;
        e.run (l, r);
        if (afterUnity < 0 && e.width2 == 1.0f)
            afterUnity = i;
        if (afterUnity >= 0 && ! e.madeOn)
        {
            EXPECT_NEAR (i - afterUnity, 1920, 2);
            break;
        }
    }
    EXPECT_FALSE (e.madeOn);
}
