// The track chain's back half: the stage guard (fades, holds, sleep and
// warm-up), the FILTER stage's engine crossfade, the input ramp, the MOTION
// trace, the insert and the bleed pieces.

#include "fx/instrument/TrackChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace qv::instrument;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

std::unique_ptr<TrackChain> preparedChain (std::uint32_t block = kBlock)
{
    auto chain = std::make_unique<TrackChain>();
    chain->prepare (kRate, block);
    return chain;
}

std::vector<float> noise (std::uint32_t frames, std::uint32_t seed)
{
    std::vector<float> v (frames);
    std::uint32_t s = seed * 2654435761u + 1u;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float> (s >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// A stand-in stage: its work scales the signal (and may add a constant tail),
// and it counts what the guard asks of it.
struct Probe
{
    float scale = -1.0f;
    float tail = 0.0f;
    int works = 0;
    int resets = 0;
    int idles = 0;
    std::vector<bool> silentInputs;

    void work (const float* a, const float* b, float* x, float* y, std::uint32_t n)
    {
        ++works;
        silentInputs.push_back (TrackChain::silent (a, b, n));
        for (std::uint32_t i = 0; i < n; ++i)
        {
            x[i] = a[i] * scale + tail;
            y[i] = b[i] * scale + tail;
        }
    }
};

// Runs one block of the probe under the guard of the stage, on the given
// input, and returns the left output.
std::vector<float> guarded (TrackChain& chain, std::uint8_t stage, Probe& probe, const std::vector<float>& input,
                            bool warms = true)
{
    std::copy (input.begin(), input.end(), chain.backL.begin());
    std::copy (input.begin(), input.end(), chain.backR.begin());
    auto work = [&] (const float* a, const float* b, float* x, float* y, std::uint32_t n) { probe.work (a, b, x, y, n); };
    auto reset = [&] (const float*, const float*, float*, float*, std::uint32_t) { ++probe.resets; };
    auto idle = [&] (const float*, const float*, float*, float*, std::uint32_t) { ++probe.idles; };
    chain.runGuarded (stage, static_cast<std::uint32_t> (input.size()), StageWork::of (work), StageWork::of (reset),
                      StageWork::of (idle), warms);
    return { chain.backL.begin(), chain.backL.begin() + static_cast<long> (input.size()) };
}

// Switching a stage in: exactly dry for the hold (0.025 s, 1200 samples at
// 48 kHz), then towards the wet signal with a 12 ms time constant; in a
// hurried period the hold is at most 0.002 s and the time constant 2.5 ms.
TEST (TrackChainBack, SwitchingAStageInStaysDryForItsHoldThenFades)
{
    struct Case
    {
        bool hurried;
        std::uint32_t hold;
        double seconds;
    };
    for (const Case c : { Case { false, 1200, 0.012 }, Case { true, 96, 0.0025 } })
    {
        SCOPED_TRACE (c.hurried);
        auto chain = preparedChain();
        Probe probe;
        const std::vector<float> ones (kBlock, 1.0f);
        guarded (*chain, SHAPE, probe, ones); // switched out: reset once, hold armed
        EXPECT_EQ (probe.resets, 1);
        EXPECT_EQ (probe.works, 0);
        EXPECT_EQ (chain->hold[SHAPE], 1200u);

        chain->setBypassed (SHAPE, false);
        if (c.hurried)
            chain->hurryCountdown = chain->hurryWindow;
        std::vector<float> out;
        for (int block = 0; block < 40; ++block)
        {
            const auto o = guarded (*chain, SHAPE, probe, ones);
            out.insert (out.end(), o.begin(), o.end());
        }
        EXPECT_EQ (probe.works, 40) << "the stage runs through its hold and fade";
        EXPECT_EQ (probe.resets, 1);

        const double k = std::exp (-1.0 / (c.seconds * kRate));
        for (std::uint32_t n = 0; n < c.hold; ++n)
            ASSERT_EQ (out[n], 1.0f) << n;
        for (std::uint32_t n = c.hold; n < out.size(); ++n)
        {
            const double g = 1.0 - std::pow (k, n - c.hold + 1);
            ASSERT_NEAR (out[n], 1.0 - 2.0 * g, 3e-4) << n;
        }
        // One time constant after the hold the fade is 1 - 1/e of the way.
        const auto tau = static_cast<std::uint32_t> (c.seconds * kRate);
        EXPECT_NEAR ((1.0 - out[c.hold + tau - 1]) / 2.0, 1.0 - std::exp (-1.0), 1e-3);
        EXPECT_EQ (chain->stageGain[SHAPE], 1.0f);
        EXPECT_EQ (out.back(), -1.0f);
    }
}

// Switching out a sleeping stage: it runs again while its gain fades, is then
// reset once, and a further block at zero gain does not reset it again.
TEST (TrackChainBack, SwitchingOutFadesThenResetsOnce)
{
    auto chain = preparedChain();
    chain->setBypassed (MOTION, false);
    chain->stageGain[MOTION] = 1.0f;
    chain->quiet[MOTION] = chain->sleepAfter;
    Probe probe;
    const std::vector<float> silence (kBlock, 0.0f);
    guarded (*chain, MOTION, probe, silence);
    EXPECT_EQ (probe.works, 0) << "asleep";
    EXPECT_EQ (probe.idles, 1);

    chain->setBypassed (MOTION, true);
    const auto loud = noise (kBlock, 1);
    int blocks = 0;
    float lastGain = 1.0f;
    while (! chain->slept[MOTION])
    {
        guarded (*chain, MOTION, probe, loud);
        ++blocks;
        ASSERT_LT (blocks, 40);
        ASSERT_LE (chain->stageGain[MOTION], lastGain);
        lastGain = chain->stageGain[MOTION];
        EXPECT_EQ (probe.resets, chain->slept[MOTION] ? 1 : 0);
    }
    EXPECT_EQ (probe.works, blocks - 1) << "the stage runs during the fade, not in the block that resets it";
    EXPECT_EQ (probe.resets, 1);
    EXPECT_EQ (chain->stageGain[MOTION], 0.0f);
    EXPECT_EQ (chain->quiet[MOTION], 0u);

    for (int more = 0; more < 5; ++more)
    {
        const auto out = guarded (*chain, MOTION, probe, loud);
        EXPECT_EQ (out, loud) << "a switched-out stage passes the signal unchanged";
    }
    EXPECT_EQ (probe.resets, 1);
    EXPECT_EQ (probe.works, blocks - 1);
}

// A stage fed a quarter second of silence in and out stops running; the first
// loud block then costs 0.04 s of work on silence first (none for FINISH).
TEST (TrackChainBack, StagesSleepOnSilenceAndWarmUpWhenSoundReturns)
{
    struct Case
    {
        std::uint8_t stage;
        bool warms;
        int warmBlocks;
    };
    for (const Case c : { Case { SHAPE, true, 8 }, Case { FILTER, true, 8 }, Case { FINISH, false, 0 } })
    {
        SCOPED_TRACE (stageName (c.stage));
        auto chain = preparedChain();
        chain->setBypassed (c.stage, false);
        chain->stageGain[c.stage] = 1.0f;
        Probe probe;
        const std::vector<float> silence (kBlock, 0.0f);
        for (int block = 0; block < 47; ++block)
            guarded (*chain, c.stage, probe, silence, c.warms);
        EXPECT_EQ (probe.works, 47);
        EXPECT_EQ (chain->quiet[c.stage], 47u * kBlock);

        for (int block = 0; block < 3; ++block)
            guarded (*chain, c.stage, probe, silence, c.warms);
        EXPECT_EQ (probe.works, 47) << "asleep";
        EXPECT_EQ (probe.idles, 3);

        const auto loud = noise (kBlock, 2);
        const auto out = guarded (*chain, c.stage, probe, loud, c.warms);
        EXPECT_EQ (probe.works, 47 + c.warmBlocks + 1);
        for (int i = 0; i < c.warmBlocks; ++i)
            EXPECT_TRUE (probe.silentInputs[47 + i]) << "warm-up block " << i << " heard sound";
        EXPECT_FALSE (probe.silentInputs.back());
        for (std::uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ (out[i], -loud[i]);
        EXPECT_EQ (chain->quiet[c.stage], 0u);

        guarded (*chain, c.stage, probe, loud, c.warms);
        EXPECT_EQ (probe.works, 47 + c.warmBlocks + 2) << "awake: no second warm-up";
    }
}

// Quiet means quiet in and out: a stage still ringing on silent input keeps running.
TEST (TrackChainBack, AStageThatStillSoundsDoesNotSleep)
{
    auto chain = preparedChain();
    chain->setBypassed (SHAPE, false);
    chain->stageGain[SHAPE] = 1.0f;
    Probe probe;
    probe.tail = 0.01f;
    const std::vector<float> silence (kBlock, 0.0f);
    for (int block = 0; block < 100; ++block)
        guarded (*chain, SHAPE, probe, silence);
    EXPECT_EQ (probe.works, 100);
    EXPECT_EQ (chain->quiet[SHAPE], 0u);
}

// The same sleep and wake with the chain's own stages, through processBack.
TEST (TrackChainBack, ChainStagesSleepAndWakeThroughTheBackHalf)
{
    auto chain = preparedChain();
    for (std::uint8_t s : { SHAPE, FILTER, MOTION, FINISH })
    {
        chain->setBypassed (s, false);
        chain->stageGain[s] = 1.0f;
    }
    const std::vector<float> silence (kBlock, 0.0f);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
    for (int block = 0; block < 48; ++block)
        chain->processBack (silence.data(), silence.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    for (std::uint8_t s : { SHAPE, FILTER, MOTION, FINISH })
        EXPECT_GE (chain->quiet[s], chain->sleepAfter) << stageName (s);

    // FINISH keeps listening while asleep: its silence count and duck clock move.
    const auto silentBefore = chain->finish.silentSamples;
    chain->finish.ducker.setTransport (0.0, 120.0f, true);
    chain->processBack (silence.data(), silence.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    EXPECT_EQ (chain->finish.silentSamples, silentBefore + kBlock);
    EXPECT_DOUBLE_EQ (chain->finish.ducker.position, kBlock * 2.0 / chain->sampleRate);

    const auto loud = noise (kBlock, 3);
    chain->processBack (loud.data(), loud.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    for (std::uint8_t s : { SHAPE, FILTER, MOTION, FINISH })
        EXPECT_EQ (chain->quiet[s], 0u) << stageName (s);
    for (std::uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ (outL[i], loud[i]);
}

// Changing useDual: for the hold the old engine is heard, then the two
// crossfade with the stage fade's time constant; back again reverses the roles.
TEST (TrackChainBack, FilterEnginesCrossfadeAfterTheirHold)
{
    struct Case
    {
        bool toDual;
        bool hurried;
        std::uint32_t hold;
        double seconds;
    };
    const Case cases[] = { { true, false, 1200, 0.012 }, { false, false, 1200, 0.012 }, { true, true, 96, 0.0025 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "toDual " << c.toDual << " hurried " << c.hurried);
        auto chain = preparedChain();
        chain->useDual = c.toDual;
        chain->engineMix = c.toDual ? 0.0f : 1.0f;
        if (c.hurried)
            chain->hurryCountdown = chain->hurryWindow;
        int slotRuns = 0, dualRuns = 0;
        auto slot = [&] (const float* a, const float* b, float* x, float* y, std::uint32_t n)
        {
            ++slotRuns;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                x[i] = 0.5f * a[i];
                y[i] = 0.5f * b[i];
            }
        };
        auto dual = [&] (const float*, const float*, float* x, float* y, std::uint32_t n)
        {
            ++dualRuns;
            for (std::uint32_t i = 0; i < n; ++i)
            {
                x[i] = -x[i];
                y[i] = -y[i];
            }
        };
        const float from = c.toDual ? 0.5f : -1.0f;
        const float to = c.toDual ? -1.0f : 0.5f;
        const double k = std::exp (-1.0 / (c.seconds * kRate));
        std::vector<float> out;
        for (int block = 0; block < 60; ++block)
        {
            std::fill (chain->backL.begin(), chain->backL.end(), 1.0f);
            std::fill (chain->backR.begin(), chain->backR.end(), 1.0f);
            chain->runEngines (kBlock, StageWork::of (slot), StageWork::of (dual));
            out.insert (out.end(), chain->backL.begin(), chain->backL.end());
            ASSERT_EQ (chain->backL, chain->backR);
        }
        for (std::uint32_t n = 0; n < c.hold; ++n)
            ASSERT_EQ (out[n], from) << n;
        for (std::uint32_t n = c.hold; n < 6000; ++n)
        {
            const double toward = 1.0 - std::pow (k, n - c.hold + 1);
            ASSERT_NEAR (out[n], from + (to - from) * toward, 3e-4) << n;
        }
        EXPECT_EQ (out.back(), to);
        EXPECT_EQ (chain->engineMix, c.toDual ? 1.0f : 0.0f);

        // Settled: only the chosen engine runs, and the hold is armed again.
        const int slotBefore = slotRuns, dualBefore = dualRuns;
        chain->runEngines (kBlock, StageWork::of (slot), StageWork::of (dual));
        EXPECT_EQ (slotRuns - slotBefore, c.toDual ? 0 : 1);
        EXPECT_EQ (dualRuns - dualBefore, c.toDual ? 1 : 0);
        EXPECT_EQ (chain->engineHold, chain->holdSamples);
    }
}

// The FILTER stage hands the dual filter's note to the slot before it runs.
TEST (TrackChainBack, FilterStageGivesTheSlotTheDualFiltersNote)
{
    auto chain = preparedChain();
    chain->setBypassed (FILTER, false);
    chain->stageGain[FILTER] = 1.0f;
    chain->dual.setPitch (69.0f);
    const auto loud = noise (kBlock, 4);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
    chain->processBack (loud.data(), loud.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    EXPECT_NEAR (chain->filterSlot.transport.noteHz, 440.0f, 1e-3f);
}

TEST (TrackChainBack, InputGainRampsFromStartTowardsEnd)
{
    struct Case
    {
        float start, end;
        std::vector<float> expected;
    };
    const Case cases[] = { { 0.0f, 1.0f, { 0.0f, 0.25f, 0.5f, 0.75f } },
                           { 1.0f, 1.0f, { 1.0f, 1.0f, 1.0f, 1.0f } },
                           { 2.0f, 0.0f, { 2.0f, 1.5f, 1.0f, 0.5f } },
                           { 1.0f, 0.0f, { 1.0f, 0.75f, 0.5f, 0.25f } } };
    for (const auto& c : cases)
    {
        auto chain = preparedChain (4);
        const std::vector<float> ones (4, 1.0f);
        std::vector<float> outL (4, 0.0f), outR (4, 0.0f);
        chain->processBack (ones.data(), ones.data(), outL.data(), outR.data(), 4, nullptr, c.start, c.end);
        EXPECT_EQ (outL, c.expected) << c.start << " -> " << c.end;
        EXPECT_EQ (outR, c.expected);
    }
}

TEST (TrackChainBack, OutputsAreAddedTo)
{
    auto chain = preparedChain();
    const auto l = noise (kBlock, 5), r = noise (kBlock, 6);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
    chain->processBack (l.data(), r.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    chain->processBack (l.data(), r.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        ASSERT_FLOAT_EQ (outL[i], 2.0f * l[i]);
        ASSERT_FLOAT_EQ (outR[i], 2.0f * r[i]);
    }
}

// A ramp input whose peak over any stretch is its last sample.
std::vector<float> ramp (std::uint32_t frames, float step)
{
    std::vector<float> v (frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        v[i] = step * static_cast<float> (i);
    return v;
}

TEST (TrackChainBack, TraceRecordsPeaksEvery128SamplesAcrossBlocks)
{
    auto chain = preparedChain (300);
    MotionTrace trace;
    trace.watchers = 1;
    chain->trace = &trace;
    chain->setTransport (10.0, 150.0f, true, 4.0);
    const double perSample = 150.0 / (60.0 * kRate);

    const auto first = ramp (300, 0.001f);
    std::vector<float> outL (300, 0.0f), outR (300, 0.0f);
    chain->processBack (first.data(), first.data(), outL.data(), outR.data(), 300, nullptr, 1.0f, 1.0f);
    ASSERT_EQ (trace.writeIndex, 2u);
    EXPECT_EQ (trace.phase, 44u);
    EXPECT_FLOAT_EQ (trace.pre[0], 0.127f);
    EXPECT_FLOAT_EQ (trace.pre[1], 0.255f);
    EXPECT_FLOAT_EQ (trace.post[0], 0.127f);
    EXPECT_FLOAT_EQ (trace.post[1], 0.255f);
    EXPECT_NEAR (trace.beat[0], 10.0 + 127 * perSample, 1e-5);
    EXPECT_NEAR (trace.beat[1], 10.0 + 255 * perSample, 1e-5);
    EXPECT_NEAR (trace.position, 10.0 + 300 * perSample, 1e-9);

    // The next block finishes the entry in progress: its peak includes the
    // previous block's samples 256 to 299.
    chain->setTransport (20.0, 150.0f, true, 4.0);
    const auto second = ramp (100, 0.0001f);
    chain->processBack (second.data(), second.data(), outL.data(), outR.data(), 100, nullptr, 1.0f, 1.0f);
    ASSERT_EQ (trace.writeIndex, 3u);
    EXPECT_EQ (trace.phase, 16u);
    EXPECT_FLOAT_EQ (trace.pre[2], 0.299f);
    EXPECT_FLOAT_EQ (trace.post[2], 0.299f);
    EXPECT_NEAR (trace.beat[2], 20.0 + 83 * perSample, 1e-5);
}

TEST (TrackChainBack, TraceBeatsWrapKeepTheirSignAndStopWithTheTransport)
{
    struct Case
    {
        double position;
        bool playing;
        float beat;           // of the first entry
        double endPosition;   // of the trace after the block
    };
    const double perSample = 120.0 / (60.0 * kRate);
    const Case cases[] = {
        { 5000.0, true, static_cast<float> (904.0 + 127 * perSample), 5000.0 + 128 * perSample },
        { -10.0, true, static_cast<float> (-10.0 + 127 * perSample), -10.0 + 128 * perSample },
        { -5000.0, true, static_cast<float> (std::fmod (-5000.0 + 127 * perSample, 4096.0)), -5000.0 + 128 * perSample },
        { 3.0, false, -1.0f, 77.0 },
    };
    for (const auto& c : cases)
    {
        auto chain = preparedChain (128);
        MotionTrace trace;
        trace.watchers = 2;
        trace.position = 77.0;
        chain->trace = &trace;
        chain->setTransport (c.position, 120.0f, c.playing, 4.0);
        const auto in = ramp (128, 0.001f);
        std::vector<float> outL (128, 0.0f), outR (128, 0.0f);
        chain->processBack (in.data(), in.data(), outL.data(), outR.data(), 128, nullptr, 1.0f, 1.0f);
        SCOPED_TRACE (c.position);
        ASSERT_EQ (trace.writeIndex, 1u);
        EXPECT_NEAR (trace.beat[0], c.beat, 1e-3);
        EXPECT_NEAR (trace.position, c.endPosition, 1e-9);
        EXPECT_EQ (trace.cycleSerial.load(), 0);
    }
}

TEST (TrackChainBack, UnwatchedTraceKeepsOnlyItsPosition)
{
    auto chain = preparedChain();
    MotionTrace trace;
    trace.watchers = 0;
    trace.phase = 5;
    trace.preAcc = 0.5f;
    chain->trace = &trace;
    chain->setTransport (2.0, 120.0f, true, 4.0);
    const auto in = noise (kBlock, 7);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
    chain->processBack (in.data(), in.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    EXPECT_EQ (trace.writeIndex, 0u);
    EXPECT_EQ (trace.phase, 5u);
    EXPECT_EQ (trace.preAcc, 0.5f);
    EXPECT_EQ (trace.postAcc, 0.0f);
    EXPECT_NEAR (trace.position, 2.0 + kBlock * 120.0 / (60.0 * kRate), 1e-12);
}

TEST (TrackChainBack, LongBlocksRecordOnlyTheirFirst192Entries)
{
    constexpr std::uint32_t frames = 192 * 128 + 1000;
    auto chain = preparedChain (frames);
    MotionTrace trace;
    trace.watchers = 1;
    chain->trace = &trace;
    const std::vector<float> in (frames, 0.25f);
    std::vector<float> outL (frames, 0.0f), outR (frames, 0.0f);
    chain->processBack (in.data(), in.data(), outL.data(), outR.data(), frames, nullptr, 1.0f, 1.0f);
    EXPECT_EQ (trace.writeIndex, 192u);
    EXPECT_EQ (trace.phase, 0u);
    EXPECT_EQ (trace.preAcc, 0.0f);
    EXPECT_EQ (trace.pre[191], 0.25f);
    EXPECT_EQ (trace.beat[191], -1.0f);
    EXPECT_EQ (outL[frames - 1], 0.25f) << "the block itself is processed whole";
}

struct Doubler : Insert
{
    unsigned calls = 0;
    unsigned lastIndex = 99;
    void process (unsigned index, float* left, float* right, unsigned frames) override
    {
        ++calls;
        lastIndex = index;
        for (unsigned i = 0; i < frames; ++i)
        {
            left[i] *= 2.0f;
            right[i] *= 2.0f;
        }
    }
};

TEST (TrackChainBack, InsertRunsInPlaceBeforeTheDelay)
{
    auto chain = preparedChain();
    Doubler doubler;
    chain->insert = &doubler;
    chain->insertIndex = 3;
    const auto l = noise (kBlock, 8);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f), pre (kBlock), preR (kBlock), send (kBlock), sendR (kBlock);
    chain->processBack (l.data(), l.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    EXPECT_EQ (doubler.calls, 1u);
    EXPECT_EQ (doubler.lastIndex, 3u);
    for (std::uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ (outL[i], 2.0f * l[i]);

    TrackChain::BackPiece piece;
    chain->processBackToDelay (l.data(), l.data(), pre.data(), preR.data(), send.data(), sendR.data(), kBlock, nullptr,
                               1.0f, 1.0f, piece);
    EXPECT_EQ (doubler.calls, 2u);
    for (std::uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ (pre[i], 2.0f * l[i]) << "the pre-delay signal includes the insert";
}

// The three bleed pieces do what processBack does, with the clock handed to
// the delay and reverb hosts per piece and the sends starting at their targets.
TEST (TrackChainBack, BleedPiecesMatchTheWholeBackHalf)
{
    auto whole = preparedChain();
    auto pieces = preparedChain();
    for (auto* chain : { whole.get(), pieces.get() })
    {
        chain->clocked = true;
        chain->clock = 1000;
        chain->hurryCountdown = 300;
        chain->setBypassed (SHAPE, false);
        chain->setBypassed (FINISH, false);
        chain->delay.sendTarget = 0.5f;
        chain->reverb.sendTarget = 0.25f;
    }
    const auto l = noise (kBlock, 9), r = noise (kBlock, 10);
    std::vector<float> wholeL (kBlock, 0.0f), wholeR (kBlock, 0.0f), piecesL (kBlock, 0.0f), piecesR (kBlock, 0.0f);
    std::vector<float> preL (kBlock), preR (kBlock), sendL (kBlock), sendR (kBlock), cutL (kBlock), cutR (kBlock),
        reverbL (kBlock), reverbR (kBlock);
    const std::vector<float> noBleed (kBlock, 0.0f);

    for (int block = 0; block < 3; ++block)
    {
        whole->processBack (l.data(), r.data(), wholeL.data(), wholeR.data(), kBlock, nullptr, 1.0f, 1.0f);

        TrackChain::BackPiece piece;
        pieces->processBackToDelay (l.data(), r.data(), preL.data(), preR.data(), sendL.data(), sendR.data(), kBlock,
                                    nullptr, 1.0f, 1.0f, piece);
        EXPECT_EQ (piece.clock, 1000 + block * static_cast<std::int64_t> (kBlock));
        EXPECT_EQ (piece.hurry, block == 0 ? 300u : (block == 1 ? 44u : 0u));
        EXPECT_EQ (pieces->clock, piece.clock + kBlock) << "piece 1 advances the clock";
        // A delay guest counts on from the clock the chain gave it for the last block.
        EXPECT_EQ (pieces->delay.drone.clock, block == 0 ? 0u : static_cast<std::uint64_t> (piece.clock));

        pieces->processBackDelay (preL.data(), preR.data(), noBleed.data(), noBleed.data(), cutL.data(), cutR.data(),
                                  reverbL.data(), reverbR.data(), kBlock, nullptr, piece);
        EXPECT_EQ (pieces->delay.drone.clock, static_cast<std::uint64_t> (piece.clock + kBlock));
        for (const auto& host : pieces->delay.live)
        {
            EXPECT_EQ (host.clock, static_cast<std::uint64_t> (piece.clock + kBlock));
            EXPECT_TRUE (host.clockDriven);
        }
        pieces->processBackFromReverb (preL.data(), preR.data(), cutL.data(), cutR.data(), noBleed.data(),
                                       noBleed.data(), piecesL.data(), piecesR.data(), kBlock, nullptr, piece);
        EXPECT_EQ (pieces->reverb.nimbus.clock, static_cast<std::uint64_t> (piece.clock + kBlock));
        EXPECT_TRUE (pieces->reverb.nimbus.clockDriven);
    }
    EXPECT_EQ (wholeL, piecesL);
    EXPECT_EQ (wholeR, piecesR);
    EXPECT_EQ (whole->clock, pieces->clock);
    EXPECT_EQ (whole->hurryCountdown, pieces->hurryCountdown);
    EXPECT_EQ (whole->stageGain, pieces->stageGain);
    EXPECT_EQ (whole->delay.live[2].clock, 1512u + kBlock);
    EXPECT_EQ (whole->reverb.nimbus.clock, 1512u + kBlock);

    // After processBack the sends were marked not started, so the next piece
    // starts each send at its target without a glide.
    TrackChain::BackPiece piece;
    whole->processBackToDelay (l.data(), r.data(), preL.data(), preR.data(), sendL.data(), sendR.data(), kBlock,
                               nullptr, 1.0f, 1.0f, piece);
    whole->processBackDelay (preL.data(), preR.data(), noBleed.data(), noBleed.data(), cutL.data(), cutR.data(),
                             reverbL.data(), reverbR.data(), kBlock, nullptr, piece);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ (sendL[i], 0.5f * preL[i]);
        ASSERT_EQ (sendR[i], 0.5f * preR[i]);
        ASSERT_EQ (cutL[i], preL[i]);
        ASSERT_EQ (reverbL[i], 0.25f * cutL[i]);
    }
}

// The view of the other tracks reaches every stage that reacts to them.
TEST (TrackChainBack, ViewReachesTheStagesThatListen)
{
    auto chain = preparedChain();
    const std::vector<float> quiet (kBlock, 0.0f);
    std::array<qv::fx::interaction::TrackFeed, 8> feeds {};
    for (auto& feed : feeds)
        feed = { quiet.data(), quiet.data(), nullptr };
    const TrackChain::View view { feeds.data(), 16, 3 };
    const auto l = noise (kBlock, 11);
    std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
    // The first block resets the switched-out stages once.
    chain->processBack (l.data(), l.data(), outL.data(), outR.data(), kBlock, nullptr, 1.0f, 1.0f);
    chain->reverb.viewFrames = 999;
    chain->finish.keyPosition = 999;
    chain->processBack (l.data(), l.data(), outL.data(), outR.data(), kBlock, &view, 1.0f, 1.0f);

    EXPECT_EQ (chain->delay.view.tracks, feeds.data());
    EXPECT_EQ (chain->delay.view.offset, 16u);
    EXPECT_TRUE (chain->reverb.view.empty()) << "the reverb forgets the view once its block is done";
    EXPECT_EQ (chain->reverb.viewFrames, kBlock) << "restarted at 0, then read for the block";
    EXPECT_EQ (chain->motion.interaction.tracks, feeds.data());
    for (const auto& lane : chain->shape.lanes)
        EXPECT_EQ (lane.slot.interaction.tracks, feeds.data());
    EXPECT_EQ (chain->finish.view.tracks, feeds.data()) << "FINISH is switched out: it has not used the view";
    EXPECT_EQ (chain->finish.keyPosition, 0u);
}
} // namespace
