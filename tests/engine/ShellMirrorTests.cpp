#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace shelltest;

// A main shell and its mirror, both 256 samples a block.
struct Pair
{
    Pair()
    {
        main.shell->mirror = layer.shell.get();
        layer.shell->prepareMirrorOutput (256);
    }
    Rig main, layer;
};

TEST (ShellMirror, TheLayerPlaysTheResolvedNoteWithItsOwnStepAndPassLocks)
{
    Pair pair;
    pair.main.setProbe (0);
    pair.layer.setProbe (0);
    pair.main.shell->tracks[0].transpose = 3;
    pair.main.shell->tracks[0].liveStep (4).chord = { 5, 0, 0 };
    auto& layerStep = pair.layer.shell->tracks[0].liveStep (4);
    layerStep.locks[0] = 100;
    layerStep.locks[1] = 10;
    layerStep.cycle.passes[1].note = engine::notecycle::kStepNote;
    layerStep.cycle.passes[1].locks[1] = 90;

    auto& p = pair.main.queue (0, 40, 4);
    p.locks[0] = 20; // the main track's lock: not the layer's
    p.pass = 2;
    pair.main.block();

    const auto& mainEvent = pair.main.shell->events[0][0];
    ASSERT_EQ (pair.layer.shell->events[0].size(), 1u);
    const auto& layerEvent = pair.layer.shell->events[0][0];
    EXPECT_EQ (layerEvent.note, 63);
    EXPECT_EQ (layerEvent.seed, mainEvent.seed);
    EXPECT_EQ (layerEvent.chord, mainEvent.chord);
    EXPECT_EQ (layerEvent.gateSamples, mainEvent.gateSamples);
    EXPECT_EQ (layerEvent.locks[0], 100);
    EXPECT_EQ (layerEvent.locks[1], 90) << "the pass's lock lies over the step's";

    int sounding = 0;
    for (unsigned s = 0; s < engine::kSlots; ++s)
        if (Probe* probe = pair.layer.probeOf (0, s); probe != nullptr && probe->on)
        {
            ++sounding;
            EXPECT_TRUE (probe->note == 63 || probe->note == 68) << int (probe->note);
            EXPECT_EQ (probe->lastWide[0], 100);
            EXPECT_EQ (probe->lastWide[1], 90);
        }
    EXPECT_EQ (sounding, 2) << "root and chord note";
    EXPECT_EQ (pair.main.current (0)->lastWide[0], 20);

    const auto& out = pair.layer.shell->mirrorOutL[0];
    EXPECT_EQ (out[39], 0.0f);
    EXPECT_GT (out[44], 0.4f) << "the layer starts at the trig's sample";
    for (unsigned i = 0; i < 256; ++i)
        ASSERT_EQ (out[i], pair.main.left[0][i]) << "the same probe plays the same notes; sample " << i;
    EXPECT_TRUE (pair.main.finite());
}

TEST (ShellMirror, AnEarlyCopyIsReplayedOnceAtItsOwnTime)
{
    Pair pair;
    pair.main.setProbe (1);
    pair.layer.setProbe (1);
    pair.main.shell->sequencer.lookAhead[1] = 64.0;
    pair.main.queue (1, 200, 0);
    pair.main.block();
    ASSERT_EQ (pair.main.shell->events[1].size(), 2u);
    ASSERT_EQ (pair.layer.shell->events[1].size(), 1u);
    EXPECT_EQ (pair.layer.shell->events[1][0].offset, 200u);
    EXPECT_EQ (pair.layer.shell->events[1][0].mode, 0);
    int triggers = 0;
    for (unsigned s = 0; s < engine::kSlots; ++s)
        if (Probe* probe = pair.layer.probeOf (1, s))
            triggers += probe->triggers;
    EXPECT_EQ (triggers, 1);
    EXPECT_EQ (pair.layer.shell->mirrorOutL[1][199], 0.0f);
    EXPECT_GT (pair.layer.shell->mirrorOutL[1][204], 0.05f);
}

TEST (ShellMirror, ALayerPreparedForShorterBlocksIsSilent)
{
    Pair pair;
    pair.layer.shell->prepareMirrorOutput (128);
    pair.main.setProbe (2);
    pair.layer.setProbe (2);
    pair.main.queue (2, 0);
    pair.main.block();
    EXPECT_TRUE (pair.layer.shell->events[2].empty());
    EXPECT_FALSE (pair.layer.current (2)->on);
    EXPECT_GT (pair.main.left[2][10], 0.05f);
}

TEST (ShellMirror, ARemovedLayerRingsOutButPlaysNothingNew)
{
    Pair pair;
    pair.main.setProbe (3);
    pair.layer.setProbe (3);
    pair.main.queue (3, 0);
    pair.main.block();
    ASSERT_GT (pair.layer.shell->mirrorOutL[3][100], 0.05f);

    pair.layer.shell->tracks[3].clearMachine();
    ASSERT_EQ (pair.layer.shell->tracks[3].machineKind, 0);
    pair.main.queue (3, 0);
    pair.main.block();
    EXPECT_TRUE (pair.layer.shell->events[3].empty());
    EXPECT_TRUE (pair.main.finite());
}

TEST (ShellMirror, FollowsTransportTempoAndReleases)
{
    Pair pair;
    pair.main.setProbe (5);
    pair.layer.setProbe (5);
    pair.main.shell->setTransport (16.0, 90.0, 4.0, true);
    EXPECT_FLOAT_EQ (pair.layer.shell->sequencer.tempo, 90.0f);
    EXPECT_EQ (pair.layer.shell->tracks[5].playing, 1);
    EXPECT_DOUBLE_EQ (pair.layer.shell->tracks[5].blockStart, 16.0);
    EXPECT_EQ (pair.layer.shell->tracks[6].playing, 0) << "a layer track without a machine is left alone";

    pair.main.queue (5, 0);
    pair.main.block();
    Probe* layer = pair.layer.current (5);
    ASSERT_TRUE (layer->on);
    pair.layer.shell->mirrorReleaseTrack (5);
    EXPECT_FALSE (layer->on);
}
} // namespace
