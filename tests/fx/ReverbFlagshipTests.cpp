// The flagship reverb: its blocks (lateness, high cut, LFO, freeze loop) and
// its run inside the slot: the idle test, the B engine's routes and fades,
// ducking from another track, freeze and modulation.

#include "fx/reverb/Catalogue.h"
#include "fx/reverb/Flagship.h"
#include "fx/reverb/Slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using namespace qv::fx::reverb;
using namespace qv::fx::reverb::flagship;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 480; // 10 ms
constexpr float kPiF = 3.14159265f;

double power (const float* x, std::size_t n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<double> (x[i]) * x[i];
    return s / static_cast<double> (n);
}

double dB (double p) { return 10.0 * std::log10 (p + 1e-30); }

struct Noise
{
    std::uint32_t seed = 4242;
    float operator()() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    }
};

Parameters record (Model m)
{
    Parameters p;
    p.model = m;
    for (unsigned k = 0; k < 16; ++k)
        p.knobs[k] = knobDefault (m, k);
    p.knobs[0] = 1.0f / 3.0f;
    return p;
}

void chooseB (Parameters& p, Model b)
{
    p.flagship.values[B_ENGINE] = bEngineKnob (true, b);
    for (unsigned k = 0; k < 16; ++k)
        p.flagship.values[B_KNOBS + k] = knobDefault (b, k);
    p.flagship.values[B_KNOBS] = 1.0f / 3.0f;
}

std::unique_ptr<Slot> slotWithB()
{
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    slot->offerB (Slot::makeB (kRate));
    slot->reset(); // takes the B slot in
    slot->collectRetired();
    return slot;
}

struct Audio
{
    std::vector<float> inL = std::vector<float> (kBlock), inR = std::vector<float> (kBlock);
    std::vector<float> outL = std::vector<float> (kBlock), outR = std::vector<float> (kBlock);
    Noise noise;

    // A block of noise at a level as the dry input (or, with asSend, as the
    // engines' input under a silent dry path); the output's power.
    double run (Slot& slot, float level, bool asSend = false)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            inL[i] = level * noise();
            inR[i] = level * noise();
        }
        const std::vector<float> silence (kBlock, 0.0f);
        if (asSend)
            slot.run (silence.data(), silence.data(), inL.data(), inR.data(), nullptr, nullptr, outL.data(),
                      outR.data(), kBlock);
        else
            slot.run (inL.data(), inR.data(), nullptr, nullptr, nullptr, nullptr, outL.data(), outR.data(), kBlock);
        return 0.5 * (power (outL.data(), kBlock) + power (outR.data(), kBlock));
    }
};

TEST (ReverbFlagshipBlocks, LatenessWarmsUpThenFadesToTheDelayedSignal)
{
    Lateness late;
    late.prepare (kRate, 0.5);
    late.set (0.01f); // 480 frames
    EXPECT_TRUE (late.on);
    std::vector<float> l (6000), r (6000);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = std::sin (0.01f * static_cast<float> (i));
    const auto in = l;
    late.process (l.data(), r.data(), static_cast<unsigned> (l.size()));
    for (std::size_t i = 0; i < 488; ++i)
        ASSERT_EQ (l[i], in[i]) << "untouched while the ring fills";
    EXPECT_NE (l[500], in[500]);
    for (std::size_t i = 488 + 1920 + 10; i < l.size(); ++i)
        ASSERT_NEAR (l[i], in[i - 479], 1e-5f) << i; // 480 behind the write, the newest counting as 1

    // Off: back to the input over 40 ms.
    late.set (0.0f);
    EXPECT_FALSE (late.on);
    std::vector<float> x (3000, 0.5f), y (3000, 0.5f);
    late.process (x.data(), y.data(), 3000);
    EXPECT_EQ (late.gain, 0.0f);
    EXPECT_EQ (x[2999], 0.5f);
}

TEST (ReverbFlagshipBlocks, HighCutFiltersAndFadesOut)
{
    HighCutFilter f;
    f.prepare (kRate);
    f.set (0.2f); // 1000 x 20^0.2 = 1.82 kHz
    struct Case
    {
        float hz, lowestDb, highestDb;
    };
    for (const Case c : { Case { 200.0f, -0.3f, 0.3f }, Case { 15000.0f, -60.0f, -20.0f } })
    {
        std::vector<float> l (24000), r (24000);
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = std::sin (2.0f * kPiF * c.hz * static_cast<float> (i) / 48000.0f);
        const auto in = l;
        f.process (l.data(), r.data(), 24000);
        const double db = dB (power (l.data() + 12000, 12000)) - dB (power (in.data() + 12000, 12000));
        EXPECT_GT (db, c.lowestDb) << c.hz;
        EXPECT_LT (db, c.highestDb) << c.hz;
    }
    f.set (0.995f);
    EXPECT_FALSE (f.on);
    std::vector<float> l (2000, 0.3f), r (2000, 0.3f);
    f.process (l.data(), r.data(), 2000);
    EXPECT_EQ (f.fade, 0.0f) << "faded out within 30 ms";
    std::vector<float> x (10, 0.7f);
    f.process (x.data(), x.data(), 10);
    EXPECT_EQ (x[3], 0.7f);
}

TEST (ReverbFlagshipBlocks, LfoShapes)
{
    ModLfo lfo;
    lfo.prepare (kRate);
    lfo.shapeIndex = 1; // TRI
    EXPECT_FLOAT_EQ (lfo.shape (0.0, 0), -1.0f);
    EXPECT_FLOAT_EQ (lfo.shape (0.5, 0), 1.0f);
    EXPECT_FLOAT_EQ (lfo.shape (0.75, 0), 0.0f);
    lfo.shapeIndex = 2; // RAMP
    EXPECT_FLOAT_EQ (lfo.shape (0.25, 0), -0.5f);
    lfo.shapeIndex = 3; // S&H: one value per cycle, the same every time
    const float held = lfo.shape (0.1, 7);
    EXPECT_EQ (lfo.shape (0.9, 7), held);
    EXPECT_EQ (lfo.shape (1.1, 6), held) << "past 1 reads the next cycle";
    EXPECT_NE (lfo.shape (0.1, 8), held);
    EXPECT_GE (held, -1.0f);
    EXPECT_LE (held, 1.0f);
    lfo.shapeIndex = 4; // DRIFT: from this cycle's S&H value to the next one's
    EXPECT_FLOAT_EQ (lfo.shape (0.0, 7), held);
    lfo.shapeIndex = 3;
    const float next = lfo.shape (0.0, 8);
    lfo.shapeIndex = 4;
    EXPECT_NEAR (lfo.shape (0.999999, 7), next, 1e-5f);
    lfo.shapeIndex = 9; // above 4: SINE
    EXPECT_NEAR (lfo.shape (0.25, 0), 1.0f, 1e-6f);

    // The right channel runs a quarter cycle ahead at L/R 90.
    lfo.shapeIndex = 0;
    lfo.rateHz = 2.0f;
    lfo.offset = 0.25f;
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 4800; ++i)
        lfo.next (l, r);
    EXPECT_NEAR (l * l + r * r, 1.0f, 0.03f);
}

TEST (ReverbFlagshipBlocks, WetLoopKeepsItsMinimumLengthAndFalls)
{
    WetLoop loop;
    loop.prepare (kRate);
    for (int i = 0; i < 100; ++i)
        loop.capture (1.0f, -1.0f);
    loop.engage();
    EXPECT_EQ (loop.length, 2u * 12000u + 16u);
    EXPECT_EQ (loop.start, (loop.left.size() + 100u - loop.length) % loop.left.size());

    // A long capture loops 2.5 s; FALL of 2 s lowers it by 60 dB in 2 s.
    loop.reset();
    for (int i = 0; i < 200000; ++i)
        loop.capture (0.5f, 0.5f);
    loop.engage();
    EXPECT_EQ (loop.length, 120000u);
    loop.setFall (2.0f);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 96000; ++i)
        loop.read (l, r);
    EXPECT_NEAR (l, 0.5f * 0.001f, 0.5f * 0.001f * 0.01f);
    loop.setFall (0.0f);
    EXPECT_EQ (loop.fall, 1.0f);
}

TEST (ReverbFlagship, DefaultPagesAreIdleAndStillCaptureTheWet)
{
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    auto p = record (Model::VELVET);
    slot->setParameters (p, true);
    EXPECT_TRUE (slot->flagshipIdle());
    EXPECT_FLOAT_EQ (slot->lfo.rateHz, 0.5f) << "RATE 0.286 is 1 BAR: 0.5 Hz at 120 BPM";
    Audio audio;
    audio.run (*slot, 0.3f);
    EXPECT_EQ (slot->loop.fill, kBlock);

    // Switched-off pages play their defaults; knobs next to a default sit on it.
    p.flagship.values[MOD_PAN] = 0.7f;
    p.flagship.values[WIDTH] = 0.2f;
    p.flagship.modOn = false;
    p.flagship.sendOn = false;
    p.flagship.values[TILT] = 0.5004f;
    slot->setParameters (p, true);
    EXPECT_TRUE (slot->flagshipIdle());
    EXPECT_EQ (slot->effective.values[TILT], 0.5f);

    p.flagship.sendOn = true;
    slot->setParameters (p, true);
    EXPECT_FALSE (slot->flagshipIdle());
    EXPECT_FLOAT_EQ (slot->width.target, 0.4f);
    EXPECT_EQ (slot->width.current, 1.0f) << "later settings glide";
    audio.run (*slot, 0.3f);
    EXPECT_LT (slot->width.current, 0.99f);

    // The first settings after prepare jump.
    slot->prepare (kRate);
    slot->setParameters (p, true);
    EXPECT_FLOAT_EQ (slot->width.current, 0.4f);
}

TEST (ReverbFlagship, SplitRouteGivesALowsAndBHighs)
{
    struct Case
    {
        float hz;
        bool aHears;
    };
    for (const Case c : { Case { 5000.0f, false }, Case { 25.0f, true } })
    {
        SCOPED_TRACE (c.hz);
        auto slot = slotWithB();
        auto p = record (Model::VELVET);
        chooseB (p, Model::PRISM);
        p.flagship.values[ROUTE] = 1.0f; // SPLIT at the default XOVER, about 400 Hz
        slot->setParameters (p, true);
        ASSERT_TRUE (slot->bSelected);
        std::vector<float> l (kBlock), r (kBlock), outL (kBlock), outR (kBlock);
        double x = 0.0, a = 0.0, b = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            for (std::uint32_t i = 0; i < kBlock; ++i)
                l[i] = r[i] = std::sin (2.0f * kPiF * c.hz * static_cast<float> (block * kBlock + i) / 48000.0f);
            slot->run (l.data(), r.data(), nullptr, nullptr, nullptr, nullptr, outL.data(), outR.data(), kBlock);
            if (block >= 20) // the last piece of the block
            {
                x += power (slot->xLeft.data(), 224);
                a += power (slot->aLeft.data(), 224);
                b += power (slot->bInLeft.data(), 224);
            }
        }
        if (c.aHears)
        {
            EXPECT_NEAR (dB (a) - dB (x), 0.0, 0.5);
            EXPECT_LT (dB (b) - dB (x), -15.0);
        }
        else
        {
            EXPECT_LT (dB (a) - dB (x), -30.0);
            EXPECT_NEAR (dB (b) - dB (x), 0.0, 0.5);
        }
    }
}

TEST (ReverbFlagship, SeriesAtBlendAIsNotHeard)
{
    auto withB = slotWithB();
    auto plain = std::make_unique<Slot>();
    plain->prepare (kRate);
    plain->reset();
    auto p = record (Model::SHIMMER);
    plain->setParameters (p, true);
    chooseB (p, Model::ABYSS);
    p.flagship.values[ROUTE] = 0.5f; // SERIES
    p.flagship.values[BLEND] = 0.0f; // "A"
    withB->setParameters (p, true);
    ASSERT_FALSE (withB->flagshipIdle());
    ASSERT_TRUE (plain->flagshipIdle());
    Audio a, b;
    bool bHeard = false;
    for (int block = 0; block < 60; ++block)
    {
        a.run (*withB, 0.3f);
        b.run (*plain, 0.3f);
        ASSERT_EQ (a.outL, b.outL) << block;
        ASSERT_EQ (a.outR, b.outR) << block;
        bHeard = bHeard || power (withB->bOutLeft.data(), 224) > 1e-8;
    }
    EXPECT_TRUE (bHeard) << "B runs on A's wet";
}

TEST (ReverbFlagship, DeselectedBMutesIn40MsAndRunsAtMostEightSeconds)
{
    auto slot = slotWithB();
    auto p = record (Model::VELVET);
    chooseB (p, Model::FLUX);
    p.flagship.values[B_KNOBS + 7] = 1.0f; // B is a frozen FLUX: it never goes quiet
    slot->setParameters (p, true);
    Audio audio;
    for (int block = 0; block < 50; ++block)
        audio.run (*slot, 0.3f);
    EXPECT_EQ (slot->bFade, 1.0f);

    p.flagship.values[B_ENGINE] = 0.0f;
    slot->setParameters (p, true);
    EXPECT_FALSE (slot->bSelected);
    for (int block = 0; block < 4; ++block)
        audio.run (*slot, 0.3f);
    EXPECT_LT (slot->bFade, 1e-4f) << "muted within 40 ms";
    audio.run (*slot, 0.3f);
    EXPECT_EQ (slot->bFade, 0.0f);
    EXPECT_TRUE (slot->bSounding);
    EXPECT_FALSE (slot->flagshipIdle());

    int blocks = 1; // the piece in which the fade reached 0 counted
    while (slot->bSounding && blocks < 1000)
    {
        audio.run (*slot, 0.0f);
        ++blocks;
        // Silently processed: B's share of the output is 0.
        for (unsigned i = 0; i < 224; ++i)
            ASSERT_EQ (slot->bFades[i], 0.0f);
    }
    EXPECT_NEAR (blocks, 800, 3) << "8 s after it went silent";
    EXPECT_TRUE (slot->bCutOff) << "it still rang when it was stopped";
    EXPECT_TRUE (slot->flagshipIdle());

    // Chosen again, the stopped B starts clean.
    chooseB (p, Model::FLUX);
    slot->setParameters (p, true);
    EXPECT_FALSE (slot->bCutOff);
    EXPECT_FALSE (slot->b->tailAudible());
}

TEST (ReverbFlagship, DuckFollowsTheChosenTrackThroughTheView)
{
    const std::vector<float> loud (kBlock, 0.5f), quiet (kBlock, 0.0f);
    struct Case
    {
        const char* what;
        const std::vector<float>* trackTwo;
        std::uint32_t self;
        bool ducked;
    };
    const Case cases[] = {
        { "T2 loud", &loud, 0, true },
        { "T2 quiet", &quiet, 0, false },
        { "T2 is this track: its own silent dry input keys", &loud, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto slot = std::make_unique<Slot>();
        slot->prepare (kRate);
        auto p = record (Model::VELVET);
        p.flagship.values[DUCK] = 1.0f;
        p.flagship.values[SOURCE] = 0.25f; // T2
        slot->setParameters (p, true);
        std::array<qv::fx::interaction::TrackFeed, 8> feeds {};
        for (auto& f : feeds)
            f = { quiet.data(), quiet.data(), nullptr };
        feeds[1] = { c.trackTwo->data(), c.trackTwo->data(), nullptr };
        auto undisturbed = std::make_unique<Slot>();
        undisturbed->prepare (kRate);
        auto q = p;
        q.flagship.values[DUCK] = 0.0f;
        undisturbed->setParameters (q, true);
        Audio a, b;
        double ducked = 0.0, open = 0.0;
        for (int block = 0; block < 60; ++block)
        {
            slot->view = { feeds.data(), 0, c.self };
            slot->viewFrames = 0;
            const double x = a.run (*slot, 0.3f, true);
            const double y = b.run (*undisturbed, 0.3f, true);
            if (block >= 30)
            {
                ducked += x;
                open += y;
            }
        }
        EXPECT_TRUE (slot->view.empty()) << "forgotten after the block";
        if (c.ducked)
            EXPECT_LT (dB (ducked) - dB (open), -10.0);
        else
            EXPECT_NEAR (dB (ducked) - dB (open), 0.0, 0.01);
    }
}

TEST (ReverbFlagship, FreezeHoldsTheLoopOnlyWhereTheModelHasNoFreezeOfItsOwn)
{
    auto p = record (Model::VELVET);
    p.knobs[0] = 1.0f;                 // WET ONLY: the output is the wet alone
    p.flagship.values[FREEZE] = 0.99f; // HOLD
    p.flagship.values[FADE] = 0.0f;    // 20 ms
    auto flux = record (Model::FLUX);
    flux.flagship = p.flagship;

    auto fluxSlot = std::make_unique<Slot>();
    fluxSlot->prepare (kRate);
    fluxSlot->setParameters (flux, true);
    EXPECT_FALSE (fluxSlot->freezeEngaged) << "FLUX freezes with its own knob";

    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    auto open = p;
    open.flagship.values[FREEZE] = 0.0f;
    slot->setParameters (open, true);
    Audio audio;
    double before = 0.0;
    for (int block = 0; block < 150; ++block)
    {
        const double x = audio.run (*slot, 0.3f);
        if (block >= 100)
            before += x / 50.0;
    }
    slot->setParameters (p, true);
    EXPECT_TRUE (slot->freezeEngaged);
    EXPECT_EQ (slot->loop.length, 72000u) << "all 1.5 s captured so far";
    for (int block = 0; block < 100; ++block)
        audio.run (*slot, 0.0f);
    double held = 0.0;
    for (int block = 0; block < 150; ++block) // the whole loop
        held += audio.run (*slot, 0.0f) / 150.0;
    EXPECT_NEAR (dB (held), dB (before), 3.0) << "the frozen loop keeps the tail's level";
    EXPECT_TRUE (slot->tailAudible());

    // Released, the live wet returns and the loop is gone.
    slot->setParameters (open, true);
    for (int block = 0; block < 400; ++block)
        audio.run (*slot, 0.0f);
    EXPECT_EQ (slot->freezeGain, 0.0f);
    EXPECT_LT (audio.run (*slot, 0.0f), 1e-10);
}

TEST (ReverbFlagship, ModulationMovesSizeAndToneOncePerPiece)
{
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    slot->offerConvolve (Slot::makeConvolve (kRate));
    slot->reset();
    auto p = record (Model::CONVOLVE);
    p.flagship.values[RATE] = 1.0f; // 6 Hz
    p.flagship.values[MOD_SIZE] = 1.0f;
    p.flagship.values[MOD_TONE] = 1.0f;
    slot->setParameters (p, true);
    Audio audio;
    bool toneMoved = false;
    for (int block = 0; block < 10; ++block)
    {
        audio.run (*slot, 0.1f);
        const auto& k = slot->convolve.engine->parameters.knobs;
        EXPECT_EQ (k[1], p.knobs[1]) << "CONVOLVE keeps its SIZE";
        toneMoved = toneMoved || k[7] != p.knobs[7];
    }
    EXPECT_TRUE (toneMoved);
    EXPECT_TRUE (slot->modulated);

    // Depths back at 0: the engines get their own settings back.
    p.flagship.values[MOD_SIZE] = 0.5f;
    p.flagship.values[MOD_TONE] = 0.5f;
    slot->setParameters (p, true);
    for (int block = 0; block < 30; ++block)
        audio.run (*slot, 0.1f);
    EXPECT_FALSE (slot->modulated);
    EXPECT_EQ (slot->convolve.engine->parameters.knobs[7], p.knobs[7]);
}
} // namespace
