#include "fx/filters/Slot.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qv::fx::filters;

Parameters knobs (float x)
{
    Parameters p;
    p.fill (x);
    return p;
}

void run (Slot& slot, std::uint32_t frames)
{
    std::vector<float> l (frames), r (frames);
    slot.process (l.data(), r.data(), l.data(), r.data(), frames);
}
} // namespace

TEST (FilterSlot, TheSameMachineOnlyUpdatesTheSettingsOfEveryVoice)
{
    Slot slot;
    slot.prepare (48000.0);
    slot.set (Machine::SLITHER, knobs (0.2f), 1.0f);
    slot.voices[1].follower = 0.7f;
    slot.set (Machine::SLITHER, knobs (0.6f), 2.0f);
    EXPECT_EQ (slot.fadeLeft, 0u);
    EXPECT_EQ (slot.active, 0u);
    EXPECT_EQ (slot.voices[1].follower, 0.7f) << "nothing is reset";
    for (const auto& v : slot.voices)
    {
        EXPECT_EQ (v.cores[0].target[0], 0.6f);
        EXPECT_EQ (v.cores[0].current[0], 0.2f) << "current settings are given only once";
        EXPECT_DOUBLE_EQ (v.cores[0].motionStep, 2.0 / 48000.0);
    }
}

TEST (FilterSlot, TheSecondCoreNeverDrives)
{
    Slot slot;
    slot.prepare (48000.0);
    slot.set (Machine::CROSS, knobs (0.9f), 0.0f);
    for (const auto& v : slot.voices)
    {
        EXPECT_EQ (v.cores[0].target[kDrive], 0.9f);
        EXPECT_EQ (v.cores[1].target[kDrive], 0.0f);
        EXPECT_EQ (v.cores[1].current[kDrive], 0.0f);
    }
    EXPECT_NEAR (slot.voices[slot.active].cores[0].trim, Family::levelTrim (Machine::CROSS), 1e-6f);
}

TEST (FilterSlot, TwoChangesInOneBlockReplaceTheIncomingVoice)
{
    Slot slot;
    slot.prepare (48000.0);
    slot.set (Machine::TWIN, knobs (0.5f), 0.0f);
    const auto incoming = slot.active;
    EXPECT_NE (incoming, 0u);
    EXPECT_EQ (slot.fadeLeft, slot.fadeLength);
    slot.set (Machine::PHASE, knobs (0.5f), 0.0f);
    EXPECT_EQ (slot.active, incoming) << "no third voice is taken";
    EXPECT_EQ (slot.voices[incoming].machine(), Machine::PHASE);
}

TEST (FilterSlot, ASwitchWithNoFreeVoiceWaitsAndTheActiveMachineCancelsIt)
{
    Slot slot;
    slot.prepare (48000.0);
    slot.set (Machine::TWIN, knobs (0.5f), 0.0f);
    run (slot, 480);
    slot.set (Machine::CROSS, knobs (0.5f), 0.0f);
    run (slot, 480);
    // Two voices still sound and the third is the active one.
    slot.set (Machine::HOLLOW, knobs (0.5f), 0.0f);
    EXPECT_EQ (slot.switchPending, 1);
    EXPECT_EQ (slot.pendingMachine, Machine::HOLLOW);
    slot.set (Machine::CROSS, knobs (0.5f), 0.0f);
    EXPECT_EQ (slot.switchPending, 0);

    // Left pending, the switch happens once a voice falls silent.
    slot.set (Machine::HOLLOW, knobs (0.5f), 0.0f);
    run (slot, 48000);
    EXPECT_EQ (slot.voices[slot.active].machine(), Machine::HOLLOW);
    EXPECT_EQ (slot.switchPending, 0);
}
