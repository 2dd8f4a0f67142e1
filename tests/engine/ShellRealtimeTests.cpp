#include "AllocationCounter.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace shelltest;

// Real machines on all eight tracks and four layers; every track trigs in every
// block, some with chords, locks, ties and chokes.
constexpr std::uint16_t kMachines[8] = { 2801, 2001, 2007, 1004, 2003, 2004, 16, 2806 };
constexpr std::uint16_t kLayers[4] = { 2001, 2007, 2801, 1004 };

struct Band
{
    Band (unsigned threads)
    {
        main.shell->mirror = layer.shell.get();
        layer.shell->prepareMirrorOutput (256);
        if (threads > 1)
            main.shell->setRenderThreads (threads);
        for (unsigned t = 0; t < 8; ++t)
        {
            EXPECT_TRUE (main.shell->tracks[t].setMachine (kMachines[t], 0)) << kMachines[t];
            if (t < 4)
            {
                EXPECT_TRUE (layer.shell->tracks[t].setMachine (kLayers[t], 0)) << kLayers[t];
            }
        }
        main.shell->tracks[3].liveStep (2).chord = { 3, 7, 10 };
        main.shell->sequencer.chokeMask[1] = 1u << 7;
        main.shell->setTransport (0.0, 124.0, 4.0, true);
    }

    void queueBlock (unsigned b)
    {
        for (unsigned t = 0; t < 8; ++t)
        {
            auto& p = main.queue (t, (t * 29 + b * 7) % 256, (int) ((b + t) % 16), 0.5f + 0.06f * (float) t);
            if (t == 2)
                p.locks[1] = (std::int16_t) (b % 128);
            if (t == 4 && b % 3 == 0)
                p.tie = 1;
            if (t == 6)
            {
                engine::Sequencer::Pending r;
                r.time = main.shell->sequencer.now + 250;
                r.track = 6;
                r.release = 1;
                r.key = p.key;
                main.shell->sequencer.pending.push_back (r);
            }
        }
    }

    Rig main, layer;
};

TEST (ShellRealtime, EightSoundingTracksRenderWithoutAllocatingAndStayFinite)
{
    for (unsigned threads : { 1u, 4u })
    {
        Band band (threads);
        // The first blocks may take what a machine sets up on its first note.
        for (unsigned b = 0; b < 8; ++b)
        {
            band.queueBlock (b);
            band.main.block();
        }

        std::uint64_t allocations = 0;
        bool finite = true;
        float peak = 0.0f;
        for (unsigned b = 8; b < 72; ++b)
        {
            band.queueBlock (b);
            const auto before = kavrotest::allocations();
            band.main.block();
            allocations += kavrotest::allocations() - before;
            finite = finite && band.main.finite();
            for (unsigned t = 0; t < 4; ++t)
                for (float v : band.layer.shell->mirrorOutL[t])
                    finite = finite && std::isfinite (v);
            for (float v : band.main.memory)
                peak = std::max (peak, std::abs (v));
        }
        EXPECT_EQ (allocations, 0u) << threads << " threads";
        EXPECT_TRUE (finite) << threads << " threads";
        EXPECT_GT (peak, 0.01f) << "the tracks sound";
        EXPECT_TRUE (band.main.shell->anyAudible());
        for (unsigned t = 0; t < 8; ++t)
            EXPECT_GT (band.main.shell->renderNanos[t], 0) << t;
    }
}

TEST (ShellRealtime, ScriptedAndContinuationBlocksDoNotAllocate)
{
    Band band (1);
    for (unsigned b = 0; b < 4; ++b)
    {
        band.queueBlock (b);
        band.main.block();
    }
    std::vector<engine::Shell::TrackEvent> recorded[8];
    for (unsigned t = 0; t < 8; ++t)
        recorded[t] = band.main.shell->events[t];

    const auto before = kavrotest::allocations();
    for (unsigned b = 0; b < 16; ++b)
    {
        for (unsigned t = 0; t < 8; ++t)
        {
            band.main.shell->events[t].clear();
            for (const auto& e : recorded[t])
                band.main.shell->events[t].push_back (e);
        }
        band.main.shell->processScripted (band.main.left, band.main.right, band.main.n);
        band.main.shell->processContinuation (band.main.left, band.main.right, band.main.n);
    }
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_TRUE (band.main.finite());
}
} // namespace
