#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace shelltest;

float rampAt (std::uint64_t sample) { return (float) (sample % 4096) / 4096.0f; }

// Tracks 0 and 1 are takers playing ramps; track 2 a probe that sounds steadily.
struct Takers
{
    explicit Takers (unsigned block) : rig (block)
    {
        rig.setProbe (0, ramp);
        rig.setProbe (1, ramp);
        rig.setProbe (2, probe);
        rig.queue (2, 0);
        a = rig.current (0);
        b = rig.current (1);
    }
    Rig rig;
    Probe* a = nullptr;
    Probe* b = nullptr;
};

TEST (ShellCross, ATakerHearsAnotherTakerLateAndOtherTracksAtOnce)
{
    struct Case
    {
        unsigned block;
        unsigned delay;
    };
    const Case cases[] = { { 256, 2048 }, { 4096, 4096 } }; // longer blocks hear one block late
    for (const auto& c : cases)
    {
        Takers t (c.block);
        t.b->takes[0] = 1.0f; // B takes A
        t.b->takes[2] = 0.5f; // and the probe track
        t.b->takes[1] = 1.0f; // never itself
        const unsigned blocks = 24576 / c.block;
        for (unsigned k = 0; k < blocks; ++k)
            t.rig.block();
        ASSERT_TRUE (t.rig.finite());

        // Once the gain has settled (5 ms time constant), B's cross input is A's
        // ramp exactly `delay` samples late, and nothing of itself.
        for (std::uint64_t s = 12288; s < 24576; s += 97)
            ASSERT_FLOAT_EQ (t.b->heardCross[s], rampAt (s - c.delay)) << "block " << c.block << " sample " << s;
        // The probe track rendered first in the same block: heard at once.
        const float probeLevel = t.rig.left[2][c.block - 1];
        ASSERT_GT (probeLevel, 0.05f);
        EXPECT_FLOAT_EQ (t.b->heardExternal[24575], 0.5f * probeLevel);
        EXPECT_EQ (t.rig.shell->takeGain[1][1], 0.0f);
        EXPECT_EQ (t.a->heardCross[20000], 0.0f) << "A takes nothing";
        EXPECT_EQ (t.rig.shell->crossWrite, 24576u);
    }
}

TEST (ShellCross, TakeGainMovesWithAFiveMillisecondTimeConstantThenHoldsExactly)
{
    Takers t (1);
    t.b->takes[2] = 1.0f;
    t.rig.block();
    const float k = t.rig.shell->smoothing;
    EXPECT_NEAR (k, 1.0 - std::exp (-1.0 / (48000.0 * 0.005)), 1e-7);
    EXPECT_FLOAT_EQ (t.rig.shell->takeGain[1][2], k);

    t.rig.resize (256);
    t.rig.block();
    // After 257 samples (about 5.35 ms) the gain is 1 - (1 - k)^257, about 1 - e^-1.07.
    EXPECT_NEAR (t.rig.shell->takeGain[1][2], 1.0 - std::pow (1.0 - k, 257.0), 1e-4);
    for (int i = 0; i < 40; ++i)
        t.rig.block();
    EXPECT_EQ (t.rig.shell->takeGain[1][2], 1.0f) << "within 1e-6 it holds exactly";

    t.b->takes[2] = 0.0f;
    for (int i = 0; i < 40; ++i)
        t.rig.block();
    EXPECT_EQ (t.rig.shell->takeGain[1][2], 0.0f);
}

TEST (ShellCross, WithoutTakersTheRingsKeepTheirContents)
{
    Takers t (256);
    t.b->takes[0] = 1.0f;
    for (int i = 0; i < 4; ++i)
        t.rig.block();
    const auto kept = t.rig.shell->crossHistL[0];
    const auto written = t.rig.shell->crossWrite;
    t.rig.shell->tracks[0].setMachineFrom (probe, 0, &makeProbe);
    t.rig.shell->tracks[1].setMachineFrom (probe, 0, &makeProbe);
    t.rig.block();
    EXPECT_EQ (t.rig.shell->crossHistL[0], kept);
    EXPECT_EQ (t.rig.shell->crossWrite, written);
}
} // namespace
