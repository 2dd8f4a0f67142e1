// The track's audio-thread operations must not allocate: the engine test
// program counts every global allocation (AllocationCounter), and these tests
// compare the count before and after the calls they check.

#include "AllocationCounter.h"
#include "TrackTestMachines.h"

#include "engine/Prepared.h"

#include <gtest/gtest.h>

namespace
{
using namespace tracktest;
using engine::movement::Movement;
namespace mv = engine::movement;

// Counts the allocations made between its construction and count().
struct Armed
{
    std::uint64_t before = kavrotest::allocations();
    std::uint64_t count() const { return kavrotest::allocations() - before; }
};

TEST (TrackAllocation, CountingSeesAnAllocation)
{
    Armed armed;
    auto* p = new int (3);
    const auto seen = armed.count();
    delete p;
    EXPECT_EQ (seen, 1u);
}

// Everything the audio thread does with a track, on a track with movements,
// audio-rate LFOs, meta movements, a curve, prepared keys, locks and voice locks.
TEST (TrackAllocation, TriggeringGatesAndRenderingDoNotAllocate)
{
    for (Kind kind : { wide, gated, poly, one })
    {
        auto t = makeTrack (kind);
        auto store = std::make_unique<mv::Store>();
        auto keys = std::make_unique<engine::prepared::Store>();
        engine::TrigBoard board;
        t->movements = store.get();
        t->preparedStore = keys.get();
        t->trigBoard = &board;
        t->index = 3;

        Movement fast;
        fast.active = 1;
        fast.fast = 1;
        fast.amount = 0.5f;
        fast.rate = 0.3f;
        store->setLfo (3, 0, 0, fast);
        Movement slow = fast;
        slow.fast = 0;
        store->setLfo (3, 0, 1, slow);
        Movement env = slow;
        env.kind = 1;
        store->setEnvelope (3, 0, 4, env);
        store->setMetaLfo (mv::Target::speed, 3, 0, 1, slow);
        store->setMetaLfo (mv::Target::depth, 3, 0, 1, slow);
        mv::curve::Shape ramp;
        ramp.nodes[1].y = 1.0f;
        Movement curve;
        curve.active = 1;
        curve.amount = 0.5f;
        curve.curveId = mv::curve::Bank::instance().replace (7, ramp);
        store->setCurve (3, 0, 5, curve);
        keys->setLock (3, 64, 6, 20);
        keys->spread[3] = 2;
        t->pitch = 0;

        engine::Locks locks;
        locks.fill (-1);
        locks[1] = 90;
        engine::VoiceLocks voiceLocks;
        voiceLocks[0] = { 7, 33 };
        Block b (1000);
        b.clear();
        engine::Step step;
        step.arpl[0] = 5;
        step.chord = { 4, 7, 0 };
        engine::Track::ArpFigure figure;
        for (std::int16_t n : { 60, 64, 67 })
            t->arpNoteOn (n);
        t->arpSettings.on = 1;
        int ticks = 0;
        auto onTick = [&ticks] (const engine::arp::Tick&) { ++ticks; };

        std::uint64_t count = 0;
        {
            Armed armed;
            for (int block = 0; block < 6; ++block)
            {
                t->setTransport (block * 0.5, 120.0, 4.0, true);
                t->setEnergy (0.3f * (float) block - 0.5f);
                t->setColor (0.1f * (float) block);
                t->setSoundOffsets ({ 0.1f * (float) block, 0.0f, 0.2f, 0.0f });
                t->setTuneCents (5.0f * (float) block, false);
                t->applyLocks (locks);
                t->setVoiceLocks (voiceLocks);
                t->triggerNote ((std::int16_t) (60 + block * 3), 0.7f, 0.8f, 1.0f, block % 2 == 0);
                t->armGate (300.0 + block);
                t->rememberHeld (2, 1, 60, { 0, 0, 0 }, false, 1u << t->current);
                (void) t->holdsOver (2, 1, 60, { 0, 0, 0 }, false, 10.0);
                t->trigger (0.9f);
                t->holdTie();
                t->pitchPoint (1.0f, 100.0);
                t->render (b.left.get(), b.right.get(), b.frames);
                t->advancePitch (b.frames);
                t->releaseNoteAfter (60, 10.0);
                t->letGoOfKey (63);
                t->endTie();
                t->releaseLocks();
                t->runArp (block * 4.0, onTick);
                (void) t->arpFigure (step, 4.0, 0, figure);
                (void) t->stepsToNextTrig ((std::uint64_t) block);
                (void) t->effectiveWide (true);
                t->markTrigBoard (10);
                if (block == 3)
                    t->choke (0.005f);
                if (block == 4)
                    t->hushSounding (0.25f, 4.0f);
            }
            t->release();
            t->render (b.left.get(), b.right.get(), b.frames);
            count = armed.count();
        }
        EXPECT_EQ (count, 0u) << "machine kind " << kind;
        EXPECT_TRUE (b.finite());
        EXPECT_GT (ticks, 0);
        t.reset();
    }
}
} // namespace
