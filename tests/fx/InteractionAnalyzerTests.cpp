// The interaction analyser: its band scale, descriptions of silence and of a
// tone, their positions within a block, and reads through a View.

#include "FinishTestSupport.h"
#include "fx/interaction/Analyzer.h"
#include "fx/interaction/View.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace qv::fx::interaction;

TEST (InteractionAnalyzer, BandScaleAndSourceNames)
{
    for (unsigned i = 0; i < kBands; ++i)
        EXPECT_NEAR (bandOf (bandHz (i)), static_cast<float> (i), 1e-4f) << i;
    EXPECT_NEAR (bandHz (0), 40.0f, 1e-3f);
    EXPECT_NEAR (bandHz (7), 256.8f, 0.1f);
    EXPECT_NEAR (bandHz (12), 969.0f, 0.2f);
    EXPECT_NEAR (bandHz (16), 2804.0f, 0.5f);
    EXPECT_NEAR (bandHz (23), 18000.0f, 2.0f);
    EXPECT_EQ (bandHz (99), bandHz (23));
    EXPECT_EQ (bandOf (0.0f), bandOf (1.0f));
    EXPECT_NEAR (bandOf (1.0f), -13.89f, 0.01f);
    EXPECT_NEAR (bandOf (20.0f), -2.6f, 0.05f);

    const std::pair<unsigned, const char*> names[] = { { 0, "SELF" }, { 1, "T1" }, { 8, "T8" }, { 200, "T8" } };
    for (const auto& [index, name] : names)
        EXPECT_STREQ (sourceName (index), name);
}

TEST (InteractionAnalyzer, SilenceDescribesThirdsAndDriftsToNeutral)
{
    Analyzer a;
    a.prepare (48000.0, 512);
    std::vector<float> silence (512, 0.0f);
    a.process (silence.data(), silence.data(), 64);
    EXPECT_NEAR (a.current.low, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (a.current.mid, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (a.current.high, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ (a.current.centroid, 0.5f);
    EXPECT_EQ (a.current.spread, 0.3f);

    // A quiet bright tone moves the shape up; in the silence after it the band
    // powers fall under the threshold, the envelopes fall and the shape drifts
    // back 1 % per description.
    auto tone = finishtest::sine (5000.0, 48000.0, 4800, 0.003);
    a.process (tone.data(), tone.data(), 4800);
    const float centroidAfterTone = a.current.centroid;
    EXPECT_GT (centroidAfterTone, 0.7f);
    for (int b = 0; b < 80; ++b)
        a.process (silence.data(), silence.data(), 512);
    const Descriptor& d = a.current;
    EXPECT_NEAR (d.low, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (d.mid, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (d.high, 1.0f / 3.0f, 1e-6f);
    EXPECT_LT (d.rms, 0.01f * 0.003f);
    EXPECT_LT (d.peak, 0.01f * 0.003f);
    EXPECT_LT (d.envelope, 0.01f * 0.003f);
    EXPECT_LT (std::abs (d.centroid - 0.5f), std::abs (centroidAfterTone - 0.5f));
    const float before = d.centroid;
    a.process (silence.data(), silence.data(), 64);
    EXPECT_NEAR (a.current.centroid - before, (0.5f - before) * 0.01f, 1e-6f);
}

TEST (InteractionAnalyzer, SteadyToneAtBand12)
{
    Analyzer a;
    a.prepare (48000.0, 256);
    const auto tone = finishtest::sine (969.0, 48000.0, 48000, 0.5);
    for (std::size_t at = 0; at + 256 <= tone.size(); at += 256)
        a.process (tone.data() + at, tone.data() + at, 256);
    const Descriptor& d = a.current;
    EXPECT_NEAR (d.centroid, 12.0f / 23.0f, 0.03f);
    EXPECT_GT (d.mid, 0.95f);
    EXPECT_LT (d.onset, 0.1f);
    EXPECT_NEAR (d.rms, 0.5f / std::sqrt (2.0f), 0.01f);
    EXPECT_NEAR (d.peak, 0.5f, 0.01f);
    std::size_t loudest = 0;
    for (std::size_t i = 1; i < kBands; ++i)
        if (d.bands[i] > d.bands[loudest])
            loudest = i;
    EXPECT_EQ (loudest, 12u);

    // The same tone starting out of silence is an onset.
    Analyzer hit;
    hit.prepare (48000.0, 256);
    std::vector<float> silence (256, 0.0f);
    for (int b = 0; b < 20; ++b)
        hit.process (silence.data(), silence.data(), 256);
    hit.process (tone.data(), tone.data(), 256);
    EXPECT_GT (hit.current.onset, 0.3f);
}

TEST (InteractionAnalyzer, DescriptionsWithinABlockAndSkips)
{
    Analyzer a;
    a.prepare (48000.0, 256);
    auto noise = std::vector<float> (256);
    finishtest::Noise n;
    for (auto& v : noise)
        v = n.next (0.3f);

    // 40 samples first, so the next block's descriptions fall at 23, 87, 151, 215.
    a.process (noise.data(), noise.data(), 40);
    const Descriptor start = a.current;
    a.process (noise.data(), noise.data(), 256);
    ASSERT_EQ (a.count, 4);
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ (a.positions[static_cast<std::size_t> (e)], 23u + 64u * static_cast<unsigned> (e));
    EXPECT_EQ (a.at (22).rms, start.rms) << "before the first description: the block's start";
    EXPECT_EQ (a.at (23).rms, a.history[0].rms);
    EXPECT_EQ (a.at (150).rms, a.history[1].rms);
    EXPECT_EQ (a.at (9999).rms, a.history[3].rms);

    const std::uint32_t hop = a.hop;
    a.skip (100);
    EXPECT_EQ (a.hop, (hop + 36) % 64);
    EXPECT_EQ (a.count, 0);
    EXPECT_EQ (a.at (5).rms, a.current.rms);

    // A block longer than prepared keeps the newest stored description.
    std::vector<float> longer (2048, 0.1f);
    a.process (longer.data(), longer.data(), 2048);
    EXPECT_EQ (a.count, static_cast<std::int32_t> (a.history.size()));
    EXPECT_EQ (a.at (2047).rms, a.history.back().rms);
}

TEST (InteractionAnalyzer, HighBandsStayBelowTheRatesLimit)
{
    struct Case
    {
        double rate;
        float band23Hz;
    };
    for (const Case c : { Case { 44100.0, 18000.0f }, Case { 32000.0, 14400.0f }, Case { 96000.0, 18000.0f } })
    {
        Analyzer a;
        a.prepare (c.rate, 128);
        const float g = a.filters[23].g;
        const auto hz = static_cast<float> (std::atan (g) * c.rate / finishtest::kPi);
        EXPECT_NEAR (hz, c.band23Hz, c.band23Hz * 1e-4f) << c.rate;
    }
}

TEST (InteractionAnalyzer, ViewReadsAtItsOffsetOrSilence)
{
    std::array<Analyzer, 2> analyzers;
    for (auto& a : analyzers)
        a.prepare (48000.0, 256);
    std::vector<float> loud (256, 0.5f), quiet (256, 0.0f);
    analyzers[0].process (loud.data(), loud.data(), 256);
    analyzers[1].process (quiet.data(), quiet.data(), 256);

    std::array<TrackFeed, kTracks> feeds {};
    feeds[0] = { loud.data(), loud.data(), &analyzers[0] };
    feeds[1] = { quiet.data(), quiet.data(), &analyzers[1] };
    feeds[2] = { loud.data(), loud.data(), nullptr };
    const View view { feeds.data(), 100, 4 };

    EXPECT_EQ (view.descriptor (0, 0).rms, analyzers[0].at (100).rms);
    EXPECT_EQ (view.descriptor (0, 150).rms, analyzers[0].at (250).rms);
    EXPECT_EQ (&view.descriptor (2, 0), &g_silence) << "not analysed this block";
    EXPECT_EQ (&view.descriptor (8, 0), &g_silence);
    const View none {};
    EXPECT_TRUE (none.empty());
    EXPECT_EQ (&none.descriptor (0, 0), &g_silence);
    EXPECT_EQ (g_silence.centroid, 0.5f);
    EXPECT_EQ (g_silence.spread, 0.3f);
    EXPECT_EQ (g_silence.rms, 0.0f);
}

TEST (InteractionAnalyzer, InputThatIsNotFiniteIsHeardAsSilence)
{
    Analyzer a;
    a.prepare (48000.0, 256);
    std::vector<float> bad (256, std::numeric_limits<float>::quiet_NaN());
    bad[7] = std::numeric_limits<float>::infinity();
    a.process (bad.data(), bad.data(), 256);
    auto tone = finishtest::sine (500.0, 48000.0, 256, 0.5);
    a.process (tone.data(), tone.data(), 256);
    const Descriptor& d = a.current;
    EXPECT_TRUE (std::isfinite (d.rms) && std::isfinite (d.centroid) && std::isfinite (d.onset));
    for (float b : d.bands)
        EXPECT_TRUE (std::isfinite (b));
}
