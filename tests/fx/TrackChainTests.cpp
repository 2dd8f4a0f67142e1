// The track chain's object, front half, triggers and transport.

#include "fx/instrument/TrackChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace qv::instrument;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

bool finiteAll (const std::vector<float>& v)
{
    for (float x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}

std::unique_ptr<TrackChain> preparedChain (std::uint32_t block = kBlock)
{
    auto chain = std::make_unique<TrackChain>();
    chain->prepare (kRate, block);
    return chain;
}

// A deterministic noise block in -0.5..0.5.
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

TEST (TrackChain, StageNamesAndLayerVariants)
{
    struct Case
    {
        std::uint8_t stage;
        int variant;
        const char* name;
    };
    const Case cases[] = {
        { SYNTH, 0, "SYNTH" },   { SAMPLE, 0, "SAMPLE" },     { SHAPE, 0, "SHAPE" },  { FILTER, 0, "FILTER" },
        { MOTION, 0, "MOTION" }, { DELAY, 0, "DELAY" },       { REVERB, 0, "REVERB" }, { FINISH, 0, "FINISH" },
        { 8, 0, "?" },           { 255, 0, "?" },             { SAMPLE, 1, "VOLQ" },   { SAMPLE, 2, "ZURADOVURA" },
        { SAMPLE, 3, "SAMPLE" }, { SYNTH, 1, "SYNTH" },       { FILTER, 2, "FILTER" }, { 9, 1, "?" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (stageName (c.stage, c.variant), c.name) << int (c.stage) << " / " << c.variant;
    EXPECT_STREQ (stageName (REVERB), "REVERB");
    EXPECT_STREQ (stageName (8), "?");
}

TEST (TrackChain, BypassDefaultsAndStagesBeyondTheLast)
{
    TrackChain chain;
    for (std::uint8_t s = 0; s < kStages; ++s)
        EXPECT_EQ (chain.bypassed (s), s >= SHAPE) << stageName (s);
    EXPECT_TRUE (chain.bypassed (8));
    EXPECT_TRUE (chain.bypassed (200));

    const auto before = chain.bypass;
    chain.setBypassed (8, false);
    chain.setBypassed (255, false);
    EXPECT_EQ (chain.bypass, before);

    chain.setBypassed (DELAY, false);
    EXPECT_FALSE (chain.bypassed (DELAY));
    chain.setBypassed (SYNTH, true);
    EXPECT_TRUE (chain.bypassed (SYNTH));
}

TEST (TrackChain, PrepareDerivesTimesFromTheRate)
{
    struct Case
    {
        double rate;
        std::uint32_t block;
        double usedRate;
        std::uint32_t usedBlock;
    };
    const Case cases[] = { { 48000.0, 256, 48000.0, 256 }, { 44100.0, 512, 44100.0, 512 },
                           { 0.0, 0, 48000.0, 1 },         { -5.0, 64, 48000.0, 64 } };
    for (const auto& c : cases)
    {
        TrackChain chain;
        chain.prepare (c.rate, c.block);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (chain.sampleRate, c.usedRate);
        EXPECT_EQ (chain.maxBlock, c.usedBlock);
        EXPECT_EQ (chain.backL.size(), c.usedBlock);
        EXPECT_EQ (chain.silence.size(), c.usedBlock);
        EXPECT_EQ (chain.holdSamples, static_cast<std::uint32_t> (0.025 * c.usedRate));
        EXPECT_EQ (chain.sleepAfter, static_cast<std::uint32_t> (0.25 * c.usedRate));
        EXPECT_EQ (chain.warmUp, static_cast<std::uint32_t> (0.04 * c.usedRate));
        EXPECT_EQ (chain.hurryWindow, static_cast<std::uint32_t> (0.05 * c.usedRate));
        EXPECT_EQ (chain.hurryHold, static_cast<std::uint32_t> (0.002 * c.usedRate));
        EXPECT_NEAR (chain.slowCoef, std::exp (-1.0 / (0.012 * c.usedRate)), 1e-7);
        EXPECT_NEAR (chain.fastCoef, std::exp (-1.0 / (0.0025 * c.usedRate)), 1e-7);
    }

    // Before prepare the chain holds the 48 kHz values.
    TrackChain fresh;
    EXPECT_EQ (fresh.sleepAfter, 12000u);
    EXPECT_EQ (fresh.warmUp, 1920u);
    EXPECT_EQ (fresh.maxBlock, 0u);
}

// A fresh chain runs DELAY and REVERB (whose settings add nothing yet), skips
// the four bypassed stages after resetting them once, and adds into the output.
TEST (TrackChain, FreshChainSkipsBypassedStagesAndAddsIntoTheOutput)
{
    auto chain = preparedChain();
    for (std::uint8_t s = SHAPE; s < kStages; ++s)
        EXPECT_EQ (chain->stageGain[s], 0.0f);

    const auto inL = noise (kBlock, 1);
    const auto inR = noise (kBlock, 2);
    for (int block = 0; block < 3; ++block)
    {
        std::vector<float> outL (kBlock, 0.25f), outR (kBlock, -0.25f);
        chain->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            ASSERT_FLOAT_EQ (outL[i], 0.25f + inL[i]) << i;
            ASSERT_FLOAT_EQ (outR[i], -0.25f + inR[i]) << i;
        }
        for (std::uint8_t s : { SHAPE, FILTER, MOTION, FINISH })
        {
            EXPECT_TRUE (chain->slept[s]) << stageName (s);
            EXPECT_EQ (chain->hold[s], chain->holdSamples);
        }
    }
    // The FILTER stage's reset chose the engine that useDual names.
    EXPECT_EQ (chain->engineMix, 0.0f);
    EXPECT_FALSE (chain->audible());
}

// Blocks of no frames or beyond the largest prepared block change nothing.
TEST (TrackChain, RefusedBlocksLeaveOutputsAndStateUntouched)
{
    constexpr std::uint32_t block = 64;
    auto chain = preparedChain (block);
    chain->clocked = true;
    chain->hurryCountdown = 100;
    MotionTrace trace;
    trace.watchers = 1;
    chain->trace = &trace;
    chain->setTransport (0.0, 120.0f, true, 4.0);

    const std::uint32_t too = block + 1;
    std::vector<float> inL (too, 0.5f), inR (too, 0.5f), a (too, 7.0f), b (too, 7.0f), c (too, 7.0f), d (too, 7.0f),
        e (too, 7.0f), f (too, 7.0f);
    TrackChain::BackPiece piece { 123, 45 };

    for (std::uint32_t frames : { 0u, too })
    {
        SCOPED_TRACE (frames);
        chain->process (inL.data(), inR.data(), a.data(), b.data(), frames);
        chain->processFront (inL.data(), inR.data(), a.data(), b.data(), frames);
        chain->processBack (inL.data(), inR.data(), a.data(), b.data(), frames, nullptr, 1.0f, 1.0f);
        chain->backToDelay (inL.data(), inR.data(), frames, nullptr, 1.0f, 1.0f);
        chain->backFinish (a.data(), b.data(), frames, nullptr);
        chain->processBackToDelay (inL.data(), inR.data(), a.data(), b.data(), c.data(), d.data(), frames, nullptr,
                                   1.0f, 1.0f, piece);
        chain->processBackDelay (a.data(), b.data(), nullptr, nullptr, c.data(), d.data(), e.data(), f.data(), frames,
                                 nullptr, piece);
        chain->processBackFromReverb (inL.data(), inR.data(), nullptr, nullptr, nullptr, nullptr, a.data(), b.data(),
                                      frames, nullptr, piece);
        for (const auto* v : { &a, &b, &c, &d, &e, &f })
            for (float x : *v)
                ASSERT_EQ (x, 7.0f);
        EXPECT_EQ (chain->clock, 0);
        EXPECT_EQ (chain->hurryCountdown, 100u);
        EXPECT_EQ (chain->frontQuiet, 0u);
        EXPECT_EQ (trace.writeIndex, 0u);
        EXPECT_EQ (trace.position, 0.0);
        EXPECT_EQ (piece.clock, 123);
        for (std::uint8_t s = 0; s < kStages; ++s)
            EXPECT_FALSE (chain->slept[s]);
    }
}

TEST (TrackChain, VelocitySetsTheSampleLayerLevelAboveItsSplit)
{
    struct Case
    {
        float velocity;
        double db;
    };
    const Case cases[] = { { 1.0f, 2.98 }, { 0.0f, -11.02 }, { 100.0f / 127.0f, 0.0 }, { 2.0f, 2.98 }, { -1.0f, -11.02 },
                           { 0.5f, 14.0 * (0.5 - 100.0 / 127.0) } };
    for (const auto& c : cases)
    {
        auto chain = preparedChain();
        chain->trigger ({}, 60, c.velocity, -1, 0.0f);
        SCOPED_TRACE (c.velocity);
        EXPECT_NEAR (20.0 * std::log10 (chain->tone.gainTarget), c.db, 0.005);
        // Into silence the tone restarts: at its target, split at 1400 Hz.
        EXPECT_EQ (chain->tone.gain, chain->tone.gainTarget);
        EXPECT_NEAR (chain->tone.coef, 1.0 - std::exp (-2.0 * M_PI * 1400.0 / kRate), 1e-6);
        EXPECT_EQ (chain->tone.coefTarget, chain->tone.coef);
        EXPECT_NEAR (chain->tone.detectGlide, 1.0 - std::exp (-1.0 / (0.025 * kRate)), 1e-7);
        EXPECT_NEAR (chain->tone.coefGlide, 1.0 - std::exp (-1.0 / (0.004 * kRate)), 1e-7);
        EXPECT_NEAR (chain->tone.gainGlide, 1.0 - std::exp (-1.0 / (0.003 * kRate)), 1e-7);
    }
    // Exactly unity at 100/127, so the tone no longer needs to run.
    auto chain = preparedChain();
    chain->trigger ({}, 60, 100.0f / 127.0f, -1, 0.0f);
    EXPECT_EQ (chain->tone.gainTarget, 1.0f);
}

// The tone runs on a 1 kHz sine: the split settles on the sine's frequency and
// the output matches a one-pole split at that frequency whose upper part is
// scaled by the velocity's gain.
TEST (TrackChain, VelocityToneFollowsTheDominantFrequency)
{
    for (double db : { 2.98, -11.02 })
    {
        engine::VelocityTone tone;
        const double r = kRate;
        tone.sampleRate = static_cast<float> (r);
        tone.detectGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.025 * r)));
        tone.coefGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * r)));
        tone.gainGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.003 * r)));
        tone.gain = tone.gainTarget = static_cast<float> (std::pow (10.0, db / 20.0));

        const double w = 2.0 * M_PI * 1000.0 / r;
        const std::uint32_t total = 48000, measured = 4800;
        std::vector<float> l (total), rr (total), in (total);
        for (std::uint32_t i = 0; i < total; ++i)
            in[i] = l[i] = rr[i] = static_cast<float> (0.5 * std::sin (w * i));
        for (std::uint32_t at = 0; at < total; at += 256)
            tone.process (l.data() + at, rr.data() + at, std::min<std::uint32_t> (256, total - at));

        const double c = 1.0 - std::exp (-w);
        EXPECT_NEAR (tone.coefTarget, c, 0.02 * c) << db;

        double inPower = 0.0, outPower = 0.0;
        for (std::uint32_t i = total - measured; i < total; ++i)
        {
            inPower += double (in[i]) * in[i];
            outPower += double (l[i]) * l[i];
            ASSERT_EQ (l[i], rr[i]);
        }
        const std::complex<double> lp = c / (1.0 - (1.0 - c) * std::polar (1.0, -w));
        const double expected = 20.0 * std::log10 (std::abs (lp + (1.0 - lp) * std::pow (10.0, db / 20.0)));
        EXPECT_NEAR (10.0 * std::log10 (outPower / inPower), expected, 0.1) << db;
        EXPECT_EQ (tone.counter, total);
    }
}

TEST (TrackChain, TriggerWritesNoteTuningAndArticulationIntoTheSampleLayer)
{
    struct Case
    {
        int articulation;
        std::int32_t mode;
        bool hits;
        bool quantize;
    };
    const Case cases[] = {
        { 10, 0, false, false },        // modes of 10 and above play as 0
        { 63, 0, false, false },
        { 9, 9, false, false },
        { 5 | 0x40, 5, true, false },
        { 3 | 0x80, 3, false, true },
        { 7 | 0x40 | 0x80, 7, true, true },
        { -1, 4, true, true },          // negative: left as they were
    };
    for (const auto& c : cases)
    {
        auto chain = preparedChain();
        chain->sampler.mode = 4;
        chain->sampler.hits = true;
        chain->sampler.quantize = true;
        chain->trigger ({}, 67, 0.7f, c.articulation, -12.5f);
        SCOPED_TRACE (c.articulation);
        EXPECT_EQ (chain->sampler.mode, c.mode);
        EXPECT_EQ (chain->sampler.hits, c.hits);
        EXPECT_EQ (chain->sampler.quantize, c.quantize);
        EXPECT_EQ (chain->sampler.note, 67);
        EXPECT_EQ (chain->sampler.fineCents, -12.5f);
        EXPECT_EQ (chain->interact.trigCount, 1u);
        EXPECT_EQ (chain->dual.triggers, 1u);
        EXPECT_NEAR (chain->slither.velocity, 0.7f, 1e-7);
    }

    // With the SAMPLE stage switched out only the combiner hears the note.
    auto chain = preparedChain();
    chain->setBypassed (SAMPLE, true);
    chain->sampler.mode = 4;
    chain->triggerFront ({}, 40, 1.0f, 2, 30.0f);
    EXPECT_EQ (chain->sampler.mode, 4);
    EXPECT_EQ (chain->sampler.note, 60);
    EXPECT_EQ (chain->tone.gainTarget, 1.0f);
    EXPECT_EQ (chain->interact.trigCount, 1u);
}

TEST (TrackChain, BackTriggerSkipsTheSlitherFilterOnTiedNotes)
{
    auto chain = preparedChain();
    chain->filterSlot.lfoPhase.fill (0.4);
    chain->triggerBack (0.9f, { 0.5f, 0.0f, false });
    EXPECT_NEAR (chain->slither.velocity, 0.9f, 1e-7);
    EXPECT_EQ (chain->dual.triggers, 1u);
    EXPECT_EQ (chain->dual.lastTrig.accent, 0.5f);
    for (double p : chain->filterSlot.lfoPhase)
        EXPECT_EQ (p, 0.0);

    chain->filterSlot.lfoPhase.fill (0.4);
    chain->triggerBack (0.2f, { 0.0f, 1.0f, true });
    EXPECT_NEAR (chain->slither.velocity, 0.9f, 1e-7); // the tied note continues the last
    EXPECT_EQ (chain->dual.triggers, 2u);
    EXPECT_TRUE (chain->dual.lastTrig.tie);
    for (double p : chain->filterSlot.lfoPhase)
        EXPECT_EQ (p, 0.0);
}

TEST (TrackChain, TransportReachesEveryStageWithTheBarInSixteenths)
{
    struct Case
    {
        double barBeats;
        std::uint32_t sixteenths;
    };
    const Case cases[] = { { 4.0, 16 }, { 3.0, 12 }, { 0.1, 1 }, { 0.25, 1 }, { 2.5, 10 }, { 7.0 / 8.0, 4 },
                           { -3.0, 1 }, { std::numeric_limits<double>::quiet_NaN(), 1 } };
    for (const auto& c : cases)
    {
        auto chain = preparedChain();
        chain->setTransport (12.5, 133.0f, true, c.barBeats);
        SCOPED_TRACE (c.barBeats);
        EXPECT_EQ (chain->position, 12.5);
        EXPECT_EQ (chain->tempo, 133.0f);
        EXPECT_TRUE (chain->playing);
        for (const auto& lane : chain->shape.lanes)
        {
            EXPECT_EQ (lane.slot.numerator, c.sixteenths);
            EXPECT_EQ (lane.slot.denominator, 16u);
            EXPECT_EQ (lane.slot.position, 12.5);
            EXPECT_EQ (lane.slot.tempo, 133.0f);
        }
        EXPECT_EQ (chain->motion.numerator, c.sixteenths);
        EXPECT_EQ (chain->motion.denominator, 16u);
        EXPECT_TRUE (chain->motion.playing);
        EXPECT_EQ (chain->delay.position, 12.5);
        EXPECT_EQ (chain->delay.tempo, 133.0f);
        EXPECT_EQ (chain->slither.songPosition, 12.5);
        EXPECT_EQ (chain->slither.tempo, 133.0f);
        EXPECT_EQ (chain->dual.beats, 12.5);
        EXPECT_EQ (chain->dual.tempo, 133.0f);
        EXPECT_EQ (chain->filterSlot.transport.position, 12.5);
        EXPECT_EQ (chain->filterSlot.transport.tempo, 133.0f);
        EXPECT_TRUE (chain->filterSlot.transport.playing);
        EXPECT_EQ (chain->finish.ducker.position, 12.5);
        EXPECT_EQ (chain->finish.ducker.tempo, 133.0f);
        EXPECT_TRUE (chain->finish.ducker.playing);
    }
}

TEST (TrackChain, SourcesTakeTheSynthAndAOneShotLayerInput)
{
    auto chain = preparedChain();
    const auto synthL = noise (kBlock, 3), synthR = noise (kBlock, 4);
    const auto layerL = noise (kBlock, 5), layerR = noise (kBlock, 6);

    struct Case
    {
        bool synthOff, sampleOff, nullSynth;
    };
    for (const Case c : { Case { false, false, false }, Case { true, false, false }, Case { false, true, false },
                          Case { false, false, true } })
    {
        chain->setBypassed (SYNTH, c.synthOff);
        chain->setBypassed (SAMPLE, c.sampleOff);
        chain->layerInput = { layerL.data(), layerR.data() };
        chain->mixSources (c.nullSynth ? nullptr : synthL.data(), synthR.data(), kBlock);
        EXPECT_EQ (chain->layerInput[0], nullptr);
        EXPECT_EQ (chain->layerInput[1], nullptr);
        const bool synthHeard = ! c.synthOff && ! c.nullSynth;
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ (chain->synthL[i], synthHeard ? synthL[i] : 0.0f);
            ASSERT_EQ (chain->synthR[i], synthHeard ? synthR[i] : 0.0f);
            ASSERT_EQ (chain->sampleL[i], c.sampleOff ? 0.0f : layerL[i]);
            ASSERT_EQ (chain->sampleR[i], c.sampleOff ? 0.0f : layerR[i]);
        }
        // The layer input was for one block only.
        chain->mixSources (synthL.data(), synthR.data(), kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ (chain->sampleL[i], 0.0f);
    }
}

// A quarter second of silence puts the front half to sleep: exact zeros without
// the combiner; the next sound first runs 0.04 s of silence through it.
TEST (TrackChain, FrontHalfSleepsOnSilenceAndWarmsUpOnSound)
{
    auto chain = preparedChain();
    const std::vector<float> zero (kBlock, 0.0f);
    std::vector<float> outL (kBlock), outR (kBlock);

    int blocks = 0;
    while (chain->frontQuiet < chain->sleepAfter)
    {
        chain->processFront (zero.data(), zero.data(), outL.data(), outR.data(), kBlock);
        ++blocks;
        ASSERT_LT (blocks, 100);
    }
    EXPECT_EQ (blocks, 47); // ceil (12000 / 256)

    const double ranBefore = chain->interact.sinceTrigger;
    std::fill (outL.begin(), outL.end(), 3.0f);
    std::fill (outR.begin(), outR.end(), 3.0f);
    chain->processFront (zero.data(), zero.data(), outL.data(), outR.data(), kBlock);
    EXPECT_EQ (chain->interact.sinceTrigger, ranBefore) << "the combiner ran while asleep";
    for (std::uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ (outL[i] + outR[i], 0.0f);

    const auto l = noise (kBlock, 7), r = noise (kBlock, 8);
    chain->processFront (l.data(), r.data(), outL.data(), outR.data(), kBlock);
    // 1920 frames of warm-up are eight blocks of 256 on silence, then the block itself.
    EXPECT_EQ (chain->interact.sinceTrigger, ranBefore + 9 * kBlock);
    EXPECT_EQ (chain->frontQuiet, 0u);
    for (std::uint32_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ (outL[i], l[i]);
        ASSERT_EQ (outR[i], r[i]);
    }

    // Awake again: no warm-up.
    chain->processFront (l.data(), r.data(), outL.data(), outR.data(), kBlock);
    EXPECT_EQ (chain->interact.sinceTrigger, ranBefore + 10 * kBlock);
}

TEST (TrackChain, InputThatIsNotFiniteLeavesTheChainFinite)
{
    auto chain = preparedChain();
    for (std::uint8_t s = 0; s < kStages; ++s)
        chain->setBypassed (s, false);
    std::vector<float> inL = noise (kBlock, 9), inR = noise (kBlock, 10);
    inL[3] = std::numeric_limits<float>::quiet_NaN();
    inR[7] = std::numeric_limits<float>::infinity();
    inL[100] = -std::numeric_limits<float>::infinity();
    std::vector<float> layer (kBlock, std::numeric_limits<float>::quiet_NaN());
    for (int block = 0; block < 20; ++block)
    {
        std::vector<float> outL (kBlock, 0.0f), outR (kBlock, 0.0f);
        chain->layerInput = { layer.data(), layer.data() };
        chain->trigger ({}, 60, std::numeric_limits<float>::quiet_NaN(), -1, std::numeric_limits<float>::infinity());
        chain->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        ASSERT_TRUE (finiteAll (outL));
        ASSERT_TRUE (finiteAll (outR));
        EXPECT_EQ (outL[3], 0.0f);
        EXPECT_EQ (outR[7], 0.0f);
        EXPECT_EQ (outL[4], inL[4]);
    }
    EXPECT_TRUE (std::isfinite (chain->tone.gainTarget));
    EXPECT_EQ (chain->sampler.fineCents, 0.0f);
}

// Settling snaps every stage gain to its switch, so nothing fades while the
// quarter second of silence runs; afterwards the silent chain sleeps.
TEST (TrackChain, SettleSnapsGainsAndRunsAQuarterSecondOfSilence)
{
    for (bool silentKeys : { false, true })
    {
        auto chain = preparedChain();
        chain->setBypassed (SHAPE, false);
        chain->setBypassed (FINISH, false);
        chain->stageGain[SHAPE] = 0.3f;
        chain->stageGain[FINISH] = 0.6f;
        chain->stageGain[MOTION] = 0.5f;
        chain->slept.fill (true);

        chain->settle (silentKeys);
        SCOPED_TRACE (silentKeys);
        EXPECT_EQ (chain->stageGain[SHAPE], 1.0f);
        EXPECT_EQ (chain->stageGain[FINISH], 1.0f);
        EXPECT_EQ (chain->stageGain[MOTION], 0.0f);
        EXPECT_FALSE (chain->slept[SHAPE]);
        EXPECT_TRUE (chain->slept[MOTION]); // reset once in the first settling block
        EXPECT_GE (chain->frontQuiet, chain->sleepAfter);
        EXPECT_GE (chain->quiet[SHAPE], chain->sleepAfter);
        EXPECT_TRUE (chain->finish.view.empty());
    }

    TrackChain unprepared;
    unprepared.stageGain[SHAPE] = 0.5f;
    unprepared.settle (true);
    EXPECT_EQ (unprepared.stageGain[SHAPE], 0.0f);
}
} // namespace
