// Counts heap allocations while the finish and master modules process.

#include "FinishTestSupport.h"
#include "fx/finish/BandTools.h"
#include "fx/finish/Color.h"
#include "fx/finish/Dynamics.h"
#include "fx/finish/Eq.h"
#include "fx/finish/Limiter.h"
#include "fx/finish/SecondBand.h"
#include "fx/finish/SteepPass.h"
#include "fx/master/Clipper.h"

#include "AllocCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv::fx::finish;
using namespace qv::fx::master;

TEST (FinishAllocations, CounterSeesAnAllocation)
{
    kavrotest::AllocationCounter counter;
    std::vector<int> v (16);
    EXPECT_EQ (counter.count(), 1u);
}

TEST (FinishAllocations, ProcessingNeverAllocates)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    // Everything is built and prepared first: allocation is allowed there.
    std::vector<Dynamics> dynamics (8);
    std::vector<Color> colours (8);
    Eq eq;
    SteepPass steep;
    Limiter limiter;
    SecondBand band;
    BandTools tools;
    Clipper clipper;
    for (std::size_t m = 0; m < 8; ++m)
    {
        dynamics[m].prepare (rate);
        dynamics[m].setModel (static_cast<DynamicsModel> (m));
        colours[m].prepare (rate);
        colours[m].setModel (static_cast<ColorModel> (m));
    }
    eq.prepare (rate);
    steep.prepare (rate);
    limiter.prepare (rate);
    band.prepare (rate);
    tools.prepare (rate);
    clipper.prepare (rate);
    std::vector<float> left (block), right (block);
    finishtest::Noise noise;

    kavrotest::AllocationCounter counter;
    for (int b = 0; b < 40; ++b)
    {
        const float knob = static_cast<float> (b % 10) / 9.0f;
        for (std::size_t m = 0; m < 8; ++m)
        {
            DynamicsControls dc;
            dc.amount = knob;
            dc.character = 1.0f - knob;
            dc.keyed = b % 4 == 3;
            dc.keyHighPass = b % 2 == 0;
            dynamics[m].setControls (dc);
            ColorControls cc;
            cc.drive = knob;
            cc.bias = knob - 0.5f;
            colours[m].setControls (cc);
            for (int i = 0; i < block; ++i)
            {
                float l = noise.next (0.8f), r = noise.next (0.8f);
                dynamics[m].tick (l, r, l, r);
                colours[m].tick (l, r);
            }
        }
        // A hand-over as the finish stage makes it.
        dynamics[1].takeMakeupFrom (dynamics[0]);
        dynamics[1].takeLevelStateFrom (dynamics[0]);

        eq.setModel (static_cast<EqModel> (b % 3));
        steep.set (80.0f + 10.0f * knob, b % 2 ? HighPassSlope::DB24 : HighPassSlope::DB48);
        limiter.setAmount (b % 8 < 5 ? knob : 0.0f);
        SecondBandControls sc;
        sc.gainDb = b % 6 < 3 ? 6.0f * knob : 0.0f;
        sc.type = static_cast<BandType> (b % 3);
        BandToolControls tc;
        tc.saturation = knob;
        tc.mode = static_cast<BandMode> (b % 3);
        tc.shape = sc.type;
        clipper.set ({ b % 5 != 4, 12.0f * knob, knob }, -1.0f);

        for (int i = 0; i < block; ++i)
        {
            if (i % 8 == 0)
            {
                eq.setControls ({ 1000.0f, 12.0f * knob - 6.0f, qOf (eq.model, knob) });
                band.control (sc, tc.saturation > 0.0f);
                tools.control (tc);
            }
            float l = noise.next (1.5f), r = noise.next (1.5f);
            left[static_cast<std::size_t> (i)] = l;
            right[static_cast<std::size_t> (i)] = r;
            steep.tick (l, r);
            eq.tick (l, r);
            const float dl = l, dr = r;
            if (band.active)
            {
                band.tick (l, r);
                if (tools.active)
                    tools.tick (dl, dr, l, r);
            }
            limiter.tick (l, r);
            left[static_cast<std::size_t> (i)] = l;
            right[static_cast<std::size_t> (i)] = r;
        }
        clipper.process (left.data(), right.data(), block);

        // What the editors draw from, on their own thread.
        static_cast<void> (SecondBand::responseDb (sc, 440.0f, 48000.0f));
        static_cast<void> (SteepPass::responseDb (HighPassSlope::DB48, 100.0f, 60.0f));
        static_cast<void> (eq.responseDb (2000.0f));
        static_cast<void> (clipCurve (0.9f, 1.0f, knob));
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (finishtest::allFinite (left));
    EXPECT_TRUE (finishtest::allFinite (right));
}
