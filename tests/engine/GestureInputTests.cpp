// The gesture input the tracks hand over, the layer in effect for a track,
// and the shell's service that rebuilds the plan only when its input changed.

#include "ShellTestSupport.h"
#include "engine/Gesture.h"

#include <gtest/gtest.h>

namespace
{
using namespace shelltest;
namespace gesture = engine::gesture;

engine::Step hit (int pitch = 0)
{
    engine::Step s;
    s.trig = 1;
    s.pitch = (std::int8_t) pitch;
    return s;
}

TEST (GestureInput, TrackHandsItsLoopInPlayOrder)
{
    Rig rig;
    rig.setProbe (0);
    engine::Track& t = rig.shell->tracks[0];
    t.steps[12] = hit (5);
    t.steps[14] = hit();
    t.start = 12;
    t.length = 4;
    t.speed = 2;
    t.base = 48;
    t.gestureMask = 1u << 14; // the mask silences step 14 as played

    gesture::TrackInput in;
    t.gestureInput (in);
    EXPECT_EQ (in.length, 4);
    EXPECT_EQ (in.speed, 2);
    EXPECT_EQ (in.ticksPerStep, 12);
    EXPECT_EQ (in.position, 0);
    EXPECT_EQ (in.rootNote, 48);
    EXPECT_EQ (in.steps[0], t.steps[12]);
    EXPECT_EQ (in.steps[2].trig, 0);
    EXPECT_EQ (in.steps[4], engine::Step {}) << "beyond the loop: default steps";
    EXPECT_NE (in.gestureClass, 0);
    EXPECT_EQ (in.eligible, 1);

    t.muted = 1;
    gesture::TrackInput muted;
    t.gestureInput (muted);
    EXPECT_EQ (muted.steps[0], t.steps[12]) << "a muted track still hands its steps";
    EXPECT_EQ (muted.eligible, 0);

    gesture::TrackInput empty;
    rig.shell->tracks[5].gestureInput (empty);
    EXPECT_EQ (empty.gestureClass, 0) << "no machine, no class";
    EXPECT_EQ (empty.eligible, 0);
}

TEST (GestureInput, EffectiveSlotPrefersLayersNamingTheTrack)
{
    struct Case
    {
        std::array<std::uint8_t, 4> state, tracks;
        unsigned track;
        int slot;
    };
    const Case cases[] = {
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, -1 },
        { { 1, 1, 0, 0 }, { 0, 0, 0, 0 }, 3, 1 },       // all-track layers: the highest
        { { 1, 0, 1, 0 }, { 0x08, 0, 0, 0 }, 3, 0 },    // naming beats a higher all-track layer
        { { 1, 1, 0, 1 }, { 0x08, 0x08, 0, 0x01 }, 3, 1 },
        { { 1, 0, 0, 1 }, { 0x01, 0, 0, 0x02 }, 3, -1 },
        { { 2, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, -1 },      // only state 1 is in use
    };
    for (const auto& c : cases)
    {
        gesture::Layers layers {};
        for (unsigned j = 0; j < 4; ++j)
        {
            layers[j].state = c.state[j];
            layers[j].tracks = c.tracks[j];
        }
        EXPECT_EQ (gesture::effectiveSlot (layers, c.track), c.slot);
        EXPECT_EQ (gesture::effectiveSlot (layers, 8), -1);
    }
}

TEST (GestureInput, KeyFromThePitchedTracksNotes)
{
    gesture::Input in;
    EXPECT_EQ (gesture::harmony::estimateKey (in).word, 0xFFFu) << "no notes: every pitch class";
    auto& t = in.tracks[2];
    t.eligible = 1;
    t.pitched = 1;
    t.rootNote = 62; // D
    t.steps[0] = hit (0);
    t.steps[1] = hit (0);
    t.steps[2] = hit (4);
    t.steps[3] = hit (7);
    const gesture::Key k = gesture::harmony::estimateKey (in);
    EXPECT_TRUE (k.found());
    EXPECT_EQ (k.pitchClasses(), (1u << 2) | (1u << 6) | (1u << 9));
    EXPECT_EQ (k.root(), 2u);
    in.tracks[2].pitched = 0;
    EXPECT_FALSE (gesture::harmony::estimateKey (in).found()) << "unpitched tracks have no key";
}

TEST (GestureService, UnchangedInputBuildsOnePlan)
{
    Rig rig;
    rig.setProbe (0);
    rig.shell->tracks[0].steps[0] = hit();
    auto& host = rig.shell->sequencer.gestures;

    // Nothing engaged: no plan; a new layer time is still republished.
    EXPECT_FALSE (rig.shell->serviceGesture (nullptr));
    EXPECT_EQ (host.plan(), nullptr);
    EXPECT_EQ (host.snapshot(), nullptr);
    host.layerTime = 5;
    EXPECT_FALSE (rig.shell->serviceGesture (nullptr));
    EXPECT_EQ (host.publishedTime, 5u);
    ASSERT_NE (host.snapshot(), nullptr);
    EXPECT_EQ (host.plan(), nullptr);

    host.layers[1].state = 1;
    ASSERT_TRUE (rig.shell->serviceGesture (nullptr));
    const auto first = host.plan();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->eligible[0], 1);
    EXPECT_TRUE (rig.shell->serviceGesture (nullptr));
    EXPECT_EQ (host.plan(), first) << "nothing changed: the plan stays";

    host.layerTime = 9;
    EXPECT_TRUE (rig.shell->serviceGesture (nullptr));
    EXPECT_EQ (host.plan(), first);
    EXPECT_EQ (host.publishedTime, 9u);
    EXPECT_EQ (host.snapshot()->time, 9u);
    EXPECT_EQ (host.snapshot()->plan, first);

    rig.shell->tracks[0].steps[4] = hit();
    EXPECT_TRUE (rig.shell->serviceGesture (nullptr));
    EXPECT_NE (host.plan(), first) << "a changed step rebuilds the plan";

    const auto second = host.plan();
    host.layers[1].tracks = 0x01;
    EXPECT_TRUE (rig.shell->serviceGesture (nullptr));
    EXPECT_NE (host.plan(), second) << "a changed layer rebuilds the plan";

    const gesture::Key given { 0x091u | (7u << 12) };
    EXPECT_TRUE (rig.shell->serviceGesture (&given));
    EXPECT_EQ (host.plan()->key.word, given.word) << "a passed key overrides the estimate";
}

TEST (GestureService, PassesFollowTheLayerInEffect)
{
    Rig rig;
    for (unsigned s : { 0u, 4u, 8u, 12u })
        rig.shell->tracks[0].steps[s] = hit();
    engine::Track& t = rig.shell->tracks[0];
    gesture::Snapshot none;
    t.gestureActive = 1;
    t.conductMask = 0x11;
    t.conductLeans[3] = 0.5f;
    EXPECT_FALSE (t.gesturePass (none, 0, 0));
    EXPECT_EQ (t.gestureActive, 0);
    EXPECT_EQ (t.conductMask, 0) << "released when no layer applies";
    EXPECT_EQ (t.conductLeans[3], 0.0f);

    gesture::Snapshot engaged;
    engaged.layers[2].state = 1;
    EXPECT_TRUE (t.gesturePass (engaged, 0, 0)) << "a layer in effect takes the pass from the conductor";
}
} // namespace
