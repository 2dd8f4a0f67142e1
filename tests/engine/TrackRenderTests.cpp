#include "TrackTestMachines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tracktest;
using engine::Track;
using engine::movement::Movement;
using engine::movement::Store;

constexpr float kNeutral = 100.0f / 127.0f;

unsigned upwardCrossings (const Block& b, unsigned from = 0)
{
    unsigned n = 0;
    for (unsigned i = from + 1; i < b.frames; ++i)
        n += b.left[i - 1] < 0.0f && b.left[i] >= 0.0f ? 1u : 0u;
    return n;
}

// A track whose knob 0 carries a fast (audio-rate) LFO at the given rate field.
struct AudioRate
{
    explicit AudioRate (float rate = 0.3f) : track (makeTrack (wide)), store (std::make_unique<Store>())
    {
        track->movements = store.get();
        track->index = 1;
        Movement m;
        m.active = 1;
        m.fast = 1;
        m.amount = 0.8f;
        m.rate = rate;
        store->setLfo (1, 0, 0, m);
        track->setTransport (0.0, 120.0, 4.0, true);
    }
    std::unique_ptr<Track> track;
    std::unique_ptr<Store> store;
};

TEST (TrackRender, ZeroSamplesRenderNothingAndKeepTheLeavingFade)
{
    auto t = makeTrack (poly);
    Block warm (8);
    render (*t, warm);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    ASSERT_TRUE (t->setMachineFrom (poly, 0, &make));
    const auto left = t->fadeLeft;
    float l = 0.0f, r = 0.0f;
    t->render (&l, &r, 0);
    EXPECT_EQ (t->fadeLeft, left);
    EXPECT_EQ (l, 0.0f);
}

TEST (TrackRender, AudioRateLfosRunInSubBlocksOf64ForSlotsAtRatioOne)
{
    AudioRate a;
    Track& t = *a.track;
    EXPECT_TRUE (t.audioRateActive.test (0));
    EXPECT_EQ (t.audioRateActive.count(), 1u);
    EXPECT_TRUE (t.audioRateOut.present.test (0));
    EXPECT_EQ (t.audioRateOut.buffers[0], t.audioRateBuffers[0]);
    EXPECT_NEAR (t.audioRunners[0].current.depth, 0.4f, 0.001f) << "half the depth at scale 0";

    t.pitch = 0;
    t.triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    const unsigned plain = t.current;
    t.triggerNote (72, kNeutral, 1.0f, 1.0f, true); // an octave up by speed: ratio 2
    const unsigned varied = t.current;
    ASSERT_EQ (t.varispeed[varied].ratio, 2.0f);
    ASSERT_NE (plain, varied);

    Block b (150);
    render (t, b);
    EXPECT_TRUE (b.finite());
    const Voice& p = *voice (t, plain);
    ASSERT_EQ (p.renderCalls, 3u);
    EXPECT_EQ (p.calls[0].frames, 64u);
    EXPECT_EQ (p.calls[1].frames, 64u);
    EXPECT_EQ (p.calls[2].frames, 22u);
    EXPECT_TRUE (p.calls[0].modulated && p.calls[2].modulated);
    EXPECT_NE (p.lastModulation, 0.0f) << "the runner's values reach the machine";

    const Voice& v = *voice (t, varied);
    ASSERT_GT (v.renderCalls, 0u);
    for (unsigned i = 0; i < v.renderCalls; ++i)
    {
        EXPECT_EQ (v.calls[i].frames, 64u) << "a resampled slot pulls blocks of 64";
        EXPECT_FALSE (v.calls[i].modulated) << "and gets no audio-rate table";
    }
    for (auto& s : t.slots)
        EXPECT_EQ (s->audioRateIn, nullptr) << "the table is handed over only during render";

    // The fast LFO is left to the runner: the knob's own value does not move.
    EXPECT_EQ (t.animatedParam (0), 64);
}

TEST (TrackRender, FastRateFieldSelectsANoteRatio)
{
    struct Case
    {
        float rate, ratio;
    };
    const Case cases[] = {
        { 2.0f + 61444.0f / 65535.0f, 2.0f / 3.0f },
        { 2.0f + 61440.0f / 65535.0f, 1.0f / 16.0f },
        { 3.0f, 8.0f / 3.0f },
        { 2.0f, 0.05f },
        { 2.0f + 1000.0f / 65535.0f, 1.0f },
        { 0.7f, 0.0f },
    };
    for (const Case& c : cases)
    {
        AudioRate a (c.rate);
        EXPECT_FLOAT_EQ (a.track->audioRunners[0].current.ratio, c.ratio) << c.rate;
        EXPECT_TRUE (a.track->audioRunners[0].current.on);
    }
    EXPECT_STREQ (engine::fastrate::g_simple[4].name, "2/3");
}

TEST (TrackRender, RunnerFadesOutAfterItsMovementIsRemoved)
{
    AudioRate a;
    Track& t = *a.track;
    Block b (600);
    render (t, b);
    a.store->setLfo (1, 0, 0, Movement {});
    t.setTransport (0.1, 120.0, 4.0, true);
    EXPECT_TRUE (t.audioRateActive.test (0)) << "still fading";
    render (t, b);
    t.setTransport (0.2, 120.0, 4.0, true);
    EXPECT_FALSE (t.audioRateActive.test (0)) << "idle once its level reached 0";
}

TEST (TrackRender, SpeedModeResamplesTheMachine)
{
    auto t = makeTrack (sine);
    t->pitch = 0;
    t->triggerNote (69, kNeutral, 1.0f, 1.0f, false); // base 60 to 69: 9 semitones up by speed
    const float ratio = t->varispeed[t->current].ratio;
    ASSERT_NEAR (ratio, std::exp2 (9.0f / 12.0f), 1e-5f);
    voice (*t, t->current)->note = 57; // the machine plays 220 Hz; the track speeds it up
    Block b (48000);
    render (*t, b);
    ASSERT_TRUE (b.finite());
    const double hz = upwardCrossings (b, 100);
    EXPECT_NEAR (hz, 220.0 * ratio, 3.0);
}

// Level and brightness (slope against level) of a square wave played at a velocity.
std::pair<double, double> squareAt (float velocity)
{
    auto t = makeTrack (square);
    t->triggerNote (60, velocity, 1.0f, 1.0f, false);
    voice (*t, t->current)->note = 57; // 220 Hz
    Block b (9600);
    render (*t, b);
    EXPECT_TRUE (b.finite());
    double level = 0.0, slope = 0.0;
    for (unsigned i = 4801; i < b.frames; ++i)
    {
        level += (double) b.left[i] * b.left[i];
        const double d = b.left[i] - b.left[i - 1];
        slope += d * d;
    }
    return { std::sqrt (level), std::sqrt (slope / level) };
}

TEST (TrackRender, SoftNotesAreDarkerAndQuieterLoudNotesBrighter)
{
    const auto neutral = squareAt (kNeutral);
    const auto soft = squareAt (0.0f);
    const auto loud = squareAt (1.0f);
    // Most of a square's level lies below the tracked fundamental, which passes
    // unchanged; its harmonics above follow the velocity.
    EXPECT_LT (soft.first, neutral.first * 0.98);
    EXPECT_LT (soft.second, neutral.second * 0.6);
    EXPECT_GT (loud.first, neutral.first * 1.02);
    EXPECT_GT (loud.second, neutral.second * 1.15);

    // A neutral note renders the machine unchanged.
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    Block b (100);
    render (*t, b);
    for (unsigned i = 0; i < b.frames; ++i)
        ASSERT_EQ (b.left[i], 0.25f);
}

TEST (TrackRender, AChokedSlotFallsSilentAndIsSilencedOnce)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    Voice& v = *voice (*t, t->current);
    v.tail = true; // the release leaves a tail for the choke to fade
    t->choke (0.001f); // 48 samples
    Block b (64);
    render (*t, b);
    ASSERT_TRUE (b.finite());
    EXPECT_GT (b.left[0], 0.2f);
    EXPECT_LT (b.left[30], b.left[10]);
    for (unsigned i = 48; i < b.frames; ++i)
        ASSERT_EQ (b.left[i], 0.0f) << i;
    EXPECT_EQ (v.silences, 1);
    EXPECT_EQ (t->slotChoked[t->current], 1);
    v.on = true; // even if the machine went on sounding, the slot stays muted
    render (*t, b);
    for (unsigned i = 0; i < b.frames; ++i)
        ASSERT_EQ (b.left[i], 0.0f);
    EXPECT_EQ (v.silences, 1);

    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    render (*t, b);
    EXPECT_EQ (b.left[10], 0.25f) << "the next note plays again";
}

TEST (TrackRender, AHushFadesLinearlyAndGivesTheSlotBack)
{
    auto t = makeTrack (drone);
    t->tempo = 120.0;
    t->hushSounding (0.25f, 0.25f); // a sixteenth of a beat at 120 bpm: 1500 samples
    Block b (2000);
    render (*t, b);
    ASSERT_TRUE (b.finite());
    const float full = 8 * 0.25f; // eight continuous instances
    EXPECT_NEAR (b.left[749], full * 0.5f, 0.002f);
    EXPECT_NEAR (b.left[1124], full * 0.25f, 0.002f);
    EXPECT_EQ (b.left[1600], 0.0f);
    for (unsigned k = 0; k < engine::kSlots; ++k)
    {
        EXPECT_EQ (t->slotHushing[k], 0);
        EXPECT_EQ (t->slotHushGain[k], 1.0f);
        EXPECT_EQ (voice (*t, k)->silences, 1);
    }
    Block after (16);
    render (*t, after);
    EXPECT_EQ (after.left[5], full) << "the continuous machines sound at full level again";
}

TEST (TrackRender, AnInactiveSlotLetsItsFilterTailRingOut)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, 0.2f, 1.0f, 1.0f, false);
    Block b (4096);
    render (*t, b);
    const unsigned s = t->current;
    voice (*t, s)->on = false;
    EXPECT_NE (t->slotEnv[s].gain, 1.0f);
    render (*t, b);
    ASSERT_TRUE (b.finite());
    EXPECT_GT (std::fabs (b.left[0]), 0.0f) << "the tail still sounds";
    for (int i = 0; i < 40 && std::fabs (t->slotEnv[s].lowL) + std::fabs (t->slotEnv[s].lowR) >= 1e-7f; ++i)
        render (*t, b);
    EXPECT_LT (std::fabs (t->slotEnv[s].lowL) + std::fabs (t->slotEnv[s].lowR), 1e-7f);
    const float lowL = t->slotEnv[s].lowL;
    render (*t, b);
    EXPECT_EQ (t->slotEnv[s].lowL, lowL) << "then the slot is skipped";
    EXPECT_EQ (b.left[100], 0.0f);
}

TEST (TrackRender, TransportReachesMachinesAndAudibilityCountsTheFade)
{
    auto t = makeTrack (poly);
    t->setTransport (3.0, 100.0, 0.1, true);
    EXPECT_EQ (t->barBeats, 0.25) << "the track keeps at least a quarter beat per bar";
    EXPECT_EQ (t->position, 3.0);
    EXPECT_EQ (t->blockStart, 3.0);
    EXPECT_EQ (t->tempo, 100.0);
    EXPECT_FALSE (t->audible());
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    EXPECT_TRUE (t->audible());

    Block b (8);
    render (*t, b);
    t->clearMachine();
    EXPECT_TRUE (t->audible()) << "no machine, but the leaving fade runs";
}
} // namespace
