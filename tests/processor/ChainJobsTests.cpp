#include "common/TestSupport.h"
#include "engine/RenderPool.h"
#include "processor/ProcessorEffects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Graph = Processor::Graph;
constexpr unsigned kFrames = 512;

struct Fixture
{
    Fixture()
    {
        processor.sampleRate = 48000.0;
        processor.allocateBuffers (kFrames);
        processor.prepareGraph (*graph, kFrames);
        for (unsigned t = 0; t < 8; ++t)
            for (unsigned i = 0; i < kFrames; ++i)
            {
                processor.machineOut.left[t][i] = 0.25f * std::sin (0.01f * static_cast<float> (i * (t + 1)));
                processor.machineOut.right[t][i] = processor.machineOut.left[t][i];
            }
    }

    // The render order of one block: the front run, then one back run or the three bleed phases.
    void renderChains (Graph& g, bool continuation = false)
    {
        Processor::ChainJob job;
        job.processor = &processor;
        job.frames = kFrames;
        job.graph = &g;
        job.continuation = continuation;
        processor.renderPool->run (8, &Processor::chainTask, &job);
        job.backPass = true;
        if (processor.bleedInUse (g, kFrames))
        {
            ++processor.bleedRuns;
            for (std::uint32_t phase : { 1u, 2u, 3u })
            {
                job.phase = phase;
                processor.renderPool->run (8, &Processor::chainTask, &job);
            }
        }
        else
        {
            processor.renderPool->run (8, &Processor::chainTask, &job);
        }
        processor.flushThrowEvents();
    }

    bool outputsFinite() const
    {
        for (unsigned t = 0; t < 8; ++t)
            for (unsigned i = 0; i < kFrames; ++i)
                if (! std::isfinite (processor.trackOut.left[t][i]) || ! std::isfinite (processor.trackOut.right[t][i]))
                    return false;
        return true;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    std::unique_ptr<Graph> graph = std::make_unique<Graph>();
};

Processor::ChainTrig trigAt (std::uint32_t offset, bool muted = false)
{
    Processor::ChainTrig t;
    t.offset = offset;
    t.note = 62;
    t.velocity = 0.8f;
    t.muted = muted ? 1 : 0;
    return t;
}
} // namespace

TEST (ChainGate, ClosesOverTheFiveMillisecondsBeforeAMutedTrig)
{
    fxvalues::GateEnvelope gate;
    gate.start (1.0f);
    gate.step (0.0f, 1.0f, 240.0f);    // an unmuted trig at 0 changes nothing
    gate.step (1000.0f, 0.0f, 240.0f); // a muted trig at 1000
    ASSERT_EQ (gate.count, 3u);
    EXPECT_EQ (gate.time[0], 0.0f);
    EXPECT_EQ (gate.level[0], 1.0f);
    EXPECT_EQ (gate.time[1], 760.0f);
    EXPECT_EQ (gate.level[1], 1.0f);
    EXPECT_EQ (gate.time[2], 1000.0f);
    EXPECT_EQ (gate.level[2], 0.0f);
    EXPECT_FLOAT_EQ (gate.at (880.0f), 0.5f);
    EXPECT_EQ (gate.at (1500.0f), 0.0f);
}

TEST (ChainGate, CloseTrigsRampFromWhereTheLastOneEnded)
{
    fxvalues::GateEnvelope gate;
    gate.start (0.0f);
    gate.step (100.0f, 1.0f, 240.0f);
    gate.step (150.0f, 0.0f, 240.0f);
    ASSERT_EQ (gate.count, 3u) << "the second ramp starts where the first ended, no point behind it";
    EXPECT_EQ (gate.time[1], 100.0f);
    EXPECT_EQ (gate.time[2], 150.0f);
    EXPECT_EQ (gate.level[2], 0.0f);
}

TEST (ChainJobs, ABlockOfEightTracksRendersFiniteSoundAndConsumesTheTrigs)
{
    Fixture f;
    auto& g = *f.graph;
    f.processor.pushStageParameters (g, kFrames, -1);
    for (unsigned t = 0; t < 8; ++t)
    {
        g.chainTrigs[t].trigs[0] = trigAt (0);
        g.chainTrigs[t].trigs[1] = trigAt (300, t % 2 == 1);
        g.chainTrigs[t].count = 2;
    }
    f.renderChains (g);
    EXPECT_TRUE (f.outputsFinite());
    for (unsigned t = 0; t < 8; ++t)
    {
        EXPECT_EQ (g.chainTrigs[t].count, 0u) << t;
        EXPECT_EQ (g.lastTrigNote[t], 62) << t;
        EXPECT_NEAR (g.gateLevel[t], t % 2 == 1 ? 0.0f : 1.0f, 1e-6f) << t;
    }
    EXPECT_EQ (f.processor.bleedRuns, 0u);
}

TEST (ChainJobs, OnlyMutedTrigsNeverTriggerTheFiltersAndGlideToTheTrackNote)
{
    Fixture f;
    auto& g = *f.graph;
    g.chainTrigs[3].trigs[0] = trigAt (10, true);
    g.chainTrigs[3].count = 1;
    const auto before = g.chains[3].dual.triggers;
    f.renderChains (g);
    EXPECT_EQ (g.chains[3].dual.triggers, before);
    EXPECT_EQ (g.lastTrigNote[3], -1);
    EXPECT_NEAR (g.chains[3].dual.pitchTarget, 60.0, 1e-6) << "the track's base note";
}

TEST (ChainJobs, ALockedBleedTakesTheThreePhasePathForThatBlock)
{
    Fixture f;
    auto& g = *f.graph;
    f.processor.pushStageParameters (g, kFrames, -1);
    EXPECT_FALSE (f.processor.bleedInUse (g, kFrames));

    g.chainTrigs[1].trigs[0] = trigAt (128);
    g.chainTrigs[1].trigs[0].hasLocks = 1;
    g.chainTrigs[1].count = 1;
    g.trigLocks[1][0][323] = { 1, 1.0f, 0, 1.0f }; // delay_bleed
    EXPECT_TRUE (f.processor.bleedInUse (g, kFrames));
    EXPECT_FALSE (f.processor.bleedInUse (g, kFrames * 2)) << "more frames than the buffers hold";

    f.renderChains (g);
    EXPECT_EQ (f.processor.bleedRuns, 1u);
    EXPECT_TRUE (f.outputsFinite());
    EXPECT_EQ (g.liveLocks[1][323].on, 1) << "the trig's locks became the live locks";
    const auto& lane = f.processor.bleedLaneState.get()[1];
    EXPECT_EQ (lane.snapshotCount, 1u) << "the lock's back-half settings waited for their piece";
    EXPECT_GE (lane.pieceCount, 2u);
    EXPECT_EQ (lane.pieces[1].snapshotsBefore, 1u);
    EXPECT_EQ (f.processor.takeBleedPeakForTest (9, true), 0.0f);
}

TEST (ChainJobs, LocksAppliedInParallelJobsLeaveTheHistoryToTheAudioThread)
{
    Fixture f;
    auto& p = f.processor;
    auto& g = *p.graph;
    p.renderPool->start (4);
    p.renderPool->setParallel (true);
    p.performanceHistory.tapping = 1;
    p.performanceHistory.tapAll = 1;
    for (unsigned t = 0; t < 8; ++t)
    {
        for (unsigned i = 0; i < 4; ++i)
        {
            g.chainTrigs[t].trigs[i] = trigAt (100 * i);
            g.chainTrigs[t].trigs[i].hasLocks = 1;
        }
        g.chainTrigs[t].count = 4;
    }
    f.renderChains (g);
    // Every lock application logged a value; all of them arrived, in track order.
    EXPECT_EQ (p.performanceHistory.writeIndex, 32);
    for (unsigned i = 1; i < 32; ++i)
        EXPECT_LE (p.performanceHistory.ring[i - 1].track, p.performanceHistory.ring[i].track);
    EXPECT_EQ (p.performanceHistory.dropped.load(), 0u);
    p.renderPool->start (1);
}

TEST (ChainJobs, AContinuingTrackThatStaysSilentIsMarkedDone)
{
    Fixture f;
    auto& g = *f.graph;
    for (unsigned t = 0; t < 8; ++t)
    {
        std::fill (f.processor.machineOut.left[t], f.processor.machineOut.left[t] + kFrames, 0.0f);
        std::fill (f.processor.machineOut.right[t], f.processor.machineOut.right[t] + kFrames, 0.0f);
    }
    g.silentLimit = 3 * kFrames;
    for (int block = 0; block < 3; ++block)
    {
        EXPECT_EQ (g.chainsDone[0], 0) << block;
        f.renderChains (g, true);
    }
    EXPECT_EQ (g.chainsDone[0], 1);
    f.renderChains (g, true);
    EXPECT_EQ (f.processor.trackOut.left[0][0], 0.0f);
}
