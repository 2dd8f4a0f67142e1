#include "processor/FxParam.h"
#include "processor/HostNames.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST (HostNames, ShortensLongNamesByTheRules)
{
    struct Case
    {
        const char* longName;
        const char* shortName;
    };
    const Case cases[] = {
        { "Track 1 Machine", "T1 Machine" },
        { "Track 2 Knob 3", "T2 K3" },
        { "track 2 page 10", "T2 P10" },
        { "Track A Panel", "Track A Panel" },                    // no number: no code
        { "Track 1 Layer Panel 1 Param 1", "T1 Layr P1 Prm 1" }, // the later of equal words first
        { "T1 Filter Speed Shift", "T1 Flt Sped Shft" },
        { "Mask FX Reverb Low Cut", "MFX Rev Low Cut" },
        { "Mask FX Send Amount Level", "MFX Send Amn Lvl" },     // no vowel left: the last letter goes
        { "T1 MULTISHAPE band 1: bias", "T1 Old B1 bias" },
        { "T1 MULTISHAPE band 3: conv mix", "T1 Old B3 cnv mi" }, // nothing left to shorten: cut
        { "Pan (retired)", "Pan Old" },
        { "T1 Delay: Time", "T1 Delay Time" },
        { "Finish (unused)", "Finish (unused)" },                 // 15 characters: untouched
        { "AB CD EF GH IJ KL", "AB CD EF GH IJ K" },
        { "T1 Finish SOUND HPF", "T1 Fin Snd HPF" },             // every table word once abbreviation starts
        { "T1 Delay Model", "T1 Delay Model" },
        { "  Track   3   Delay  ", "T3 Delay" },                  // white space and empty words dropped
        { "T1 Delay Model Version", "T1 Dly Modl Vrsn" },
    };
    for (const auto& c : cases)
    {
        HostNames::begin();
        EXPECT_EQ (HostNames::make (c.longName), juce::String (c.shortName)) << c.longName;
    }
}

TEST (HostNames, ProtectedFirstWordIsNeverShortened)
{
    HostNames::begin();
    const auto t = HostNames::make ("Track 12 Extraordinarily Long Parameter Name");
    EXPECT_TRUE (t.startsWith ("T12 ")) << t;
    EXPECT_LE (t.length(), HostNames::kLength);

    const auto m = HostNames::make ("Mask FX Extraordinarily Long Parameter Name");
    EXPECT_TRUE (m.startsWith ("MFX ")) << m;
    EXPECT_LE (m.length(), HostNames::kLength);

    // Not protected: a first word that only looks like a track.
    EXPECT_EQ (HostNames::make ("Tx1 Delay Model Version"), juce::String ("Tx1 Dly Modl Vrs"));
}

TEST (HostNames, RepeatedNamesAreNumberedInOrderOfMaking)
{
    HostNames::begin();
    EXPECT_EQ (HostNames::make ("T1 Delay Model"), juce::String ("T1 Delay Model"));
    EXPECT_EQ (HostNames::make ("T1 Delay Model"), juce::String ("T1 Delay Model2"));
    EXPECT_EQ (HostNames::make ("Track 1 Delay Model"), juce::String ("T1 Delay Model3"));

    // A full 16-character name makes room for its number.
    EXPECT_EQ (HostNames::make ("T1 Finish SOUND DRIVE"), juce::String ("T1 Fin Snd DRIVE"));
    EXPECT_EQ (HostNames::make ("T1 Finish SOUND DRIVE"), juce::String ("T1 Fin Snd DRIV2"));

    // Case matters.
    EXPECT_EQ (HostNames::make ("t1 delay model"), juce::String ("t1 delay model"));

    EXPECT_EQ (HostNames::make (""), juce::String());
    EXPECT_EQ (HostNames::make (""), juce::String ("2"));

    HostNames::begin();
    EXPECT_EQ (HostNames::make ("T1 Delay Model"), juce::String ("T1 Delay Model"));
}

TEST (HostNames, NumbersPastNineTakeTwoPlaces)
{
    HostNames::begin();
    juce::String last;
    for (int i = 0; i < 12; ++i)
        last = HostNames::make ("T1 Fin Snd DRIVE");
    EXPECT_EQ (last, juce::String ("T1 Fin Snd DRI12"));
}

TEST (HostNames, EachThreadKeepsItsOwnRecord)
{
    HostNames::begin();
    EXPECT_EQ (HostNames::make ("T1 Delay Model"), juce::String ("T1 Delay Model"));

    juce::String elsewhere;
    std::thread other ([&] { elsewhere = HostNames::make ("T1 Delay Model"); });
    other.join();
    EXPECT_EQ (elsewhere, juce::String ("T1 Delay Model"));

    EXPECT_EQ (HostNames::make ("T1 Delay Model"), juce::String ("T1 Delay Model2"));
}

// The multiband drive's names, made the way the layout makes them for eight
// tracks: many shorten to the same text, yet every result fits, keeps its
// track and differs from all others.
TEST (HostNames, ManyNamesStayShortDistinctAndKeepTheirTrack)
{
    HostNames::begin();
    std::set<juce::String> seen;
    int made = 0;
    for (int t = 0; t < 8; ++t)
    {
        for (int p = 220; p <= 286; ++p)
        {
            const juce::String tip = Processor::fxParamTooltip (fxParam (p));
            const auto longName = "T" + juce::String (t + 1)
                                  + (tip.startsWith ("MB DRIVE") ? " Drive " + juce::String (Processor::fxParamLabel (fxParam (p)))
                                                                 : " " + tip);
            const auto name = HostNames::make (longName);
            EXPECT_LE (name.length(), HostNames::kLength) << longName;
            EXPECT_TRUE (name.startsWith ("T" + juce::String (t + 1) + " ")) << name;
            seen.insert (name);
            ++made;
        }
    }
    EXPECT_EQ (static_cast<int> (seen.size()), made);
}
