// The finish stage's DUCK (the law and its control) and GAIN section.

#include "FinishTestSupport.h"
#include "fx/finish/Duck.h"
#include "fx/finish/GainSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::finish;

namespace
{
constexpr double kRate = 48000.0;

DuckControls quarter (float depthDb = 20.0f)
{
    DuckControls c;
    c.rate = 3;
    c.depthDb = depthDb;
    c.lead = 0.15f;
    c.hold = 0.105f;
    c.rise = 0.36f;
    return c;
}

// Runs a duck for a number of control blocks from a song position; returns the
// gain of every sample.
std::vector<float> runDuck (Duck& duck, const DuckControls& controls, double& position, int blocks)
{
    std::vector<float> gains;
    for (int b = 0; b < blocks; ++b)
    {
        duck.control (controls, position, 8);
        for (int i = 0; i < 8; ++i)
        {
            gains.push_back (duck.active ? duck.gain : 1.0f);
            if (duck.active)
                duck.gain += duck.gainStep;
        }
        position += 8 * duck.beatsPerSample;
    }
    return gains;
}
} // namespace

TEST (FinishDuck, LawAtTheGridPointAndItsBottom)
{
    const DuckControls c = quarter();
    // 120 BPM, 1/4: period 0.5 s; hold 52.5 ms = 0.105 beats.
    EXPECT_NEAR (duckShare (4.0, 120.0f, c), 0.5f, 1e-5f);
    EXPECT_NEAR (duckShare (4.105, 120.0f, c), 1.0f, 1e-5f);
    EXPECT_LT (duckShare (4.09, 120.0f, c), 0.999f);
    EXPECT_LT (duckShare (4.12, 120.0f, c), 0.999f);
    EXPECT_NEAR (duckShare (4.0 - 0.3, 120.0f, c), 0.0f, 1e-6f) << "the lead starts 150 ms before the point";
    EXPECT_NEAR (duckShare (4.0 - 0.15, 120.0f, c), 0.25f, 1e-4f) << "a straight lead-in";
    // The rise ends 0.105 + 0.36 of a period after the point, with zero slope.
    EXPECT_NEAR (duckShare (4.0 + 0.465 * 1.0 + 0.001, 120.0f, c), 0.0f, 1e-6f);

    EXPECT_EQ (duckRateBeats (9), 4.0f);
    EXPECT_EQ (duckRateName (9), "1/1");
    EXPECT_EQ (duckRateName (0), "1/16");
    EXPECT_EQ (duckRateBeats (2), 0.75f);
}

TEST (FinishDuck, LawShapes)
{
    struct Case
    {
        const char* what;
        std::uint32_t rate;
        float lead, hold, rise;
    };
    const Case cases[] = {
        { "no lead", 3, 0.0f, 0.1f, 0.3f },
        { "rise longer than the period", 0, 0.25f, 0.5f, 1.0f },
        { "long lead on 1/16", 0, 0.25f, 0.0f, 0.0f },
        { "whole note", 6, 0.1f, 0.2f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DuckControls d;
        d.rate = c.rate;
        d.lead = c.lead;
        d.hold = c.hold;
        d.rise = c.rise;
        float lowest = 1.0f, highest = 0.0f;
        for (double p = -3.0; p < 9.0; p += 0.001)
        {
            const float s = duckShare (p, 133.0f, d);
            ASSERT_TRUE (std::isfinite (s));
            lowest = std::min (lowest, s);
            highest = std::max (highest, s);
        }
        EXPECT_GE (lowest, 0.0f);
        EXPECT_LE (highest, 1.0f);
        EXPECT_GT (highest, 0.99f);
    }

    // Without a lead the dip starts exactly at the grid point, from 0.
    DuckControls noLead = quarter();
    noLead.lead = 0.0f;
    EXPECT_EQ (duckShare (8.0, 120.0f, noLead), 0.0f);
    EXPECT_EQ (duckShare (7.999, 120.0f, noLead), 0.0f);
    EXPECT_GT (duckShare (8.01, 120.0f, noLead), 0.0f);
}

TEST (FinishDuck, StoppedTransportNeverDips)
{
    Duck duck;
    duck.prepare (kRate);
    duck.setTransport (0.0, 120.0f, false);
    double position = 0.0;
    const auto gains = runDuck (duck, quarter (30.0f), position, 12000); // 2 s
    for (float g : gains)
        ASSERT_EQ (g, 1.0f);
    EXPECT_EQ (duck.lastLawDb, 0.0f);
}

TEST (FinishDuck, DepthGrowsSmoothlyAndRestsAgain)
{
    Duck duck;
    duck.prepare (kRate);
    duck.setTransport (4.0, 120.0f, true);
    double position = 4.105; // at the bottom of the law
    runDuck (duck, quarter (0.0f), position, 4);
    EXPECT_FALSE (duck.active);
    position = 4.105;
    duck.control (quarter (20.0f), position, 8);
    EXPECT_TRUE (duck.active);
    EXPECT_GT (duck.lastLawDb, -0.5f) << "starts from depth 0 after resting";

    position = 4.105;
    auto gains = runDuck (duck, quarter (20.0f), position, 6000);
    float biggestStep = 0.0f;
    for (std::size_t i = 1; i < gains.size(); ++i)
        biggestStep = std::max (biggestStep, std::abs (gains[i] - gains[i - 1]));
    EXPECT_LT (biggestStep, 0.01f) << "never stepping";
    float deepest = 1.0f;
    for (float g : gains)
        deepest = std::min (deepest, g);
    EXPECT_NEAR (finishtest::toDb (deepest), -20.0, 0.1);

    // Back to depth 0: it glides out and rests at unity.
    gains = runDuck (duck, quarter (0.0f), position, 2000);
    EXPECT_FALSE (duck.active);
    EXPECT_EQ (duck.gain, 1.0f);
    EXPECT_EQ (duck.lastLawDb, 0.0f);
}

TEST (FinishDuck, JumpOfTheSongPositionIsBlendedOver25Ms)
{
    Duck duck;
    duck.prepare (kRate);
    duck.setTransport (0.0, 120.0f, true);
    double position = 4.09;
    runDuck (duck, quarter (20.0f), position, 2);
    EXPECT_LT (duck.lastLawDb, -15.0f);
    const float before = duck.lastLawDb;

    // Jump to the middle of a period, where the law is 0.
    duck.setTransport (6.6, 120.0f, true);
    position = 6.6;
    duck.control (quarter (20.0f), position, 8);
    EXPECT_NEAR (duck.lastLawDb, before, 0.5f) << "no step at the jump";
    position += 8 * duck.beatsPerSample;
    runDuck (duck, quarter (20.0f), position, 149);
    EXPECT_GT (duck.lastLawDb, -0.01f) << "blended away within 25 ms";
    EXPECT_NEAR (duck.phase, static_cast<float> (position - 7.0), 1e-3f);
}

namespace
{
// A sine of the given peak on both channels for seconds; returns the output
// peak over the last tenth of a second.
float runGain (GainSection& section, const GainControls& controls, float peak, double seconds)
{
    const auto total = static_cast<int> (seconds * kRate);
    float outPeak = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        if (i % 8 == 0)
            section.control (controls, 8);
        float l = peak * static_cast<float> (std::sin (2.0 * finishtest::kPi * 220.0 * i / kRate));
        float r = l;
        section.sampleStep (l, r);
        if (i > total - static_cast<int> (0.1 * kRate))
            outPeak = std::max (outPeak, std::abs (l));
    }
    return outPeak;
}
} // namespace

TEST (FinishGain, OffAppliesNothingAndPublishesSilence)
{
    GainSection section;
    section.prepare (kRate);
    GainControls c;
    c.mix = 0.3f;
    const float out = runGain (section, c, 0.5f, 0.2);
    EXPECT_NEAR (out, 0.5f, 1e-4f);
    EXPECT_FALSE (section.active);
    EXPECT_EQ (section.levelDb, -120.0f);
    EXPECT_FALSE (section.shown);
    EXPECT_GT (section.slowMeanSquare, 0.0f) << "the detectors listen all the same";
}

TEST (FinishGain, CeilingTakesBackOnlyWhatWasAdded)
{
    struct Case
    {
        float inPeakDb;
        float expectGainDb;
    };
    const Case cases[] = { { -12.0f, 6.0f }, { -3.0f, 0.0f }, { -24.0f, 12.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inPeakDb);
        GainSection section;
        section.prepare (kRate);
        GainControls g;
        g.inDb = 12.0f;
        g.ceilingDb = -6.0f;
        const float peak = std::pow (10.0f, c.inPeakDb / 20.0f);
        const float out = runGain (section, g, peak, 1.0);
        EXPECT_NEAR (finishtest::toDb (out / peak), c.expectGainDb, 0.3);
        EXPECT_TRUE (section.shown);
    }
}

TEST (FinishGain, DownwardExpansionUnderTheKnee)
{
    GainSection section;
    section.prepare (kRate);
    GainControls g;
    g.upward = -1.0f;
    g.targetDb = -18.0f; // knee at -22 dB
    // A sine whose mean square ((l^2 + r^2) / 2) sits at -32 dB: 10 dB under the knee.
    const float amplitude = std::sqrt (2.0f * std::pow (10.0f, -3.2f));
    const float out = runGain (section, g, amplitude, 1.0);
    EXPECT_NEAR (section.upwardDbShown, -20.0f, 0.3f);
    EXPECT_NEAR (finishtest::toDb (out / amplitude), -20.0, 0.3);

    GainSection up;
    up.prepare (kRate);
    g.upward = 1.0f;
    runGain (up, g, amplitude, 1.0);
    EXPECT_NEAR (up.upwardDbShown, 7.5f, 0.3f) << "1:4 raises 10 dB under the knee by 7.5 dB";
}

TEST (FinishGain, AutomaticGainRidesTowardTheTargetAndCarries)
{
    GainSection section;
    section.prepare (kRate);
    GainControls g;
    g.autoAmount = 1.0f;
    g.targetDb = -18.0f;
    g.speedSeconds = 0.2f;
    g.ceilingDb = 0.0f;
    const float amplitude = std::sqrt (2.0f * std::pow (10.0f, -3.0f)); // -30 dB mean square
    runGain (section, g, amplitude, 3.0);
    EXPECT_NEAR (section.autoDbShown, 12.0f, 0.5f);

    GainSection fresh, never;
    fresh.prepare (kRate);
    never.prepare (kRate);
    fresh.carryFrom (never);
    EXPECT_EQ (fresh.autoDb, 0.0f) << "a section that never ran gives nothing";
    fresh.carryFrom (section);
    EXPECT_EQ (fresh.autoDb, section.autoDb);
    EXPECT_EQ (fresh.slowMeanSquare, section.slowMeanSquare);
}
