#include "engine/ParamInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using engine::ParamCurve;
using engine::ParamInfo;
using engine::ParamPoint;
using engine::ParamUnit;
namespace format = engine::format;

namespace
{
ParamInfo ranged (ParamUnit unit, float min, float max, ParamCurve curve = ParamCurve::Exponential)
{
    ParamInfo info;
    info.name = "KNOB";
    info.unit = unit;
    info.min = min;
    info.max = max;
    info.curve = curve;
    return info;
}

// A knob that shows one fixed physical value at every byte: a single break point.
struct Fixed
{
    ParamPoint point;
    ParamInfo info;
    Fixed (ParamUnit unit, float value, std::uint8_t decimals = 0, const char* suffix = nullptr, float step = 0.0f)
    {
        point = { 0, value };
        info.unit = unit;
        info.curve = ParamCurve::Linear;
        info.points = &point;
        info.pointCount = 1;
        info.decimals = decimals;
        info.suffix = suffix;
        info.step = step;
    }
};
} // namespace

TEST (ParamText, RangedKnobsShowTheirUnitAcrossTheRange)
{
    const ParamInfo hz = ranged (ParamUnit::Hertz, 25.0f, 220.0f);
    const ParamInfo ms = ranged (ParamUnit::Millis, 40.0f, 5000.0f);
    const ParamInfo kHz = ranged (ParamUnit::Hertz, 20.0f, 20000.0f);
    ParamInfo semis;
    semis.unit = ParamUnit::Semitones;
    semis.points = engine::deep::g_bipolarTwoOctaves;
    semis.pointCount = 3;
    ParamInfo percent;
    percent.unit = ParamUnit::Percent;
    percent.points = engine::deep::g_bipolarPercent;
    percent.pointCount = 3;

    struct Case
    {
        const ParamInfo* info;
        std::uint8_t byte;
        const char* expected;
    };
    const Case cases[] = {
        { &hz, 0, "25.0 Hz" },       { &hz, 64, "74.8 Hz" },      { &hz, 127, "220 Hz" },
        { &hz, 255, "220 Hz" },      { &ms, 0, "40.0 ms" },       { &ms, 10, "58.5 ms" },
        { &ms, 30, "125 ms" },       { &ms, 100, "1.79 s" },      { &ms, 127, "5.00 s" },
        { &kHz, 127, "20.0 kHz" },   { &semis, 0, "-24.0 st" },   { &semis, 64, "+0.0 st" },
        { &semis, 127, "+24.0 st" }, { &percent, 64, "0%" },      { &percent, 0, "-100%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (format::text (*c.info, c.byte), c.expected) << "byte " << (int) c.byte;
}

TEST (ParamText, ChoicesSplitTheBytesIntoEqualBands)
{
    static const char* const names[] = { "SAW", "SQUARE", "SINE" };
    ParamInfo info;
    info.choices = names;
    info.choiceCount = 3;

    const std::pair<std::uint8_t, const char*> cases[] = {
        { 0, "SAW" }, { 42, "SAW" }, { 43, "SQUARE" }, { 85, "SQUARE" }, { 86, "SINE" }, { 127, "SINE" }, { 255, "SINE" },
    };
    for (auto [byte, expected] : cases)
        EXPECT_EQ (format::text (info, byte), expected) << "byte " << (int) byte;
}

TEST (ParamText, TextRulesTakeTurnsInOrder)
{
    static const char* const names[] = { "A", "B" };
    static const char* texts[128];
    for (int i = 0; i < 128; ++i)
        texts[i] = i == 127 ? "LAST" : "ANY";

    ParamInfo fixed = ranged (ParamUnit::Hertz, 25.0f, 220.0f);
    fixed.fixedText = "AUTO";
    fixed.choices = names;
    fixed.choiceCount = 2;

    ParamInfo perValue = ranged (ParamUnit::Hertz, 25.0f, 220.0f);
    perValue.valueTexts = texts;

    ParamInfo zero = ranged (ParamUnit::Decibels, -60.0f, 0.0f, ParamCurve::Linear);
    zero.zeroText = "OFF";

    ParamInfo flat = ranged (ParamUnit::Hertz, 440.0f, 440.0f);
    ParamInfo count = ranged (ParamUnit::Count, 0.0f, 1000.0f);
    ParamInfo oneChoice = ranged (ParamUnit::Count, 0.0f, 0.0f);
    oneChoice.choices = names;
    oneChoice.choiceCount = 1;

    struct Case
    {
        const ParamInfo* info;
        std::uint8_t byte;
        const char* expected;
    };
    const Case cases[] = {
        { &fixed, 0, "AUTO" },    { &fixed, 127, "AUTO" },  { &perValue, 3, "ANY" }, { &perValue, 200, "LAST" },
        { &zero, 0, "OFF" },      { &zero, 127, "+0.0 dB" }, { &flat, 77, "77" },     { &count, 33, "33" },
        { &oneChoice, 90, "90" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (format::text (*c.info, c.byte), c.expected) << "byte " << (int) c.byte;
}

TEST (ParamText, NumericFormsOfEachUnit)
{
    struct Case
    {
        Fixed knob;
        const char* expected;
    };
    const Case cases[] = {
        { Fixed (ParamUnit::Percent, 2.5f), "2.5%" },
        { Fixed (ParamUnit::Percent, 0.31f), "0.31%" },
        { Fixed (ParamUnit::Percent, 5.0f), "5%" },
        { Fixed (ParamUnit::Percent, 0.0f), "0%" },
        { Fixed (ParamUnit::Percent, 12.4f), "12%" },
        { Fixed (ParamUnit::Ratio, 1.5f, 4), "x1.50" },
        { Fixed (ParamUnit::Ratio, 1.25f, 4), "x1.25" },
        { Fixed (ParamUnit::Ratio, 1.2345f, 4), "x1.2345" },
        { Fixed (ParamUnit::Ratio, 1.5f, 0), "x1.50" },
        { Fixed (ParamUnit::Ratio, 2.0f, 6), "x2.00" },
        { Fixed (ParamUnit::Seconds, 1.5f), "1.50 s" },
        { Fixed (ParamUnit::Decibels, -3.25f), "-3.2 dB" },
        { Fixed (ParamUnit::Semitones, 7.0f), "+7.0 st" },
        { Fixed (ParamUnit::Floored, 2.7f), "2" },
        { Fixed (ParamUnit::Floored, -2.2f), "-3" },
        { Fixed (ParamUnit::Rounded, 2.5f), "3" },
        { Fixed (ParamUnit::Rounded, -2.5f), "-3" },
        { Fixed (ParamUnit::Hertz, 1000.0f), "1.00 kHz" },
        { Fixed (ParamUnit::Hertz, 99.94f), "99.9 Hz" },
        // a tiny negative value never shows a minus sign before zero
        { Fixed (ParamUnit::Semitones, -0.00001f), "+0.0 st" },
        { Fixed (ParamUnit::Decibels, -0.00004f), "+0.0 dB" },
        // display step: nearest multiple, halves away from zero
        { Fixed (ParamUnit::Decibels, 1.26f, 0, nullptr, 0.5f), "+1.5 dB" },
        { Fixed (ParamUnit::Decibels, -1.26f, 0, nullptr, 0.5f), "-1.5 dB" },
        { Fixed (ParamUnit::Floored, 7.4f, 0, nullptr, 5.0f), "5" },
        // the generic display with a suffix
        { Fixed (ParamUnit::Percent, 150.0f, 0, "x"), "150x" },
        { Fixed (ParamUnit::Percent, 55.54f, 0, "x"), "55.5x" },
        { Fixed (ParamUnit::Percent, 5.0f, 0, "x"), "5.00x" },
        { Fixed (ParamUnit::Semitones, 5.0f, 0, " semi"), "+5.0 semi" },
        { Fixed (ParamUnit::Decibels, -120.0f, 0, "dB"), "-120dB" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (format::text (c.knob.info, 64), c.expected);
}

TEST (ParamText, LongTextsStayWithinTheirBuffer)
{
    Fixed huge (ParamUnit::Percent, 3.0e30f, 0, "!");
    const std::string shown = format::text (huge.info, 1);
    EXPECT_LE (shown.size(), 31u);

    char small[5];
    format::writeHertz (small, sizeof (small), 12345.0f);
    EXPECT_STREQ (small, "12.3");
    format::writeHertz (small, 0, 100.0f); // nothing written, no fault
}

TEST (ParamPhysical, CurvesAndBreakPoints)
{
    const ParamInfo linear = ranged (ParamUnit::Hertz, 0.0f, 127.0f, ParamCurve::Linear);
    ParamInfo power = ranged (ParamUnit::Count, 0.0f, 100.0f, ParamCurve::Power);
    power.exponent = 2.0f;
    const ParamInfo expNegative = ranged (ParamUnit::Decibels, -10.0f, 10.0f); // behaves as linear
    const ParamInfo exp = ranged (ParamUnit::Hertz, 10.0f, 1000.0f);

    static const ParamPoint geometric[] = { { 0, 100.0f }, { 64, 100.0f }, { 127, 400.0f } };
    ParamInfo geo;
    geo.points = geometric;
    geo.pointCount = 3;
    ParamInfo straight = geo;
    straight.curve = ParamCurve::Linear;

    static const ParamPoint late[] = { { 20, 5.0f }, { 100, 9.0f } };
    ParamInfo clampEnds;
    clampEnds.points = late;
    clampEnds.pointCount = 2;
    clampEnds.curve = ParamCurve::Linear;

    static const ParamPoint jump[] = { { 0, 0.0f }, { 64, 1.0f }, { 64, 3.0f }, { 127, 4.0f } };
    ParamInfo step;
    step.points = jump;
    step.pointCount = 4;
    step.curve = ParamCurve::Linear;

    struct Case
    {
        const ParamInfo* info;
        std::uint8_t byte;
        float expected;
    };
    const Case cases[] = {
        { &linear, 0, 0.0f },          { &linear, 64, 64.0f },     { &linear, 200, 127.0f },
        { &power, 127, 100.0f },       { &power, 64, 100.0f * (64.0f / 127.0f) * (64.0f / 127.0f) },
        { &expNegative, 0, -10.0f },   { &expNegative, 127, 10.0f }, { &exp, 127, 1000.0f },
        { &exp, 0, 10.0f },            { &geo, 64, 100.0f },       { &geo, 127, 400.0f },
        { &geo, 96, 100.0f * std::pow (4.0f, 32.0f / 63.0f) },    { &straight, 96, 100.0f + 300.0f * 32.0f / 63.0f },
        { &clampEnds, 3, 5.0f },       { &clampEnds, 120, 9.0f },  { &clampEnds, 60, 7.0f },
        { &step, 32, 0.5f },           { &step, 96, 3.0f + 32.0f / 63.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (format::physical (*c.info, c.byte), c.expected, 1e-3f * std::max (1.0f, std::fabs (c.expected)))
            << "byte " << (int) c.byte;

    // byte 64 of 10 Hz .. 1 kHz lies near the geometric middle, 100 Hz
    EXPECT_NEAR (format::physical (exp, 64), 10.0f * std::pow (100.0f, 64.0f / 127.0f), 1e-3f);
}
