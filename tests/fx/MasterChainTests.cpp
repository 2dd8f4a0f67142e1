#include "AllocCounter.h"
#include "FinishTestSupport.h"
#include "fx/master/Chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace qv::fx::master;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

std::size_t ms (double milliseconds) { return static_cast<std::size_t> (milliseconds * kRate / 1000.0); }

std::unique_ptr<Chain> makeChain (const Settings& s = defaults())
{
    auto chain = std::make_unique<Chain>();
    chain->prepare (kRate, 256);
    chain->set (s);
    chain->reset();
    return chain;
}

void run (Chain& chain, std::vector<float>& left, std::vector<float>& right, unsigned block = 256)
{
    for (std::size_t i = 0; i < left.size(); i += block)
        chain.process (left.data() + i, right.data() + i, static_cast<unsigned> (std::min<std::size_t> (block, left.size() - i)));
}

// Loud noise bursts that keep any limiter busy.
void loudNoise (std::vector<float>& left, std::vector<float>& right, std::size_t count, std::uint32_t seed = 5)
{
    Noise noise (seed);
    left.resize (count);
    right.resize (count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float level = (i / 1500) % 3 == 0 ? 3.0f : 0.8f;
        left[i] = noise.next (level);
        right[i] = noise.next (level);
    }
}

Settings busy()
{
    Settings s = defaults();
    s.inputGain = 1.5f;
    s.eq.bands[0].on = true;              // low cut at 30 Hz
    s.eq.bands[1].gain = 3.0f;            // low shelf
    s.eq.bands[3].gain = -4.0f;           // bell at 1 kHz
    s.eq.bands[5].gain = 2.0f;            // high shelf
    s.eq.bands[7].gain = 1.5f;            // tilt
    s.comp.on = true;
    s.comp.ratio = 4.0f;
    s.comp.sidechainHz = 120.0f;
    s.imageWidth = 1.5f;
    s.imageMonoHz = 120.0f;
    s.clip.on = true;
    s.clip.driveDb = 4.0f;
    s.limit.ceilingDb = -0.3f;
    return s;
}
} // namespace

TEST (MasterChain, Defaults)
{
    const Settings d = defaults();
    EXPECT_EQ (d.inputGain, 1.0f);
    EXPECT_TRUE (d.eq.on);
    EXPECT_TRUE (eqNeutral (d.eq));
    EXPECT_FALSE (d.comp.on);
    EXPECT_EQ (d.comp.thresholdDb, -18.0f);
    EXPECT_EQ (d.comp.ratio, 2.0f);
    EXPECT_EQ (d.comp.attackMs, 10.0f);
    EXPECT_EQ (d.comp.releaseMs, 250.0f);
    EXPECT_TRUE (d.comp.autoRelease);
    EXPECT_EQ (d.comp.kneeDb, 6.0f);
    EXPECT_EQ (d.comp.makeupDb, 0.0f);
    EXPECT_EQ (d.comp.mix, 1.0f);
    EXPECT_EQ (d.comp.sidechainHz, 0.0f);
    EXPECT_EQ (d.imageMonoHz, 0.0f);
    EXPECT_EQ (d.imageWidth, 1.0f);
    EXPECT_FALSE (d.clip.on);
    EXPECT_EQ (d.clip.driveDb, 0.0f);
    EXPECT_EQ (d.clip.shape, 0.5f);
    EXPECT_TRUE (d.limit.on);
    EXPECT_EQ (d.limit.ceilingDb, -1.0f);
    EXPECT_EQ (d.limit.releaseMs, 60.0f);
    EXPECT_TRUE (d.limit.autoRelease);
    EXPECT_EQ (d.limit.mode, LimitMode::Punch);
    EXPECT_STREQ (nameOf (LimitMode::Punch), "PUNCH");
    EXPECT_STREQ (nameOf (LimitMode::Classic), "CLASSIC");
    EXPECT_STREQ (nameOf (static_cast<LimitMode> (9)), "CLASSIC");

    // Prepared with defaults: PUNCH limits, so the chain is not bypassed, and
    // quiet audio passes untouched.
    auto chain = makeChain();
    EXPECT_EQ (chain->limitMode, LimitMode::Punch);
    EXPECT_FALSE (chain->bypassed());
    auto left = sine (440.0, kRate, 4800, 0.3);
    auto right = sine (660.0, kRate, 4800, 0.2);
    const auto inL = left, inR = right;
    run (*chain, left, right);
    EXPECT_EQ (left, inL);
    EXPECT_EQ (right, inR);
}

TEST (MasterChain, LimiterOffBypassesAfterItsFade)
{
    auto chain = makeChain();
    Settings s = defaults();
    s.limit.on = false;
    chain->set (s);
    EXPECT_FALSE (chain->bypassed());
    std::vector<float> left (959, 0.1f), right (959, 0.1f);
    run (*chain, left, right);
    EXPECT_FALSE (chain->bypassed());
    std::vector<float> more (2, 0.1f), moreR (2, 0.1f);
    run (*chain, more, moreR);
    EXPECT_TRUE (chain->bypassed());

    // Anything else that is not neutral keeps it from being bypassed.
    struct Case
    {
        const char* what;
        Settings settings;
    };
    std::vector<Case> cases;
    Settings gain = s;
    gain.inputGain = 0.5f;
    cases.push_back ({ "gain", gain });
    Settings eq = s;
    eq.eq.bands[2].gain = 1.0f;
    cases.push_back ({ "eq", eq });
    Settings comp = s;
    comp.comp.on = true;
    cases.push_back ({ "comp", comp });
    Settings width = s;
    width.imageWidth = 0.5f;
    cases.push_back ({ "width", width });
    Settings clip = s;
    clip.clip.on = true;
    cases.push_back ({ "clip", clip });
    for (const auto& c : cases)
    {
        auto other = makeChain (c.settings);
        std::vector<float> l (4800, 0.1f), r (4800, 0.1f);
        run (*other, l, r);
        EXPECT_FALSE (other->bypassed()) << c.what;
    }
}

TEST (MasterChain, ClassicToPunchWaitsThenCrossfades)
{
    for (unsigned block : { 1u, 100u, 256u, 1000u })
    {
        Settings classic = defaults();
        classic.limit.mode = LimitMode::Classic;
        auto chain = makeChain (classic);
        auto reference = makeChain (classic);

        std::vector<float> left, right;
        loudNoise (left, right, 12000);
        const std::size_t switchAt = 2000;

        // The PUNCH limiter starts from a reset at the switch, on the same
        // material (everything before the limiter is neutral here).
        PunchLimiter punch;
        punch.prepare (kRate);
        std::vector<float> punchL (left.begin() + switchAt, left.end()), punchR (right.begin() + switchAt, right.end());
        punch.process (punchL.data(), punchR.data(), static_cast<unsigned> (punchL.size()));

        auto refL = left, refR = right;
        run (*reference, refL, refR, block);

        auto outL = left, outR = right;
        std::vector<float> head (outL.begin(), outL.begin() + switchAt), headR (outR.begin(), outR.begin() + switchAt);
        run (*chain, head, headR, block);
        Settings punchMode = classic;
        punchMode.limit.mode = LimitMode::Punch;
        chain->set (punchMode);
        EXPECT_EQ (chain->limitNext, LimitMode::Punch);
        std::vector<float> tail (outL.begin() + switchAt, outL.end()), tailR (outR.begin() + switchAt, outR.end());
        run (*chain, tail, tailR, block);
        ASSERT_TRUE (allFinite (tail) && allFinite (tailR));

        for (std::size_t j = 0; j < tail.size(); ++j)
        {
            const float old = refL[switchAt + j];
            const float fresh = punchL[j];
            float expected = old;
            if (j >= 4800)
            {
                const float g = std::min (static_cast<float> (j - 4800) / 960.0f, 1.0f);
                expected = old + (fresh - old) * (3.0f - 2.0f * g) * g * g;
            }
            ASSERT_NEAR (tail[j], expected, 1e-6f) << "block " << block << " sample " << j;
        }
        EXPECT_EQ (chain->limitMode, LimitMode::Punch);
        EXPECT_EQ (chain->limitNext, LimitMode::Punch);
    }
}

TEST (MasterChain, SwitchingBackWithinTheDelayCancels)
{
    Settings classic = defaults();
    classic.limit.mode = LimitMode::Classic;
    Settings punchMode = classic;
    punchMode.limit.mode = LimitMode::Punch;
    auto chain = makeChain (classic);
    auto reference = makeChain (classic);
    std::vector<float> left, right;
    loudNoise (left, right, 19200);
    auto refL = left, refR = right;
    run (*reference, refL, refR);

    for (std::size_t i = 0; i < left.size(); i += 256)
    {
        if (i == 1024)
            chain->set (punchMode);
        if (i == 1024 + 4096) // 85 ms later
            chain->set (classic);
        chain->process (left.data() + i, right.data() + i, 256);
    }
    EXPECT_EQ (left, refL);
    EXPECT_EQ (right, refR);
    EXPECT_EQ (chain->limitMode, LimitMode::Classic);
    EXPECT_EQ (chain->limitNext, LimitMode::Classic);

    // Changed back during the crossfade, the switch completes and a switch
    // back begins.
    auto other = makeChain (classic);
    std::vector<float> l (256, 0.5f), r (256, 0.5f);
    other->set (punchMode);
    for (int b = 0; b < 19; ++b) // 4864 samples: inside the crossfade
        other->process (l.data(), r.data(), 256);
    other->set (classic);
    EXPECT_EQ (other->limitNext, LimitMode::Punch);
    for (int b = 0; b < 5; ++b)
        other->process (l.data(), r.data(), 256);
    EXPECT_EQ (other->limitMode, LimitMode::Punch);
    EXPECT_EQ (other->limitNext, LimitMode::Classic);
    EXPECT_GT (other->switchDelay, 0u);
}

TEST (MasterChain, SwitchingWhileTheLimiterIsOffIsImmediate)
{
    Settings s = defaults();
    s.limit.on = false;
    auto chain = makeChain (s);
    s.limit.mode = LimitMode::Classic;
    chain->set (s);
    EXPECT_EQ (chain->limitMode, LimitMode::Classic);
    EXPECT_EQ (chain->limitNext, LimitMode::Classic);
    EXPECT_EQ (chain->switchDelay, 0u);
}

TEST (MasterChain, ScopeRings)
{
    ScopeRing ring;
    std::vector<float> out (4097);
    EXPECT_FALSE (ring.read (out.data(), 4097));
    EXPECT_FALSE (ring.read (out.data(), 1)); // nothing written yet

    std::vector<float> l (4096), r (4096);
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = static_cast<float> (i);
        r[i] = static_cast<float> (i) + 2.0f;
    }
    ring.write (l.data(), r.data(), 4096);
    EXPECT_FALSE (ring.read (out.data(), 4097));
    ASSERT_TRUE (ring.read (out.data(), 4096));
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_EQ (out[i], static_cast<float> (i) + 1.0f);

    // A block longer than the ring: the last samples are kept.
    std::vector<float> big (10000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<float> (i);
    ring.write (big.data(), big.data(), 10000);
    ASSERT_TRUE (ring.read (out.data(), 4096));
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_EQ (out[i], static_cast<float> (10000 - 4096 + i));

    // The chain writes its rings only while the scope is on.
    auto chain = makeChain();
    std::vector<float> a (512, 0.25f), b (512, -0.75f);
    chain->process (a.data(), b.data(), 512);
    EXPECT_EQ (chain->scopeIn.written.load(), 0u);
    chain->scopeOn = true;
    std::fill (a.begin(), a.end(), 0.25f);
    std::fill (b.begin(), b.end(), -0.75f);
    chain->process (a.data(), b.data(), 512);
    ASSERT_TRUE (chain->scopeIn.read (out.data(), 512));
    EXPECT_EQ (out[0], -0.25f);
    ASSERT_TRUE (chain->scopeOut.read (out.data(), 512));
    EXPECT_EQ (out[511], -0.25f);
}

TEST (MasterChain, ScopeReadsAreNeverTornByTheWriter)
{
    // A writer publishes a ramp as fast as it can; every read that succeeds
    // must hold consecutive samples.
    ScopeRing ring;
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        std::vector<float> block (256);
        std::uint32_t next = 0;
        while (! stop.load())
        {
            for (auto& v : block)
                v = static_cast<float> (next++ % (1u << 24));
            ring.write (block.data(), block.data(), 256);
        }
    });
    std::vector<float> out (4096);
    int good = 0, torn = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    while (good < 300 && std::chrono::steady_clock::now() < until)
    {
        for (unsigned count : { 4096u, 1000u, 64u })
        {
            if (! ring.read (out.data(), count))
                continue;
            ++good;
            for (unsigned j = 1; j < count; ++j)
                if (out[j] != out[j - 1] + 1.0f && out[j] != 0.0f)
                {
                    ++torn;
                    break;
                }
        }
    }
    stop = true;
    writer.join();
    EXPECT_GT (good, 0);
    EXPECT_EQ (torn, 0);
}

TEST (MasterChain, MetersHoldTheExtremeUntilDrained)
{
    // The compressor and the clipper at work (the clipper keeps the limiter idle).
    Settings s = defaults();
    s.comp.on = true;
    s.clip.on = true;
    s.clip.driveDb = 6.0f;
    auto chain = makeChain (s);
    auto left = sine (200.0, kRate, 9600, 2.0);
    auto right = sine (200.0, kRate, 9600, 0.5);
    run (*chain, left, right);

    const MeterReadings first = chain->meters.drain();
    EXPECT_NEAR (first.inPeakL, 2.0f, 1e-3f);
    EXPECT_NEAR (first.inPeakR, 0.5f, 1e-3f);
    EXPECT_LE (first.outPeakL, 0.8912509f * 1.000001f);
    EXPECT_GT (first.outPeakL, 0.5f);
    EXPECT_LT (first.compGrDb, -3.0f);
    EXPECT_LT (first.clipGrDb, -0.5f);

    const MeterReadings second = chain->meters.drain();
    EXPECT_EQ (second.inPeakL, 0.0f);
    EXPECT_EQ (second.outPeakR, 0.0f);
    EXPECT_EQ (second.compGrDb, 0.0f);
    EXPECT_EQ (second.limitGrDb, 0.0f);
    EXPECT_EQ (second.clipGrDb, 0.0f);

    // A quiet block after the reset shows only its own values.
    std::vector<float> quiet (256, 0.01f), quietR (256, 0.02f);
    chain->process (quiet.data(), quietR.data(), 256);
    const MeterReadings third = chain->meters.drain();
    EXPECT_NEAR (third.inPeakL, 0.01f, 1e-6f);
    EXPECT_NEAR (third.inPeakR, 0.02f, 1e-6f);

    // The limiter's reduction, in either mode.
    for (LimitMode mode : { LimitMode::Punch, LimitMode::Classic })
    {
        Settings d = defaults();
        d.limit.mode = mode;
        auto limited = makeChain (d);
        auto l = sine (200.0, kRate, 4800, 2.0), r = l;
        run (*limited, l, r);
        EXPECT_LT (limited->meters.drain().limitGrDb, -6.0f) << nameOf (mode);
    }
}

TEST (MasterChain, InputGainIsLimitedAndGlides)
{
    struct Case
    {
        float gain, expected;
    };
    const Case cases[] = { { 20.0f, 16.0f }, { -1.0f, 0.0f }, { NAN, 0.0f }, { 2.0f, 2.0f } };
    for (const auto& c : cases)
    {
        Settings s = defaults();
        s.limit.on = false;
        auto chain = makeChain();
        s.inputGain = c.gain;
        chain->set (s);
        EXPECT_EQ (chain->settings.inputGain, c.expected);
        std::vector<float> l (ms (400), 0.001f), r (l.size(), 0.001f);
        run (*chain, l, r);
        // 20 ms time constant: most of the way after 20 ms, all of it later.
        EXPECT_NEAR (l.back(), 0.001f * c.expected, 1e-6f);
        EXPECT_LT (std::abs (l[ms (1)] - 0.001f), std::abs (0.001f * c.expected - 0.001f) * 0.1f + 1e-9f);
    }
}

TEST (MasterChain, BlockSizeDoesNotChangeTheSound)
{
    std::vector<float> left, right;
    loudNoise (left, right, 24000, 9);
    std::vector<float> expectedL, expectedR;
    for (unsigned block : { 256u, 1u, 7u, 10000u })
    {
        auto chain = makeChain (busy());
        auto l = left, r = right;
        run (*chain, l, r, block);
        ASSERT_TRUE (allFinite (l) && allFinite (r));
        if (expectedL.empty())
        {
            expectedL = l;
            expectedR = r;
            continue;
        }
        EXPECT_EQ (l, expectedL) << block;
        EXPECT_EQ (r, expectedR) << block;
    }
}

TEST (MasterChain, OutputIsFiniteAndUnderTheCeilingWhateverComesIn)
{
    const float ceiling = static_cast<float> (std::pow (10.0, -0.3 / 20.0));
    for (int settings = 0; settings < 2; ++settings)
    {
        Settings s = settings == 0 ? defaults() : busy();
        s.limit.ceilingDb = -0.3f;
        for (LimitMode mode : { LimitMode::Punch, LimitMode::Classic })
        {
            s.limit.mode = mode;
            auto chain = makeChain (s);
            std::vector<float> l, r;
            loudNoise (l, r, 9600, 21);
            for (std::size_t i = 0; i < l.size(); i += 97)
            {
                l[i] = (i / 97) % 3 == 0 ? NAN : ((i / 97) % 3 == 1 ? INFINITY : 1e30f);
                r[i] = -l[i];
            }
            run (*chain, l, r, 128);
            ASSERT_TRUE (allFinite (l) && allFinite (r));
            EXPECT_LE (peak (l), ceiling * 1.000001);
            EXPECT_LE (peak (r), ceiling * 1.000001);
        }
    }
}

TEST (MasterChain, ProcessingNeverAllocates)
{
    auto chain = makeChain (busy());
    std::vector<float> l, r;
    loudNoise (l, r, 9600, 3);
    std::vector<float> out (4096);
    Settings s = busy();

    kavrotest::AllocationCounter counter;
    chain->scopeOn = true;
    for (int pass = 0; pass < 6; ++pass)
    {
        s.limit.mode = pass % 2 == 0 ? LimitMode::Classic : LimitMode::Punch;
        s.imageWidth = pass % 2 == 0 ? 2.0f : 0.5f;
        s.eq.bands[2].type = pass % 3 == 0 ? BandType::Notch : BandType::Bell;
        s.comp.on = pass != 3;
        chain->set (s);
        run (*chain, l, r);
        chain->meters.drain();
        chain->scopeOut.read (out.data(), 4096);
        (void) chain->bypassed();
    }
    chain->reset();
    chain->prepare (44100.0, 512);
    EXPECT_EQ (counter.count(), 0u);
}
