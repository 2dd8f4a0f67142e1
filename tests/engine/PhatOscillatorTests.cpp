#include "engine/dsp/Fft.h"
#include "engine/dsp/PhatOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace
{
float naiveTriangle (float p) // 1 at 0.25, -1 at 0.75
{
    const float a = p + 0.25f - std::floor (p + 0.25f);
    return 1.0f - 4.0f * std::abs (a - 0.5f);
}
float naiveSaw (float p) { return 1.0f - 2.0f * p; }
float naivePulse (float p, float w) { return (p < w ? 1.0f : -1.0f) - (2.0f * w - 1.0f); }

// Share of the energy of one second of the oscillator at 48 kHz that lies off
// the harmonics of the fundamental (aliases).
double aliasShare (const std::function<float (float phase, float dt)>& osc)
{
    const std::uint32_t n = 4096;
    const std::uint32_t bin = 93; // fundamental at 93 bins; its harmonics alias onto other bins
    const float dt = static_cast<float> (bin) / n;
    std::vector<float> re (n), im (n, 0.0f);
    double phase = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        re[i] = osc (static_cast<float> (phase), dt);
        phase += dt;
        phase -= std::floor (phase);
    }
    engine::Fft fft;
    fft.prepare (n);
    fft.transform (re.data(), im.data(), false);
    double harmonic = 0.0, alias = 0.0;
    for (std::uint32_t k = 1; k < n / 2; ++k)
    {
        const double e = static_cast<double> (re[k]) * re[k] + static_cast<double> (im[k]) * im[k];
        (k % bin == 0 ? harmonic : alias) += e;
    }
    return alias / (alias + harmonic);
}
} // namespace

TEST (PhatOscillator, ShapeZeroIsASineOfAmplitudeOne)
{
    float peak = 0.0f;
    for (int i = 0; i < 4096; ++i)
    {
        const float p = static_cast<float> (i) / 4096.0f;
        const float v = engine::phat::shape (p, 0.01f, 0.0f);
        ASSERT_NEAR (v, std::sin (2.0 * std::numbers::pi * p), 5e-6) << p;
        peak = std::max (peak, std::abs (v));
        // Negative shapes count as the sine too.
        ASSERT_EQ (engine::phat::shape (p, 0.01f, -2.0f), v);
    }
    EXPECT_NEAR (peak, 1.0f, 5e-6f);
}

TEST (PhatOscillator, AwayFromEdgesEachShapeIsItsNaiveForm)
{
    struct Case
    {
        const char* name;
        float shape;
        std::function<float (float)> naive;
        std::vector<float> edges; // corners or steps, keep clear of them
    };
    const Case cases[] = {
        { "triangle", 1.0f, naiveTriangle, { 0.25f, 0.75f } },
        { "falling saw", 2.0f, naiveSaw, { 0.0f, 1.0f } },
        { "square", 3.0f, [] (float p) { return 0.75f * naivePulse (p, 0.5f); }, { 0.0f, 0.5f, 1.0f } },
        { "narrow pulse", 4.0f, [] (float p) { return 1.05f * naivePulse (p, 0.12f); }, { 0.0f, 0.12f, 1.0f } },
        { "beyond 4 stays the narrow pulse", 9.0f, [] (float p) { return 1.05f * naivePulse (p, 0.12f); },
          { 0.0f, 0.12f, 1.0f } },
        { "halfway sine to triangle", 0.5f,
          [] (float p) { return 0.5f * (static_cast<float> (std::sin (2.0 * std::numbers::pi * p)) + naiveTriangle (p)); },
          { 0.25f, 0.75f } },
    };
    for (float dt : { 0.002f, 0.05f, 0.3f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", dt " << dt);
            int checked = 0;
            for (int i = 0; i < 1000; ++i)
            {
                const float p = static_cast<float> (i) / 1000.0f;
                bool clear = true;
                for (float e : c.edges)
                    clear = clear && std::abs (p - e) > 2.0f * dt + 1e-4f;
                if (! clear)
                    continue;
                ++checked;
                ASSERT_NEAR (engine::phat::shape (p, dt, c.shape), c.naive (p), 2e-5f) << p;
            }
            if (dt < 0.1f)
            {
                EXPECT_GT (checked, 500);
            }
        }
    }
}

TEST (PhatOscillator, StepsPassThroughTheirMidpointAndPulsesHaveNoDc)
{
    for (float dt : { 0.01f, 0.2f, 0.4f })
    {
        SCOPED_TRACE (dt);
        EXPECT_NEAR (engine::phat::shape (0.0f, dt, 2.0f), 0.0f, 1e-6f); // the saw's wrap
        for (float w : { 0.1f, 0.3f, 0.5f, 0.8f })
        {
            SCOPED_TRACE (w);
            // Midway between the two levels at both edges, when the edges' corrections
            // do not overlap.
            if (w >= 2.0f * dt && 1.0f - w >= 2.0f * dt)
            {
                EXPECT_NEAR (engine::phat::pulse (0.0f, dt, w), -(2.0f * w - 1.0f), 1e-6f);
                EXPECT_NEAR (engine::phat::pulse (w, dt, w), -(2.0f * w - 1.0f), 1e-6f);
            }
            double sum = 0.0;
            for (int i = 0; i < 10000; ++i)
                sum += engine::phat::pulse (static_cast<float> (i) / 10000.0f, dt, w);
            EXPECT_NEAR (sum / 10000.0, 0.0, 1e-3);
        }
    }
}

TEST (PhatOscillator, BandLimitingCutsAliasing)
{
    // Fundamental about 1.09 kHz at 48 kHz: the naive shapes fold much of their
    // upper harmonics back; the corrected ones must fold far less.
    struct Case
    {
        const char* name;
        float shape;
        std::function<float (float)> naive;
        double improvementDb;
    };
    const Case cases[] = {
        { "triangle", 1.0f, naiveTriangle, 10.0 },
        { "saw", 2.0f, naiveSaw, 15.0 },
        { "square", 3.0f, [] (float p) { return 0.75f * naivePulse (p, 0.5f); }, 15.0 },
        { "narrow pulse", 4.0f, [] (float p) { return 1.05f * naivePulse (p, 0.12f); }, 15.0 },
    };
    for (const auto& c : cases)
    {
        const double corrected = aliasShare ([&] (float p, float dt) { return engine::phat::shape (p, dt, c.shape); });
        const double naive = aliasShare ([&] (float p, float) { return c.naive (p); });
        EXPECT_LT (10.0 * std::log10 (corrected), 10.0 * std::log10 (naive) - c.improvementDb) << c.name;
    }
}

TEST (PhatOscillator, FiniteAndBoundedForAnyShapeAndIncrement)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    for (int i = 0; i < 200000; ++i)
    {
        const float p = u (rng) * 0.9999f, dt = 1e-5f + 0.5f * u (rng), s = 5.0f * u (rng) - 0.5f;
        const float v = engine::phat::shape (p, dt, s);
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_LT (std::abs (v), 2.5f) << p << ' ' << dt << ' ' << s;
    }
}
