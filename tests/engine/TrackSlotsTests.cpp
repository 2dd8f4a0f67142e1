#include "TrackTestMachines.h"

#include "engine/machines/ensemble/Sampler.h"
#include "engine/machines/ensemble/Zuradovura.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace tracktest;
using engine::Machine;
using engine::Track;

unsigned filledSlots (const Track& t)
{
    unsigned mask = 0;
    for (unsigned k = 0; k < engine::kSlots; ++k)
        if (t.slots[k] != nullptr)
            mask |= 1u << k;
    return mask;
}

TEST (TrackSlots, InstanceCountFollowsHowTheMachineHoldsItsVoices)
{
    struct Case
    {
        Kind kind;
        unsigned mask, count;
    };
    const Case cases[] = { { poly, 0xFF, 8 }, { owns, 0x03, 2 }, { one, 0x01, 1 }, { gated, 0x03, 2 } };
    for (const Case& c : cases)
    {
        auto t = makeTrack (poly);
        ASSERT_TRUE (t->setMachineFrom (c.kind, 3, &make));
        EXPECT_EQ (filledSlots (*t), c.mask) << c.kind;
        EXPECT_EQ (t->slotCount, c.count) << c.kind;
        EXPECT_EQ (t->machineKind, c.kind);
        EXPECT_EQ (t->flavour, 3u);
        EXPECT_EQ (voice (*t, 0)->sampleRate, 48000.0f) << "new instances get the track's rate";
    }
}

TEST (TrackSlots, UnknownKindChangesNothing)
{
    auto t = makeTrack (poly);
    Machine* before[engine::kSlots];
    for (unsigned k = 0; k < engine::kSlots; ++k)
        before[k] = t->slots[k].get();
    t->triggerNote (62, 0.8f, 1.0f, 1.0f, false);

    EXPECT_FALSE (t->setMachineFrom (999, 0, &make));
    EXPECT_FALSE (t->setMachine (0, 0)) << "the factory knows no machine 0";
    EXPECT_EQ (t->machineKind, poly);
    for (unsigned k = 0; k < engine::kSlots; ++k)
        EXPECT_EQ (t->slots[k].get(), before[k]);
    EXPECT_TRUE (voice (*t, t->current)->on) << "the old machine keeps playing";
}

// A factory that fails after making some instances must not leave the track
// with a mix of new and old instances under the old kind.
TEST (TrackSlots, FactoryFailingPartWayLeavesTheOldMachineWhole)
{
    auto t = makeTrack (poly);
    Machine* before[engine::kSlots];
    for (unsigned k = 0; k < engine::kSlots; ++k)
        before[k] = t->slots[k].get();

    for (int made : { 0, 1, 3, 7 })
    {
        g_flakyLeft = made;
        EXPECT_FALSE (t->setMachineFrom (flaky, 0, &make)) << made;
        EXPECT_EQ (t->machineKind, poly);
        EXPECT_EQ (t->slotCount, 8u);
        for (unsigned k = 0; k < engine::kSlots; ++k)
            EXPECT_EQ (t->slots[k].get(), before[k]) << "slot " << k << " after " << made << " instances";
    }
    g_flakyLeft = 8;
    EXPECT_TRUE (t->setMachineFrom (flaky, 0, &make));
    EXPECT_EQ (filledSlots (*t), 0xFFu);
}

TEST (TrackSlots, MachineChangeOnASoundingRenderedTrackFadesTheLeavingMachine)
{
    struct Case
    {
        float rate;
        std::uint32_t fade; // round (0.012 x rate), at least 1
    };
    const Case cases[] = { { 48000.0f, 576 }, { 44100.0f, 529 }, { 22050.0f, 265 }, { 96000.0f, 1152 }, { 40.0f, 1 } };
    for (const Case& c : cases)
    {
        auto t = makeTrack (poly, c.rate);
        t->triggerNote (60, 100.0f / 127.0f, 1.0f, 1.0f, false);
        const unsigned sounding = t->current;
        Block warm (32);
        render (*t, warm);
        Machine* old = t->slots[sounding].get();

        ASSERT_TRUE (t->setMachineFrom (owns, 0, &make));
        EXPECT_EQ (t->fadeLength, c.fade) << c.rate;
        EXPECT_EQ (t->fadeLeft, c.fade) << c.rate;
        EXPECT_EQ (t->leaving[sounding].get(), old) << "the sounding instance fades out";
        for (unsigned k = 0; k < engine::kSlots; ++k)
        {
            if (k != sounding)
            {
                EXPECT_EQ (t->leaving[k], nullptr) << "silent instance " << k << " is not handed over";
            }
        }
        EXPECT_EQ (t->fadeOnChange, 0);
        EXPECT_TRUE (t->audible());

        // The fade is a smooth step from the full level to nothing over its length.
        Block out (c.fade + 16);
        render (*t, out);
        ASSERT_TRUE (out.finite());
        EXPECT_NEAR (out.left[0], 0.25f, 1e-6f);
        const float u = 1.0f / (float) c.fade;
        EXPECT_NEAR (out.left[c.fade - 1], 0.25f * (3.0f - 2.0f * u) * u * u, 1e-6f);
        for (unsigned i = c.fade; i < out.frames; ++i)
            ASSERT_EQ (out.left[i], 0.0f) << i;
        if (c.fade > 8)
        {
            const unsigned half = c.fade / 2;
            const float uh = (float) (c.fade - half) / (float) c.fade;
            EXPECT_NEAR (out.right[half], 0.25f * (3.0f - 2.0f * uh) * uh * uh, 1e-5f);
        }
        EXPECT_EQ (t->fadeLeft, 0u);
        EXPECT_FALSE (t->audible());
    }
}

TEST (TrackSlots, ChangesWithoutAFadeBeforeTheFirstRenderAndForASecondChange)
{
    auto fresh = makeTrack (poly);
    fresh->triggerNote (60, 0.8f, 1.0f, 1.0f, false);
    ASSERT_TRUE (fresh->setMachineFrom (owns, 0, &make));
    EXPECT_EQ (fresh->fadeLeft, 0u) << "a track never rendered changes at once";
    EXPECT_EQ (fresh->leaving[0], nullptr);

    auto live = makeTrack (poly);
    Block b (16);
    render (*live, b);
    live->triggerNote (60, 0.8f, 1.0f, 1.0f, false);
    ASSERT_TRUE (live->setMachineFrom (owns, 0, &make));
    EXPECT_GT (live->fadeLeft, 0u);
    voice (*live, 0)->start (0.5f);
    ASSERT_TRUE (live->setMachineFrom (one, 0, &make));
    EXPECT_EQ (live->fadeLength, 0u) << "changed twice before the next render: the second change is instant";
    for (auto& l : live->leaving)
        EXPECT_EQ (l, nullptr);
}

TEST (TrackSlots, MidiOutAndAsleepContinuousInstancesAreNotHandedOver)
{
    Block b (16);

    auto midiTrack = makeTrack (midi);
    render (*midiTrack, b);
    auto* out = dynamic_cast<LoudMidiOut*> (midiTrack->slots[0].get());
    ASSERT_NE (out, nullptr);
    ASSERT_TRUE (midiTrack->setMachineFrom (poly, 0, &make));
    EXPECT_EQ (midiTrack->fadeLeft, 0u);
    for (auto& l : midiTrack->leaving)
        EXPECT_EQ (l, nullptr);

    auto droneTrack = makeTrack (drone);
    render (*droneTrack, b);
    voice (*droneTrack, 0)->sleeping = true;
    ASSERT_TRUE (droneTrack->setMachineFrom (poly, 0, &make));
    EXPECT_EQ (droneTrack->leaving[0], nullptr) << "asleep";

    auto awake = makeTrack (drone);
    render (*awake, b);
    for (unsigned k = 1; k < engine::kSlots; ++k)
        voice (*awake, k)->sleeping = true;
    ASSERT_TRUE (awake->setMachineFrom (poly, 0, &make));
    EXPECT_NE (awake->leaving[0], nullptr) << "a continuous machine that is awake fades out";
    EXPECT_EQ (awake->leaving[1], nullptr);

    // Clearing the track hands MIDI-out instances over like any sounding one.
    auto cleared = makeTrack (midi);
    render (*cleared, b);
    cleared->clearMachine();
    EXPECT_NE (cleared->leaving[0], nullptr);
    EXPECT_EQ (cleared->machineKind, 0);
    EXPECT_EQ (filledSlots (*cleared), 0u);
}

TEST (TrackSlots, DroppedLeavingInstancesEndTheFadeWithoutNoise)
{
    auto t = makeTrack (poly);
    Block b (64);
    render (*t, b);
    t->triggerNote (60, 0.8f, 1.0f, 1.0f, false);
    ASSERT_TRUE (t->setMachineFrom (poly, 0, &make));
    ASSERT_GT (t->fadeLeft, 64u);
    t->dropLeaving();
    EXPECT_EQ (t->fadeLength, 0u);
    for (auto& l : t->leaving)
        EXPECT_EQ (l, nullptr);

    Block out (1024);
    render (*t, out);
    EXPECT_TRUE (out.finite());
    for (unsigned i = 0; i < out.frames; ++i)
        ASSERT_EQ (out.left[i], 0.0f);
    EXPECT_EQ (t->fadeLeft, 0u);
}

TEST (TrackSlots, NewMachineTakesItsLeansAndLeavesTheRestWithout)
{
    auto t = makeTrack (poly);
    ASSERT_TRUE (t->setMachineFrom (wide, 0, &make));
    const Voice& v = *voice (*t, 0);
    for (unsigned j = 0; j < 24; ++j)
    {
        EXPECT_EQ (t->soundClasses[j], v.soundClass (j)) << j;
        EXPECT_EQ (t->energyLeans[j].high, v.energyLean (j).high) << j;
    }
    EXPECT_FALSE (t->energyLeans[0].none()) << "CUTOFF leans with energy";
    for (unsigned j = 24; j < engine::kWideParams; ++j)
    {
        ASSERT_EQ (t->soundClasses[j], -1) << j;
        ASSERT_TRUE (t->energyLeans[j].none()) << j;
        ASSERT_TRUE (t->colorLeans[j].none()) << j;
    }
}

TEST (TrackSlots, EmptyTrackAnswersNeutrally)
{
    auto t = std::make_unique<Track>();
    EXPECT_STREQ (t->machineName(), "--");
    EXPECT_EQ (t->paramInfos(), nullptr);
    EXPECT_EQ (t->machineDefaults(), (engine::Knobs8 { 64, 64, 64, 64, 64, 64, 64, 64 }));
    engine::Wide w {};
    EXPECT_FALSE (t->randomiseWide (1, w));
    EXPECT_EQ (t->panelCount(), 1u);
    EXPECT_EQ (t->stateParams(), 0u);
    EXPECT_EQ (t->stateBase(), 8u);
    EXPECT_STREQ (t->panelName (0), "");
    EXPECT_EQ (t->panelParam (3, 5), 29u);
    EXPECT_EQ (t->panelInfos (0), nullptr);
    EXPECT_EQ (t->paramInfo (3), nullptr);
    for (auto v : t->wideDefaults())
        ASSERT_EQ (v, 64);
    EXPECT_FALSE (t->ownsVoices());
    EXPECT_FALSE (t->continuous());
    EXPECT_EQ (t->takesFromTrack (2), 0.0f);
    EXPECT_EQ (t->machineSendAhead(), 0.0f);
    EXPECT_EQ (t->slotCount, 2u);
    for (auto p : t->params)
        ASSERT_EQ (p, 64);
    t->setSampleMode (3, true);
    t->setArticulation ({});
    t->triggerNote (60, 1.0f, 1.0f, 1.0f, false);
    t->armGate (100);
    t->release();
    Block b (64);
    render (*t, b);
    EXPECT_TRUE (b.finite());
    EXPECT_FALSE (t->audible());

    auto full = makeTrack (poly);
    EXPECT_STREQ (full->panelName (41), "");
    EXPECT_EQ (full->panelParam (41, 2), 330u);
    EXPECT_EQ (full->panelInfos (1), nullptr);
    EXPECT_EQ (full->paramInfo (8), nullptr);
    EXPECT_STREQ (full->paramInfo (3)->name, "TUNE");
}

TEST (TrackSlots, RealFactoryMachinesGetTheTracksResources)
{
    auto t = std::make_unique<Track>();
    engine::movement::Store* store = new engine::movement::Store();
    t->movements = store;
    t->index = 5;

    ASSERT_TRUE (t->setMachine (2301, 0)); // SAMPLE
    EXPECT_STREQ (t->machineName(), "SAMPLE");
    EXPECT_EQ (store->machineKinds[5], 2301);
    t->setSampleMode (12, true);
    for (auto& s : t->slots)
        if (auto* sampler = dynamic_cast<engine::sample::Sampler*> (s.get()))
        {
            EXPECT_EQ (sampler->mode, 9);
            EXPECT_TRUE (sampler->hits);
        }

    ASSERT_TRUE (t->setMachine (2601, 0)); // ZURADOVURA
    std::shared_ptr<engine::zuradovura::Zuradovura::Link> link;
    for (auto& s : t->slots)
        if (auto* z = dynamic_cast<engine::zuradovura::Zuradovura*> (s.get()))
        {
            ASSERT_NE (z->link, nullptr);
            if (link == nullptr)
                link = z->link;
            EXPECT_EQ (z->link, link) << "every instance of the track shares one link";
        }
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->values[0], 60.0);
    t->setSampleMode (4, false); // not a SAMPLE track: nothing happens

    ASSERT_TRUE (t->setMachine (2835, 0)); // MIDI OUT
    engine::midiout::Sink sink;
    t->setMidiSink (&sink);
    for (auto& s : t->slots)
        if (auto* out = dynamic_cast<engine::midiout::MidiOut*> (s.get()))
        {
            EXPECT_EQ (out->sink, &sink);
            EXPECT_EQ (out->owner, t.get());
        }
    t.reset();
    delete store;
}
} // namespace
