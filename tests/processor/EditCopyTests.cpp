#include "processor/ProcessorEdit.h"

#include "processor/FxParam.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    engine::Step& step (int t, int s) { return p.graph->shell.tracks[(std::size_t) t].steps[s]; }
    juce::String message() { return p.shownMessage().text; }
};

TEST (StepCopy, StampNeedsASourceAndTellsWhenLocksCrossMachines)
{
    Fixture f;
    auto& tracks = f.p.graph->shell.tracks;
    tracks[0].machineKind = 100;
    tracks[1].machineKind = 200;
    tracks[2].machineKind = 100;

    f.p.flashMessage ("BEFORE");
    f.p.stampTrig (1, 0);
    EXPECT_EQ (f.message(), juce::String ("BEFORE")) << "nothing captured: nothing happens";

    f.step (0, 3).trig = 1;
    f.step (0, 3).locks[7] = 90;
    f.p.setStageLock (0, 3, fxParam (40), 0.6f, 0);
    f.p.captureTrig (0, 3);
    EXPECT_EQ (f.message(), juce::String ("SOURCE  STEP 4"));

    struct Case
    {
        int track;
        bool withLocks;
        const char* message;
    };
    const Case cases[] = {
        { 1, true, "STAMP  STEP 10  LOCKS CROSSED" },
        { 2, true, "STAMP  STEP 10" },
    };
    for (const auto& c : cases)
    {
        const auto edits = f.p.editCount.load();
        f.p.stampTrig (c.track, 9);
        EXPECT_EQ (f.message(), juce::String (c.message));
        EXPECT_EQ (f.step (c.track, 9), f.step (0, 3));
        EXPECT_TRUE (f.p.stageLocked (c.track, 9, fxParam (40), 0)) << "effect locks travel with the step";
        EXPECT_EQ (f.p.editCount.load(), edits + 1);
    }

    // Without machine locks nothing crosses, and an off step stamps as off.
    f.step (0, 5).trig = 0;
    f.p.captureTrig (0, 5);
    f.step (1, 9).trig = 1;
    f.p.stampTrig (1, 9);
    EXPECT_EQ (f.message(), juce::String ("STAMP  STEP 10"));
    EXPECT_EQ (f.step (1, 9).trig, 0);
}

TEST (StepCopy, CopyPasteAndDuplicateKeepTheStampSource)
{
    Fixture f;
    f.p.flashMessage ("BEFORE");
    const auto before = f.step (0, 0);
    f.p.pasteStep (0, 0);
    EXPECT_EQ (f.message(), juce::String ("BEFORE")) << "nothing copied: the paste does nothing";
    EXPECT_EQ (f.step (0, 0), before);

    f.step (3, 3).pitch = 11;
    f.p.captureTrig (3, 3);
    f.step (1, 0).pitch = 22;
    f.step (1, 0).trig = 1;
    f.p.copyStep (1, 0);
    EXPECT_EQ (f.message(), juce::String ("T2 STEP 1  COPIED"));

    f.p.pasteStep (0, 15);
    EXPECT_EQ (f.message(), juce::String ("STEP  PASTED TO  T1 STEP 16"));
    EXPECT_EQ (f.step (0, 15).pitch, 22);
    f.p.pasteStep (4, 4);
    EXPECT_EQ (f.step (4, 4).pitch, 22) << "a paste repeats";

    f.step (0, 0).pitch = 33;
    f.p.duplicateStep (0, 0, 7, 15);
    EXPECT_EQ (f.message(), juce::String ("T1 STEP 1  DUPLICATED TO  T8 STEP 16"));
    EXPECT_EQ (f.step (7, 15).pitch, 33);

    f.p.stampTrig (6, 6);
    EXPECT_EQ (f.step (6, 6).pitch, 11) << "the stamp source is still the captured step";
    f.p.pasteStep (6, 7);
    EXPECT_EQ (f.step (6, 7).pitch, 22) << "and the clipboard still the copied one";
}

TEST (StepCopy, SwapTwiceRestoresStepsEffectLocksAndDormantLocks)
{
    Fixture f;
    auto& g = *f.p.graph;
    f.step (2, 1).pitch = 5;
    f.step (2, 8).pitch = -5;
    f.p.setStageLock (2, 1, fxParam (100), 0.4f, 0);
    f.p.setStageLock (2, 8, fxParam (101), 0.9f, 3);
    g.stepLocks[2][1][0] = 12;
    g.voiceLocks[2][8][2][4] = 34;
    const auto a = f.step (2, 1), b = f.step (2, 8);

    const auto edits = f.p.editCount.load();
    f.p.swapSteps (2, 4, 4);
    EXPECT_EQ (f.p.editCount.load(), edits) << "equal steps: nothing";

    f.p.swapSteps (2, 1, 8);
    EXPECT_EQ (f.step (2, 8), a);
    EXPECT_EQ (f.step (2, 1), b);
    EXPECT_TRUE (f.p.stageLocked (2, 8, fxParam (100), 0));
    EXPECT_TRUE (f.p.stageLocked (2, 1, fxParam (101), 3));
    EXPECT_FALSE (f.p.stageLocked (2, 1, fxParam (100), 0));
    EXPECT_EQ (g.stepLocks[2][8][0], 12);
    EXPECT_EQ (g.voiceLocks[2][1][2][4], 34);

    f.p.swapSteps (2, 8, 1);
    EXPECT_EQ (f.step (2, 1), a);
    EXPECT_EQ (f.step (2, 8), b);
    EXPECT_FLOAT_EQ (f.p.stageLockValue (2, 1, fxParam (100), 0), 0.4f);
    EXPECT_FLOAT_EQ (f.p.stageLockValue (2, 8, fxParam (101), 3), 0.9f);
    EXPECT_EQ (g.stepLocks[2][1][0], 12);
    EXPECT_EQ (g.voiceLocks[2][8][2][4], 34);
}
} // namespace
