#include "processor/HostNames.h"
#include "processor/HostParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::NormalisableRange<float> span (float start, float end)
{
    return juce::NormalisableRange<float> (start, end, 0.0f, 1.0f);
}

juce::ParameterID pid (const char* id)
{
    return juce::ParameterID { id, 1 };
}

// The text a host sees for a plain value.
juce::String shown (const juce::RangedAudioParameter& p, float plainValue, int maximumLength = 0)
{
    return p.getText (p.convertTo0to1 (plainValue), maximumLength);
}

// The plain value a typed text sets.
float typed (const juce::RangedAudioParameter& p, const juce::String& text)
{
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (HostFloat, DefaultTextFollowsRangeAndUnit)
{
    struct Case
    {
        float start, end;
        const char* label;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, "", 0.5f, "50%" },
        { 0.0f, 1.0f, "", 0.125f, "12%" },        // half-way goes to the even neighbour
        { 0.0f, 1.0f, "", 0.135f, "14%" },
        { -1.0f, 1.0f, "", -0.25f, "-25%" },
        { 20.0f, 20000.0f, "Hz", 440.0f, "440 Hz" },
        { 20.0f, 20000.0f, "Hz", 2500.0f, "2.50 kHz" },
        { 0.0f, 10.0f, "ms", 2.5f, "2.5 ms" },
        { 1.0f, 20.0f, ":1", 4.0f, "4.00:1" },
        { 0.0f, 100.0f, "", 33.3f, "33.3" },
        { 0.0f, 2.0f, "", 0.35f, "0.35" },
        { -60.0f, 6.0f, " dB ", -9.0f, "-9.0 dB" }, // the unit is trimmed
        { 0.0f, 1.0f, "%", 0.5f, "0.50 %" },       // a unit turns the percentage off
        { -100.0f, 100.0f, "", 25.0f, "25" },
    };
    HostNames::begin();
    for (const auto& c : cases)
    {
        HostFloat p (pid ("x"), "X", span (c.start, c.end), c.start, juce::String (c.label));
        EXPECT_EQ (p.plain (c.value), juce::String (c.text)) << c.value << " " << c.label;
        EXPECT_EQ (shown (p, c.value), juce::String (c.text)) << c.value << " " << c.label;
    }
}

TEST (HostFloat, TextPrecedenceAndLengthLimit)
{
    HostNames::begin();
    HostFloat own (pid ("a"), "A", span (0.0f, 20.0f), 0.0f, juce::String ("dB"));
    EXPECT_EQ (shown (own, 12.5f), juce::String ("12.5 dB"));
    EXPECT_EQ (shown (own, 12.5f, 4), juce::String ("12.5"));

    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [] (float v, int) { return "given " + juce::String (v, 1); });
    HostFloat given (pid ("b"), "B", span (0.0f, 1.0f), 0.0f, attributes);
    EXPECT_EQ (shown (given, 0.5f), juce::String ("given 0.5"));

    // An installed text wins over the given one, and is cut like any other.
    given.hostText = [] (float v) { return "host " + juce::String (v, 2); };
    EXPECT_EQ (shown (given, 0.5f), juce::String ("host 0.50"));
    EXPECT_EQ (shown (given, 0.5f, 6), juce::String ("host 0"));

    given.hostText = nullptr;
    EXPECT_EQ (shown (given, 0.5f), juce::String ("given 0.5"));
}

TEST (HostFloat, TypedTextIsReadByNumberOrBySearchOfTheInstalledText)
{
    HostNames::begin();
    HostFloat hz (pid ("a"), "A", span (20.0f, 20000.0f), 20.0f, juce::String ("Hz"));
    EXPECT_NEAR (typed (hz, "250 Hz"), 250.0f, 0.01f);
    EXPECT_NEAR (typed (hz, "99999 Hz"), 20000.0f, 0.01f); // held to the range by JUCE

    HostFloat db (pid ("b"), "B", span (-60.0f, 6.0f), 0.0f, juce::String ("dB"));
    EXPECT_NEAR (typed (db, "-6.0 dB"), -6.0f, 1e-4f);
    EXPECT_NEAR (typed (db, "loud"), 0.0f, 1e-4f); // no number reads as 0

    // A reading function of the attributes is used while no text is installed.
    auto reads = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
        [] (const juce::String&) { return 0.75f; });
    HostFloat custom (pid ("c"), "C", span (0.0f, 1.0f), 0.0f, reads);
    EXPECT_NEAR (typed (custom, "0.1"), 0.75f, 1e-6f);

    // With a text installed the typed number is matched against what it shows.
    custom.hostText = [] (float v) { return juce::String (v, 3); };
    EXPECT_NEAR (typed (custom, "0.25"), 0.25f, 1e-6f);
    EXPECT_NEAR (typed (custom, "0.2504"), 0.25f, 1e-6f);
    EXPECT_NEAR (typed (custom, "7"), 1.0f, 1e-6f); // nothing closer than the top

    // Texts that show one number for many values: the smallest of them wins.
    custom.hostText = [] (float v) { return juce::String (static_cast<int> (std::floor (v * 10.0f))) + " steps"; };
    EXPECT_NEAR (typed (custom, "3"), 0.3f, 1e-6f);
    EXPECT_NEAR (typed (custom, "3.4 steps"), 0.3f, 1e-6f);
}

TEST (HostInt, TextsAndTypedText)
{
    HostNames::begin();
    HostInt plain (pid ("a"), "A", 0, 127, 64);
    EXPECT_EQ (shown (plain, 64.0f), juce::String ("64"));
    EXPECT_EQ (shown (plain, 100.0f, 2), juce::String ("10"));

    auto attributes = juce::AudioParameterIntAttributes().withStringFromValueFunction (
        [] (int v, int) { return v > 0 ? juce::String ("ON") : juce::String ("OFF"); });
    HostInt named (pid ("b"), "B", 0, 1, 0, attributes);
    EXPECT_EQ (shown (named, 0.0f), juce::String ("OFF"));
    EXPECT_EQ (shown (named, 1.0f), juce::String ("ON"));

    plain.hostText = [] (int v) { return juce::String (v) + " st"; };
    EXPECT_EQ (shown (plain, 12.0f), juce::String ("12 st"));
    EXPECT_EQ (shown (plain, 12.0f, 2), juce::String ("12"));
    // Typed text still goes through JUCE's integer reading.
    EXPECT_EQ (juce::roundToInt (typed (plain, "7")), 7);
}

TEST (HostParameters, EveryKindTakesItsShortNameInOrder)
{
    HostNames::begin();
    HostFloat f (pid ("t0_delay_type"), "Track 1 Delay Model", span (0.0f, 1.0f), 0.0f);
    HostInt i (pid ("t1"), "Track 1 Delay Model", 0, 16, 16);
    HostChoice c (pid ("t2"), "Track 1 Delay Model", juce::StringArray { "A", "B", "C" }, 1);
    HostBool b (pid ("t3"), "Track 1 Delay Model", true);

    EXPECT_EQ (f.getName (100), juce::String ("T1 Delay Model"));
    EXPECT_EQ (i.getName (100), juce::String ("T1 Delay Model2"));
    EXPECT_EQ (c.getName (100), juce::String ("T1 Delay Model3"));
    EXPECT_EQ (b.getName (100), juce::String ("T1 Delay Model4"));

    EXPECT_EQ (f.getParameterID(), juce::String ("t0_delay_type"));
    EXPECT_EQ (f.getVersionHint(), 1);

    // Choices and switches keep JUCE's texts and values.
    EXPECT_EQ (c.getIndex(), 1);
    EXPECT_EQ (c.getCurrentValueAsText(), juce::String ("B"));
    EXPECT_TRUE (b.get());
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (b).getText (0.0f, 0), juce::String ("Off"));
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (i).getDefaultValue(), 1.0f);
}
