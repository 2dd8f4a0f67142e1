#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

TEST (MachineTable, HoldsTheFortyFiveMachinesInTableOrder)
{
    struct Entry
    {
        std::uint16_t id;
        const char* name;
    };
    const Entry expected[] = {
        { 2003, "METAL" },       { 2007, "PULSE" },         { 2008, "MEMBRANE" },     { 2101, "FIELD" },
        { 2103, "PHASE" },       { 2104, "ORGANISM" },      { 2301, "SAMPLE" },       { 2402, "GURGLE" },
        { 2403, "CHIRP" },       { 2404, "SNARL" },         { 2501, "DUB" },          { 2502, "PRISM" },
        { 2504, "VEIL" },        { 2601, "ZURADOVURA" },    { 2701, "CHAOS BASS" },   { 2702, "ADDITIVE BASS" },
        { 2703, "VOLQ" },        { 2705, "SPECTRAL" },      { 2801, "KICK" },         { 2802, "RUMBLE" },
        { 2803, "RURIVIZE" },    { 2804, "ZUZAZ UVAV" },    { 2805, "VEDIZARU" },     { 2806, "ULTRA HH" },
        { 2807, "RES FIELD" },   { 2808, "MODAL" },         { 2809, "ULTRA CLAP" },   { 2811, "REVEVIDE" },
        { 2813, "FILAMENT" },    { 2814, "BEACON" },        { 2816, "FM" },           { 2815, "SUPER ENS" },
        { 2825, "VEZIZU" },      { 2826, "ROLLER" },        { 2830, "FATHOM" },       { 2832, "RICOCHET" },
        { 2833, "ROTOR" },       { 2818, "ULTRA SNARE" },   { 2831, "DAZIVAVIV" },    { 2810, "ULTRA CYMBAL" },
        { 2819, "CHIMERA" },     { 2834, "NOISE" },         { 2835, "MIDI OUT" },     { 2837, "ASSEMBLY" },
        { 2838, "RUVER" },
    };
    ASSERT_EQ (Processor::machineCount(), 45);
    EXPECT_EQ (Processor::machinedrumCount(), 14);
    for (int i = 0; i < 45; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (Processor::machineIdForIndex (i), expected[i].id);
        EXPECT_EQ (Processor::machineNames()[i], juce::String (expected[i].name));
        EXPECT_EQ (Processor::machineIndexForId (expected[i].id), i);
    }
}

TEST (MachineTable, LookupsClampOrAnswerNeutrally)
{
    EXPECT_EQ (Processor::machineIdForIndex (-5), 2003);
    EXPECT_EQ (Processor::machineIdForIndex (1000), 2838);
    for (std::uint16_t missing : { 2836, 2820, 0 })
        EXPECT_EQ (Processor::machineIndexForId (missing), 0) << missing;

    EXPECT_EQ (Processor::machineAtOrderPosition (-1), 18);
    EXPECT_EQ (Processor::machineAtOrderPosition (99), 42);
    EXPECT_EQ (Processor::machineOrderPosition (1000), 0);
    EXPECT_EQ (Processor::machineGroupOf (45), -1);
    EXPECT_EQ (Processor::machineGroupOf (-1), -1);

    EXPECT_EQ (Processor::machineDefaultsAt (45), Processor::machineDefaultsAt (0));
    EXPECT_EQ (Processor::machineDefaultsAt (-1), Processor::machineDefaultsAt (0));
    EXPECT_EQ (Processor::machinePanelParam (3, 41, 0), 328);
    EXPECT_EQ (Processor::machinePanelParam (-1, 2, 3), 19);
    EXPECT_EQ (Processor::machineKnobName (45, 0), juce::String());
    EXPECT_EQ (Processor::machineKnobName (0, -1), juce::String());
    EXPECT_EQ (static_cast<int> (Processor::machineRole (45)), 7);
    EXPECT_EQ (Processor::machineVoiceLocks (-1, {}), 2);
    EXPECT_TRUE (Processor::machineModels (45).isEmpty());
}

TEST (MachineTable, GroupsNameTheirBriefs)
{
    EXPECT_EQ (Processor::machineGroupCount(), 13);
    EXPECT_EQ (Processor::machineGroupName (0), juce::String ("Kick"));
    EXPECT_EQ (Processor::machineGroupName (1), juce::String ("Snare / clap"));
    EXPECT_EQ (Processor::machineGroupBrief (10), juce::String ("TEXTUR"));
    EXPECT_EQ (Processor::machineGroupBrief (12), juce::String ("EXTERN"));
    EXPECT_EQ (Processor::machineGroupName (13), juce::String());
    EXPECT_EQ (Processor::machineGroupBrief (-1), juce::String());
    EXPECT_EQ (Processor::midiModeNames(), juce::StringArray ({ "Drum map", "Per-track channels", "Kit + keys", "Keys" }));
}

TEST (MachineTable, ListingOrderPlacesEveryMachineInItsGroup)
{
    const auto& shown = Processor::machineOrder();
    ASSERT_EQ (shown.size(), 45u);
    const std::uint16_t listing[] = { 2801, 2818, 2809, 2806, 2810, 2003, 2834, 2008, 2007, 2837, 2831, 2833, 2832,
                                      2802, 2830, 2702, 2701, 2819, 2804, 2826, 2808, 2502, 2814, 2703, 2838, 2816,
                                      2402, 2403, 2404, 2813, 2807, 2501, 2825, 2504, 2815, 2803, 2811, 2101, 2103,
                                      2104, 2705, 2805, 2301, 2601, 2835 };
    std::set<int> seen;
    int previousGroup = 0;
    for (std::size_t pos = 0; pos < shown.size(); ++pos)
    {
        SCOPED_TRACE (pos);
        EXPECT_EQ (Processor::machineIdForIndex (shown[pos].index), listing[pos]);
        EXPECT_GE (shown[pos].group, previousGroup); // groups run in order, so menus can start a section on change
        previousGroup = shown[pos].group;
        EXPECT_EQ (Processor::machineGroupOf (shown[pos].index), shown[pos].group);
        EXPECT_EQ (Processor::machineOrderPosition (shown[pos].index), static_cast<int> (pos));
        seen.insert (shown[pos].index);
    }
    EXPECT_EQ (seen.size(), 45u);
    EXPECT_EQ (shown.front().group, 0);
    EXPECT_EQ (shown.back().group, 12);
}

TEST (MachineTable, RolesAndKnobsComeFromTheMachines)
{
    const int kick = Processor::machineIndexForId (2801);
    EXPECT_EQ (Processor::machineRole (kick), engine::RoleHint::Kick);
    for (int i = 0; i < Processor::machineCount(); ++i)
        EXPECT_EQ (Processor::machineRole (i), engine::createMachine (Processor::machineIdForIndex (i), 0)->roleHint()) << i;

    // The table's name of knob 0 is what the machine's first panel says.
    const auto name = Processor::machineKnobName (kick, 0);
    EXPECT_FALSE (name.isEmpty());
    std::array<std::uint8_t, 328> wide {};
    EXPECT_EQ (Processor::machineKnobNameFor (kick, 0, wide), name);
    // A knob past the machine's panels shows the bare number.
    EXPECT_EQ (Processor::machineKnobText (Processor::machineIndexForId (2007), 327, 64), juce::String ("64"));
}

TEST (ParameterIds, TrackFamiliesAndEffectParameters)
{
    EXPECT_EQ (Processor::trackParamId (3, 16), juce::String ("t3_p16"));
    EXPECT_EQ (Processor::layerParamId (0, 5), juce::String ("t0_l5"));
    EXPECT_EQ (Processor::machineParamId (7), juce::String ("t7_machine"));
    EXPECT_EQ (Processor::delaySendParamId (2), juce::String ("t2_delaySend"));
    EXPECT_EQ (Processor::reverbSendParamId (2), juce::String ("t2_reverbSend"));
    EXPECT_EQ (Processor::stageParamId (2, fxParam (119)), juce::String ("t2_filter_model"));
    EXPECT_EQ (Processor::stageParamId (8, fxParam (119)), juce::String ("mfx_filter_model"));
    EXPECT_EQ (Processor::stageParamId (1, fxParam (600)), juce::String ("t1_none"));
    EXPECT_EQ (Processor::rackParamId (fxParam (284)), juce::String ("mfx_multishape_low"));
    EXPECT_EQ (Processor::freezePositionNames(), juce::StringArray ({ "Off", "Full", "3/4", "1/2", "1/3", "1/4", "1/6", "1/8" }));
}

TEST (ParameterIds, MovementSlotsOfEffectParameters)
{
    struct Case
    {
        int p;
        bool carries;
        int page, slot;
    };
    const Case cases[] = {
        { 45, true, 2, 0 },   { 38, true, 2, 1 },   { 18, true, 20, 1 },  { 19, true, 20, 0 },  { 25, true, 20, 7 },
        { 466, false, 0, 0 }, { 305, false, 0, 0 }, { 322, false, 0, 0 }, { 209, false, 0, 0 }, { 172, false, 0, 0 },
        { 306, true, 94, 0 }, { 313, true, 94, 6 }, { 420, true, 81, 2 }, { 465, true, 80, 0 }, { 308, true, 81, 0 },
        { 319, true, 75, 1 }, { 136, true, 1, 0 },  { 122, true, 3, 2 },  { 1, true, 5, 0 },    { 17, true, 6, 7 },
        { 135, true, 7, 7 },  { 405, true, 4, 3 },  { 59, true, 32, 1 },  { 66, true, 32, 0 },  { 507, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        int page = -9, slot = -9;
        EXPECT_EQ (Processor::stageSlotOf (fxParam (c.p), page, slot), c.carries);
        if (c.carries)
        {
            EXPECT_EQ (page, c.page);
            EXPECT_EQ (slot, c.slot);
        }
        else
        {
            EXPECT_EQ (page, -9); // left untouched
        }
    }
}
