#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Graph = Processor::Graph;

TEST (TrigCallbacks, StepLocksComeIntoForceAndEachTrigIsQueuedForTheChain)
{
    auto g = std::make_unique<Graph>();
    g->stepStageSlots[2][3][40] = Graph::LockRecord { 1, 0.7f, 0, 1.0f };
    const std::array<std::uint8_t, 8> knobs {};

    Processor::onShellTrig (g.get(), 2, 100, 64, 0.8f, knobs, 3, 0.5f);
    const auto& live = g->liveLocks[2][40];
    EXPECT_EQ (live.on, 1);
    EXPECT_FLOAT_EQ (live.value, 0.7f);
    EXPECT_FLOAT_EQ (live.amount, 0.5f) << "the trig's lock depth";
    auto& list = g->chainTrigs[2];
    ASSERT_EQ (list.count, 1u);
    EXPECT_EQ (list.trigs[0].offset, 100u);
    EXPECT_EQ (list.trigs[0].note, 64);
    EXPECT_FLOAT_EQ (list.trigs[0].velocity, 0.8f);
    EXPECT_EQ (list.trigs[0].step, 3);
    EXPECT_EQ (list.trigs[0].hasLocks, 1);
    EXPECT_EQ (g->trigLocks[2][0][40].on, 1) << "the hit keeps its own copy of the locks";

    // A played note neither brings nor clears locks.
    Processor::onShellTrig (g.get(), 2, 200, 60, 1.0f, knobs, 16, 1.0f);
    ASSERT_EQ (list.count, 2u);
    EXPECT_EQ (list.trigs[1].hasLocks, 0);
    EXPECT_EQ (list.trigs[1].step, 255);
    EXPECT_EQ (g->liveLocks[2][40].on, 1);

    // A step without the lock ends it.
    Processor::onShellTrig (g.get(), 2, 300, 60, 1.0f, knobs, 4, 1.0f);
    EXPECT_EQ (g->liveLocks[2][40].on, 0);
    EXPECT_EQ (g->chainTrigs[1].count, 0u) << "other tracks untouched";
}

TEST (TrigCallbacks, EightHitsABlockAtMostAndOutOfRangeTracksIgnored)
{
    auto g = std::make_unique<Graph>();
    const std::array<std::uint8_t, 8> knobs {};
    for (unsigned i = 0; i < 9; ++i)
        Processor::onShellTrig (g.get(), 7, i * 10, 60, 1.0f, knobs, 16, 1.0f);
    EXPECT_EQ (g->chainTrigs[7].count, 8u);
    EXPECT_EQ (g->chainTrigs[7].trigs[7].offset, 70u) << "the ninth is not queued";

    Processor::onShellTrig (g.get(), 8, 0, 60, 1.0f, knobs, 0, 1.0f);
    Processor::onShellRelease (g.get(), 8);
    Processor::onShellTrig (nullptr, 0, 0, 60, 1.0f, knobs, 0, 1.0f);
    Processor::onShellRelease (g.get(), 1);
    EXPECT_EQ (g->chainTrigs[1].releasePending, 1);
    EXPECT_EQ (g->chainTrigs[0].count, 0u);
}
} // namespace
