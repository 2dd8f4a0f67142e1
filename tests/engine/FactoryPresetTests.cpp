#include "engine/core_factorypresets.h"

#include "TestMachines.h"

#include <gtest/gtest.h>

#include <string>

using engine::Wide;
using engine::factory::Preset;
using kavrotest::knobs;
using kavrotest::PanelMachine;

namespace
{
// Panels MAIN, SUB OSC, SUB FILTER; CUTOFF and WAVE occur on more than one.
PanelMachine layeredMachine()
{
    PanelMachine m;
    m.add ("MAIN", knobs ({ "WAVE", "CUTOFF", "RESO", "ENV", "DECAY", "SUSTN", "RELEAS", "DRIVE" }));
    m.add ("SUB OSC", knobs ({ "WAVE", "OCTAVE", "HEAT", "FADE", "A", "B", "C", "D" }));
    m.add ("SUB FILTER", knobs ({ "CUTOFF", "RESO", "BASS", "ENV", "DRIVE", "E", "F", "G" }));
    m.ownDefaults = { 1, 2, 3, 4, 5, 6, 7, 8 };
    return m;
}

Preset preset (std::vector<engine::factory::Setting> settings)
{
    return Preset { "TEST", std::move (settings) };
}
} // namespace

TEST (FactoryPresets, KeysFindTheirParameters)
{
    const PanelMachine m = layeredMachine();
    const Wide defaults = m.wideDefaults();

    struct Case
    {
        const char* key;
        std::uint8_t value;
        int index; // -1: unknown, nothing written
    };
    const Case cases[] = {
        { "#79", 40, 79 },
        { "#0", 11, 0 },
        { "#327", 12, 327 },
        { "#0079", 13, 79 },
        { "#328", 14, -1 },
        { "#", 15, -1 },
        { "#7x", 16, -1 },
        { "#-1", 17, -1 },
        { "#99999999999999999999", 18, -1 },
        { "CUTOFF", 20, 1 },            // first panel that has it
        { "OCTAVE", 21, 9 },            // only on a later panel
        { "SUB FILTER:CUTOFF", 22, 16 },
        { "SUB OSC:WAVE", 23, 8 },
        { "WAVE", 24, 0 },
        { "NOPANEL:CUTOFF", 25, -1 },   // a panel that does not exist, though the knob does
        { "MAIN:OCTAVE", 26, -1 },      // the knob is on another panel
        { "NOKNOB", 27, -1 },
        { "cutoff", 28, -1 },           // exact names
        { "SUB OSC:", 29, -1 },
        { ":CUTOFF", 30, -1 },
        { "", 31, -1 },
        { "DRIVE", 200, 7 },            // stored as 127
    };
    for (const Case& c : cases)
    {
        std::string unknown;
        const Wide wide = engine::factory::resolve (m, preset ({ { c.key, c.value } }), &unknown);
        Wide expected = defaults;
        if (c.index >= 0)
            expected[(size_t) c.index] = c.value > 127 ? 127 : c.value;
        EXPECT_EQ (wide, expected) << c.key;
        EXPECT_EQ (unknown, c.index >= 0 ? "" : c.key) << c.key;
    }
}

TEST (FactoryPresets, SettingsApplyInOrderAndUnknownKeysAreListed)
{
    const PanelMachine m = layeredMachine();
    std::string unknown = "EARLIER";
    const Wide wide = engine::factory::resolve (
        m, preset ({ { "RESO", 10 }, { "#328", 1 }, { "RESO", 90 }, { "SUB FILTER:RESO", 70 }, { "NOKNOB", 5 } }),
        &unknown);
    EXPECT_EQ (wide[2], 90);  // the later setting wins
    EXPECT_EQ (wide[17], 70);
    EXPECT_EQ (unknown, "EARLIER #328 NOKNOB");

    // without an unknown list nothing else changes
    EXPECT_EQ (engine::factory::resolve (m, preset ({ { "NOKNOB", 5 } })), m.wideDefaults());
}

TEST (FactoryPresets, OnlyThePanelsTheMachineReportsAreSearched)
{
    PanelMachine m = layeredMachine();
    m.reportedPanels = 2; // SUB FILTER exists in the test machine but is not reported
    std::string unknown;
    engine::factory::resolve (m, preset ({ { "SUB FILTER:CUTOFF", 1 }, { "BASS", 2 } }), &unknown);
    EXPECT_EQ (unknown, "SUB FILTER:CUTOFF BASS");

    m.reportedPanels = 0; // taken as one panel
    unknown.clear();
    const Wide wide = engine::factory::resolve (m, preset ({ { "CUTOFF", 3 }, { "OCTAVE", 4 } }), &unknown);
    EXPECT_EQ (wide[1], 3);
    EXPECT_EQ (unknown, "OCTAVE");
}

TEST (FactoryPresets, StoreHoldsEveryMachinesPresetsInOrder)
{
    struct Case
    {
        std::uint16_t kind;
        size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        { 28, 11, "LONG SUB BASS", "SLOW SUB BASS" },
        { 2007, 12, "THIN PING PLUCK", "METAL PLUCK" },
        { 2101, 14, "EVOLVING SUB BASS", "CLEAN SUB BASS" },
        { 2103, 14, "DARK EVOLVING SUB BASS", "DULL SUB BASS" },
        { 2104, 14, "FALLING KEYS", "NIGHT BASS" },
        { 2402, 12, "SHORT BASS", "DUSTY SUB BASS" },
        { 2403, 12, "TIGHT BASS", "DARK THUMP SUB BASS" },
        { 2404, 14, "SOFT SHORT BASS", "DEEP SWEEPING BASS" },
        { 2501, 16, "MELLOW PLUCK", "THIN MOVING PLUCK" },
        { 2502, 13, "WOOD DARK PLUCK", "CLEAN LIGHT PLUCK" },
        { 2504, 24, "METAL BELL", "THIN SWELL" },
        { 2701, 13, "DARK SINE SUB BASS", "PULSING LONG SUB BASS" },
        { 2702, 14, "MONO SINE SUB BASS", "SUSTAINED BASS" },
        { 2703, 87, "VELVET SWELL", "DEEP PAD" },
        { 2705, 15, "MELLOW CLEAN PLUCK", "LONG DARK KEYS" },
        { 2802, 13, "SLOW LONG SUB BASS", "DARK RINGING SUB BASS" },
        { 2803, 14, "WIDE WASH SWELL", "SWEEPING SWELL" },
        { 2804, 18, "ROUND LONG BASS", "ROUND CLEAN SINE SUB BASS" },
        { 2805, 12, "MOVING WASH DRONE", "WIDE DRONE" },
        { 2815, 14, "MOVING THIN SWELL", "THIN WASH SWELL" },
        { 2816, 16, "MELLOW PAD", "LONG CLEAN LEAD" },
        { 2819, 16, "SLOW MOVING BASS", "CLEAN BASS" },
        { 2838, 37, "SUSTAINED PAD", "TUNED PING DRUM" },
    };
    size_t total = 0;
    for (const Case& c : cases)
    {
        const auto* presets = engine::factory::presetsFor (c.kind);
        ASSERT_NE (presets, nullptr) << c.kind;
        ASSERT_EQ (presets->size(), c.count) << c.kind;
        EXPECT_STREQ (presets->front().name, c.first);
        EXPECT_STREQ (presets->back().name, c.last);
        total += presets->size();
    }
    EXPECT_EQ (total, 425u);

    for (std::uint16_t kind : { 0, 16, 2001, 2817, 2835, 65535 })
        EXPECT_EQ (engine::factory::presetsFor (kind), nullptr) << kind;

    const auto& volq = *engine::factory::presetsFor (2703);
    ASSERT_EQ (volq[0].settings.size(), 28u);
    EXPECT_STREQ (volq[0].settings[0].key, "#79");
    EXPECT_STREQ (volq[0].settings[27].key, "MIX:S LEV");
}

TEST (FactoryPresets, MachinesReadThePresetsOfTheirKind)
{
    PanelMachine vod;
    vod.add ("", knobs ({ "TUNE", "DROP", "BODY", "CUTOFF", "SNAP", "DIRT", "TICK", "ENV" }));
    vod.kind = 28;

    EXPECT_EQ (vod.factoryPresetCount(), 11u);
    EXPECT_STREQ (vod.factoryPresetName (0), "LONG SUB BASS");
    EXPECT_STREQ (vod.factoryPresetName (99), "SLOW SUB BASS");

    Wide expected = vod.wideDefaults();
    expected[7] = 110; // ENV
    expected[1] = 10;  // DROP
    expected[2] = 20;  // BODY
    expected[3] = 60;  // CUTOFF
    EXPECT_EQ (vod.factoryPreset (0), expected);

    expected = vod.wideDefaults();
    expected[1] = 70;
    expected[4] = 30;
    expected[2] = 50;
    expected[5] = 10;
    expected[6] = 40;
    EXPECT_EQ (vod.factoryPreset (1), expected);
    EXPECT_EQ (vod.factoryPreset (1000), vod.factoryPreset (10));

    PanelMachine none;
    none.add ("", knobs ({ "A", "B", "C", "D", "E", "F", "G", "H" }));
    none.kind = 2001;
    EXPECT_EQ (none.factoryPresetCount(), 0u);
    EXPECT_STREQ (none.factoryPresetName (0), "");
    EXPECT_EQ (none.factoryPreset (3), none.wideDefaults());
}

TEST (FactoryPresets, PanelKeysReachTheirOwnPanel)
{
    // shaped like the chaos bass: WAVE on the main panel and on SUB OSC
    PanelMachine chaos;
    chaos.add ("OSC", knobs ({ "WAVE", "FOLD", "B MIX", "CROSS", "SUB", "DEPTH", "PUNCH", "CUTOFF" }));
    chaos.add ("FILTER", knobs ({ "MODE", "RESO", "DRIVE", "X1", "X2", "X3", "X4", "X5" }));
    chaos.add ("SUB OSC", knobs ({ "WAVE", "OCTAVE", "X6", "X7", "X8", "X9", "X10", "X11" }));
    chaos.kind = 2701;

    std::string unknown;
    const Wide wide = engine::factory::resolve (chaos, (*engine::factory::presetsFor (2701))[0], &unknown);
    EXPECT_EQ (unknown, "");
    const std::pair<unsigned, std::uint8_t> expected[] = {
        { 0, 5 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 90 }, { 5, 15 }, { 6, 30 }, { 7, 50 }, { 8, 112 }, { 16, 12 },
    };
    for (auto [index, value] : expected)
        EXPECT_EQ (wide[index], value) << index;
    EXPECT_EQ (wide[17], 64);
}
