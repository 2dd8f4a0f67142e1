// The delay stage's catalogue and maps: send law and calibration, knob names,
// defaults and texts, tempo divisions with hysteresis, feedback and stereo
// maps, and the flagship loop's vocabulary.

#include "fx/delay/Catalogue.h"
#include "fx/delay/Flagship.h"
#include "fx/delay/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace qv::fx::delay;

std::string text (Model m, unsigned knob, float value, float tempo = 120.0f)
{
    char buffer[64];
    valueText (m, knob, value, tempo, false, buffer, sizeof buffer);
    return buffer;
}

float dB (float gain) { return 20.0f * std::log10 (gain); }

TEST (DelayCatalogue, SendLawReachesFullAtAThird)
{
    EXPECT_EQ (sendGain (0.0f), 0.0f);
    EXPECT_EQ (sendGain (1e-6f), 0.0f);
    EXPECT_NEAR (sendGain (1.0f / 6.0f), 0.165f, 0.001f);
    EXPECT_NEAR (sendGain (1.0f / 6.0f), std::pow (0.5f, 2.6f), 1e-6f);
    EXPECT_EQ (sendGain (1.0f / 3.0f), 1.0f);
    EXPECT_EQ (sendGain (0.5f), 1.0f);
    EXPECT_EQ (sendGain (7.0f), 1.0f);
    EXPECT_EQ (sendGain (std::nanf ("")), 0.0f);
}

TEST (DelayCatalogue, WetTrimFollowsTheCalibrationRows)
{
    struct Case
    {
        Model model;
        float send, feedback, db;
    };
    const Case cases[] = {
        { Model::ECHO, 0.2f, 0.5f, -7.0f },   // low send, below the knee
        { Model::ECHO, 1.0f / 3.0f, 0.7f, -7.0f },
        { Model::ECHO, 1.0f, 1.0f, -3.0f },   // b, minus the whole drop
        { Model::ECHO, 1.0f, 0.0f, -1.0f },
        { Model::DELAY, 1.0f, 1.0f, -3.0f },  // shares ECHO's row
        { Model::SLITHER, 1.0f, 0.5f, 8.0f },
        { Model::TAPE, 1.0f, 0.85f, -4.0f - 2.5f * 0.5f }, // half way up the knee: smoothstep 0.5
        { Model::RESERVOIR, 0.7f, 1.0f, 0.0f },
        { static_cast<Model> (40), 0.7f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.model));
        EXPECT_NEAR (dB (wetTrim (c.model, c.send, c.feedback)), c.db, 0.01f);
    }
}

TEST (DelayCatalogue, SendTexts)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = { { 0.0f, "0" },          { 0.1f, "SEND 30%" },   { 0.3318f, "SEND 100%" },
                           { 0.334f, "SEND FULL" }, { 0.5f, "DRY 92%" },    { 0.9985f, "WET ONLY" },
                           { 2.0f, "WET ONLY" },    { -1.0f, "0" } };
    for (const auto& c : cases)
    {
        char buffer[32];
        qv::fx::sendwet::text (c.value, true, buffer, sizeof buffer);
        EXPECT_STREQ (buffer, c.text) << c.value;
    }
}

TEST (DelayCatalogue, ValueTextsOfTheClassicModels)
{
    struct Case
    {
        Model model;
        unsigned knob;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { Model::ECHO, 1, 0.2f, "3.00 ms" },
        { Model::ECHO, 1, 0.39f, "51.7 ms" },
        { Model::ECHO, 1, 0.7346154f, "1/4D" },
        { Model::ECHO, 1, 0.4f, "1/128" },
        { Model::ECHO, 1, 1.0f, "2/1" },
        { Model::ECHO, 2, 0.5f, "50%" },
        { Model::ECHO, 2, 0.97f, "SING 97%" },
        { Model::ECHO, 3, 0.05f, "MONO" },
        { Model::ECHO, 3, 0.95f, "PING" },
        { Model::ECHO, 3, 0.5f, "50%" },
        { Model::ECHO, 8, 0.01f, "OFF" },
        { Model::ECHO, 8, 1.0f, "0.0 dB" },
        { Model::ECHO, 8, 0.02f, "-40.0 dB" },
        { Model::ECHO, 9, 0.0f, "SAME" },
        { Model::ECHO, 9, 1.0f, "2/1" },
        { Model::ECHO, 10, 0.5f, "" },
        { Model::DRONEFIELD, 24, 0.01f, "OFF" },
        { Model::DELAY, 7, 1.0f, "0.0 dB" },
        { Model::PHASE, 6, 0.5f, "7.0" },
        { Model::PHASE, 4, 1.0f, "12.00 kHz" },
        { Model::SLITHER, 4, 0.0f, "40 Hz" },
        { Model::SPACE, 4, 0.36f, "3" },
        { Model::SPACE, 4, 1.0f, "1+2+3" },
        { Model::SPACE, 7, 0.0f, "OFF" },
        { Model::BRIGADE, 4, 0.75f, "+25%" },
        { Model::PITCH, 4, 0.5f, "+0 ct" },
        { Model::PITCH, 4, 0.6f, "+77 ct" },
        { Model::PITCH, 4, 0.0f, "-12 st" },
        { Model::FREEZE, 0, 0.5f, "DRY 92%" },
        { Model::KODAMA, 1, 0.7346154f, "1/4D" },
        { Model::KODAMA, 8, 0.0f, "OFF" },
        { Model::SPECTRAL, 0, 0.0f, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (c.model, c.knob, c.value), c.text) << static_cast<int> (c.model) << " knob " << c.knob;
}

TEST (DelayCatalogue, ValueTextsOfTheFlagshipLoop)
{
    struct Case
    {
        unsigned knob;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 4, 0.0f, "SAME" },         { 5, 0.0f, "OFF" },          { 8, 0.6f, "TAPE" },
        { 12, 0.505f, "TOGETHER" },  { 12, 0.8f, "+30%" },        { 14, 0.5f, "TAPE" },
        { 16, 0.05f, "OFF" },        { 16, 0.1f, "CLEAN" },       { 16, 1.0f, "PLUCK" },
        { 17, 0.0f, "10 Hz" },       { 19, 0.375f, "BP>HP" },     { 21, 0.505f, "OFF" },
        { 21, 1.0f, "+0.50 oct" },   { 22, 0.2f, "4.0 bars" },    { 22, 1.0f, "0.25 bars" },
        { 31, 0.0f, "SERIES" },      { 31, 0.5f, "50% PAR" },     { 38, 0.0f, "OFF" },
        { 39, 0.99f, "AFTER" },      { 40, 0.5f, "OFF" },         { 40, 1.0f, "+12 st" },
        { 41, 0.25f, "-25 ct" },     { 42, 1.0f, "8" },           { 43, 0.0f, "4 ms" },
        { 45, 0.3f, "EVERY 2ND" },   { 46, 0.5f, "FLAT" },        { 52, 0.9f, "SLITHER" },
        { 56, 0.5f, "SPECTRAL" },    { 63, 0.6f, "HELD" },        { 76, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (Model::DELAY, c.knob, c.value), c.text) << "knob " << c.knob;
}

TEST (DelayCatalogue, TextsRespectTheBufferSize)
{
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    valueText (Model::ECHO, 0, 0.5f, 120.0f, false, buffer, 0);
    EXPECT_EQ (buffer[0], 'x') << "size 0 writes nothing";
    const int wanted = valueText (Model::ECHO, 0, 0.5f, 120.0f, false, buffer, sizeof buffer);
    EXPECT_EQ (wanted, 7) << "DRY 92%";
    EXPECT_STREQ (buffer, "DRY");
}

TEST (DelayCatalogue, NamesAndDefaults)
{
    EXPECT_STREQ (knobName (Model::DELAY, 7), "DLY BLEED");
    EXPECT_STREQ (knobName (Model::ECHO, 8), "DLY BLEED");
    EXPECT_STREQ (knobName (Model::ECHO, 9), "SIDE");
    EXPECT_STREQ (knobName (Model::ECHO, 10), "");
    EXPECT_STREQ (knobName (Model::SPECTRAL, 16), "DLY BLEED");
    EXPECT_STREQ (knobName (Model::SPECTRAL, 17), "");
    EXPECT_STREQ (knobName (Model::RESERVOIR, 0), "SOURCE");
    EXPECT_STREQ (knobName (Model::DRONEFIELD, 24), "DLY BLEED");
    EXPECT_STREQ (knobName (Model::CLOUD, 1), "GRAIN");
    EXPECT_STREQ (knobName (Model::HOLLOW, 6), "VOID");
    EXPECT_STREQ (knobName (Model::DELAY, 80), "");
    EXPECT_STREQ (knobName (static_cast<Model> (99), 0), "");

    EXPECT_STREQ (modelName (Model::SYMPATHY), "SYMPATHY");
    EXPECT_STREQ (modelName (Model::DELAY), "DELAY");
    EXPECT_STREQ (modelName (static_cast<Model> (99)), "ECHO");

    EXPECT_STREQ (panelName (Model::SPACE, 1), "SIDES");
    EXPECT_STREQ (panelName (Model::SPACE, 2), "");
    EXPECT_STREQ (panelName (Model::RESERVOIR, 1), "INTERACTION");
    EXPECT_STREQ (panelName (Model::RESERVOIR, 2), "SEND");
    EXPECT_STREQ (panelName (Model::DRONEFIELD, 3), "SEND");
    EXPECT_STREQ (panelName (Model::KODAMA, 0), "KODAMA");
    EXPECT_STREQ (panelName (Model::DELAY, 9), "BEND");
    EXPECT_STREQ (panelName (Model::DELAY, 10), "");

    EXPECT_FLOAT_EQ (knobDefault (Model::DELAY, 64), 0.5f);  // the spectral delay's SLOPE
    EXPECT_FLOAT_EQ (knobDefault (Model::DELAY, 57), 0.12f); // KODAMA's BLUR
    EXPECT_FLOAT_EQ (knobDefault (Model::DELAY, 61), 0.5f);  // KODAMA's SHIMMER
    EXPECT_FLOAT_EQ (knobDefault (Model::ECHO, 1), 0.7346154f);
    EXPECT_FLOAT_EQ (knobDefault (Model::SPACE, 4), 0.35714287f);
    EXPECT_FLOAT_EQ (knobDefault (Model::FREEZE, 1), 0.16666667f);
    EXPECT_EQ (knobDefault (Model::ECHO, 12), 0.0f);

    // The default record holds the flagship's defaults where the catalogue has them.
    const Parameters p;
    for (unsigned k = 56; k < kKnobs; ++k)
        EXPECT_FLOAT_EQ (p.knobs[k], knobDefault (Model::DELAY, k)) << k;
}

TEST (DelayCatalogue, GovernorAndSpaceTables)
{
    EXPECT_FLOAT_EQ (governorTune (Model::DELAY).scale, governorTune (Model::ECHO).scale);
    EXPECT_FLOAT_EQ (governorTune (Model::SPACE).level, 0.16f);
    EXPECT_FLOAT_EQ (governorTune (Model::CLOUD).scale, 1.0f);
    EXPECT_EQ (spaceHeadCombo (0.0f), 0);
    EXPECT_EQ (spaceHeadCombo (1.0f), 6);
    EXPECT_EQ (spaceHeadMask (6), 7u);
    EXPECT_EQ (spaceHeadMask (99), 7u);
    EXPECT_EQ (spaceHeadMask (-3), 1u);
    EXPECT_STREQ (spaceHeadName (5), "1+3");
    EXPECT_EQ (spaceNoiseGain (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (spaceNoiseGain (1.0f), 0.045f);
    EXPECT_EQ (flagshipSpectralPlace (3), 14);
    EXPECT_EQ (flagshipSpectralPlace (75), 12);
    EXPECT_EQ (flagshipSpectralPlace (76), -1);
}

TEST (DelayTime, DivisionHysteresisHoldsAWiderBand)
{
    // With the previous division 14, o in [13.8, 15.2) keeps it.
    const auto knob = [] (double o) { return static_cast<float> (0.4 + o / 26.0 * 0.6); };
    struct Case
    {
        double o;
        int previous, expected;
    };
    const Case cases[] = {
        { 13.81, 14, 14 }, { 14.5, 14, 14 }, { 15.19, 14, 14 }, { 15.21, 14, 15 }, { 13.79, 14, 13 },
        { 13.85, -1, 13 }, { 13.85, 26, 13 }, { 26.0, -1, 25 },  { 0.0, 3, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (divisionFor (knob (c.o), c.previous), c.expected) << c.o << " after " << c.previous;
    EXPECT_EQ (divisionFor (0.39f, 14), -1) << "the free range has no division";
}

TEST (DelayTime, SecondsOfTheTimeKnob)
{
    int d = -1;
    EXPECT_NEAR (timeSeconds (0.7346154f, 120.0f, d), 0.75f, 1e-6f);
    EXPECT_EQ (d, 14);
    EXPECT_NEAR (timeSeconds (0.4f, 120.0f, d), 0.015625f, 1e-7f);
    EXPECT_EQ (d, 0);
    d = -1;
    EXPECT_NEAR (timeSeconds (0.2f, 120.0f, d), 0.003f, 1e-6f);
    EXPECT_EQ (d, -1);
    d = -1;
    EXPECT_FLOAT_EQ (timeSeconds (1.0f, 10.0f, d), timeSeconds (1.0f, 20.0f, d)) << "tempo floor 20 BPM";
    EXPECT_FLOAT_EQ (timeSeconds (1.0f, 20.0f, d), 24.0f);
    d = -1;
    EXPECT_EQ (divisionFor (std::nanf (""), -1), 0) << "NaN counts as the tempo range";
}

TEST (DelayTime, SideDivisionsAndTexts)
{
    EXPECT_EQ (sideDivisionFor (0.0f, -5), -1);
    EXPECT_EQ (sideDivisionFor (1.0f, -5), 25);
    // o = 27 v; previous 10 holds while 10.8 <= o < 12.2.
    EXPECT_EQ (sideDivisionFor (12.1f / 27.0f, 10), 10);
    EXPECT_EQ (sideDivisionFor (12.3f / 27.0f, 10), 11);
    EXPECT_EQ (sideDivisionFor (10.75f / 27.0f, 10), 9);
    EXPECT_EQ (sideDivisionFor (0.5f / 27.0f, -1), -1);
    char buffer[16];
    sideText (0.0f, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "SAME");
    sideText (1.0f, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "2/1");
}

TEST (DelayTime, TablesAndMaps)
{
    EXPECT_FLOAT_EQ (divisionBeats (14), 1.5f);
    EXPECT_FLOAT_EQ (divisionBeats (99), 8.0f);
    EXPECT_STREQ (divisionName (13), "1/2T");
    EXPECT_EQ (divisionSixteenths (13), 0u);
    EXPECT_EQ (divisionSixteenths (25), 32u);
    EXPECT_EQ (divisionSixteenths (6), 1u);
    EXPECT_EQ (divisionFromV40 (15), 24u);
    EXPECT_EQ (divisionFromV40 (99), 25u);
    EXPECT_NEAR (timeFromV40 (0.4f + 0.6f * 15.5f / 17.0f), 0.4f + 24.5f * 0.6f / 26.0f, 1e-6f);
    EXPECT_EQ (timeFromV40 (0.3f), 0.3f);

    EXPECT_FLOAT_EQ (feedbackGain (0.95f), 1.0f);
    EXPECT_FLOAT_EQ (feedbackGain (0.5f), 0.58f);
    EXPECT_FLOAT_EQ (feedbackGain (0.25f), 0.26f);
    EXPECT_FLOAT_EQ (feedbackGain (1.0f), 1.06f);
    EXPECT_FLOAT_EQ (feedbackGain (0.85f), 0.9375f);

    const Stereo mono = stereoFor (0.0f);
    EXPECT_FLOAT_EQ (mono.direct, 0.5f);
    EXPECT_FLOAT_EQ (mono.cross, 0.5f);
    EXPECT_FLOAT_EQ (mono.ping, 0.0f);
    EXPECT_FLOAT_EQ (mono.toMid, 1.0f);
    EXPECT_FLOAT_EQ (mono.spread, 0.0f);
    const Stereo ping = stereoFor (1.0f);
    EXPECT_FLOAT_EQ (ping.direct, 0.0f);
    EXPECT_FLOAT_EQ (ping.cross, 1.0f);
    EXPECT_FLOAT_EQ (ping.ping, 1.0f);
    EXPECT_NEAR (ping.spread, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (stereoFor (0.5f).direct, 1.0f);
    EXPECT_FLOAT_EQ (stereoFor (0.5f).spread, 1.0f);

    EXPECT_DOUBLE_EQ (foldToFit (10.0, 4.0), 2.5);
    EXPECT_DOUBLE_EQ (foldToFit (0.0015, 0.0001), 0.00075);
    EXPECT_DOUBLE_EQ (foldToFit (3.0, 4.0), 3.0);
}

TEST (DelayFlagship, FilterChoiceHysteresis)
{
    struct Case
    {
        float value;
        int previous, expected;
    };
    const Case cases[] = { { 0.05f, -2, -1 }, { 0.1f, -2, 0 }, { 1.0f, -2, 8 }, { 0.31f, -2, 2 },
                           { 0.31f, 1, 1 },   { 0.325f, 1, 2 }, { 0.19f, 1, 1 }, { 0.17f, 1, 0 },
                           { 0.0f, 9, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (flagshipFilterModelFor (c.value, c.previous), c.expected) << c.value << " after " << c.previous;
}

TEST (DelayFlagship, NamesAreBoundsChecked)
{
    EXPECT_STREQ (flagshipFilterName (-1), "OFF");
    EXPECT_STREQ (flagshipFilterName (0), "CLEAN");
    EXPECT_STREQ (flagshipFilterName (9), "PLUCK");
    EXPECT_STREQ (flagshipModeName (static_cast<FlagshipMode> (7)), "CLEAR");
    EXPECT_STREQ (flagshipMediumName (Medium::HEADS), "HEADS");
    EXPECT_STREQ (flagshipMediumName (static_cast<Medium> (4)), "");
    EXPECT_STREQ (flagshipColourName (static_cast<Colour> (200)), "");
    EXPECT_STREQ (flagshipStageName (FlagshipStage::SMEAR), "SMEAR");
    EXPECT_STREQ (flagshipStageName (static_cast<FlagshipStage> (6)), "");
}

TEST (DelayFlagship, KnobMaps)
{
    EXPECT_FLOAT_EQ (flagshipCutoffHz (1.0f, 96000.0f), 20000.0f);
    EXPECT_NEAR (flagshipCutoffHz (1.0f, 32000.0f), 14400.0f, 0.01f);
    EXPECT_FLOAT_EQ (flagshipCutoffHz (0.0f, 44100.0f), 10.0f);
    EXPECT_EQ (flagshipWalkOctaves (0.505f), 0.0f);
    EXPECT_FLOAT_EQ (flagshipWalkOctaves (1.0f), 0.5f);
    EXPECT_FLOAT_EQ (flagshipWalkOctaves (0.0f), -0.5f);
    EXPECT_FLOAT_EQ (flagshipOrbitBars (0.2f), 4.0f);
    EXPECT_EQ (flagshipEvery (1.0f), 8);
    EXPECT_EQ (flagshipEvery (0.0f), 1);
    EXPECT_EQ (flagshipSlideFor (0.3f), 0);
    EXPECT_EQ (flagshipSlideFor (0.5f), 1);
    EXPECT_EQ (flagshipSlideFor (0.7f), 2);
    EXPECT_EQ (flagshipMediumFor (1.0f), Medium::HEADS);
    EXPECT_EQ (flagshipColourFor (0.3f), Colour::PHASE);
    EXPECT_EQ (shiftSemitones (0.5f), 0.0f);
    EXPECT_FLOAT_EQ (shiftSemitones (0.625f), 1.0f);
    EXPECT_NEAR (shiftSemitones (0.6f), 0.774782f, 1e-5f);
    EXPECT_FLOAT_EQ (shiftSemitones (0.0f), -12.0f);
    EXPECT_FLOAT_EQ (flagshipLoopReso (qv::fx::dual::Model::CLEAN, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (flagshipLoopReso (qv::fx::dual::Model::LADDER, 1.0f), 0.9f);
    EXPECT_FLOAT_EQ (flagshipKeep(), 0.55f);

    char buffer[16];
    flagshipShapeText (0.5f, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "HP");
    flagshipShapeText (0.375f, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "BP>HP");
    flagshipShapeText (1.0f, buffer, sizeof buffer);
    EXPECT_STREQ (buffer, "LP");
}

TEST (DelayFlagship, PlayedRewritesSpectralAndKodama)
{
    Parameters p;
    p.model = Model::DELAY;
    p.knobs[56] = 0.5f;
    p.knobs[1] = 0.2f;
    p.knobs[2] = 0.66f;
    p.knobs[64] = 0.9f;
    Parameters r = played (p);
    EXPECT_EQ (r.model, Model::SPECTRAL);
    EXPECT_NEAR (r.spectralSeconds, 0.003f, 1e-6f);
    EXPECT_FLOAT_EQ (r.knobs[4], 0.66f) << "FEEDBK goes to the spectral place 4";
    EXPECT_FLOAT_EQ (r.knobs[2], 0.9f) << "SLOPE goes to place 2";

    p.knobs[1] = 1.0f;
    p.tempo = 20.0f;
    EXPECT_FLOAT_EQ (played (p).spectralSeconds, 6.0f) << "2/1 at 20 BPM is 24 s, halved twice";
    p.tempo = 120.0f;
    EXPECT_FLOAT_EQ (played (p).spectralSeconds, 4.0f);

    p.knobs[56] = 0.9f;
    p.knobs[57] = 0.31f;
    p.knobs[63] = 0.77f;
    r = played (p);
    EXPECT_EQ (r.model, Model::KODAMA);
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ (r.knobs[k], p.knobs[k]);
    EXPECT_FLOAT_EQ (r.knobs[4], 0.31f);
    EXPECT_FLOAT_EQ (r.kodamaExtras[2], 0.77f);

    p.knobs[56] = 0.2f;
    EXPECT_EQ (played (p).model, Model::DELAY);
    p.model = Model::ECHO;
    p.knobs[56] = 0.9f;
    EXPECT_EQ (played (p).model, Model::ECHO);
}

TEST (DelayFlagship, SwitchedOffStagesAreNeutral)
{
    Parameters p;
    p.model = Model::DELAY;
    p.knobs[16] = 0.7f;
    p.knobs[34] = 0.9f;
    p.knobs[47] = 0.8f;
    p.stages[static_cast<unsigned> (FlagshipStage::FILTER1)] = false;
    p.stages[static_cast<unsigned> (FlagshipStage::GRIT)] = false;
    Parameters r = flagshipEffective (p);
    EXPECT_FLOAT_EQ (r.knobs[16], 0.05f);
    EXPECT_FLOAT_EQ (r.knobs[34], 0.5f);
    EXPECT_FLOAT_EQ (r.knobs[47], 0.8f) << "PITCH is still on";

    p.model = Model::ECHO;
    r = flagshipEffective (p);
    EXPECT_FLOAT_EQ (r.knobs[16], 0.7f) << "another model is left alone";
}
} // namespace
