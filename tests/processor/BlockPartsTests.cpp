#include "engine/ClickJudge.h"
#include "processor/BlockViews.h"
#include "processor/BlockWatches.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
void sleepMs (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

std::shared_ptr<const engine::sample::SampleBuffer> constant (float value, std::size_t frames, double rate = 48000.0)
{
    return std::make_shared<const engine::sample::SampleBuffer> (std::vector<float> (frames, value), std::vector<float> {}, rate);
}
} // namespace

TEST (SpikeWatch, BudgetAndThreshold)
{
    SpikeWatch watch;
    watch.beginBlock (512, 48000.0);
    EXPECT_EQ (watch.current.budget, 10666u);
    EXPECT_EQ (watch.current.number, 1u);
    EXPECT_FALSE (SpikeWatch::isSpike (10666, 7466));
    EXPECT_TRUE (SpikeWatch::isSpike (10666, 7467));
    EXPECT_FALSE (SpikeWatch::isSpike (0, 1000000)) << "no budget, no spike";
    watch.beginBlock (512, 0.0);
    EXPECT_EQ (watch.current.budget, 0u);
    EXPECT_EQ (watch.current.number, 2u);
}

TEST (SpikeWatch, SpikeCarriesTheBlocksBeforeItAndAFullFifoDrops)
{
    SpikeWatch watch;
    // Two blocks without a budget, then one that overruns a budget of 1 us.
    for (int i = 0; i < 2; ++i)
    {
        watch.beginBlock (1, 1.0e9);
        watch.endBlock();
    }
    watch.beginBlock (1000, 1.0e9);
    sleepMs (2);
    watch.mark (SpikeWatch::tracks);
    watch.endBlock();

    SpikeWatch::Spike spike;
    ASSERT_TRUE (watch.takeSpike (spike));
    ASSERT_EQ (spike.count, 3u) << "the first spike carries only the blocks seen so far";
    EXPECT_EQ (spike.blocks[0].number, 1u);
    EXPECT_EQ (spike.blocks[2].number, 3u);
    EXPECT_GE (spike.blocks[2].stages[SpikeWatch::tracks], 1500u);
    EXPECT_GE (spike.blocks[2].wall, spike.blocks[2].stages[SpikeWatch::tracks]);
    EXPECT_FALSE (watch.takeSpike (spike));
    EXPECT_STREQ (SpikeWatch::name (SpikeWatch::masterchain), "masterchain");
    EXPECT_TRUE (SpikeWatch::describe (spike).contains ("tracks"));

    // Nine spikes before the report reads: the ninth is dropped.
    for (int i = 0; i < 9; ++i)
    {
        watch.beginBlock (1000, 1.0e9);
        sleepMs (1);
        watch.endBlock();
    }
    EXPECT_EQ (watch.spikesSeen.load(), 10u);
    EXPECT_EQ (watch.spikesDropped.load(), 1u);
    int taken = 0;
    while (watch.takeSpike (spike))
        ++taken;
    EXPECT_EQ (taken, 8);
    EXPECT_EQ (spike.count, 6u);
}

TEST (ClickJudge, Verdicts)
{
    constexpr std::uint32_t n = 4800, at = 2400;
    struct Case
    {
        const char* what;
        std::vector<float> q;
        float curvature;
        std::uint8_t verdict;
    };
    std::vector<float> cut (n, 0.0f), onset (n, 0.0f), clicked (n), busy (n);
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        cut[i] = i < at ? 0.5f : 0.0f;
        onset[i] = i < at ? 0.0f : 0.5f;
        clicked[i] = 0.1f * std::sin (2.0f * 3.14159265f * 100.0f * static_cast<float> (i) / 48000.0f);
        seed = seed * 1664525u + 1013904223u;
        busy[i] = 0.1f * (static_cast<float> (seed >> 8) / 16777216.0f - 0.5f);
    }
    clicked[at] += 0.3f;
    const Case cases[] = {
        { "a sound cut off", cut, 0.5f, 1 },
        { "an onset from silence", onset, 0.5f, 2 },
        { "a click in a quiet tone", clicked, 0.6f, 0 },
        { "busy material", busy, 0.1f, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::clickjudge::judge (c.q.data(), nullptr, n, at, c.curvature), c.verdict) << c.what;
}

TEST (ClickWatch, StepInSilenceIsRejectedAndACutIsKept)
{
    auto watch = std::make_unique<ClickWatch>();
    std::vector<float> block (4800, 0.0f);
    block[1000] = 0.5f;
    for (std::size_t i = 1001; i < block.size(); ++i)
        block[i] = 0.5f;
    watch->listen (3, block.data(), nullptr, 4800);
    EXPECT_EQ (watch->rejected.load(), 1u) << "an onset from silence is music";
    ClickWatch::Shot shot;
    EXPECT_FALSE (watch->takeShot (shot));

    // A low tone cut off mid-cycle on the main output (its start is an onset, rejected).
    std::vector<float> tone (9600, 0.0f);
    for (std::size_t i = 0; i < 6000; ++i)
        tone[i] = 0.2f + 0.05f * std::sin (static_cast<float> (i) * 0.01f);
    watch->pieceSamples = 9600;
    watch->listen (8, tone.data(), tone.data(), 9600);
    EXPECT_EQ (watch->rejected.load(), 2u);
    ASSERT_TRUE (watch->takeShot (shot));
    EXPECT_EQ (shot.channel, 8u);
    EXPECT_EQ (shot.verdict, 1);
    EXPECT_EQ (shot.time, 6000);
    EXPECT_EQ (shot.sincePress, -1);
    EXPECT_EQ (shot.pieceSamples, 9600u);
    EXPECT_NE (shot.left[2399], 0.0f);
    EXPECT_EQ (shot.left[2400], 0.0f);
    EXPECT_EQ (watch->clock, 9600) << "the main output moves the watch's clock";
}

TEST (RetroGlance, ColumnsOfOneTwentyFourthSecond)
{
    RetroGlance glance;
    std::vector<float> quarter (512, 0.25f);
    glance.trigIn = 0b101u;
    for (int block = 0; block < 3; ++block)
        glance.write (quarter.data(), quarter.data(), 512, 48000.0);
    EXPECT_EQ (glance.columnCount.load(), 0u);
    EXPECT_EQ (glance.columnProgress.load(), static_cast<std::uint32_t> (1536.0f * 65535.0f / 2000.0f));
    glance.changeIn = 0x100u;
    glance.write (quarter.data(), quarter.data(), 512, 48000.0);
    EXPECT_EQ (glance.columnCount.load(), 1u);
    EXPECT_EQ (glance.position, 48u);

    const auto first = glance.columns[0].load();
    EXPECT_EQ (first & 0xffu, 0b101u);
    EXPECT_EQ ((first >> 16) & 0xffu, 128u) << "sqrt (0.25) x 255 + 0.5";
    EXPECT_EQ ((first >> 24) & 0xffu, 0u);
    EXPECT_EQ ((first >> 32) & 1u, 1u) << "the master volume changed in it";
    EXPECT_EQ (first >> 40, 1u);
    EXPECT_EQ (glance.columns[1].load() >> 40, 2u);
    EXPECT_EQ ((glance.columns[1].load() >> 16) & 0xffu, 128u);

    EXPECT_EQ (RetroGlance::columnWord (0, 1.5f, -2.0f, 0, 0) >> 16 & 0xffffu, 0xffffu);
    EXPECT_EQ (RetroGlance::columnWord (0, 0.0f, 0.0f, 0, 0) >> 16 & 0xffffu, 0u);

    RetroGlance slow;
    std::vector<float> some (100, 0.0f);
    slow.write (some.data(), some.data(), 100, 1000.0);
    EXPECT_EQ (slow.columnCount.load(), 1u) << "at 1000 Hz a column is 64 samples";
    EXPECT_EQ (slow.position, 36u);
}

TEST (Audition, FadesInSwitchesAndEnds)
{
    Audition audition;
    std::vector<float> left (1024, 0.0f), right (1024, 0.0f);
    auto clear = [&] {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    };

    auto loud = constant (1.0f, 48000);
    audition.request (loud, false);
    audition.process (left.data(), right.data(), 256, 48000.0);
    EXPECT_NEAR (left[0], 0.71f / 192.0f, 1e-5f) << "4 ms fade-in";
    EXPECT_NEAR (left[191], 0.71f, 1e-4f);
    EXPECT_NEAR (right[255], 0.71f, 1e-6f);
    EXPECT_EQ (audition.playing.load(), loud.get());

    // A new request: the old buffer fades out over 192 samples, then the new one starts from 0.
    auto soft = constant (0.5f, 48000);
    audition.request (soft, false);
    clear();
    audition.process (left.data(), right.data(), 512, 48000.0);
    EXPECT_NEAR (left[190], 0.71f / 192.0f, 1e-4f);
    EXPECT_LT (left[192], 0.01f);
    EXPECT_NEAR (left[192 + 250], 0.5f * 0.71f, 1e-4f);
    EXPECT_EQ (audition.playing.load(), soft.get());

    // None: fade out, silence.
    audition.request (nullptr, false);
    clear();
    audition.process (left.data(), right.data(), 512, 48000.0);
    EXPECT_EQ (left[300], 0.0f);
    EXPECT_EQ (audition.playing.load(), nullptr);

    // A short buffer at half the rate plays twice as long and fades out before its last frame.
    auto shortOne = constant (1.0f, 500, 24000.0);
    audition.request (shortOne, false);
    clear();
    audition.process (left.data(), right.data(), 900, 48000.0);
    EXPECT_EQ (audition.playing.load(), shortOne.get());
    EXPECT_LT (left[899], left[700]);
    clear();
    audition.process (left.data(), right.data(), 200, 48000.0);
    EXPECT_EQ (audition.playing.load(), nullptr);
    EXPECT_EQ (audition.progress.load(), 0.0f);
}

TEST (Audition, HoldersLetABufferGoOnlyAfterTheAudioThreadHandsItBack)
{
    Audition audition;
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    std::weak_ptr<const engine::sample::SampleBuffer> watched;
    {
        auto looped = constant (0.3f, 1000);
        watched = looped;
        audition.request (looped, true);
    }
    audition.process (left.data(), right.data(), 512, 48000.0);
    ASSERT_FALSE (watched.expired());

    // Six more requests push it out of the holders while it still sounds.
    std::vector<std::shared_ptr<const engine::sample::SampleBuffer>> others;
    for (int i = 0; i < 6; ++i)
    {
        others.push_back (constant (0.1f, 1000));
        audition.request (others.back(), false);
    }
    EXPECT_FALSE (watched.expired()) << "still read by the audio thread";
    audition.process (left.data(), right.data(), 512, 48000.0); // fades out and switches
    audition.request (nullptr, false);
    EXPECT_TRUE (watched.expired());
}

TEST (PreviewRing, StartsAfterFourChunksAndDropsOldGenerations)
{
    auto ring = std::make_unique<browser::Ring>();
    std::vector<float> chunk (browser::Ring::chunkFrames, 0.25f);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);

    ring->play();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (ring->push (chunk.data(), nullptr, static_cast<float> (i)));
    ring->mixInto (left.data(), right.data(), 512);
    EXPECT_EQ (left[0], 0.0f) << "three chunks stay silent";

    ASSERT_TRUE (ring->push (chunk.data(), nullptr, 3.0f));
    ring->mixInto (left.data(), right.data(), 256);
    EXPECT_EQ (left[0], 0.25f);
    EXPECT_EQ (right[255], 0.25f);
    EXPECT_EQ (ring->playPosition.load(), 0.0f);

    ring->stop();
    std::fill (left.begin(), left.end(), 0.0f);
    ring->mixInto (left.data(), right.data(), 512);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (ring->readIndex.load(), ring->writeIndex.load()) << "the old generation is dropped";

    // One output channel: only the left samples are added.
    ring->play();
    for (int i = 0; i < 4; ++i)
        ring->push (chunk.data(), chunk.data(), 0.0f);
    ring->mixInto (left.data(), nullptr, 512);
    EXPECT_EQ (left[511], 0.25f);
}
