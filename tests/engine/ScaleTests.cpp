#include "engine/Scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace sc = engine::scale;

sc::PitchClasses classesOf (sc::Type type, int root)
{
    const auto intervals = sc::intervalsOf (type);
    sc::PitchClasses out;
    out.count = intervals.count;
    for (int i = 0; i < intervals.count; ++i)
        out.classes[(std::size_t) i] = (std::uint8_t) ((root + intervals.classes[(std::size_t) i]) % 12);
    return out;
}

std::vector<int> padsOf (const std::array<std::int16_t, 24>& pads) { return { pads.begin(), pads.end() }; }
} // namespace

TEST (Scale, PadsAreTwentyFourScaleNotesFromTheRegisterStart)
{
    EXPECT_EQ (padsOf (sc::layoutFor (classesOf (sc::Type::major, 0), 60)),
               (std::vector<int> { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93, 95, 96, 98, 100 }));

    // D major from 60 starts on C#, the lowest scale note at or above the start.
    const auto d = sc::layoutFor (classesOf (sc::Type::major, 2), 60);
    EXPECT_EQ (d[0], 61);
    EXPECT_EQ (d[1], 62);

    // A start too high is lowered by octaves until the top pad fits.
    const auto high = sc::layoutFor (classesOf (sc::Type::major, 0), 120);
    EXPECT_EQ (high[0], 84);
    EXPECT_EQ (high[23], 124);

    // Eight and six classes still give 24 consecutive scale notes.
    struct Case
    {
        sc::Type type;
        int count;
        std::vector<int> firstNine;
    };
    const Case cases[] = {
        { sc::Type::diminished, 8, { 48, 50, 51, 53, 54, 56, 57, 59, 60 } },
        { sc::Type::wholeTone, 6, { 48, 50, 52, 54, 56, 58, 60, 62, 64 } },
        { sc::Type::minorPentatonic, 5, { 48, 51, 53, 55, 58, 60, 63, 65, 67 } },
    };
    for (const auto& c : cases)
    {
        const auto pads = padsOf (sc::layoutFor (classesOf (c.type, 0), 48));
        EXPECT_EQ (sc::intervalsOf (c.type).count, c.count);
        EXPECT_EQ (std::vector<int> (pads.begin(), pads.begin() + 9), c.firstNine) << sc::nameOf (c.type);
        EXPECT_EQ (pads[(std::size_t) c.count], 60) << "one octave per count of pads";
    }

    // No classes: no pad has a note. A type out of range is chromatic.
    EXPECT_EQ (padsOf (sc::layoutFor (sc::PitchClasses {}, 60)), std::vector<int> (24, -1));
    EXPECT_EQ (sc::intervalsOf (static_cast<sc::Type> (40)).count, 12);
    EXPECT_STREQ (sc::nameOf (sc::Type::harmonicMinor), "HARM MINOR");
}

TEST (Scale, RegisterShiftMovesByDegreesAndStopsBeforeTheTopPadPasses127)
{
    const auto major = classesOf (sc::Type::major, 0);
    EXPECT_EQ (sc::shiftStart (major, 60, 8), 74) << "one row up";
    EXPECT_EQ (sc::shiftStart (major, 60, -8), 47) << "one row down";
    EXPECT_EQ (sc::shiftStart (major, 61, 1), 64) << "from the first degree at or above the start";
    // Near the top: from 88 the 24th pad is 127; one degree more would put it at 129.
    const int top = sc::shiftStart (major, 84, 24);
    EXPECT_EQ (top, 88);
    EXPECT_EQ (sc::layoutFor (major, top)[23], 127);
    EXPECT_EQ (sc::shiftStart (major, top, 1), top) << "no further degree fits";
    EXPECT_EQ (sc::shiftStart (major, 2, -24), 0) << "stops at the bottom";
}
