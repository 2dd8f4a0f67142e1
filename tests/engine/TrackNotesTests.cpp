#include "TrackTestMachines.h"

#include "engine/core_tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace tracktest;
using engine::Track;

constexpr float kNeutral = 100.0f / 127.0f;

TEST (TrackNotes, NotesTakeTheNextFreeSlotAndStealTheOldestNeighbour)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    EXPECT_EQ (t->current, 0u);
    t->triggerNote (62, kNeutral, 1.0f, 1.0f, true); // a chord note: slot 0 keeps sounding
    EXPECT_EQ (t->current, 1u);
    EXPECT_TRUE (voice (*t, 0)->on);
    EXPECT_EQ (voice (*t, 0)->silences, 0);

    // Every slot sounds: a new note steals (current + 1) mod slotCount.
    for (unsigned k = 0; k < engine::kSlots; ++k)
        voice (*t, k)->start (0.5f);
    t->current = 5;
    EXPECT_EQ (t->claimSlot (true), 6u);
    t->current = 7;
    t->triggerNote (64, kNeutral, 1.0f, 1.0f, true);
    EXPECT_EQ (t->current, 0u);
    EXPECT_EQ (t->slotNotes[0], 64);

    // Without keepOthers the sounding slots are silenced and the next free one is taken.
    auto u = makeTrack (poly);
    u->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    u->triggerNote (61, kNeutral, 1.0f, 1.0f, false);
    EXPECT_EQ (voice (*u, 0)->silences, 1);
    EXPECT_EQ (u->current, 0u) << "the silenced slot is free again at once in this test voice";
}

TEST (TrackNotes, MachinesThatOwnTheirVoicesPlayInTheCurrentSlot)
{
    for (Kind kind : { owns, one })
    {
        auto t = makeTrack (kind);
        t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
        t->triggerNote (64, kNeutral, 1.0f, 1.0f, false);
        EXPECT_EQ (t->current, 0u) << kind;
        EXPECT_EQ (voice (*t, 0)->silences, 0) << kind;
        EXPECT_EQ (voice (*t, 0)->triggers, 2);
    }
}

TEST (TrackNotes, PitchGoesByOffsetTuningOrSpeed)
{
    struct Case
    {
        const char* what;
        Kind kind;
        std::uint8_t pitchMode;
        int note;
        float ratio, offset;
    };
    const Case cases[] = {
        { "speed mode, 12 up", poly, 0, 72, 2.0f, 0.0f },
        { "speed mode clamps to 36 semitones", poly, 0, 110, 8.0f, 0.0f },
        { "speed mode, 12 down", poly, 0, 48, 0.5f, 0.0f },
        { "tuned mode on a machine tuned by note", tuned, 1, 67, 1.0f, 7.0f },
        { "tuned mode on a plain machine resamples", poly, 1, 72, 2.0f, 0.0f },
        { "a machine that tunes itself", selfTuned, 0, 72, 1.0f, 0.0f },
        { "one instance", one, 0, 72, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        auto t = makeTrack (c.kind);
        t->pitch = c.pitchMode;
        t->triggerNote ((std::int16_t) c.note, kNeutral, 1.0f, 1.0f, false);
        const unsigned s = t->current;
        EXPECT_FLOAT_EQ (t->varispeed[s].ratio, c.ratio) << c.what;
        EXPECT_FLOAT_EQ (voice (*t, s)->noteOffset, c.offset) << c.what;
        EXPECT_EQ (voice (*t, s)->note, std::clamp (c.note, 0, 127)) << c.what;
        EXPECT_EQ (t->base, std::clamp (c.note, 0, 127));
        EXPECT_EQ (t->lastNote, std::clamp (c.note, 0, 127));
    }

    auto t = makeTrack (poly);
    t->pitch = 0;
    t->triggerNote (72, kNeutral, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ (t->varispeed[t->current].aaCoef, (float) (1.0 - std::exp (-2.0 * std::numbers::pi * 0.21)));
    t->triggerNote (72, kNeutral, 1.0f, 1.0f, false); // base is now 72: no interval
    EXPECT_EQ (t->varispeed[t->current].ratio, 1.0f);
    EXPECT_EQ (t->varispeed[t->current].aaCoef, 1.0f);
}

TEST (TrackNotes, TunedOffsetCarriesTheTuningDifferenceGlidesAndCents)
{
    auto table = std::make_unique<engine::tuning::Table>();
    table->cents[67] = 14.0f;
    table->cents[60] = -6.0f;
    engine::tuning::set (std::move (table));

    auto t = makeTrack (tuned);
    t->pitchNow = 0.5f;
    t->centsNow = 10.0f;
    t->triggerNote (67, kNeutral, 1.0f, 1.0f, false);
    EXPECT_NEAR (voice (*t, t->current)->noteOffset, 0.5f + 0.1f + 0.2f + 7.0f, 1e-5f);
    EXPECT_EQ (t->varispeed[t->current].ratio, 1.0f);

    auto speed = makeTrack (poly);
    speed->pitch = 0;
    speed->triggerNote (67, kNeutral, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ (speed->varispeed[speed->current].ratio, std::exp2 (7.0f / 12.0f)) << "the tuning does not enter the ratio";
    engine::tuning::set (nullptr);

    EXPECT_TRUE (t->tuneMachine (t->current, 1.0f));
    EXPECT_NEAR (voice (*t, t->current)->noteOffset, 1.6f, 1e-5f);
    t->pitch = 0;
    EXPECT_FALSE (t->tuneMachine (t->current, 1.0f));
    EXPECT_EQ (voice (*t, t->current)->noteOffset, 0.0f);
}

TEST (TrackNotes, VelocitySetsTheSlotsLevelAndLegatoNotesGlideToIt)
{
    struct Case
    {
        float velocity, gain;
    };
    const Case cases[] = {
        { kNeutral, 1.0f },
        { 1.0f, std::pow (10.0f, (1.0f - kNeutral) * 14.0f / 20.0f) },
        { 0.0f, std::pow (10.0f, -kNeutral * 14.0f / 20.0f) },
        { 7.0f, std::pow (10.0f, (1.0f - kNeutral) * 14.0f / 20.0f) },
    };
    for (const Case& c : cases)
    {
        auto t = makeTrack (poly);
        t->triggerNote (60, c.velocity, 1.0f, 1.0f, false);
        const auto& env = t->slotEnv[t->current];
        EXPECT_FLOAT_EQ (env.gainTarget, c.gain) << c.velocity;
        EXPECT_FLOAT_EQ (env.gain, c.gain) << "a fresh note jumps";
    }
    auto exact = makeTrack (poly);
    exact->triggerNote (60, 100.0f / 127.0f, 1.0f, 1.0f, false);
    EXPECT_EQ (exact->slotEnv[0].gain, 1.0f) << "100 of 127 is exactly neutral";

    auto shaped = makeTrack (Kind::shaped);
    shaped->triggerNote (60, 0.1f, 1.0f, 1.0f, false);
    EXPECT_EQ (shaped->slotEnv[0].gainTarget, 1.0f) << "the machine shapes its own tone";

    // A note on a slot that still sounds keeps its level and glides.
    auto legato = makeTrack (one);
    legato->triggerNote (60, 1.0f, 1.0f, 1.0f, false);
    const float loud = legato->slotEnv[0].gain;
    legato->triggerNote (62, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ (legato->slotEnv[0].gain, loud);
    EXPECT_LT (legato->slotEnv[0].gainTarget, loud);
}

TEST (TrackNotes, TriggersMarkTheBoardAndClearTheHeldRecord)
{
    auto t = makeTrack (poly);
    engine::TrigBoard board;
    t->trigBoard = &board;
    t->index = 3;
    t->position = 5.5;
    t->heldStep = 4;
    t->heldSlots = 1;
    t->audioRunners[10].ramp = -1.0f;
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    EXPECT_EQ (t->trigPosition, 5.5);
    EXPECT_EQ (t->triggered, 1);
    EXPECT_EQ (t->trigNote, 60);
    EXPECT_EQ (t->gateEnd, -1.0f);
    EXPECT_EQ (t->heldStep, -1);
    EXPECT_EQ (t->heldSlots, 0u);
    EXPECT_EQ (t->audioRunners[10].ramp, 0.0f);
    EXPECT_EQ (board.trigAt[3], 5.5);
    EXPECT_EQ (board.noteTrigAt[3], 5.5);
    EXPECT_EQ (board.gateBeats[3], -1.0f);

    t->skipNoteBoard = 1;
    t->position = 6.0;
    t->trigger (0.5f);
    EXPECT_EQ (board.trigAt[3], 6.0);
    EXPECT_EQ (board.noteTrigAt[3], 5.5) << "a skipped trig leaves the note entry";
    EXPECT_EQ (t->trigNote, -1);

    // An empty track starts nothing but still takes the note as its base.
    auto empty = std::make_unique<Track>();
    empty->triggerNote (70, 1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ (empty->base, 70);
    EXPECT_EQ (empty->triggered, 0);
}

TEST (TrackNotes, LocksLockWeightAndVoiceLocksShapeTheTriggeredParameters)
{
    auto t = makeTrack (poly);
    t->setParam (1, 40);
    engine::Locks locks;
    locks.fill (-1);
    locks[1] = 100;
    t->applyLocks (locks);
    t->triggerNote (60, kNeutral, 0.5f, 1.0f, false);
    EXPECT_EQ (t->lockWeight, 0.5f);
    EXPECT_EQ (t->triggeredParams[1], 70);
    EXPECT_EQ (voice (*t, t->current)->lastWide[1], 70);

    // Kind 0: the waiting voice locks lie over the step locks for this note only.
    engine::VoiceLocks vl;
    vl[0] = { 1, 10 };
    vl[1] = { 6, 99 };
    t->setVoiceLocks (vl);
    t->triggerNote (62, kNeutral, 1.0f, 1.0f, true);
    EXPECT_EQ (t->triggeredParams[1], 10);
    EXPECT_EQ (t->triggeredParams[6], 99);
    EXPECT_EQ (t->locks[6], -1) << "the step locks are put back";
    EXPECT_EQ (t->locks[1], 100);
    EXPECT_TRUE ((t->slotVoiceLockMask >> t->current) & 1u);

    // Kind 1: the machine is told which parameters the voice holds.
    auto h = makeTrack (poly);
    for (unsigned k = 0; k < engine::kSlots; ++k)
        voice (*h, k)->voiceKind = 1;
    h->setVoiceLocks (vl);
    h->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    EXPECT_TRUE (voice (*h, h->current)->held.test (6));
    EXPECT_EQ (voice (*h, h->current)->held.count(), 2u);
    EXPECT_EQ (h->slotVoiceLockMask, 0u);

    // Kind 2 or more: waiting voice locks are not used.
    auto n = makeTrack (poly);
    for (unsigned k = 0; k < engine::kSlots; ++k)
        voice (*n, k)->voiceKind = 2;
    n->setVoiceLocks (vl);
    n->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    EXPECT_EQ (n->triggeredParams[6], 64);
}

TEST (TrackNotes, HushAndChokeStartFadesOfTheSoundingSlots)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    t->triggerNote (64, kNeutral, 1.0f, 1.0f, true);
    t->tempo = 120.0;
    t->hushSounding (1.0f, 4.0f); // one bar of 4 beats at 120: 2 s
    EXPECT_FLOAT_EQ (t->hushStep, 1.0f / 96000.0f);
    EXPECT_EQ (t->hushIsChoke, 0);
    EXPECT_TRUE (t->hushing());
    EXPECT_EQ (t->slotHushing[0], 1);
    EXPECT_EQ (t->slotHushing[1], 1);
    EXPECT_EQ (t->slotHushing[2], 0);

    t->triggerNote (67, kNeutral, 1.0f, 1.0f, true);
    EXPECT_EQ (t->slotHushing[t->current], 0) << "a trigger gives its slot back";

    auto c = makeTrack (poly);
    c->triggerNote (60, kNeutral, 1.0f, 1.0f, true);
    c->triggerNote (64, kNeutral, 1.0f, 1.0f, true);
    voice (*c, 0)->tail = true;
    c->choke (0.0f);
    EXPECT_EQ (c->hushStep, 1.0f) << "a choke of 0 s fades over one sample";
    EXPECT_EQ (c->hushIsChoke, 1);
    EXPECT_EQ (voice (*c, 0)->releases, 1) << "a choke releases first";
    EXPECT_EQ (voice (*c, 1)->releases, 1);
    EXPECT_EQ (c->slotHushing[0], 1) << "a release tail is choked";
    EXPECT_EQ (c->slotHushing[1], 0) << "a slot that went quiet on its release is left alone";
}

TEST (TrackNotes, TuningAndPitchGlides)
{
    auto t = makeTrack (poly);
    t->setTuneCents (300.0f, false);
    EXPECT_EQ (t->centsNow, 100.0f) << "before the first render the tuning jumps";
    Block b (8);
    render (*t, b);
    t->setTuneCents (-100.0f, false);
    EXPECT_EQ (t->centsNow, 100.0f);
    EXPECT_FLOAT_EQ (t->centsRate, -200.0f / 960.0f) << "20 ms at 48 kHz";
    t->advancePitch (480);
    EXPECT_NEAR (t->centsNow, 0.0f, 1e-3f);
    t->advancePitch (100000);
    EXPECT_EQ (t->centsNow, -100.0f);
    EXPECT_EQ (t->centsRate, 0.0f);
    t->setTuneCents (50.0f, true);
    EXPECT_EQ (t->centsNow, 50.0f);

    t->pitchPoint (3.0f, 0.5);
    EXPECT_EQ (t->pitchNow, 3.0f) << "a glide under one sample jumps";
    t->pitchPoint (-1.0f, 400.0);
    EXPECT_FLOAT_EQ (t->pitchRate, -0.01f);
    t->advancePitch (200);
    EXPECT_NEAR (t->pitchNow, 1.0f, 1e-4f);
    t->advancePitch (201);
    EXPECT_EQ (t->pitchNow, -1.0f);
    EXPECT_EQ (t->pitchRate, 0.0f);
}

TEST (TrackNotes, FreeAmountReachesMachinesThatTakeIt)
{
    auto t = makeTrack (poly);
    t->free = 40;
    t->freeSeed = 77;
    t->triggerNote (60, kNeutral, 1.0f, 1.0f, false);
    EXPECT_EQ (voice (*t, 0)->freeAmount, 0.0f) << "the test voice does not take it";
    EXPECT_EQ (voice (*t, 0)->lastVelocity, kNeutral);
}
} // namespace
