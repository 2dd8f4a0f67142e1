#include "engine/FastRate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fr = engine::fastrate;

namespace
{
float syncedRate (unsigned division) { return (float) ((division + 0.5) * 0.5 / 22.0 + 0.5); }
} // namespace

TEST (FastRate, ConvertingToTheModeARateHasReturnsTheSameFloat)
{
    for (const float rate : { 0.0f, 0.3f, 0.4999f, 0.5f, 0.77f, 1.0f, fr::rateOfCode (61444), fr::rateOfCode (1500) })
    {
        const auto mode = fr::modeOf (rate);
        EXPECT_EQ (fr::inMode (rate, mode, 440.0f, 133.0f, 3.0f), rate) << rate;
    }
}

TEST (FastRate, ModesMeetAtTheNearestFrequency)
{
    // 2000 Hz is faster than every division: the fastest, 1/16T at 12 Hz.
    const float synced = fr::inMode (0.0f, fr::Mode::synced, 440.0f, 120.0f, 4.0f);
    EXPECT_EQ (fr::modeOf (synced), fr::Mode::synced);
    EXPECT_EQ (fr::divisionOf (synced), 0u);
    EXPECT_NEAR (fr::frequency (synced, 440.0f, 120.0f, 4.0f), 12.0, 1e-9);

    // Anything under 4 Hz is as slow as free goes.
    EXPECT_EQ (fr::inMode (syncedRate (12), fr::Mode::free, 440.0f, 120.0f, 4.0f), 0.4999f);
    // One bar at 120 BPM (0.5 Hz) against a note of 0.5 Hz: the note counts as 1 Hz.
    EXPECT_EQ (fr::codeOf (fr::inMode (syncedRate (12), fr::Mode::ratio, 0.5f, 120.0f, 4.0f)), 500u);
    // 440 Hz against 660 Hz comes out within a hair of 2/3 and takes the fraction's code.
    const float free440 = (float) (std::log (440.0 / 2000.0) / std::log (0.002) * 0.5);
    EXPECT_EQ (fr::codeOf (fr::inMode (free440, fr::Mode::ratio, 660.0f, 120.0f, 4.0f)), 61444u);
    // Ratios from 1 up round to hundredths.
    EXPECT_EQ (fr::codeOf (fr::inMode (free440, fr::Mode::ratio, 300.0f, 120.0f, 4.0f)), 1470u);
}

TEST (FastRate, TheDialBoundaryAndTheRateCodes)
{
    EXPECT_EQ (fr::modeOf (0.5f), fr::Mode::synced);
    EXPECT_EQ (fr::divisionOf (0.5f), 0u);
    EXPECT_EQ (fr::modeOf (0.4999f), fr::Mode::free);
    EXPECT_EQ (fr::divisionOf (1.0f), 21u);
    // Codes outside the ranges read as their nearest end.
    EXPECT_EQ (fr::codeOf (fr::rateOfCode (20)), 50u);
    EXPECT_EQ (fr::codeOf (fr::rateOfCode (9000)), 8000u);
    EXPECT_EQ (fr::codeOf (fr::rateOfCode (65535)), 61448u);
}

TEST (FastRate, TurningTheRatioStopsOnDetentsAndFineStepsByThousandths)
{
    // Coarse, x1 upwards by a tenth of the dial: the first detent passed, not the target.
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (1000), 0.1f, false)), 875u);
    // Downwards from x1 the first detent passed is x1.25.
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (1000), -0.05f, false)), 1250u);
    // A turn that crosses nothing lands on the dial's own value.
    const float between = fr::turned (fr::rateOfCode (7100), -0.001f, false);
    EXPECT_EQ (fr::codeOf (between), 7140u); // 7.136 on the dial, to hundredths from 1 up
    // Fine: one tick on 1/16 leaves the fraction for 62 thousandths.
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (61440), 0.00078125f, true)), 62u);
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (61440), -2.0f * 0.00078125f, true)), 65u);
    // A fine delta that rounds to no tick leaves the code as it was.
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (61440), 0.0003f, true)), 61440u);
    // The ends hold.
    EXPECT_EQ (fr::codeOf (fr::turned (fr::rateOfCode (50), 1.0f, false)), 50u);
}

TEST (FastRate, SimpleBetweenPicksTheCrossedDetentNearestTheStart)
{
    EXPECT_EQ (fr::simpleBetween (0.40, 0.60), 1000u);  // x1 sits at 0.4097
    EXPECT_EQ (fr::simpleBetween (0.41, 0.60), 875u);
    EXPECT_EQ (fr::simpleBetween (0.60, 0.40), 500u);   // x0.5 at 0.5463 comes before 2/3 going down
    EXPECT_EQ (fr::simpleBetween (0.50, 0.40), 61444u); // 2/3 at 0.48962
    EXPECT_EQ (fr::simpleBetween (0.401, 0.402), 0u);
    // Starting exactly on a detent does not count it as crossed.
    EXPECT_EQ (fr::simpleBetween (fr::g_simplePositions[4], fr::g_simplePositions[4] + 0.001), 0u);
}

TEST (FastRate, LengthFollowsTheSyncedBars)
{
    struct Case
    {
        float rate;
        std::uint8_t length;
    };
    const Case cases[] = { { 0.2f, 0 },           { syncedRate (0), 0 },  { syncedRate (14), 0 }, { syncedRate (15), 1 },
                           { syncedRate (17), 3 }, { syncedRate (20), 6 }, { syncedRate (21), 7 }, { fr::rateOfCode (900), 7 } };
    for (const auto& c : cases)
        EXPECT_EQ (fr::lengthFor (c.rate), c.length) << c.rate;
}
