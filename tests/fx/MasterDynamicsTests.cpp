#include "FinishTestSupport.h"
#include "fx/master/Compressor.h"
#include "fx/master/Limiter.h"
#include "fx/master/PunchLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace qv::fx::master;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

template <typename Stage>
void processStereo (Stage& stage, std::vector<float>& left, std::vector<float>& right, unsigned block = 256)
{
    for (std::size_t i = 0; i < left.size(); i += block)
        stage.process (left.data() + i, right.data() + i, static_cast<unsigned> (std::min<std::size_t> (block, left.size() - i)));
}

CompSettings compOn()
{
    CompSettings s;
    s.on = true;
    return s;
}

// Runs a limiter sample by sample and records a value after each sample.
template <typename Stage>
std::vector<float> trace (Stage& stage, const std::vector<float>& in, const std::function<float (const Stage&)>& probe,
                          std::vector<float>* out = nullptr)
{
    std::vector<float> values;
    values.reserve (in.size());
    if (out != nullptr)
        out->clear();
    for (float x : in)
    {
        float l = x, r = x;
        stage.process (&l, &r, 1);
        values.push_back (probe (stage));
        if (out != nullptr)
            out->push_back (l);
    }
    return values;
}

std::size_t ms (double milliseconds) { return static_cast<std::size_t> (milliseconds * kRate / 1000.0); }
} // namespace

// ---------------------------------------------------------------------------
// Compressor

TEST (MasterCompressor, GainComputer)
{
    struct Case
    {
        float threshold, ratio, knee, level, expected;
    };
    const Case cases[] = {
        { -18.0f, 2.0f, 6.0f, -8.0f, -5.0f },      // 10 dB over at 2:1
        { -18.0f, 2.0f, 6.0f, -18.0f, -0.375f },   // at the threshold, inside the knee
        { -18.0f, 2.0f, 6.0f, -21.0f, 0.0f },      // the knee's lower edge
        { -18.0f, 2.0f, 6.0f, -15.0f, -1.5f },     // the knee's upper edge meets the line
        { -18.0f, 2.0f, 6.0f, -40.0f, 0.0f },
        { -18.0f, 2.0f, 0.0f, -17.0f, -0.5f },     // hard knee
        { -10.0f, 100.0f, 0.0f, 0.0f, -9.8f },     // ratio held at 50
        { -10.0f, 0.5f, 0.0f, 0.0f, 0.0f },        // ratio held at 1
        { -18.0f, 2.0f, 40.0f, -18.0f, -1.5f },    // knee held at 24 dB: -0.5 * 144 / 48
    };
    for (const auto& c : cases)
    {
        Compressor comp;
        CompSettings s = compOn();
        s.thresholdDb = c.threshold;
        s.ratio = c.ratio;
        s.kneeDb = c.knee;
        comp.prepare (kRate);
        comp.set (s);
        EXPECT_NEAR (comp.gainComputer (c.level), c.expected, 1e-4f) << c.level << " " << c.ratio << " " << c.knee;
    }
}

TEST (MasterCompressor, SteadyReductionMakeupAndMix)
{
    // A constant level of +2 dBFS is 20 dB over a -18 dB threshold: 2:1 takes 10 dB.
    struct Case
    {
        float mix, makeupDb;
        double gain;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, std::pow (10.0, -10.0 / 20.0) },
        { 0.0f, 0.0f, 1.0 },
        { 0.5f, 0.0f, 0.5 * std::pow (10.0, -10.0 / 20.0) + 0.5 },
        { 1.0f, 4.0f, std::pow (10.0, -6.0 / 20.0) },
    };
    const float level = static_cast<float> (std::pow (10.0, 2.0 / 20.0));
    for (const auto& c : cases)
    {
        Compressor comp;
        CompSettings s = compOn();
        s.kneeDb = 0.0f;
        s.mix = c.mix;
        s.makeupDb = c.makeupDb;
        comp.set (s);
        comp.prepare (kRate);
        std::vector<float> left (ms (3000), level), right (left.size(), -level);
        processStereo (comp, left, right);
        ASSERT_TRUE (allFinite (left) && allFinite (right));
        EXPECT_NEAR (comp.grDb, -10.0f, 0.02f);
        EXPECT_NEAR (left.back() / level, c.gain, 2e-3) << c.mix << " " << c.makeupDb;
        EXPECT_NEAR (right.back() / -level, c.gain, 2e-3);
    }
}

TEST (MasterCompressor, FadesInAndOutAndClearsWhenOff)
{
    Compressor comp;
    comp.set (compOn());
    comp.prepare (kRate);
    EXPECT_EQ (comp.fade, 0.0f);

    // Fading in: the reduction arrives smoothly, no step on the first sample.
    std::vector<float> left (ms (500), 1.0f), right (left.size(), 1.0f);
    processStereo (comp, left, right);
    EXPECT_GT (left[0], 0.999f);
    EXPECT_EQ (comp.fade, 1.0f);
    EXPECT_LT (comp.grDb, -5.0f);

    // Off: back to unity within 20 ms, then the state is cleared.
    CompSettings off = compOn();
    off.on = false;
    comp.set (off);
    std::vector<float> l2 (ms (20) + 1, 1.0f), r2 (l2.size(), 1.0f);
    processStereo (comp, l2, r2);
    EXPECT_TRUE (comp.silent());
    EXPECT_EQ (comp.grDb, 0.0f);
    EXPECT_EQ (comp.meanSquare, 0.0f);
    EXPECT_EQ (l2.back(), 1.0f);
    for (std::size_t i = 1; i < l2.size(); ++i)
        EXPECT_LT (std::abs (l2[i] - l2[i - 1]), 0.01f);
}

TEST (MasterCompressor, SideChainHighPass)
{
    struct Case
    {
        float hz;
        bool on;
        float designedAt;
    };
    const Case cases[] = { { 9.0f, false, 0.0f }, { 10.0f, true, 10.0f }, { 200.0f, true, 200.0f }, { 30000.0f, true, 19200.0f } };
    for (const auto& c : cases)
    {
        Compressor comp, reference;
        CompSettings s = compOn();
        s.sidechainHz = c.hz;
        comp.prepare (kRate);
        comp.set (s);
        EXPECT_EQ (comp.scOn, c.on) << c.hz;
        if (c.on)
        {
            s.sidechainHz = c.designedAt;
            reference.prepare (kRate);
            reference.set (s);
            EXPECT_EQ (comp.scB0, reference.scB0);
            EXPECT_EQ (comp.scA1, reference.scA1);
        }
    }

    // A 40 Hz bass line: the side-chain high-pass at 300 Hz makes the
    // compressor all but ignore it.
    double reduction[2] {};
    for (int withFilter = 0; withFilter < 2; ++withFilter)
    {
        Compressor comp;
        CompSettings s = compOn();
        s.sidechainHz = withFilter ? 300.0f : 0.0f;
        comp.set (s);
        comp.prepare (kRate);
        auto left = sine (40.0, kRate, ms (1000), 0.5);
        auto right = left;
        processStereo (comp, left, right);
        reduction[withFilter] = comp.grDb;
    }
    EXPECT_LT (reduction[0], -4.0);
    EXPECT_GT (reduction[1], -0.5);
}

TEST (MasterCompressor, AutoReleaseSlowsAfterLongWork)
{
    // After a short burst the release is fast; after a long one it is slower.
    double recovered[2] {};
    for (int longBurst = 0; longBurst < 2; ++longBurst)
    {
        Compressor comp;
        comp.set (compOn());
        comp.prepare (kRate);
        std::vector<float> left (ms (longBurst ? 4000 : 150), 1.0f);
        left.resize (left.size() + ms (400), 0.05f);
        auto right = left;
        processStereo (comp, left, right);
        recovered[longBurst] = comp.grDb;
    }
    EXPECT_GT (recovered[0], -0.5);
    EXPECT_LT (recovered[1], recovered[0] - 1.0);
}

// ---------------------------------------------------------------------------
// Shared estimators

TEST (MasterLimiterCore, PredictionAndTruePeak)
{
    // A parabola peaking 1.5 samples ahead: x(t) = 0.5 - (t - 1.5)^2 / 400.
    const auto p = [] (double t) { return static_cast<float> (0.5 - (t - 1.5) * (t - 1.5) / 400.0); };
    PeakHistory hist { 0.0f, p (-2.0), p (-1.0), 0.0f };
    EXPECT_NEAR (predictedPeakOf (hist, p (0.0), 192.0f), 0.5f, 1e-5f);
    // Too far ahead for a horizon of 1 sample.
    EXPECT_EQ (predictedPeakOf (hist, p (0.0), 1.0f), 0.0f);
    // Past the vertex (falling): nothing predicted.
    PeakHistory falling { 0.0f, p (2.0), p (3.0), 0.0f };
    EXPECT_EQ (predictedPeakOf (falling, p (4.0), 192.0f), 0.0f);
    // A sharp curve is capped 2 dB over the current sample.
    PeakHistory sharp { 0.0f, 0.0f, 0.1f, 0.0f };
    EXPECT_NEAR (predictedPeakOf (sharp, 0.19f, 192.0f), 1.2589f * 0.19f, 1e-6f);
    // A straight line predicts nothing.
    PeakHistory line { 0.0f, 0.1f, 0.2f, 0.0f };
    EXPECT_EQ (predictedPeakOf (line, 0.3f, 192.0f), 0.0f);

    // A quarter-rate sine sampled at 45 degrees: samples 0.707, the real peak
    // lies between them.
    PeakHistory h {};
    float tp = 0.0f;
    for (int n = 0; n < 16; ++n)
    {
        const auto x = static_cast<float> (std::sin (kPi / 2.0 * n + kPi / 4.0));
        tp = std::max (tp, truePeakOf (g_truePeakTaps, h, x));
        pushHistory (h, x);
    }
    EXPECT_GT (tp, 0.95f);
    EXPECT_LT (tp, 1.1f);
}

// ---------------------------------------------------------------------------
// Limiters

TEST (MasterLimiters, OutputNeverExceedsTheCeiling)
{
    struct Case
    {
        float ceilingDb;
        float gain;
    };
    const Case cases[] = { { -1.0f, 4.0f }, { -6.0f, 1.0f }, { 0.0f, 10.0f }, { -30.0f, 2.0f }, { 3.0f, 3.0f } };
    for (const auto& c : cases)
    {
        LimitSettings s;
        s.ceilingDb = c.ceilingDb;
        Limiter classic;
        classic.set (s);
        classic.prepare (kRate);
        PunchLimiter punch;
        punch.set (true, c.ceilingDb, 60.0f, true);
        punch.prepare (kRate);

        const float ceiling = static_cast<float> (std::pow (10.0, std::clamp (c.ceilingDb, -24.0f, 0.0f) / 20.0));
        Noise noise (77);
        std::vector<float> left (ms (500)), right (left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const float burst = (i / 2400) % 2 == 0 ? c.gain : 0.1f;
            left[i] = noise.next (burst);
            right[i] = noise.next (burst);
        }
        for (int which = 0; which < 2; ++which)
        {
            auto l = left, r = right;
            if (which == 0)
                processStereo (classic, l, r);
            else
                processStereo (punch, l, r);
            ASSERT_TRUE (allFinite (l) && allFinite (r));
            EXPECT_LE (peak (l), ceiling * 1.000001) << which << " " << c.ceilingDb;
            EXPECT_LE (peak (r), ceiling * 1.000001) << which << " " << c.ceilingDb;
        }
    }
}

TEST (MasterLimiters, TwelveKilohertzSineSettlesHalfADecibelUnderTheCeiling)
{
    const auto in = sine (12000.0, kRate, ms (1000), 1.0);
    Limiter classic;
    classic.prepare (kRate);
    auto l = in, r = in;
    processStereo (classic, l, r);
    EXPECT_LE (peak (l), 0.8912509 * 1.000001);

    // The true-peak estimate of the input is above its sample peak; the gain
    // puts that estimate 0.5 dB under the ceiling.
    EXPECT_GT (classic.windowPeak, 1.0f);
    const double outEstimate = toDb (classic.windowPeak) + classic.appliedDb;
    EXPECT_NEAR (outEstimate, -1.5, 0.05);
    EXPECT_NEAR (toDb (peak (l, ms (900))), -1.5 - toDb (classic.windowPeak), 0.05);
}

TEST (MasterLimiters, ClassicHoldsFiftyMillisecondsThenReleasesAtTheReleaseRate)
{
    struct Case
    {
        bool autoRelease;
        double dbPerMs;
    };
    // With auto release the blend has risen a little by then (about a quarter).
    const Case cases[] = { { false, 0.1 }, { true, 0.087 } };
    for (const auto& c : cases)
    {
        LimitSettings s;
        s.autoRelease = c.autoRelease;
        Limiter classic;
        classic.set (s);
        classic.prepare (kRate);
        // A short transient 6 dB over the ceiling, then quiet material.
        std::vector<float> in (ms (10), 1.8f);
        in.resize (ms (300), 0.05f);
        const auto gains = trace<Limiter> (classic, in, [] (const Limiter& lim) { return lim.gainDb; });
        const float deepest = *std::min_element (gains.begin(), gains.end());
        EXPECT_LT (deepest, -6.0f);
        EXPECT_NEAR (gains[ms (10) + ms (38)], deepest, 0.05f);
        // Released at 6 dB per 60 ms = 0.1 dB per ms once the window has passed.
        const double rate = (gains[ms (80)] - gains[ms (70)]) / 10.0;
        EXPECT_NEAR (rate, c.dbPerMs, 0.005);
        EXPECT_EQ (gains.back(), 0.0f);
    }

    // Sustained reduction with auto release: the release slows toward half.
    Limiter slow;
    slow.prepare (kRate);
    std::vector<float> in (ms (3000), 1.8f);
    in.resize (ms (3200), 0.05f);
    const auto gains = trace<Limiter> (slow, in, [] (const Limiter& lim) { return lim.gainDb; });
    const double rate = (gains[ms (3080)] - gains[ms (3070)]) / 10.0;
    EXPECT_GT (rate, 0.045);
    EXPECT_LT (rate, 0.06);
}

TEST (MasterLimiters, OffFadesOutAndPassesUntouched)
{
    LimitSettings s;
    s.on = false;
    Limiter classic;
    classic.set (s);
    classic.prepare (kRate);
    PunchLimiter punch;
    punch.set (false, -1.0f, 60.0f, true);
    punch.prepare (kRate);
    EXPECT_TRUE (classic.silent());
    EXPECT_TRUE (punch.silent());
    auto l = sine (100.0, kRate, 4800, 2.0), r = l;
    const auto in = l;
    auto l2 = l, r2 = r;
    processStereo (classic, l, r);
    processStereo (punch, l2, r2);
    EXPECT_EQ (l, in);
    EXPECT_EQ (l2, in);

    // On after a reset limits from the first sample.
    s.on = true;
    classic.set (s);
    classic.reset();
    punch.set (true, -1.0f, 60.0f, true);
    punch.reset();
    EXPECT_EQ (classic.fade, 1.0f);
    EXPECT_EQ (punch.fade, 1.0f);
    float a = 2.0f, b = -2.0f;
    classic.process (&a, &b, 1);
    EXPECT_FLOAT_EQ (a, 0.8912509f);
    EXPECT_FLOAT_EQ (b, -0.8912509f);
}

TEST (MasterPunchLimiter, WindowSizesFollowTheRate)
{
    struct Case
    {
        double rate;
        unsigned shortLength, shortCount, mediumLength, mediumCount, blockCount;
    };
    const Case cases[] = {
        { 48000.0, 8, 3, 128, 8, 19 },
        { 44100.0, 8, 3, 128, 7, 18 },
        { 96000.0, 16, 3, 256, 8, 38 },
        { 192000.0, 32, 3, 512, 8, 64 },
        { 8000.0, 8, 1, 128, 2, 4 },
    };
    for (const auto& c : cases)
    {
        PunchLimiter p;
        p.prepare (c.rate);
        EXPECT_EQ (p.shortLength, c.shortLength) << c.rate;
        EXPECT_EQ (p.shortCount, c.shortCount) << c.rate;
        EXPECT_EQ (p.mediumLength, c.mediumLength) << c.rate;
        EXPECT_EQ (p.mediumCount, c.mediumCount) << c.rate;
        EXPECT_EQ (p.blockCount, c.blockCount) << c.rate;
        Limiter classic;
        classic.prepare (c.rate);
        EXPECT_EQ (classic.blockCount, c.blockCount) << c.rate;
    }
}

TEST (MasterPunchLimiter, SnareGoesToThePeakStageKickToTheBodyStage)
{
    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    struct Case
    {
        double hz;
        double burstMs;
        bool body;
    };
    const Case cases[] = { { 3000.0, 8.0, false }, { 60.0, 40.0, true } };
    for (const auto& c : cases)
    {
        PunchLimiter punch;
        punch.prepare (kRate);
        auto in = sine (c.hz, kRate, ms (c.burstMs), 2.0 * ceiling);
        in.resize (ms (c.burstMs + 400), 0.0f);
        std::vector<float> bodies, out;
        const auto peaks = trace<PunchLimiter> (punch, in, [] (const PunchLimiter& p) { return p.peakDb; }, &out);
        PunchLimiter again;
        again.prepare (kRate);
        bodies = trace<PunchLimiter> (again, in, [] (const PunchLimiter& p) { return p.bodyDb; });
        ASSERT_TRUE (allFinite (out));
        EXPECT_LE (peak (out), ceiling * 1.000001);

        const float deepestBody = *std::min_element (bodies.begin(), bodies.end());
        const float deepestPeak = *std::min_element (peaks.begin(), peaks.end());
        const std::size_t end = ms (c.burstMs);
        if (c.body)
        {
            EXPECT_LT (deepestBody, -5.0f);
            // Held through the 50 ms window after the kick, then released.
            EXPECT_LT (bodies[end + ms (30)], deepestBody + 0.5f);
            EXPECT_EQ (bodies[end + ms (350)], 0.0f);
        }
        else
        {
            EXPECT_GT (deepestBody, -1.0f);
            EXPECT_LT (deepestPeak, -4.0f);
            // The peak stage lets go within a few milliseconds.
            EXPECT_EQ (peaks[end + ms (5)], 0.0f);
        }
    }
}

TEST (MasterPunchLimiter, SustainedBassSettlesUnderTheCeilingAndReleasesAfterItsHold)
{
    const double ceilingDb = -1.0;
    const double level = std::pow (10.0, (ceilingDb + 3.0) / 20.0);
    PunchLimiter punch;
    punch.prepare (kRate);
    auto in = sine (80.0, kRate, ms (2000), level);
    in.resize (ms (2400), 0.0f);
    std::vector<float> out;
    const auto bodies = trace<PunchLimiter> (punch, in, [] (const PunchLimiter& p) { return p.bodyDb; }, &out);
    ASSERT_TRUE (allFinite (out));
    // The body stage puts the note's peaks 0.5 dB under the ceiling.
    const std::vector<float> settled (out.begin() + static_cast<long> (ms (1500)), out.begin() + static_cast<long> (ms (2000)));
    EXPECT_NEAR (toDb (peak (settled)), ceilingDb - 0.5, 0.15);
    EXPECT_NEAR (punch.peakDb, 0.0f, 1e-6f);
    // Held 50 ms after the note stops, then released.
    const float heldGain = bodies[ms (1999)];
    EXPECT_NEAR (bodies[ms (2040)], heldGain, 0.1f);
    EXPECT_GT (bodies[ms (2200)], heldGain + 0.5f);
    EXPECT_EQ (bodies.back(), 0.0f);
}

TEST (MasterPunchLimiter, ClickIsClampedAndForgotten)
{
    PunchLimiter punch;
    punch.prepare (kRate);
    std::vector<float> in (ms (400), 0.0f);
    in[100] = 1.0f;
    std::vector<float> out;
    const auto totals = trace<PunchLimiter> (punch, in, [] (const PunchLimiter& p) { return p.totalDb; }, &out);
    EXPECT_FLOAT_EQ (out[100], 0.8912509f);
    EXPECT_EQ (totals.back(), 0.0f);
    EXPECT_EQ (punch.bodyDb, 0.0f);
    EXPECT_EQ (punch.peakDb, 0.0f);
}

TEST (MasterLimiters, CeilingGlides)
{
    PunchLimiter punch;
    punch.prepare (kRate);
    punch.set (true, -6.0f, 60.0f, true);
    Limiter classic;
    classic.prepare (kRate);
    LimitSettings s;
    s.ceilingDb = -6.0f;
    classic.set (s);
    std::vector<float> l (ms (40), 0.0f), r (l.size(), 0.0f);
    auto l2 = l, r2 = r;
    processStereo (punch, l, r);
    processStereo (classic, l2, r2);
    // About 40 % of the way after half a time constant of 80 ms.
    EXPECT_GT (punch.ceilingNow, -3.5f);
    EXPECT_LT (punch.ceilingNow, -2.5f);
    EXPECT_NEAR (classic.ceilingNow, punch.ceilingNow, 0.01f);
    std::vector<float> rest (ms (2000), 0.0f), rest2 = rest;
    processStereo (punch, rest, rest2);
    EXPECT_EQ (punch.ceilingNow, -6.0f);
}
