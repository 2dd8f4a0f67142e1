#include "engine/dsp/PremiumFilter.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using engine::deep::FilterMode;
using engine::deep::PremiumFilter;

namespace
{
constexpr unsigned kBlock = 64;
constexpr float kLevel = 1e-5f; // small enough that the saturators stay linear, even at resonance

// Small-signal response of the ladder at hz: four trapezoidal one-poles at
// cutoff fc with feedback k around all four, the output blended between the
// second and the fourth stage, the input raised by 1 + 0.62 k.
std::complex<double> ladderResponse (double hz, double fc, double k, double poles, double rate)
{
    const double g = std::tan (std::numbers::pi * fc / rate);
    const auto zInv = std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
    const auto h = g * (1.0 + zInv) / ((1.0 + g) + (g - 1.0) * zInv);
    const auto h2 = h * h, h4 = h2 * h2;
    const double u = 1.0 + 0.62 * k;
    const auto y4 = h4 * u / (1.0 + k * h4);
    const auto t2 = h2 * (u - k * y4);
    return t2 + (y4 - t2) * poles;
}

// Runs a quiet tone at hz through the filter with the controls held, then
// measures the gain over one second.
double measuredGain (FilterMode mode, float rate, const PremiumFilter::Controls& c, double hz)
{
    PremiumFilter f;
    f.setSampleRate (rate);
    f.setMode (mode, true);
    const std::size_t settle = static_cast<std::size_t> (rate) / 2;
    const std::size_t total = settle + static_cast<std::size_t> (rate);
    std::vector<float> out (total);
    for (std::size_t n = 0; n < total; ++n)
    {
        if (n % kBlock == 0)
            f.tick (c, kBlock);
        out[n] = f.process (kLevel * static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * n / rate)));
    }
    EXPECT_TRUE (dsptest::allFinite (out));
    return std::abs (dsptest::tone (out, hz, rate, settle, total)) / kLevel;
}
} // namespace

TEST (PremiumFilter, CharacterOfEachMode)
{
    struct Case
    {
        int mode;
        float gate, poles, resonance;
    };
    const Case cases[] = { { 0, 1.0f, 0.12f, 0.35f }, { 1, 0.5f, 1.0f, 1.0f }, { 2, 0.0f, 0.0f, 0.9f },
                           { 3, 0.0f, 1.0f, 1.0f },   { 9, 0.0f, 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        const auto ch = PremiumFilter::characterOf (static_cast<FilterMode> (c.mode));
        EXPECT_EQ (ch.gate, c.gate) << c.mode;
        EXPECT_EQ (ch.poles, c.poles) << c.mode;
        EXPECT_EQ (ch.resonance, c.resonance) << c.mode;
    }
    EXPECT_STREQ (engine::deep::g_filterModeNames[0], "LPG");
    EXPECT_STREQ (engine::deep::g_filterModeNames[1], "HYBRID");
    EXPECT_STREQ (engine::deep::g_filterModeNames[2], "LP2");
    EXPECT_STREQ (engine::deep::g_filterModeNames[3], "LP4");
}

TEST (PremiumFilter, ResponseMatchesTheLadderAtTheEffectiveCutoff)
{
    // fc is the cutoff each case must end up at; k the feedback.
    struct Case
    {
        const char* what;
        FilterMode mode;
        float rate;
        PremiumFilter::Controls controls;
        double fc, k, poles;
    };
    const Case cases[] = {
        { "LP4 at 1 kHz: -12 dB at the cutoff", FilterMode::lp4, 48000, { 1000, 0, 0, 0, 0, 0 }, 1000, 0, 1 },
        { "LP2: the two-pole tap only, -6 dB", FilterMode::lp2, 48000, { 1000, 0, 0, 0, 0, 0 }, 1000, 0, 0 },
        { "30 kHz capped at 20 kHz", FilterMode::lp4, 48000, { 30000, 0, 0, 0, 0, 0 }, 20000, 0, 1 },
        { "30 kHz capped at 0.42 x 44.1 kHz", FilterMode::lp4, 44100, { 30000, 0, 0, 0, 0, 0 }, 18522, 0, 1 },
        { "below 16 Hz counts as 16 Hz", FilterMode::lp4, 48000, { 2, 0, 0, 0, 0, 0 }, 16, 0, 1 },
        { "LPG silent: 3.5 octaves down", FilterMode::lpg, 48000, { 1000, 0, 0, 0, 0, 0 }, 88.3883476, 0, 0.12 },
        { "LPG open: 2.5 octaves up", FilterMode::lpg, 48000, { 1000, 0, 0, 1, 0, 0 }, 5656.85425, 0, 0.12 },
        { "HYBRID silent: half the gate", FilterMode::hybrid, 48000, { 1000, 0, 0, 0, 0, 0 }, 297.301779, 0, 1 },
        { "envelope depth and offset", FilterMode::lp4, 48000, { 1000, 0, 0, 0.5f, 1, 1 }, 2828.42712, 0, 1 },
        { "LP4 resonance 0.5", FilterMode::lp4, 48000, { 1000, 0.5f, 0, 0, 0, 0 }, 1000, 1.66731336, 1 },
        { "LP2 resonance 0.5 scaled by 0.9", FilterMode::lp2, 48000, { 1000, 0.5f, 0, 0, 0, 0 }, 1000, 1.50058202, 0 },
        { "LP4 resonance 0.95 with the top lift", FilterMode::lp4, 48000, { 1000, 0.95f, 0, 0, 0, 0 }, 1000,
          3.83117281, 1 },
    };
    for (const auto& c : cases)
    {
        for (double ratio : { 0.25, 0.5, 1.0, 2.0 })
        {
            const double hz = std::round (c.fc * ratio);
            if (hz < 5.0 || hz > 0.45 * c.rate)
                continue;
            SCOPED_TRACE (testing::Message() << c.what << " at " << hz << " Hz");
            const double expected = dsptest::toDb (std::abs (ladderResponse (hz, c.fc, c.k, c.poles, c.rate)));
            EXPECT_NEAR (dsptest::toDb (measuredGain (c.mode, c.rate, c.controls, hz)), expected, 0.05);
        }
    }
    // The stated landmarks themselves.
    EXPECT_NEAR (dsptest::toDb (std::abs (ladderResponse (1000, 1000, 0, 1, 48000))), -12.04, 0.01);
    EXPECT_NEAR (dsptest::toDb (std::abs (ladderResponse (1000, 1000, 0, 0, 48000))), -6.02, 0.01);
}

TEST (PremiumFilter, ModeGlidesUnlessImmediate)
{
    // Three filters fed the same tone: one stays LP4, one jumps to LP2, one glides
    // there. In the first block the glide is still close to LP4; after 100 ms it
    // matches the jump.
    PremiumFilter stay, jump, glide;
    for (auto* f : { &stay, &jump, &glide })
    {
        f->setSampleRate (48000);
        f->setMode (FilterMode::lp4, true);
    }
    const PremiumFilter::Controls c { 1000, 0, 0, 0, 0, 0 };
    auto input = [] (int n) { return 0.001f * static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * n / 48000)); };
    int n = 0;
    for (; n < 4800; ++n)
    {
        if (n % kBlock == 0)
            for (auto* f : { &stay, &jump, &glide })
                f->tick (c, kBlock);
        for (auto* f : { &stay, &jump, &glide })
            f->process (input (n));
    }
    jump.setMode (FilterMode::lp2, true);
    glide.setMode (FilterMode::lp2, false);
    EXPECT_EQ (glide.getMode(), FilterMode::lp2);

    double toStay = 0.0, toJump = 0.0, late = 0.0;
    for (int i = 0; i < 9600; ++i, ++n)
    {
        if (n % kBlock == 0)
            for (auto* f : { &stay, &jump, &glide })
                f->tick (c, kBlock);
        const float s = stay.process (input (n)), j = jump.process (input (n)), g = glide.process (input (n));
        if (i < static_cast<int> (kBlock))
        {
            toStay += std::abs (g - s);
            toJump += std::abs (g - j);
        }
        if (i >= 4800)
            late = std::max (late, static_cast<double> (std::abs (g - j)));
    }
    EXPECT_LT (toStay, toJump);
    EXPECT_LT (late, 1e-3 * 0.001);
}

TEST (PremiumFilter, RampsEndOnTheirTargetsWhenABlockRunsLong)
{
    // Primed at 16 Hz, then told 20 kHz over a 16-sample block but run for a
    // whole second: the cutoff must settle at 20 kHz, not keep climbing.
    PremiumFilter f;
    f.setSampleRate (48000);
    f.setMode (FilterMode::lp4, true);
    f.tick ({ 16, 0, 0, 0, 0, 0 }, 16);
    for (int n = 0; n < 16; ++n)
        f.process (0.0f);
    f.tick ({ 20000, 0, 0, 0, 0, 0 }, 16);
    std::vector<float> out (48000);
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = f.process (kLevel * static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * n / 48000)));
    ASSERT_TRUE (dsptest::allFinite (out));
    const double gain = std::abs (dsptest::tone (out, 1000, 48000, 24000, 48000)) / kLevel;
    EXPECT_NEAR (dsptest::toDb (gain), dsptest::toDb (std::abs (ladderResponse (1000, 20000, 0, 1, 48000))), 0.05);
}

TEST (PremiumFilter, StaysFiniteAndBoundedUnderAbuse)
{
    // Full resonance (self-oscillating), full drive, loud noise, controls jumping
    // every block and odd block lengths, at the lowest and a high sample rate.
    for (float rate : { 1000.0f, 192000.0f })
    {
        for (int mode = 0; mode < 5; ++mode)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, mode " << mode);
            PremiumFilter f;
            f.setSampleRate (rate);
            EXPECT_EQ (f.getSampleRate(), std::max (rate, 8000.0f));
            f.setMode (static_cast<FilterMode> (mode), false);
            std::mt19937 rng (static_cast<unsigned> (mode) + 1);
            std::uniform_real_distribution<float> u (0.0f, 1.0f);
            float peak = 0.0f;
            bool finite = true;
            for (int block = 0; block < 400; ++block)
            {
                const unsigned n = static_cast<unsigned> (block % 7) * 37;
                const PremiumFilter::Controls c { 20.0f + 40000.0f * u (rng), 1.0f, u (rng) > 0.5f ? 1.0f : u (rng),
                                                  u (rng) * 2.0f - 0.5f, 8.0f * u (rng) - 4.0f, 40.0f * u (rng) - 20.0f };
                f.tick (c, n);
                for (unsigned i = 0; i < std::max (n, 1u); ++i)
                {
                    const float y = f.process (20.0f * (u (rng) - 0.5f));
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                }
            }
            EXPECT_TRUE (finite);
            EXPECT_LT (peak, 2.0f);
        }
    }
}
