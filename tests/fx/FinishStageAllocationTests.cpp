// The finish stage never allocates once prepared: processing with every
// section busy, SPACE and a key, model and key changes, idle listening,
// resets and the hand-over to a successor.

#include "AllocCounter.h"
#include "FinishStageRig.h"
#include "fx/finish/FinishStage.h"
#include "fx/live/Space.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv::fx::finish;
using finishtest::frontWith;
using finishtest::StageRig;

TEST (FinishStageAllocations, ProcessingNeverAllocates)
{
    const Front busy = frontWith ({ { 0, 0.3f },  { 1, 0.6f },  { 2, 0.5f },  { 3, 0.8f },  { 6, 0.5f },
                                    { 13, 0.5f }, { 14, 0.7f }, { 15, 0.7f }, { 16, 0.4f }, { 17, 0.5f },
                                    { 20, 0.7f }, { 24, 0.8f }, { 25, 0.3f }, { 26, 0.3f }, { 30, 1.0f },
                                    { 33, 0.4f }, { 40, 0.7f }, { 48, 0.4f }, { 51, 1.0f }, { 52, 0.5f } });
    Front keyedSpace = busy;
    keyedSpace[8] = 3.0f;
    keyedSpace[9] = 8.0f;
    Front keyedPunch = busy;
    keyedPunch[8] = 5.0f;
    keyedPunch[9] = 1.0f;

    const auto own = finishtest::noiseOf (48000, 0.5f, 1);
    const auto key = finishtest::noiseOf (200000, 0.7f, 2);
    StageRig rig (busy);
    StageRig successor (busy);
    rig.stage->space = FinishStage::makeSpace (48000.0);
    rig.stage->metering = true;
    rig.stage->ducker.setTransport (0.0, 120.0f, true);
    rig.key (3, &key);
    rig.key (5, &key);
    successor.runMono (std::vector<float> (own.begin(), own.begin() + 256), 64);
    std::vector<float> outL (256), outR (256);

    kavrotest::AllocationCounter counter;
    const Front* settings[] = { &busy, &keyedSpace, &keyedPunch, &busy };
    for (const Front* front : settings)
    {
        const Parameters p = engineOf (*front);
        rig.stage->setParameters (p);
        for (std::size_t at = 0; at + 256 <= own.size(); at += 256)
        {
            rig.run (own.data() + at, own.data() + at, outL.data(), outR.data(), 256);
            if (at % 4096 == 0)
                rig.listen (128);
        }
    }
    successor.stage->carryLevelFrom (*rig.stage);
    rig.stage->reset();
    rig.run (own.data(), own.data(), outL.data(), outR.data(), 256);
    EXPECT_EQ (counter.count(), 0u);
}
