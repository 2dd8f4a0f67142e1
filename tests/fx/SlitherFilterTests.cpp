// The slither filter's names, trims and the view its control update derives.

#include "fx/fxfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace qv::fx::filter;

TEST (SlitherFilter, DefaultRecordGivesTheTwinView)
{
    SlitherFilter filter;
    filter.prepare (48000.0);
    const View& v = filter.view;
    EXPECT_NEAR (v.cutoffA, 314.8f, 0.1f);
    EXPECT_NEAR (v.cutoffB, 579.3f, 0.1f);
    EXPECT_NEAR (v.thirdHz, 427.0f, 0.1f);
    EXPECT_NEAR (v.levelA, 0.7012f, 1e-4f);
    EXPECT_NEAR (v.levelB, 0.6645f, 1e-4f);
    EXPECT_EQ (v.levelC, 0.0f);
    EXPECT_NEAR (v.resonance, 1.809f, 1e-3f);
    EXPECT_EQ (v.antiResonance, 0.0f);
    EXPECT_EQ (v.oscillation, 0.0f);
    EXPECT_EQ (v.envReach, 0.0f);
    EXPECT_EQ (v.motionReach, 0.0f);
    EXPECT_NEAR (v.driveDb, 2.88f, 1e-5f);
    EXPECT_NEAR (v.typePosition, 0.56f, 1e-7f);
    EXPECT_EQ (v.cleanFade, 0.0f);
}

TEST (SlitherFilter, NamesGoToTheNearestPositionAndTiesToTheLower)
{
    struct Case
    {
        float value;
        const char* type;
        const char* route;
    };
    const Case cases[] = {
        { 0.6f, "TWIN", "PARALLEL" },       { 1.0f, "SLITHER", "COUPLED" },
        { -2.0f, "CLEAN", "SINGLE" },       { 0.5f, "BITE", "SERIAL B>A" },
        { 0.05f, "CLEAN", "SINGLE" },       { 0.7f, "FORMANT", "PARALLEL" },
        { 0.73f, "HOLLOW", "SUM/DIFF" },    { 5.0f, "SLITHER", "COUPLED" },
        { 0.2f, "MORPH", "SERIAL A>B" },    { std::numeric_limits<float>::quiet_NaN(), "CLEAN", "SINGLE" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (typeName (c.value), c.type) << c.value;
        EXPECT_STREQ (routeName (c.value), c.route) << c.value;
    }
}

TEST (SlitherFilter, TypeTrimInterpolatesTheElevenPoints)
{
    struct Case
    {
        float value;
        float db;
    };
    const Case cases[] = { { 0.05f, -1.03f }, { 1.0f, 1.33f }, { 0.0f, 0.0f },  { 0.4f, -4.31f },
                           { 0.45f, -2.7f },  { -1.0f, 0.0f }, { 2.0f, 1.33f }, { 0.95f, 1.145f } };
    for (const auto& c : cases)
        EXPECT_NEAR (typeTrim (c.value), std::pow (10.0f, c.db / 20.0f), 1e-5f) << c.value;
}

// A type exactly on its position plays its own row; halfway between two types
// plays the mean of their rows. Read through the resonance scale, with the
// tension curve's value taken from the default view (TWIN's scale is 1.35).
TEST (SlitherFilter, TypeProfilesBlendBetweenNeighbours)
{
    struct Case
    {
        float type;
        float resonanceScale;
        bool third; // a type with a third path sounds it at the middle route
    };
    const Case cases[] = {
        { 0.0f, 1.0f, false },   { 0.68f, 1.6f, true },   { 1.0f, 1.45f, true },
        { 0.5f, 1.425f, false }, { 0.05f, 0.9f, false },  { 0.945f, 1.825f, true },
    };
    SlitherFilter filter;
    filter.prepare (48000.0);
    const float q = filter.view.resonance / 1.35f;
    for (const auto& c : cases)
    {
        filter.type = c.type;
        filter.updateControl();
        SCOPED_TRACE (c.type);
        EXPECT_NEAR (filter.view.resonance, q * c.resonanceScale, 1e-4f);
        EXPECT_NEAR (filter.view.typePosition, c.type, 1e-7f);
        EXPECT_EQ (filter.view.levelC > 0.0f, c.third);
    }
}

TEST (SlitherFilter, TensionBendsResonanceAndItsEdges)
{
    struct Case
    {
        float tension;
        float curve;
        float anti;
        float oscillation;
    };
    const Case cases[] = { { 0.0f, 0.45f, 1.0f, 0.0f },   { 0.4f, 0.75f, 0.0f, 0.0f },  { 0.65f, 3.2f, 0.0f, 0.0f },
                           { 0.85f, 12.0f, 0.0f, 0.165f }, { 1.0f, 42.0f, 0.0f, 0.99f }, { 0.2f, 0.580948f, 0.5f, 0.0f } };
    SlitherFilter filter;
    filter.prepare (48000.0);
    for (const auto& c : cases)
    {
        filter.tension = c.tension;
        filter.updateControl();
        SCOPED_TRACE (c.tension);
        EXPECT_NEAR (filter.view.resonance, std::clamp (c.curve * 1.35f, 0.35f, 60.0f), 1e-3f);
        EXPECT_NEAR (filter.view.antiResonance, c.anti, 1e-5f);
        EXPECT_NEAR (filter.view.oscillation, c.oscillation, 1e-5f);
    }
}

TEST (SlitherFilter, CleanEndFadesAndCutoffsStayInRange)
{
    SlitherFilter filter;
    filter.prepare (48000.0);
    filter.type = 0.03f;
    filter.updateControl();
    EXPECT_NEAR (filter.view.cleanFade, std::cos (3.14159265f / 4.0f), 1e-5f);

    filter.knob1 = 1.0f;
    filter.knob2 = 1.0f;
    filter.type = 0.68f; // FORMANT: wide offsets
    filter.updateControl();
    EXPECT_LE (filter.view.cutoffB, 0.47f * 48000.0f);
    EXPECT_GE (filter.view.cutoffA, 12.0f);
    filter.knob1 = 0.0f;
    filter.updateControl();
    EXPECT_EQ (filter.view.cutoffA, 12.0f);
}

TEST (SlitherFilter, ParametersTransportAndTriggersAreKeptInRange)
{
    SlitherFilter filter;
    Parameters p;
    p.motionBars = 0;
    p.drive = 3.0f;
    p.tension = -1.0f;
    p.type = std::numeric_limits<float>::quiet_NaN();
    filter.setParameters (p);
    EXPECT_EQ (filter.motionBeats, 32.0f) << "0 bars count as 8";
    EXPECT_EQ (filter.parameters.drive, 1.0f);
    EXPECT_EQ (filter.parameters.tension, 0.0f);
    EXPECT_EQ (filter.parameters.type, 0.0f);
    p.motionBars = 2;
    filter.setParameters (p);
    EXPECT_EQ (filter.motionBeats, 8.0f);

    filter.prepare (-1.0);
    EXPECT_EQ (filter.sampleRate, 48000.0);
    EXPECT_EQ (filter.drive, 1.0f) << "prepare takes the record's knob values";

    filter.setTransport (8.0, 500.0f, true);
    EXPECT_EQ (filter.tempo, 300.0f);
    EXPECT_EQ (filter.songPosition, 8.0);
    filter.setTransport (1.0, 5.0f, false);
    EXPECT_EQ (filter.tempo, 20.0f);
    filter.trigger (1.5f);
    EXPECT_EQ (filter.velocity, 1.0f);
    filter.trigger (-0.5f);
    EXPECT_EQ (filter.velocity, 0.0f);
}
} // namespace
