#include "TrackTestMachines.h"

#include <gtest/gtest.h>

namespace
{
using namespace tracktest;
using engine::Track;

engine::Locks noLocks()
{
    engine::Locks l;
    l.fill (-1);
    return l;
}

TEST (TrackParams, WithoutMovementsLocksOrLeansTheEffectiveValuesAreTheParams)
{
    auto t = makeTrack (wide);
    for (unsigned j = 0; j < engine::kWideParams; ++j)
        t->setParam (j, (std::uint8_t) (j % 128));
    t->setParam (400, 9); // ignored
    EXPECT_EQ (t->effectiveWide (true), t->params);
    EXPECT_EQ (t->effectiveWide (false), t->params);
    EXPECT_EQ (t->weightedWide(), t->params);
    EXPECT_EQ (t->effectiveParams()[3], 3);
}

TEST (TrackParams, LocksReplaceValuesUpTo127AndOnlyWhenAskedFor)
{
    auto t = makeTrack (wide);
    auto locks = noLocks();
    locks[5] = 200;
    locks[7] = 0;
    t->applyLocks (locks);
    EXPECT_EQ (t->locksActive, 1);
    const auto with = t->effectiveWide (true);
    EXPECT_EQ (with[5], 127);
    EXPECT_EQ (with[7], 0);
    EXPECT_EQ (t->effectiveWide (false)[5], 64);

    t->stepEnergy = 0.5f;
    t->stepSoundOffset = 0.5f;
    t->releaseLocks();
    EXPECT_EQ (t->locksActive, 0);
    EXPECT_EQ (t->stepEnergy, 0.0f);
    EXPECT_EQ (t->stepSoundOffset, 0.0f);
    EXPECT_EQ (t->effectiveWide (true)[5], 64);
}

TEST (TrackParams, LockWeightBlendsTheLockedValueIntoThePush)
{
    struct Case
    {
        float weight;
        std::uint8_t expected;
    };
    const Case cases[] = { { 0.5f, 70 }, { 1.0f, 100 }, { 0.0f, 40 }, { 0.25f, 55 } };
    for (const Case& c : cases)
    {
        auto t = makeTrack (wide); // sustains, so a push reaches the sounding slots
        t->setParam (2, 40);
        t->lockWeight = c.weight;
        auto locks = noLocks();
        locks[2] = 100;
        t->applyLocks (locks);
        EXPECT_EQ (t->weightedWide()[2], c.expected) << c.weight;
        EXPECT_EQ (voice (*t, 0)->pushes, 1);
        EXPECT_EQ (voice (*t, 0)->pushed[2], c.expected) << c.weight;
        EXPECT_EQ (voice (*t, 0)->pushed[3], 64);
    }
}

TEST (TrackParams, EnergyColourAndSoundOffsetsLeanTheValues)
{
    struct Case
    {
        const char* what;
        std::uint8_t value;
        engine::energy::Lean lean;
        float energy, stepEnergy, color;
        std::uint8_t expected;
    };
    engine::energy::Lean upHalf;
    upHalf.high = 0.5f;
    engine::energy::Lean keepZero = upHalf;
    keepZero.keepZero = 1;
    engine::energy::Lean downHalf;
    downHalf.low = -0.5f;
    engine::energy::Lean square = upHalf;
    square.highCurve = 1;
    engine::energy::Lean outer = upHalf;
    outer.highCurve = 5;
    engine::energy::Lean capped = upHalf;
    capped.ceiling = 0.6f;
    const Case cases[] = {
        { "energy 1, lean 0.5 on 0", 0, upHalf, 1.0f, 0.0f, 0.0f, 64 },
        { "a knob at 0 is kept there", 0, keepZero, 1.0f, 0.0f, 0.0f, 0 },
        { "negative energy takes the low side", 127, downHalf, -1.0f, 0.0f, 0.0f, 64 },
        { "negative energy ignores the high side", 10, upHalf, -1.0f, 0.0f, 0.0f, 10 },
        { "square curve at half energy", 0, square, 0.5f, 0.0f, 0.0f, 16 },
        { "outer-half curve below a half", 0, outer, 0.4f, 0.0f, 0.0f, 0 },
        { "step energy adds and the sum is clamped", 0, upHalf, 0.6f, 0.6f, 0.0f, 64 },
        { "a lower ceiling", 0, capped, 1.0f, 0.0f, 0.0f, 38 },
    };
    for (const Case& c : cases)
    {
        auto t = makeTrack (poly);
        t->setParam (4, c.value);
        t->energyLeans[4] = c.lean;
        t->energy = c.energy;
        t->stepEnergy = c.stepEnergy;
        EXPECT_EQ (t->effectiveWide (true)[4], c.expected) << c.what;
        EXPECT_EQ (t->effectiveWide (true)[5], 64) << c.what << ": a knob without lean";
    }

    auto t = makeTrack (poly);
    t->setParam (4, 0);
    t->colorLeans[4] = upHalf;
    t->energyLeans[4] = {};
    t->setColor (1.0f);
    EXPECT_EQ (t->effectiveWide (false)[4], 64) << "colour takes the colour lean";

    auto s = makeTrack (poly);
    s->soundClasses[1] = 0;
    s->soundClasses[6] = 3;
    s->setSoundOffsets ({ 1.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (s->effectiveWide (true)[1], 102) << "(64/127 + 0.3) x 127 + 0.5 truncated";
    EXPECT_EQ (s->effectiveWide (true)[6], 64);
    s->stepSoundOffset = 1.0f;
    EXPECT_EQ (s->effectiveWide (true)[6], 102) << "the trig's transient offset takes 0.3";
}

TEST (TrackParams, MacroSettersClampAndPushOnlyOnChange)
{
    auto t = makeTrack (wide);
    Voice& v = *voice (*t, 0);
    t->setColor (2.0f);
    EXPECT_EQ (t->color, 1.0f);
    EXPECT_EQ (v.pushes, 1);
    t->setColor (1.0f);
    EXPECT_EQ (v.pushes, 1) << "unchanged value pushes nothing";
    t->setEnergy (-3.0f);
    EXPECT_EQ (t->energy, -1.0f);
    EXPECT_EQ (v.pushes, 2);
    t->setSoundOffsets ({ 0.1f, 0.0f, 0.0f, 0.0f });
    t->setSoundOffsets ({ 0.1f, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (v.pushes, 3);
    t->setLfoScale (0.5f); // no movement runs: stored, not pushed
    EXPECT_EQ (t->lfoScale, 0.5f);
    EXPECT_EQ (v.pushes, 3);

    auto plain = makeTrack (poly); // does not sustain: nothing is pushed
    plain->setEnergy (0.5f);
    EXPECT_EQ (voice (*plain, 0)->pushes, 0);
}

TEST (TrackParams, MutingAContinuousMachineFadesMusicallyOnALiveTrack)
{
    struct Case
    {
        double tempo;
        bool live;
        float seconds;
    };
    const Case cases[] = { { 120.0, true, 8.0f }, { 10.0, true, 48.0f }, { 120.0, false, 0.0f } };
    for (const Case& c : cases)
    {
        auto t = makeTrack (drone);
        t->tempo = c.tempo;
        t->fadeOnChange = c.live ? 1 : 0;
        Voice& v = *voice (*t, 0);
        t->setMuted (true);
        EXPECT_EQ (v.mutes, 1);
        EXPECT_TRUE (v.lastMute);
        t->setHeard (true);
        EXPECT_EQ (v.mutes, 2);
        EXPECT_FALSE (v.lastMute);
        EXPECT_FLOAT_EQ (v.lastMuteSeconds, c.seconds) << c.tempo;
        t->setSoloOut (true); // heard: still not silent
        EXPECT_EQ (v.mutes, 2);
        t->setHeard (true);
        EXPECT_EQ (v.mutes, 2);
    }

    auto plain = makeTrack (poly);
    plain->setMuted (true);
    EXPECT_EQ (voice (*plain, 0)->mutes, 0) << "only continuous machines are told";

    // A continuous machine put into a silent track starts silent.
    auto silentTrack = makeTrack (poly);
    silentTrack->setMuted (true);
    ASSERT_TRUE (silentTrack->setMachineFrom (drone, 0, &make));
    EXPECT_EQ (voice (*silentTrack, 0)->mutes, 1);
    EXPECT_EQ (voice (*silentTrack, 0)->lastMuteSeconds, 0.0f);
}

TEST (TrackParams, VoiceLocksTakeOnlyUsedEntries)
{
    auto t = makeTrack (poly);
    engine::VoiceLocks none;
    none[0] = { -1, 50 };
    t->setVoiceLocks (none);
    EXPECT_EQ (t->voiceLocksActive, 0);

    engine::VoiceLocks some;
    some[2] = { 9, 200 };
    some[5] = { 0, 3 };
    t->setVoiceLocks (some);
    EXPECT_EQ (t->voiceLocksActive, 1);
    EXPECT_EQ (t->voiceLocks[9], 127);
    EXPECT_EQ (t->voiceLocks[0], 3);
    EXPECT_EQ (t->voiceLocks[1], -1);
}

TEST (TrackParams, PushesGiveEachSustainingSlotItsOwnVoiceLocks)
{
    auto t = makeTrack (wide);
    ASSERT_EQ (t->slotCount, 8u);
    engine::VoiceLocks vl;
    vl[0] = { 4, 10 };
    t->setVoiceLocks (vl);
    t->triggerNote (60, 0.8f, 1.0f, 1.0f, false);
    const unsigned first = t->current;
    EXPECT_EQ (voice (*t, first)->lastWide[4], 10) << "the note starts with its voice lock";
    EXPECT_EQ (t->slotVoiceLockMask, 1u << first);
    t->voiceLocksActive = 0; // the shell clears waiting voice locks after the trig
    t->triggerNote (64, 0.8f, 1.0f, 1.0f, true);
    const unsigned second = t->current;
    ASSERT_NE (first, second);
    EXPECT_EQ (voice (*t, second)->lastWide[4], 64);

    auto locks = noLocks();
    locks[5] = 90;
    t->applyLocks (locks);
    EXPECT_EQ (voice (*t, first)->pushed[4], 10) << "a later push keeps the slot's voice lock";
    EXPECT_EQ (voice (*t, first)->pushed[5], 90);
    EXPECT_EQ (voice (*t, second)->pushed[4], 64);
    EXPECT_EQ (voice (*t, second)->pushed[5], 90);
}

TEST (TrackParams, ReleaseAndKillReachEverySoundingSlot)
{
    auto t = makeTrack (poly);
    t->triggerNote (60, 0.8f, 1.0f, 1.0f, true);
    t->triggerNote (64, 0.8f, 1.0f, 1.0f, true);
    t->armGate (1000);
    t->tieSlots = 3;
    t->release();
    EXPECT_EQ (t->tieSlots, 0u);
    EXPECT_EQ (t->tieRemaining, -1.0);
    int released = 0;
    for (unsigned k = 0; k < engine::kSlots; ++k)
    {
        released += voice (*t, k)->releases;
        EXPECT_EQ (t->slotNotes[k], -1);
        EXPECT_EQ (t->slotRelease[k], -1.0);
    }
    EXPECT_EQ (released, 2);

    t->kill();
    for (unsigned k = 0; k < engine::kSlots; ++k)
        EXPECT_EQ (voice (*t, k)->kills, 1);
}
} // namespace
