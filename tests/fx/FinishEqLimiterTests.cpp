#include "FinishTestSupport.h"
#include "fx/finish/Eq.h"
#include "fx/finish/Limiter.h"
#include "fx/finish/SteepPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::finish;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

template <typename Processor>
std::vector<float> render (Processor& p, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        float l = in[i], r = in[i];
        p.tick (l, r);
        out[i] = l;
    }
    return out;
}

template <typename Processor>
double measuredGainDb (Processor& p, double hz)
{
    const auto in = sine (hz, kRate, 24000, 0.01);
    const auto out = render (p, in);
    EXPECT_TRUE (allFinite (out));
    return toDb (amplitudeAt (out, hz, kRate, 12000) / amplitudeAt (in, hz, kRate, 12000));
}
} // namespace

TEST (FinishSteepPass, DrawnResponse)
{
    struct Case
    {
        HighPassSlope slope;
        double ratio; // hz / corner
        double db;
        double tolerance;
    };
    const Case cases[] = {
        { HighPassSlope::DB12, 1.0, 20.0 * std::log10 (0.85), 0.01 },
        { HighPassSlope::DB24, 1.0, -3.01, 0.01 },
        { HighPassSlope::DB48, 1.0, -3.01, 0.01 },
        { HighPassSlope::DB24, 0.5, -24.1, 0.1 }, // Butterworth: 10 log10 (1 + 2^8)
        { HighPassSlope::DB48, 0.5, -48.2, 0.1 },
        { HighPassSlope::DB24, 10.0, 0.0, 0.01 },
        { HighPassSlope::DB48, 10.0, 0.0, 0.01 },
        { static_cast<HighPassSlope> (7), 1.0, -3.01, 0.01 }, // outside the enumeration: the 48 dB slope
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SteepPass::responseDb (c.slope, 200.0f, static_cast<float> (200.0 * c.ratio)), c.db, c.tolerance)
            << nameOf (c.slope) << " at " << c.ratio;
    EXPECT_TRUE (std::isfinite (SteepPass::responseDb (HighPassSlope::DB24, 0.0f, 0.0f)));
    EXPECT_TRUE (std::isfinite (SteepPass::responseDb (HighPassSlope::DB12, 1000.0f, std::nanf (""))));
    EXPECT_EQ (nameOf (HighPassSlope::DB48), "48 DB");
    EXPECT_EQ (nameOf (static_cast<HighPassSlope> (3)), "");
}

TEST (FinishSteepPass, FilterMatchesItsPrototype)
{
    for (auto slope : { HighPassSlope::DB24, HighPassSlope::DB48 })
        for (double ratio : { 0.5, 1.0, 4.0 })
        {
            SteepPass hp;
            hp.prepare (kRate);
            hp.set (500.0f, slope);
            EXPECT_NEAR (measuredGainDb (hp, 500.0 * ratio), SteepPass::responseDb (slope, 500.0f, static_cast<float> (500.0 * ratio)),
                         0.1)
                << nameOf (slope) << " at " << ratio;
        }

    // The 24 dB slope leaves the second pair of sections alone.
    SteepPass hp;
    hp.prepare (kRate);
    hp.set (300.0f, HighPassSlope::DB24);
    measuredGainDb (hp, 100.0);
    for (std::size_t i : { 2u, 3u, 6u, 7u })
    {
        EXPECT_EQ (hp.sections[i].s1, 0.0f);
        EXPECT_EQ (hp.sections[i].g, 0.0f);
    }
    EXPECT_NE (hp.sections[5].s1, 0.0f);
}

TEST (FinishEq, ZeroGainIsTransparentForEveryModel)
{
    Noise noise;
    for (auto model : { EqModel::PASSIVE, EqModel::SURGICAL, EqModel::RESONANT })
    {
        Eq eq;
        eq.prepare (kRate);
        eq.setModel (model);
        eq.setControls ({ 2000.0f, 0.0f, qOf (model, 0.8f) });
        for (int i = 0; i < 2000; ++i)
        {
            const float x = noise.next (), y = noise.next();
            float l = x, r = y;
            eq.tick (l, r);
            ASSERT_EQ (l, x) << nameOf (model);
            ASSERT_EQ (r, y) << nameOf (model);
        }
    }
}

TEST (FinishEq, FilterMatchesItsDrawnResponse)
{
    struct Case
    {
        EqModel model;
        float gainDb;
        float qKnob;
    };
    const Case cases[] = { { EqModel::PASSIVE, 12.0f, 0.3f },  { EqModel::PASSIVE, -9.0f, 0.6f },
                           { EqModel::SURGICAL, 12.0f, 0.5f }, { EqModel::SURGICAL, -15.0f, 1.0f },
                           { EqModel::RESONANT, 6.0f, 0.4f } };
    for (const auto& c : cases)
    {
        Eq eq;
        eq.prepare (kRate);
        eq.setModel (c.model);
        eq.setControls ({ 1000.0f, c.gainDb, qOf (c.model, c.qKnob) });
        for (double hz : { 250.0, 1000.0, 2500.0, 8000.0 })
        {
            Eq fresh = eq;
            EXPECT_NEAR (measuredGainDb (fresh, hz), eq.responseDb (static_cast<float> (hz)), 0.05)
                << nameOf (c.model) << " " << c.gainDb << " dB at " << hz;
        }
        if (c.model != EqModel::PASSIVE)
        {
            EXPECT_NEAR (eq.responseDb (1000.0f), c.gainDb, 1e-3f) << nameOf (c.model);
        }
    }

    // PASSIVE at +12 dB, Q knob 0.3: an opposite dip of -3.84 dB at 3.2 times the centre.
    Eq passive;
    passive.prepare (kRate);
    passive.setControls ({ 1000.0f, 12.0f, qOf (EqModel::PASSIVE, 0.3f) });
    Eq dipOnly;
    dipOnly.prepare (kRate);
    dipOnly.setModel (EqModel::SURGICAL);
    dipOnly.setControls ({ 1000.0f * std::exp2 (1.9f - 0.5f * 0.25f * std::pow (6.4f, 0.3f)), -3.84f, 0.675f });
    EXPECT_NEAR (passive.partner.target.g, dipOnly.main.target.g, 1e-5f);
    EXPECT_NEAR (passive.partner.target.k, dipOnly.main.target.k, 3e-3f);
    EXPECT_NEAR (passive.partner.target.m, dipOnly.main.target.m, 3e-3f);

    // SURGICAL boosts are wider than its cuts of the same knob.
    Eq boost, cut;
    for (Eq* e : { &boost, &cut })
    {
        e->prepare (kRate);
        e->setModel (EqModel::SURGICAL);
    }
    boost.setControls ({ 1000.0f, 12.0f, qOf (EqModel::SURGICAL, 0.5f) });
    cut.setControls ({ 1000.0f, -12.0f, qOf (EqModel::SURGICAL, 0.5f) });
    EXPECT_GT (boost.responseDb (2000.0f), -cut.responseDb (2000.0f) + 1.0f);
}

TEST (FinishEq, LandsOnFirstControlsThenGlides)
{
    Eq eq;
    eq.prepare (kRate);
    eq.setModel (EqModel::SURGICAL);
    eq.setControls ({ 1000.0f, 6.0f, 1.0f });
    EXPECT_EQ (eq.main.current.m, eq.main.target.m);
    const float from = eq.main.current.m;
    eq.setControls ({ 1000.0f, -6.0f, 1.0f });
    for (int i = 0; i < 8; ++i)
    {
        float l = 0.0f, r = 0.0f;
        eq.tick (l, r);
    }
    const float share = (eq.main.current.m - from) / (eq.main.target.m - from);
    EXPECT_NEAR (share, 1.0f - std::pow (7.0f / 8.0f, 8.0f), 1e-4f); // about 66 %

    eq.reset();
    eq.setControls ({ 1000.0f, 6.0f, 1.0f });
    EXPECT_EQ (eq.main.current.m, eq.main.target.m);
}

TEST (FinishEq, ResonantBoostSaturatesWithinTwo)
{
    Eq eq;
    eq.prepare (kRate);
    eq.setModel (EqModel::RESONANT);
    eq.setControls ({ 200.0f, 15.0f, qOf (EqModel::RESONANT, 1.0f) });
    const auto in = sine (200.0, kRate, 9600, 4.0);
    const auto out = render (eq, in);
    ASSERT_TRUE (allFinite (out));
    double largest = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
        largest = std::max (largest, static_cast<double> (std::abs (out[i] - in[i])));
    EXPECT_LE (largest, 2.0);
    EXPECT_GT (largest, 1.5);
}

TEST (FinishEq, QLawsAndNames)
{
    struct Case
    {
        EqModel model;
        float low, high;
    };
    const Case cases[] = { { EqModel::PASSIVE, 0.25f, 1.6f }, { EqModel::SURGICAL, 0.7f, 16.0f }, { EqModel::RESONANT, 0.4f, 8.0f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (qOf (c.model, -1.0f), c.low, 1e-5f);
        EXPECT_NEAR (qOf (c.model, 3.0f), c.high, 1e-4f);
    }
    EXPECT_EQ (qOf (static_cast<EqModel> (5), 0.3f), 0.7f);
    EXPECT_EQ (nameOf (EqModel::RESONANT), "RESONANT");
    EXPECT_EQ (nameOf (static_cast<EqModel> (3)), "");
    Eq eq;
    eq.setModel (static_cast<EqModel> (3));
    EXPECT_EQ (eq.model, EqModel::PASSIVE);
}

TEST (FinishLimiter, AmountLaw)
{
    struct Case
    {
        float amount;
        float driveDb, makeUpDb, releaseMs;
    };
    const Case cases[] = { { 0.0f, 0.0f, 0.0f, 200.0f }, { 0.15f, 0.0f, 0.0f, 200.0f }, { 1.0f, 14.0f, -7.7f, 60.0f },
                           { 0.575f, 7.0f, -3.85f, 130.0f }, { 3.0f, 14.0f, -7.7f, 60.0f } };
    for (const auto& c : cases)
    {
        Limiter lim;
        lim.setAmount (c.amount);
        lim.prepare (kRate);
        EXPECT_NEAR (toDb (lim.drive), c.driveDb, 1e-3) << c.amount;
        EXPECT_NEAR (toDb (lim.makeUp), c.makeUpDb, 1e-3) << c.amount;
        EXPECT_NEAR (lim.releaseCoeff, 1.0 - std::exp (-1.0 / (c.releaseMs / 1000.0 * kRate)), 1e-7) << c.amount;
    }
}

TEST (FinishLimiter, LookAheadIsOneMillisecondWithinItsRing)
{
    struct Case
    {
        double rate;
        std::uint32_t lookAhead;
    };
    const Case cases[] = { { 44100.0, 44 }, { 48000.0, 48 }, { 192000.0, 192 }, { 255500.0, 255 }, { 384000.0, 255 }, { 1200.0, 1 } };
    for (const auto& c : cases)
    {
        Limiter lim;
        lim.prepare (c.rate);
        EXPECT_EQ (lim.lookAhead, c.lookAhead) << c.rate;
        EXPECT_EQ (lim.holdSamples, static_cast<std::uint32_t> (std::lround (0.02 * c.rate))) << c.rate;
    }
}

TEST (FinishLimiter, NeverAboveTheCeilingBeforeMakeUp)
{
    for (double rate : { 48000.0, 384000.0 })
        for (float amount : { 0.1f, 0.5f, 1.0f })
        {
            Limiter lim;
            lim.setAmount (amount);
            lim.prepare (rate);
            Noise noise (3);
            for (int i = 0; i < 48000; ++i)
            {
                const float level = (i / 2000) % 3 == 0 ? 6.0f : (i / 2000) % 3 == 1 ? 0.3f : 1.5f;
                float l = noise.next (level), r = noise.next (level);
                const float db = lim.tick (l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r) && std::isfinite (db));
                ASSERT_LE (std::abs (l), 0.98f * lim.makeUp * 1.00001f) << amount << " at " << i;
                ASSERT_LE (std::abs (r), 0.98f * lim.makeUp * 1.00001f) << amount << " at " << i;
                ASSERT_LE (db, 0.0f);
            }
        }
}

TEST (FinishLimiter, ClickIsCaughtExactlyAsItLeavesTheDelayThenHeldAndReleased)
{
    Limiter lim;
    lim.setAmount (0.1f); // no drive, no make-up
    lim.prepare (kRate);
    const std::uint32_t L = lim.lookAhead;
    const std::size_t click = 1000;
    const double caught = toDb (0.98 / 2.0);
    std::vector<float> out;
    std::vector<float> reduction;
    for (std::size_t i = 0; i < click + 6000; ++i)
    {
        float l = i == click ? 2.0f : 0.0f, r = 0.0f;
        reduction.push_back (lim.tick (l, r));
        out.push_back (l);
    }
    EXPECT_EQ (out[click], 0.0f);
    EXPECT_NEAR (out[click + L], 0.98f, 1e-5f);
    EXPECT_NEAR (reduction[click + L], caught, 1e-4);
    EXPECT_GT (reduction[click + L - 1], caught + 0.01); // the box average falls to it over L + 1 samples
    EXPECT_NEAR (reduction[click + L + lim.holdSamples - 10], caught, 1e-3); // held 20 ms
    EXPECT_GT (reduction[click + L + lim.holdSamples + 1000], caught + 0.1); // then released
}

TEST (FinishLimiter, RestsWhenTurnedDownAndComesBackClean)
{
    Limiter lim;
    lim.setAmount (1.0f);
    lim.prepare (kRate);
    Noise noise;
    auto run = [&] (int count, std::vector<float>* inputs, std::vector<float>* outputs) {
        for (int i = 0; i < count; ++i)
        {
            const float x = noise.next (0.9f);
            float l = x, r = x;
            lim.tick (l, r);
            if (inputs)
                inputs->push_back (x);
            if (outputs)
                outputs->push_back (l);
        }
    };
    run (4800, nullptr, nullptr);
    lim.setAmount (0.0f);
    run (static_cast<int> (0.02 * kRate) + 1, nullptr, nullptr);
    EXPECT_EQ (lim.mix, 0.0f); // dry after 20 ms

    // Back up: the state is cleared, the look-ahead fills for L + 1 samples with
    // the input untouched, then the limited signal fades in over 20 ms.
    lim.setAmount (1.0f);
    std::vector<float> in, out;
    run (static_cast<int> (lim.lookAhead) + 1, &in, &out);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (out[i], in[i]) << i;
    EXPECT_EQ (lim.mix, 0.0f);
    run (static_cast<int> (0.02 * kRate) - 2, nullptr, nullptr);
    EXPECT_GT (lim.mix, 0.9f);
    EXPECT_LT (lim.mix, 1.0f);
    run (4, nullptr, nullptr);
    EXPECT_EQ (lim.mix, 1.0f);
}
