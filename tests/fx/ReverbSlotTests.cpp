// The reverb slot: model changes with ringing tails at their own loudness,
// revival and expiry, the send-cut filter, the send, the wet and bleed
// limits, the first settings, the B slot, values that are not finite, the
// tail test and allocation-free running.

#include "AllocCounter.h"
#include "fx/reverb/Catalogue.h"
#include "fx/reverb/Slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace qv::fx::reverb;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 480; // 10 ms

struct Noise
{
    std::uint32_t seed = 777;
    float operator()() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    }
};

struct Audio
{
    std::vector<float> inL = std::vector<float> (kBlock), inR = std::vector<float> (kBlock);
    std::vector<float> outL = std::vector<float> (kBlock), outR = std::vector<float> (kBlock);
    Noise noise;

    // One block of noise at a level through the slot; the peak output.
    float run (Slot& slot, float level)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            inL[i] = level * noise();
            inR[i] = level * noise();
        }
        slot.run (inL.data(), inR.data(), nullptr, nullptr, nullptr, nullptr, outL.data(), outR.data(), kBlock);
        float most = 0.0f;
        for (std::uint32_t i = 0; i < kBlock; ++i)
            most = std::max ({ most, std::abs (outL[i]), std::abs (outR[i]) });
        return most;
    }
};

Parameters record (Model m, float send)
{
    Parameters p;
    p.model = m;
    for (unsigned k = 0; k < 16; ++k)
        p.knobs[k] = knobDefault (m, k);
    p.knobs[0] = send;
    return p;
}

std::unique_ptr<Slot> preparedSlot()
{
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate);
    slot->reset();
    return slot;
}

TEST (ReverbSlot, ModelChangeLetsTheOldTailRingAtItsOwnLoudness)
{
    auto slot = preparedSlot();
    slot->offerNimbus (Slot::makeNimbus (kRate));
    Audio audio;
    auto p = record (Model::VELVET, 1.0f); // WET ONLY: VELVET -4 dB, NIMBUS -4.5 dB
    slot->setParameters (p, true);
    for (int b = 0; b < 20; ++b)
        audio.run (*slot, 0.3f);
    const int velvet = slot->pool.live;
    ASSERT_GE (velvet, 0);

    p.model = Model::NIMBUS;
    slot->setParameters (p, true);
    EXPECT_EQ (slot->pool.live, -1);
    EXPECT_EQ (slot->pool.state[static_cast<unsigned> (velvet)], slot->pool.RINGING);
    EXPECT_NEAR (slot->pool.levelTarget[static_cast<unsigned> (velvet)], std::pow (10.0f, 0.5f / 20.0f), 1e-4f);
    EXPECT_TRUE (slot->nimbus.active);
    EXPECT_EQ (slot->nimbus.levelTarget, 1.0f);
    audio.run (*slot, 0.3f);
    EXPECT_NEAR (slot->nimbus.outputGain, 0.5f, 0.01f) << "half way through its 20 ms fade-in";
    audio.run (*slot, 0.3f);
    EXPECT_NEAR (slot->nimbus.outputGain, 1.0f, 1e-4f);
    EXPECT_TRUE (slot->tailAudible()) << "VELVET still rings";

    // A ringing engine is never louder than four times the new model's level.
    p.model = Model::SLITHER;
    p.knobs[0] = 0.2f;
    slot->setParameters (p, true);
    for (const float t : slot->pool.levelTarget)
        EXPECT_LE (t, 4.0f);
    EXPECT_NEAR (slot->nimbus.levelTarget, 1.0f / std::pow (10.0f, 2.0f / 20.0f), 1e-4f); // -7 against -5 dB
}

TEST (ReverbSlot, SwitchingBackRevivesTheRingingEngine)
{
    auto slot = preparedSlot();
    Audio audio;
    auto p = record (Model::VELVET, 0.3f);
    slot->setParameters (p, true);
    for (int b = 0; b < 20; ++b)
        audio.run (*slot, 0.3f);
    const int first = slot->pool.live;
    p.model = Model::FLUX;
    slot->setParameters (p, true);
    for (int b = 0; b < 5; ++b)
        audio.run (*slot, 0.3f);
    EXPECT_NE (slot->pool.live, first);
    p.model = Model::VELVET;
    slot->setParameters (p, true);
    EXPECT_EQ (slot->pool.live, first);
    EXPECT_EQ (slot->pool.state[static_cast<unsigned> (first)], slot->pool.LIVE);
    EXPECT_EQ (slot->pool.engines[static_cast<unsigned> (first)].silentCount, 0u) << "revived, not restarted";

    // The retired value plays as VELVET and revives it as well.
    p.model = Model::FLUX;
    slot->setParameters (p, true);
    p.model = Model::RETIRED;
    slot->setParameters (p, true);
    EXPECT_EQ (slot->pool.live, first);
}

TEST (ReverbSlot, TailThatNeverQuietensFadesOverThreeSecondsAfterEight)
{
    auto slot = preparedSlot();
    Audio audio;
    auto p = record (Model::FLUX, 0.3f);
    p.knobs[7] = 1.0f; // a frozen FLUX never goes quiet
    slot->setParameters (p, true);
    for (int b = 0; b < 20; ++b)
        audio.run (*slot, 0.3f);
    const auto frozen = static_cast<unsigned> (slot->pool.live);
    p = record (Model::VELVET, 0.3f);
    slot->setParameters (p, true);

    std::vector<float> gains;
    for (int b = 0; b < 1150; ++b) // 11.5 s
    {
        audio.run (*slot, 0.0f);
        gains.push_back (slot->pool.gain[frozen]);
    }
    EXPECT_EQ (gains[790], 1.0f) << "7.9 s: still ringing at full level";
    EXPECT_NEAR (gains[949], 0.5f, 0.01f) << "9.5 s: half way through the 3 s fade";
    EXPECT_EQ (slot->pool.state[frozen], slot->pool.IDLE);
    EXPECT_FALSE (slot->tailAudible());
}

TEST (ReverbSlot, SendCutFilterFadesAndCostsNothingWhenOff)
{
    qv::fx::sendcut::Filter f;
    f.set (0.5f);
    f.prepare (kRate);
    EXPECT_EQ (f.mix, 1.0f);
    std::vector<float> l (kBlock, 0.5f), r (kBlock, 0.5f);
    EXPECT_TRUE (f.process (l.data(), r.data(), l.data(), r.data(), kBlock));

    // Off: a 20 ms fade, then nothing is written.
    f.set (0.0f);
    unsigned frames = 0;
    std::vector<float> one (1, 0.25f), out (1, 9.0f);
    while (f.process (one.data(), one.data(), out.data(), out.data(), 1))
        ++frames;
    EXPECT_NEAR (frames, 960u, 1u);
    out[0] = 9.0f;
    EXPECT_FALSE (f.process (one.data(), one.data(), out.data(), out.data(), 1));
    EXPECT_EQ (out[0], 9.0f);

    // On: a 4 ms fade.
    f.set (1.0f);
    frames = 0;
    while (f.mix < 1.0f)
    {
        f.process (one.data(), one.data(), out.data(), out.data(), 1);
        ++frames;
    }
    EXPECT_NEAR (frames, 192u, 1u);

    // A fourth-order high-pass at 800 Hz: highs pass, lows do not.
    struct Case
    {
        float hz, lowestDb, highestDb;
    };
    for (const Case c : { Case { 8000.0f, -0.2f, 0.2f }, Case { 800.0f, -3.5f, -2.5f }, Case { 100.0f, -80.0f, -60.0f } })
    {
        f.settle();
        double in = 0.0, outPower = 0.0;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = std::sin (2.0f * 3.14159265f * c.hz * static_cast<float> (i) / 48000.0f);
            float y = 0.0f, yr = 0.0f;
            f.process (&x, &x, &y, &yr, 1);
            if (i >= 48000)
            {
                in += static_cast<double> (x) * x;
                outPower += static_cast<double> (y) * y;
            }
        }
        const double db = 10.0 * std::log10 (outPower / in);
        EXPECT_GT (db, c.lowestDb) << c.hz;
        EXPECT_LT (db, c.highestDb) << c.hz;
    }
}

TEST (ReverbSlot, SendFollowsItsGainAndWritesZerosAtZero)
{
    auto slot = preparedSlot();
    auto p = record (Model::VELVET, 0.0f);
    slot->setParameters (p, true);
    Audio audio;
    for (std::uint32_t i = 0; i < kBlock; ++i)
        audio.inL[i] = audio.inR[i] = audio.noise();
    std::vector<float> cutL (kBlock), cutR (kBlock), sendL (kBlock, 5.0f), sendR (kBlock, 5.0f);
    slot->send (audio.inL.data(), audio.inR.data(), cutL.data(), cutR.data(), sendL.data(), sendR.data(), kBlock);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ (sendL[i], 0.0f);
        ASSERT_EQ (cutL[i], audio.inL[i]) << "no low cut: the input itself";
    }

    // A send of 1/6 starts at its gain on the next block start (the chain
    // marks it not started) and the low cut filters the cut signal.
    p.knobs[0] = 1.0f / 6.0f;
    p.lowCut = 0.5f;
    slot->setParameters (p, true);
    slot->sendStarted = false;
    slot->send (audio.inL.data(), audio.inR.data(), cutL.data(), cutR.data(), sendL.data(), sendR.data(), kBlock);
    const float g = sendGain (1.0f / 6.0f);
    for (std::uint32_t i = 0; i < kBlock; ++i)
        ASSERT_FLOAT_EQ (sendL[i], cutL[i] * g);
    EXPECT_NE (cutL[100], audio.inL[100]);
}

TEST (ReverbSlot, WetSumNeverLeavesPlusMinusTwo)
{
    auto slot = preparedSlot();
    auto p = record (Model::SLITHER, 1.0f); // WET ONLY: the output is the limited wet times the trim
    p.knobs[6] = 1.0f;                      // TENSION: the loudest SLITHER
    slot->setParameters (p, true);
    const float trim = wetTrim (Model::SLITHER, 1.0f, p.knobs[2]);
    Audio audio;
    float most = 0.0f;
    for (int b = 0; b < 100; ++b)
        most = std::max (most, audio.run (*slot, 40.0f));
    EXPECT_GT (most, 1.5f * trim) << "the limit was reached";
    EXPECT_LE (most, 2.0f * trim * 1.000001f);
}

TEST (ReverbSlot, BleedNeverLeavesPlusMinusFour)
{
    auto slot = preparedSlot();
    auto p = record (Model::VELVET, 0.3f);
    p.bleed = 1.0f;
    slot->setParameters (p, true);
    std::vector<float> in (kBlock), bleedL (kBlock, 1e4f), bleedR (kBlock, -1e4f), small (kBlock, 1.0f);
    std::vector<float> out (kBlock), outR (kBlock);
    slot->engines (in.data(), in.data(), bleedL.data(), bleedR.data(), 256);
    for (unsigned i = 0; i < 256; ++i)
    {
        ASSERT_LE (slot->bleedLeft[i], 4.0f);
        ASSERT_GT (slot->bleedLeft[i], 3.99f);
        ASSERT_GE (slot->bleedRight[i], -4.0f);
    }
    slot->engines (in.data(), in.data(), small.data(), small.data(), 256);
    EXPECT_FLOAT_EQ (slot->bleedLeft[0], 0.37796447f) << "below 2 the bleed is only scaled";
}

TEST (ReverbSlot, FirstSettingsAfterPrepareDoNotGlide)
{
    auto slot = preparedSlot();
    auto p = record (Model::ABYSS, 0.6f);
    p.lowCut = 0.5f;
    p.bleed = 0.5f;
    slot->setParameters (p, true);
    EXPECT_EQ (slot->dry, dryGain (0.6f));
    EXPECT_EQ (slot->wet, wetTrim (Model::ABYSS, 0.6f, p.knobs[2]));
    EXPECT_EQ (slot->bleed, bleedGain (0.5f));
    EXPECT_EQ (slot->sendCut.mix, 1.0f);

    // Later changes glide.
    p.knobs[0] = 0.2f;
    p.bleed = 0.0f;
    slot->setParameters (p, true);
    EXPECT_EQ (slot->dry, dryGain (0.6f));
    EXPECT_EQ (slot->dryTarget, 1.0f);
    EXPECT_EQ (slot->bleed, bleedGain (0.5f));
    EXPECT_EQ (slot->bleedTarget, 0.0f);
}

TEST (ReverbSlot, BSlotNeverRunsAFlagship)
{
    auto b = Slot::makeB (kRate);
    EXPECT_TRUE (b->flagshipOff);
    auto p = record (Model::PRISM, 0.3f);
    p.flagship.values[flagship::WIDTH] = 0.1f;
    p.flagship.values[flagship::B_ENGINE] = 0.5f;
    b->setParameters (p, true);
    EXPECT_TRUE (b->flagshipIdle());
    EXPECT_FALSE (b->bChosen);
    Audio audio;
    EXPECT_GT (audio.run (*b, 0.3f), 0.0f);
}

TEST (ReverbSlot, ValuesThatAreNotFiniteLeaveEverythingFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto slot = preparedSlot();
    auto p = record (Model::BLOOM, 0.3f);
    p.lowCut = 0.4f;
    p.bleed = 0.8f;
    slot->setParameters (p, true);
    std::vector<float> in (kBlock), out (kBlock), outR (kBlock), cutL (kBlock), cutR (kBlock), sendL (kBlock), sendR (kBlock);
    Noise noise;
    for (int b = 0; b < 50; ++b)
    {
        for (auto& v : in)
            v = noise();
        in[static_cast<unsigned> (b) % kBlock] = nan;
        in[7] = std::numeric_limits<float>::infinity();
        slot->send (in.data(), in.data(), cutL.data(), cutR.data(), sendL.data(), sendR.data(), kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            ASSERT_TRUE (std::isfinite (cutL[i]) && std::isfinite (sendL[i]));
        slot->run (in.data(), in.data(), b % 2 == 0 ? in.data() : nullptr, b % 2 == 0 ? in.data() : nullptr, in.data(),
                   in.data(), out.data(), outR.data(), kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            ASSERT_TRUE (std::isfinite (out[i]) && std::isfinite (outR[i])) << b << " " << i;
    }
}

TEST (ReverbSlot, TailAudibleFollowsTheTail)
{
    auto slot = preparedSlot();
    auto p = record (Model::VELVET, 0.3f);
    p.knobs[2] = 0.0f; // 150 ms
    slot->setParameters (p, true);
    EXPECT_FALSE (slot->tailAudible()) << "a fresh slot is silent";
    Audio audio;
    audio.run (*slot, 0.0f);
    EXPECT_FALSE (slot->tailAudible());
    for (int b = 0; b < 10; ++b)
        audio.run (*slot, 0.3f);
    EXPECT_TRUE (slot->tailAudible());
    int blocks = 0;
    while (slot->tailAudible() && blocks < 1000)
    {
        audio.run (*slot, 0.0f);
        ++blocks;
    }
    EXPECT_FALSE (slot->tailAudible());
    EXPECT_GT (blocks, 265) << "the engine holds 2.65 s and more past its lines before it idles";
    EXPECT_LT (blocks, 400);
}

TEST (ReverbSlot, RunningDoesNotAllocate)
{
    auto slot = preparedSlot();
    slot->offerNimbus (Slot::makeNimbus (kRate));
    slot->adoptEngines();
    slot->offerConvolve (Slot::makeConvolve (kRate));
    slot->adoptEngines();
    slot->offerSpectral (Slot::makeSpectral (kRate));
    slot->adoptEngines();
    slot->offerB (Slot::makeB (kRate));
    slot->adoptEngines();
    slot->collectRetired();
    ASSERT_NE (slot->b, nullptr);

    std::vector<float> in (512, 0.2f), bleed (512, 0.1f), out (512), outR (512), cut (512), cutR (512), send (512),
        sendR (512);
    kavrotest::AllocationCounter counter;
    for (unsigned m = 0; m < kModels; ++m)
    {
        auto p = record (static_cast<Model> (m), 0.3f);
        p.lowCut = 0.3f;
        p.bleed = 0.5f;
        auto& v = p.flagship.values;
        v[flagship::B_ENGINE] = bEngineKnob (true, offeredModel (m % 11));
        v[flagship::ROUTE] = static_cast<float> (m % 3) * 0.5f;
        v[flagship::WOBBLE] = 0.5f;
        v[flagship::MOD_SIZE] = 0.9f;
        v[flagship::MOD_PAN] = 0.4f;
        v[flagship::WIDTH] = 0.7f;
        v[flagship::TILT] = 0.8f;
        v[flagship::HIGH_CUT] = 0.7f;
        v[flagship::PRE_PLUS] = 0.3f;
        v[flagship::DUCK] = 0.5f;
        v[flagship::FREEZE] = m % 2 == 0 ? 0.7f : 0.0f;
        v[flagship::LEVEL] = 0.6f;
        slot->setParameters (p, m % 2 == 0);
        slot->setSendParameters (p);
        for (int b = 0; b < 4; ++b)
        {
            slot->send (in.data(), in.data(), cut.data(), cutR.data(), send.data(), sendR.data(), 512);
            slot->run (in.data(), in.data(), cut.data(), cutR.data(), bleed.data(), bleed.data(), out.data(),
                       outR.data(), 512);
            for (unsigned i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (out[i]) && std::isfinite (outR[i])) << m;
        }
        slot->reset();
    }
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
