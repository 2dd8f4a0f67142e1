#include "engine/core_tuning.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace tuning = engine::tuning;

// Twelve-tone equal temperament written in cents, with one degree replaced.
std::string twelveTone (int replacedDegree = 0, const std::string& replacement = {})
{
    std::string text = "! test.scl\nTwelve tones\n 12\n!\n";
    for (int degree = 1; degree <= 12; ++degree)
        text += (degree == replacedDegree ? replacement : std::to_string (degree * 100) + ".0") + "\n";
    return text;
}

std::string mappingText (const std::vector<std::string>& lines)
{
    std::string text = "! test.kbm\n";
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Cents by which a reference frequency stands off the equal-tempered pitch of its note.
double standOff (double hz, int note)
{
    return 1200.0 * std::log2 (hz / (440.0 * std::pow (2.0, (note - 69) / 12.0)));
}

tuning::Table parse (const std::string& scale, const std::string& mapping = {})
{
    tuning::Table table;
    std::string error;
    EXPECT_TRUE (tuning::fromScala (scale, mapping, table, error)) << error;
    return table;
}

std::unique_ptr<tuning::Table> parsed (const std::string& scale, const std::string& mapping = {})
{
    return std::make_unique<tuning::Table> (parse (scale, mapping));
}

// Every test starts and ends at equal temperament, the program's starting state.
class Tuning : public ::testing::Test
{
protected:
    void SetUp() override { tuning::set (nullptr); }
    void TearDown() override
    {
        tuning::set (nullptr);
        tuning::t_trackCents = 0.0f;
    }
};

TEST_F (Tuning, BadTextsGetTheirExactMessageAndLeaveTheTableAlone)
{
    const std::string ok = twelveTone();
    struct Case
    {
        std::string scale, mapping, error;
    };
    const Case cases[] = {
        { "", "", "the scale file is empty" },
        { "! only comments\n!\n", "", "the scale file is empty" },
        { "A description\n", "", "the scale has no note count" },
        { "A description\n\n  \n\t\n", "", "the scale has no note count" },
        { "d\n0\n", "", "the scale's note count is not a number of notes" },
        { "d\n2000\n", "", "the scale's note count is not a number of notes" },
        { "d\n1025\n", "", "the scale's note count is not a number of notes" },
        { "d\n-3\n", "", "the scale's note count is not a number of notes" },
        { "d\ntwelve\n", "", "the scale's note count is not a number of notes" },
        { "d\n99999999999999999999999\n", "", "the scale's note count is not a number of notes" },
        { "d\n7\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n", "", "the scale has fewer pitches than it says" },
        { "d\n2\n0/3\n2/1\n", "", "a pitch line cannot be read: 0/3" },
        { "d\n2\nabc\n2/1\n", "", "a pitch line cannot be read: abc" },
        { "d\n2\n3/-2 odd fifth\n2/1\n", "", "a pitch line cannot be read: 3/-2 odd fifth" },
        { "d\n2\n-3/2\n2/1\n", "", "a pitch line cannot be read: -3/2" },
        { "d\n2\n3/\n2/1\n", "", "a pitch line cannot be read: 3/" },
        { "d\n2\n1.2.3\n2/1\n", "", "a pitch line cannot be read: 1.2.3" },
        { "d\n2\n2/1\n  ! not at the line start\n", "", "a pitch line cannot be read: ! not at the line start" },
        { ok, mappingText ({ "12", "0", "127", "60", "69", "440.0" }), "the keyboard mapping is too short" },
        { ok, "12\n\n0\n!\n127\n60\n69\n440.0\n", "the keyboard mapping is too short" },
        { ok, "\n", "the keyboard mapping is too short" },
        { ok, mappingText ({ "0", "0", "127", "60", "69", "Hz", "12" }), "the keyboard mapping's numbers cannot be read" },
        { ok, mappingText ({ "0", "low", "127", "60", "69", "440.0", "12" }), "the keyboard mapping's numbers cannot be read" },
        { ok, mappingText ({ "0", "0", "127", "60", "99999999999", "440.0", "12" }), "the keyboard mapping's numbers cannot be read" },
        { ok, mappingText ({ "1025", "0", "127", "60", "69", "440.0", "12" }), "the keyboard mapping has more than 1024 keys" },
        { ok, mappingText ({ "2000000000000", "0", "127", "60", "69", "440.0", "12" }), "the keyboard mapping has more than 1024 keys" },
        // A period so wide that the offsets leave the range of the table's numbers.
        { "d\n1\n1000000000000000000000000000000000000000000000.0\n", "", "a pitch of the tuning is out of range" },
    };

    for (const auto& c : cases)
    {
        tuning::Table table;
        table.description = "kept";
        table.cents[5] = 12.5f;
        std::string error;
        EXPECT_FALSE (tuning::fromScala (c.scale, c.mapping, table, error)) << c.scale << "|" << c.mapping;
        EXPECT_EQ (error, c.error) << c.scale << "|" << c.mapping;
        EXPECT_EQ (table.description, "kept");
        EXPECT_EQ (table.cents[5], 12.5f);
        EXPECT_TRUE (table.scaleText.empty());
    }
}

TEST_F (Tuning, EqualTemperamentInCentsIsEqualAndInstallsNothing)
{
    const auto table = parse (twelveTone());
    EXPECT_TRUE (table.equal());
    EXPECT_EQ (table.description, "Twelve tones");

    tuning::set (std::make_unique<tuning::Table> (table));
    EXPECT_EQ (tuning::current(), nullptr);
    EXPECT_EQ (tuning::currentTable(), nullptr);
}

TEST_F (Tuning, PitchLinesReadAsCentsRatiosAndWholeNumbers)
{
    // Degree 7 of an otherwise equal scale: the offset of notes 67 and 55 (an
    // octave down) is the line's pitch less the equal-tempered 700 cents.
    struct Case
    {
        std::string line;
        double pitch;
    };
    const Case cases[] = {
        { "3/2", 701.955 },
        { "3/2 ! just fifth", 701.955 },
        { "701.955", 701.955 },
        { "701.955 fifth", 701.955 },
        { "701.955\tfifth", 701.955 },
        { "2", 1200.0 },
        { "2/1", 1200.0 },
        { "700.", 700.0 },
        { "-100.0", -100.0 },
        { "1/1", 0.0 },
        { "5/4", 386.3137 },
        { "4294967296/2147483648", 1200.0 },
    };
    for (const auto& c : cases)
    {
        const auto table = parse (twelveTone (7, c.line));
        EXPECT_NEAR (table.cents[67], c.pitch - 700.0, 1e-3) << c.line;
        EXPECT_NEAR (table.cents[55], c.pitch - 700.0, 1e-3) << c.line;
        EXPECT_NEAR (table.cents[69], 0.0, 1e-4) << c.line;
    }
}

TEST_F (Tuning, KeyboardMappingsPlaceDegreesOnKeys)
{
    // A scale whose degree 1 is 10 cents flat, so mapped keys show which degree they
    // play. Reference note 60 at 262 Hz stands every mapped key `s` cents sharp,
    // while unmapped keys and keys outside the range stay at exactly 0.
    const std::string scale = twelveTone (1, "90.0");
    const double s = standOff (262.0, 60);
    const std::vector<std::string> head = { "60", "262.0" };

    struct Case
    {
        const char* what;
        std::vector<std::string> kbm;  // map size, first, last, middle, reference note, Hz, octave degree, entries
        std::vector<std::pair<int, double>> expected;
    };
    const Case cases[] = {
        { "linear default",
          {},
          { { 61, -10.0 }, { 73, -10.0 }, { 49, -10.0 }, { 1, -10.0 }, { 69, 0.0 }, { 0, 0.0 }, { 127, 0.0 } } },
        { "x keys are unmapped",
          { "12", "0", "127", "60", "60", "262.0", "12", "0", "x", "X", "3", "4", "5", "6", "7", "8", "9", "10", "11" },
          { { 60, s }, { 61, 0.0 }, { 62, 0.0 }, { 73, 0.0 }, { 63, s }, { 48, s }, { 71, s } } },
        { "missing and unreadable entries are unmapped",
          { "12", "0", "127", "60", "60", "262.0", "12", "0", "1", "13", "twelve", "12" },
          { { 60, s }, { 61, s - 10.0 }, { 62, 0.0 }, { 63, 0.0 }, { 64, s + 800.0 }, { 65, 0.0 }, { 73, s - 10.0 } } },
        { "note range",
          { "0", "36", "96", "60", "60", "262.0", "0" },
          { { 0, 0.0 }, { 35, 0.0 }, { 36, s }, { 37, s - 10.0 }, { 96, s }, { 97, 0.0 }, { 127, 0.0 } } },
        { "reference note and frequency",
          { "0", "0", "127", "60", "57", "220.0", "0" },
          { { 57, 0.0 }, { 69, 0.0 }, { 61, -10.0 } } },
        { "reference frequency of 0 means 440 Hz",
          { "0", "0", "127", "60", "69", "0", "0" },
          { { 69, 0.0 }, { 60, 0.0 }, { 61, -10.0 } } },
        { "negative reference frequency means 440 Hz",
          { "0", "0", "127", "60", "69", "-261.6", "0" },
          { { 69, 0.0 }, { 61, -10.0 } } },
        { "unmapped reference note leaves every key at 0",
          { "12", "0", "127", "60", "61", "262.0", "12", "0", "x", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11" },
          { { 60, 0.0 }, { 62, 0.0 }, { 61, 0.0 }, { 100, 0.0 } } },
    };

    for (const auto& c : cases)
    {
        const auto table = parse (scale, c.kbm.empty() ? std::string() : mappingText (c.kbm));
        for (const auto& [note, cents] : c.expected)
            EXPECT_NEAR (table.cents[static_cast<std::size_t> (note)], cents, 1e-3) << c.what << ", note " << note;
    }
}

TEST_F (Tuning, MapRepeatsByTheFormalOctave)
{
    // Seven keys per repetition playing the white-key degrees of an equal scale,
    // middle and reference C4 at its equal-tempered frequency.
    struct Case
    {
        std::string octaveDegree;
        std::vector<std::pair<int, double>> expected;
    };
    const Case cases[] = {
        // Degree 12 (or none) repeats by the period: key 67 plays C5.
        { "12", { { 60, 0.0 }, { 62, 200.0 }, { 67, 500.0 }, { 69, 700.0 }, { 53, -500.0 } } },
        { "0", { { 60, 0.0 }, { 62, 200.0 }, { 67, 500.0 }, { 69, 700.0 }, { 53, -500.0 } } },
        { "13", { { 60, 0.0 }, { 67, 500.0 } } },
        // Degree 7 repeats by a fifth: key 67 plays G4.
        { "7", { { 60, 0.0 }, { 62, 200.0 }, { 67, 0.0 }, { 69, 200.0 }, { 74, 0.0 }, { 53, 0.0 } } },
    };
    for (const auto& c : cases)
    {
        const auto kbm = mappingText ({ "7", "0", "127", "60", "60", "261.6255653005986", c.octaveDegree,
                                        "0", "2", "4", "5", "7", "9", "11" });
        const auto table = parse (twelveTone(), kbm);
        for (const auto& [note, cents] : c.expected)
            EXPECT_NEAR (table.cents[static_cast<std::size_t> (note)], cents, 1e-3)
                << "octave degree " << c.octaveDegree << ", note " << note;
    }
}

TEST_F (Tuning, MapSizeIsCappedAt1024)
{
    std::vector<std::string> kbm = { "1024", "0", "127", "60", "60", "262.0", "0" };
    for (int i = 0; i < 1024; ++i)
        kbm.push_back (std::to_string (i % 12));
    tuning::Table table;
    std::string error;
    EXPECT_TRUE (tuning::fromScala (twelveTone(), mappingText (kbm), table, error)) << error;
    EXPECT_NEAR (table.cents[60], standOff (262.0, 60), 1e-3);

    kbm[0] = "1025";
    EXPECT_FALSE (tuning::fromScala (twelveTone(), mappingText (kbm), table, error));
    EXPECT_EQ (error, "the keyboard mapping has more than 1024 keys");
}

TEST_F (Tuning, CentsAtClampsTheNoteOnBothSidesAndAddsTheTrackOffset)
{
    auto table = std::make_unique<tuning::Table>();
    for (std::size_t n = 0; n < 128; ++n)
        table->cents[n] = 1.0f + 0.5f * static_cast<float> (n);  // 1 .. 64.5
    tuning::set (std::move (table));
    ASSERT_NE (tuning::current(), nullptr);

    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float note, cents;
    };
    const Case cases[] = {
        { 0.0f, 1.0f },       { -0.5f, 1.0f },    { -3.0f, 1.0f },    { -inf, 1.0f },
        { std::nanf (""), 1.0f }, { 10.25f, 6.125f }, { 126.5f, 64.25f }, { 127.0f, 64.5f },
        { 127.5f, 64.5f },    { 1000.0f, 64.5f }, { inf, 64.5f },
    };
    for (const float track : { 0.0f, 25.0f, -130.0f })
    {
        tuning::t_trackCents = track;
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ (tuning::centsAt (c.note), c.cents + track) << "note " << c.note << ", track " << track;
    }

    tuning::set (nullptr);
    tuning::t_trackCents = 50.0f;
    EXPECT_EQ (tuning::centsAt (69.0f), 50.0f);

    // The offset belongs to the thread that set it.
    float elsewhere = -1.0f;
    std::thread ([&elsewhere] { elsewhere = tuning::centsAt (69.0f); }).join();
    EXPECT_EQ (elsewhere, 0.0f);
}

TEST_F (Tuning, SetPublishesTheTableWithItsTexts)
{
    const std::string scale = twelveTone (7, "3/2");
    const std::string kbm = mappingText ({ "0", "0", "127", "60", "69", "440.0", "0" });
    tuning::set (parsed (scale, kbm));

    const auto* t = tuning::currentTable();
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (tuning::current(), t->cents.data());
    EXPECT_EQ (t->description, "Twelve tones");
    EXPECT_EQ (t->scaleText, scale);
    EXPECT_EQ (t->mappingText, kbm);
    EXPECT_NEAR (tuning::centsAt (67.0f), 1.955f, 1e-3f);

    // The same tuning again publishes the table already kept.
    tuning::set (parsed (scale, kbm));
    EXPECT_EQ (tuning::currentTable(), t);

    tuning::set (nullptr);
    EXPECT_EQ (tuning::current(), nullptr);
    EXPECT_EQ (tuning::centsAt (67.0f), 0.0f);
    // A table that was replaced stays readable for whoever still holds it.
    EXPECT_NEAR (t->cents[67], 1.955f, 1e-3f);
}

TEST_F (Tuning, FailedLoadLeavesTheCurrentTuning)
{
    const std::string scale = twelveTone (7, "3/2");
    tuning::set (parsed (scale));
    const auto* before = tuning::currentTable();
    ASSERT_NE (before, nullptr);
    const auto cents = before->cents;

    // What a loader does: parse, and install only what was read.
    const std::pair<std::string, std::string> bad[] = {
        { "d\n2\nabc\n2/1\n", "" },
        { twelveTone(), mappingText ({ "5000", "0", "127", "60", "69", "440.0", "0" }) },
        { twelveTone(), mappingText ({ "0", "0", "127" }) },
    };
    for (const auto& [badScale, badMapping] : bad)
    {
        auto table = std::make_unique<tuning::Table>();
        std::string error;
        if (tuning::fromScala (badScale, badMapping, *table, error))
            tuning::set (std::move (table));
        EXPECT_FALSE (error.empty());
        EXPECT_EQ (tuning::currentTable(), before);
        EXPECT_EQ (before->cents, cents);
        EXPECT_EQ (before->scaleText, scale);
    }
}

TEST_F (Tuning, ReadersSeeWholeTablesWhileTuningsChange)
{
    const auto fifth = parse (twelveTone (7, "3/2"));
    const auto third = parse (twelveTone (7, "5/4"));
    const float allowed[] = { 0.0f, fifth.cents[67], third.cents[67] };

    std::atomic<bool> stop { false };
    std::atomic<int> strange { 0 };
    std::thread reader ([&] {
        while (! stop.load (std::memory_order_relaxed))
        {
            const float c = tuning::centsAt (67.0f);
            if (c != allowed[0] && c != allowed[1] && c != allowed[2])
                strange.fetch_add (1);
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        tuning::set (std::make_unique<tuning::Table> (i % 3 == 0 ? fifth : third));
        if (i % 5 == 0)
            tuning::set (nullptr);
    }
    stop = true;
    reader.join();
    EXPECT_EQ (strange.load(), 0);
}
} // namespace
