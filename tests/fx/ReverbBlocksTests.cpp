// The reverb engine's building blocks: the mixing transforms, the resizable
// line (crossfade and glide), the diffusion all-pass, the slow sine and the
// grain shifter.

#include "fx/reverb/Blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace qv::fx::reverb;

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Power of a sine of frequency f in x (Goertzel), normalised by length.
double power (const std::vector<float>& x, double f)
{
    const double w = 2.0 * kPi * f / kRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (const float v : x)
    {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double> (x.size() * x.size());
}

TEST (ReverbBlocks, HadamardIsItsOwnInverseAndSpreadsAnImpulse)
{
    std::array<float, 8> x { 0.3f, -1.2f, 0.7f, 2.0f, -0.1f, 0.0f, 1.5f, -0.8f };
    auto y = x;
    hadamard8 (y);
    float energyIn = 0.0f, energyOut = 0.0f;
    for (unsigned i = 0; i < 8; ++i)
    {
        energyIn += x[i] * x[i];
        energyOut += y[i] * y[i];
    }
    EXPECT_NEAR (energyOut, energyIn, 1e-5f);
    hadamard8 (y);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_NEAR (y[i], x[i], 1e-6f);

    std::array<float, 8> impulse { 1.0f, 0, 0, 0, 0, 0, 0, 0 };
    hadamard8 (impulse);
    for (const float v : impulse)
        EXPECT_FLOAT_EQ (v, 0.35355338f);
    // Row 3 of the natural order: signs of popcount(3 & j).
    std::array<float, 8> e3 { 0, 0, 0, 1.0f, 0, 0, 0, 0 };
    hadamard8 (e3);
    const float signs[8] = { 1, -1, -1, 1, 1, -1, -1, 1 };
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (e3[i], 0.35355338f * signs[i]);
}

TEST (ReverbBlocks, HouseholderReflectsTheMeanDirection)
{
    std::array<float, 8> equal;
    equal.fill (0.6f);
    householder8 (equal);
    for (const float v : equal)
        EXPECT_FLOAT_EQ (v, -0.6f);
    std::array<float, 8> balanced { 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.5f, 3.0f, -3.0f };
    const auto before = balanced;
    householder8 (balanced);
    EXPECT_EQ (balanced, before);
}

SizedLine preparedLine (SizeBehavior b, double delay)
{
    SizedLine line;
    line.prepare (kRate, 0.85);
    line.setTarget (delay, b);
    line.snapTo (delay);
    return line;
}

TEST (ReverbBlocks, SizedLineLimitsItsTargets)
{
    auto line = preparedLine (SizeBehavior::Crossfade, 100.0);
    const double n = std::floor (0.85 * kRate);
    line.setTarget (0.5, SizeBehavior::Crossfade);
    EXPECT_EQ (line.target, 2.0);
    line.setTarget (1e9, SizeBehavior::Glide);
    EXPECT_EQ (line.target, n - 8.0);
    EXPECT_EQ (line.behavior, SizeBehavior::Glide);
    line.snapTo (-4.0);
    EXPECT_EQ (line.current, 2.0);
    EXPECT_EQ (line.previous, 2.0);
}

TEST (ReverbBlocks, SizedLineCrossfadesALargeMoveAndGlidesASmallOne)
{
    // The threshold at delay 100 is 0.004 x 100 + 1 = 1.4 samples.
    struct Case
    {
        double move;
        bool crossfades;
    };
    for (const Case c : { Case { 1.5, true }, Case { -1.5, true }, Case { 1.0, false }, Case { 1.39, false } })
    {
        SCOPED_TRACE (c.move);
        auto line = preparedLine (SizeBehavior::Crossfade, 100.0);
        line.setTarget (100.0 + c.move, SizeBehavior::Crossfade);
        line.read (0.0);
        if (c.crossfades)
        {
            EXPECT_LT (line.phase, 1.0f);
            EXPECT_EQ (line.current, 100.0 + c.move);
            EXPECT_EQ (line.previous, 100.0);
            EXPECT_NEAR (line.step, 1.0 / (0.06 * kRate), 1e-9);
        }
        else
        {
            EXPECT_EQ (line.phase, 1.0f);
            EXPECT_NEAR (line.current, 100.0 + 0.002 * c.move, 1e-12);
        }
    }
}

TEST (ReverbBlocks, SizedLineCrossfadeKeepsDcLevelAndNoisePower)
{
    // DC: the low band crossfades linearly, so a constant stays constant.
    // (A jump of 20 samples puts the correction's corner at 600 Hz, far above
    // the crossfade's own movement.)
    auto line = preparedLine (SizeBehavior::Crossfade, 1000.0);
    for (int i = 0; i < 40000; ++i)
    {
        line.read (0.0);
        line.write (1.0f);
    }
    line.setTarget (1020.0, SizeBehavior::Crossfade);
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < 6000; ++i)
    {
        const float y = line.read (0.0);
        line.write (1.0f);
        lowest = std::min (lowest, y);
        highest = std::max (highest, y);
    }
    // An equal-power mix alone would reach 1.41; the correction's lag costs about 1 %.
    EXPECT_GT (lowest, 0.985f);
    EXPECT_LT (highest, 1.015f);

    // Noise: the two taps are unrelated, so the crossfade keeps power.
    line = preparedLine (SizeBehavior::Crossfade, 1000.0);
    std::uint32_t seed = 99;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    };
    for (int i = 0; i < 40000; ++i)
    {
        line.read (0.0);
        line.write (noise());
    }
    const auto windowPower = [&] {
        double sum = 0.0;
        for (int i = 0; i < 480; ++i)
        {
            const float y = line.read (0.0);
            line.write (noise());
            sum += static_cast<double> (y) * y;
        }
        return sum / 480.0;
    };
    const double before = windowPower();
    line.setTarget (20000.0, SizeBehavior::Crossfade);
    for (int w = 0; w < 6; ++w) // the 60 ms crossfade in 10 ms windows
        EXPECT_NEAR (10.0 * std::log10 (windowPower() / before), 0.0, 1.5) << w;
}

TEST (ReverbBlocks, SizedLineGlideMovesAtMostAThirdOfASamplePerSample)
{
    auto line = preparedLine (SizeBehavior::Glide, 1000.0);
    line.setTarget (11000.0, SizeBehavior::Glide);
    double last = line.current;
    for (int i = 0; i < 1000; ++i)
    {
        line.read (0.0);
        line.write (0.0f);
        EXPECT_LE (line.current - last, 0.35 + 1e-12);
        EXPECT_GT (line.current - last, 0.0);
        last = line.current;
    }
    EXPECT_NEAR (line.current, 1000.0 + 350.0, 1e-6);
    EXPECT_EQ (line.phase, 1.0f);
}

TEST (ReverbBlocks, DiffusionAllpassPassesAllEnergyAndNeverStoresNaN)
{
    DiffusionAllpass ap;
    ap.prepare (kRate, 0.04);
    ap.set (480.3, 1.2f);
    EXPECT_EQ (ap.targetCoefficient, 0.96f);
    ap.set (480.0, 0.7f);
    ap.reset();
    double energy = 0.0;
    for (int i = 0; i < 400000; ++i)
    {
        const float y = ap.next (i == 0 ? 1.0f : 0.0f);
        energy += static_cast<double> (y) * y;
    }
    EXPECT_NEAR (energy, 1.0, 0.01);

    ap.reset();
    for (int i = 0; i < 100; ++i)
        ap.next (0.5f);
    ap.next (std::nanf (""));
    ap.next (std::numeric_limits<float>::infinity());
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE (std::isfinite (ap.next (0.25f))) << i;
    for (const float v : ap.buffer)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (ReverbBlocks, SlowSineRunsAtItsRate)
{
    SlowSine osc;
    osc.reset (0.25f);
    EXPECT_NEAR (osc.s, 1.0f, 1e-6f);
    EXPECT_NEAR (osc.c, 0.0f, 1e-6f);
    osc.reset (0.0f);
    osc.setRate (3.0, 3000.0); // 1000 steps a cycle
    int crossings = 0;
    float last = osc.s;
    float most = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        const float s = osc.advance();
        if ((last < 0.0f) != (s < 0.0f))
            ++crossings;
        last = s;
        most = std::max (most, std::abs (s));
    }
    EXPECT_NEAR (crossings, 20, 1);
    EXPECT_NEAR (most, 1.0f, 0.01f);
}

TEST (ReverbBlocks, GrainShifterDelaysAtUnityAndTransposesAnOctave)
{
    GrainShifter shifter;
    shifter.prepare (kRate, 0.085);
    EXPECT_EQ (shifter.buffer.size(), 8192u); // 2 x 4080 + 16 rounds up to a power of two

    // Ratio 1: the phase stands at 0, where the second grain (half a grain
    // on, at 0.5 x 4080 + 3 samples) carries the whole signal.
    std::vector<float> in (6000), out (6000);
    for (unsigned i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.05f * static_cast<float> (i));
    for (unsigned i = 0; i < in.size(); ++i)
        out[i] = shifter.next (in[i], 1.0f);
    for (unsigned i = 2100; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i - 2043], 1e-5f) << i;

    // Ratio 2: a 440 Hz sine comes out at 880 Hz.
    shifter.reset();
    std::vector<float> shifted;
    for (int i = 0; i < 48000; ++i)
    {
        const float y = shifter.next (std::sin (2.0f * static_cast<float> (kPi) * 440.0f * static_cast<float> (i) / 48000.0f), 2.0f);
        if (i >= 8000)
            shifted.push_back (y);
    }
    EXPECT_GT (power (shifted, 880.0), 20.0 * power (shifted, 440.0));
}
} // namespace
