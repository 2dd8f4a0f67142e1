#include "engine/ParamInfo.h"
#include "engine/machines/drums/DrumPanels.h"
#include "engine/machines/drums/DrumPresets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace
{
using Bytes = std::array<std::uint8_t, 328>;

Bytes ramp()
{
    Bytes d;
    for (unsigned i = 0; i < d.size(); ++i)
        d[i] = (std::uint8_t) (200 - i % 100); // values no preset uses, to see what changed
    return d;
}
} // namespace

TEST (DrumPresets, EveryKindHasItsCountAndNames)
{
    struct Case
    {
        std::uint16_t kind;
        unsigned count;
        unsigned bytes;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        { 19, 12, 8, "BRIGHT CRACK CLAP", "BRIGHT ROOM CLAP" },
        { 38, 12, 8, "CLOSED CHIRP HAT", "BRIGHT TONAL HAT" },
        { 2003, 12, 8, "GLASS SIZZLE HAT", "OPEN HAT 2" },
        { 2008, 12, 8, "DARK RING TOM", "LOOSE TOM" },
        { 2806, 13, 16, "CLOSED HAT", "OPEN SIZZLE HAT" },
        { 2807, 12, 8, "DRY CLICK PERC", "DARK THUD PERC" },
        { 2808, 14, 16, "TONAL PERC", "DARK PERC" },
        { 2809, 14, 16, "HARD ROOM CLAP", "SOFT CLAP" },
        { 2810, 19, 16, "SLOW CRASH CYMBAL", "SLOW SPLASH CYMBAL" },
        { 2818, 20, 16, "BRIGHT CRACK SNARE", "SOFT SNARE" },
    };
    unsigned total = 0;
    const Bytes defaults = ramp();
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (drumpresets::count (c.kind), c.count);
        EXPECT_STREQ (drumpresets::name (c.kind, 0), c.first);
        EXPECT_STREQ (drumpresets::name (c.kind, c.count - 1), c.last);
        EXPECT_STREQ (drumpresets::name (c.kind, c.count), "");
        total += c.count;

        std::set<std::string> names;
        for (unsigned i = 0; i < c.count; ++i)
        {
            names.insert (drumpresets::name (c.kind, i));
            // A preset fixes exactly its leading bytes, with knob values.
            const Bytes wide = drumpresets::preset (c.kind, i, defaults);
            for (unsigned b = 0; b < wide.size(); ++b)
            {
                if (b < c.bytes)
                    ASSERT_LE (wide[b], 127) << i << " byte " << b;
                else
                    ASSERT_EQ (wide[b], defaults[b]) << i << " byte " << b;
            }
        }
        EXPECT_EQ (names.size(), c.count) << "names repeat";
        EXPECT_EQ (drumpresets::preset (c.kind, c.count, defaults), defaults);
    }
    EXPECT_EQ (total, 140u);
}

TEST (DrumPresets, KindsWithoutPresetsAnswerNothing)
{
    const Bytes defaults = ramp();
    for (std::uint16_t kind : { 24, 33, 34, 0, 2801, 65535 })
    {
        EXPECT_EQ (drumpresets::count (kind), 0u) << kind;
        EXPECT_STREQ (drumpresets::name (kind, 0), "") << kind;
        EXPECT_EQ (drumpresets::preset (kind, 0, defaults), defaults) << kind;
    }
}

TEST (DrumPresets, TellingRowsInFull)
{
    struct Case
    {
        std::uint16_t kind;
        unsigned index;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        { 19, 0, { 80, 12, 64, 55, 70, 40, 102, 30 } },
        { 2806, 0, { 21, 40, 64, 40, 64, 64, 64, 0, 90, 0, 64, 64, 0, 40, 0, 127 } },
        { 2806, 12, { 21, 66, 64, 90, 50, 0, 64, 0, 0, 0, 0, 64, 0, 40, 0, 127 } },
        { 2809, 0, { 8, 64, 64, 56, 64, 64, 90, 64, 0, 64, 64, 64, 0, 0, 0, 64 } },
        { 2818, 0, { 6, 53, 40, 77, 64, 64, 70, 32, 64, 38, 0, 0, 0, 64, 0, 64 } },
        { 2810, 0, { 3, 110, 64, 64, 64, 51, 64, 0, 94, 0, 64, 64, 64, 0, 89, 0 } },
        { 2808, 13, { 21, 64, 20, 64, 64, 100, 30, 10, 21, 0, 30, 90, 0, 64, 0, 40 } },
    };
    const Bytes defaults = ramp();
    for (const Case& c : cases)
    {
        const Bytes wide = drumpresets::preset (c.kind, c.index, defaults);
        for (unsigned b = 0; b < c.bytes.size(); ++b)
            EXPECT_EQ (wide[b], c.bytes[b]) << c.kind << " preset " << c.index << " byte " << b;
    }
}

TEST (DrumPanels, EveryPanelDescribesEightNamedKnobs)
{
    const ParamInfo* panels[] = {
        kick::bodyPanel(),        kick::attackPanel(),       ultrahat::voicePanel(),   ultrahat::detailPanel(),
        ultraclap::clapPanel(),   ultraclap::detailPanel(),  ultrasnare::snarePanel(), ultrasnare::detailPanel(),
        ultracymbal::voicePanel(), ultracymbal::detailPanel(),
    };
    for (const ParamInfo* panel : panels)
    {
        ASSERT_NE (panel, nullptr);
        std::set<std::string> names;
        for (unsigned k = 0; k < 8; ++k)
        {
            ASSERT_NE (panel[k].name, nullptr);
            ASSERT_NE (panel[k].help, nullptr);
            EXPECT_GT (std::strlen (panel[k].help), 0u) << panel[k].name;
            names.insert (panel[k].name);
            for (unsigned v = 0; v < 128; ++v)
                ASSERT_FALSE (format::text (panel[k], (std::uint8_t) v).empty()) << panel[k].name;
        }
        EXPECT_EQ (names.size(), 8u) << panel[0].name;
    }
    EXPECT_EQ (kick::bodyPanel(), kick::bodyPanel()) << "built once";
}

TEST (DrumPanels, ValueTexts)
{
    struct Case
    {
        const ParamInfo& info;
        std::uint8_t value;
        const char* text;
    };
    const Case cases[] = {
        { ultrahat::voicePanel()[0], 0, "CAST" },
        { ultrahat::voicePanel()[0], 43, "METAL" },
        { ultrahat::voicePanel()[0], 86, "HYBRID" },
        { ultrahat::voicePanel()[1], 77, "77" },
        { ultrahat::voicePanel()[4], 64, "0%" },
        { ultrahat::voicePanel()[4], 0, "-100%" },
        { ultrahat::voicePanel()[4], 32, "-50%" },
        { ultrahat::voicePanel()[4], 96, "51%" },
        { ultraclap::clapPanel()[3], 0, "1" },
        { ultraclap::clapPanel()[3], 127, "8" },
        { ultraclap::clapPanel()[0], 127, "ZAP" },
        { ultrasnare::snarePanel()[1], 0, "-12.0 st" },
        { ultrasnare::snarePanel()[1], 64, "+0.0 st" },
        { ultrasnare::snarePanel()[1], 127, "+5.0 st" },
        { ultrasnare::snarePanel()[0], 127, "BRUSH" },
        { ultracymbal::voicePanel()[0], 127, "H REVRS" },
        { ultracymbal::voicePanel()[3], 64, "x1.00" },
        { kick::bodyPanel()[0], 0, "CIRCUIT" },
        { kick::bodyPanel()[0], 113, "PI" },
        { kick::bodyPanel()[0], 114, "MONO" },
        { kick::bodyPanel()[1], 59, "50.0 Hz" },
        { kick::bodyPanel()[3], 67, "420 ms" },
        { kick::attackPanel()[0], 27, "SNAP" },
        { kick::attackPanel()[3], 60, "15.9 ms" },
        { dazivaviv::levelKnob(), 64, "+0.0 dB" },
        { dazivaviv::levelKnob(), 0, "-24.0 dB" },
        { dazivaviv::levelKnob(), 127, "+6.0 dB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (format::text (c.info, c.value), c.text) << c.info.name << " " << (int) c.value;
}

TEST (DrumPanels, DecayRatiosAreGeometricAroundTheCentre)
{
    const ParamInfo* decays[] = { &ultrahat::voicePanel()[3], &ultraclap::clapPanel()[4], &ultrasnare::snarePanel()[2],
                                  &ultracymbal::voicePanel()[3] };
    for (const ParamInfo* d : decays)
    {
        EXPECT_FLOAT_EQ (format::physical (*d, 64), 1.0f);
        EXPECT_FLOAT_EQ (format::physical (*d, 0), 0.25f);
        EXPECT_FLOAT_EQ (format::physical (*d, 127), 4.0f);
        EXPECT_NEAR (format::physical (*d, 96), 2.02f, 0.01f);
    }
    EXPECT_NEAR (format::physical (ultraclap::clapPanel()[2], 127), 3.0f, 1e-5f);
    EXPECT_NEAR (format::physical (ultraclap::clapPanel()[2], 0), 0.15f, 1e-6f);
}
