// The reverb stage's catalogue: models and their order, names and defaults
// with the hosted catalogues behind them, the retired model, the B engine
// knob, the send law with its calibration, the maps and the value texts; and
// the flagship pages' vocabulary.

#include "fx/reverb/Catalogue.h"
#include "fx/reverb/Flagship.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace qv::fx::reverb;

std::string text (Model m, unsigned knob, float value)
{
    char buffer[64];
    valueText (m, knob, value, false, buffer, sizeof buffer, 120.0f);
    return buffer;
}

std::string pageText (flagship::Page page, unsigned knob, float value)
{
    char buffer[64];
    flagship::valueText (page, knob, value, 0.0f, buffer, sizeof buffer);
    return buffer;
}

float dB (float gain) { return 20.0f * std::log10 (gain); }

TEST (ReverbCatalogue, RetiredModelAnswersAsVelvetEverywhere)
{
    const auto retired = Model::RETIRED;
    EXPECT_STREQ (modelName (retired), "VELVET");
    for (unsigned k = 0; k < 12; ++k)
    {
        EXPECT_STREQ (knobName (retired, k), knobName (Model::VELVET, k));
        EXPECT_EQ (knobDefault (retired, k), knobDefault (Model::VELVET, k));
        EXPECT_EQ (text (retired, k, 0.37f), text (Model::VELVET, k, 0.37f));
    }
    EXPECT_STREQ (panelName (retired, 0), "SPACE");
    EXPECT_EQ (sizeSeconds (retired, 0.4f), sizeSeconds (Model::VELVET, 0.4f));
    EXPECT_EQ (wetTrim (retired, 0.7f, 0.9f), wetTrim (Model::VELVET, 0.7f, 0.9f));
    EXPECT_EQ (offeredIndex (retired), 1u);
    EXPECT_FLOAT_EQ (bEngineKnob (true, retired), 2.0f / 11.0f);
    EXPECT_EQ (toneKnob (retired), 5u);
    EXPECT_STREQ (modelName (static_cast<Model> (40)), "FLUX");
}

TEST (ReverbCatalogue, PanelsAndKnobsPlaceTheSharedKnobsBehindTheModelsOwn)
{
    struct Case
    {
        Model model;
        unsigned knob;
        const char* name;
        float value;
    };
    const Case cases[] = {
        { Model::FLUX, 7, "FREEZE", 0.0f },      { Model::FLUX, 8, "LOWCUT", 0.0f },
        { Model::FLUX, 9, "REV BLEED", 0.0f },   { Model::FLUX, 10, "", 0.0f },
        { Model::SHIMMER, 4, "SHIFT", 0.667f },  { Model::ABYSS, 1, "SIZE", 0.75f },
        { Model::BLOOM, 7, "TONE", 0.5f },       { Model::NIMBUS, 2, "DECAY", 0.5f },
        { Model::NIMBUS, 10, "HIGH", 0.4f },     { Model::NIMBUS, 16, "LOWCUT", 0.0f },
        { Model::NIMBUS, 17, "REV BLEED", 0.0f }, { Model::NIMBUS, 18, "", 0.0f },
        { Model::SPECTRAL, 9, "SPREAD", 0.18f }, { Model::SPECTRAL, 0, "SEND", 0.0f },
        { Model::CONVOLVE, 8, "LOW DECAY", 0.5f }, { Model::CONVOLVE, 10, "", 0.0f },
        { Model::ROOM, 4, "SHAPE", 0.4f },       { Model::ROOM, 8, "LOWCUT", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (modelName (c.model)) + " " + std::to_string (c.knob));
        EXPECT_STREQ (knobName (c.model, c.knob), c.name);
        EXPECT_FLOAT_EQ (knobDefault (c.model, c.knob), c.value);
    }
    EXPECT_STREQ (panelName (Model::FLUX, 1), "SEND");
    EXPECT_STREQ (panelName (Model::FLUX, 2), "");
    EXPECT_STREQ (panelName (Model::NIMBUS, 1), "BANDS");
    EXPECT_STREQ (panelName (Model::CONVOLVE, 0), "IMPULSE");
    EXPECT_STREQ (panelName (Model::SPECTRAL, 1), "SPECTRUM");
    EXPECT_STREQ (panelName (Model::SPECTRAL, 2), "SEND");
    EXPECT_STREQ (panelName (Model::ROOM, 0), "ROOM");
}

TEST (ReverbCatalogue, OfferedOrderAndBEngineKnobAreInverses)
{
    for (unsigned p = 0; p < 11; ++p)
    {
        const Model m = offeredModel (p);
        EXPECT_EQ (offeredIndex (m), p);
        Model back = Model::FLUX;
        ASSERT_TRUE (bEngine (bEngineKnob (true, m), back));
        EXPECT_EQ (back, m);
    }
    EXPECT_EQ (offeredModel (3), Model::SLITHER);
    EXPECT_EQ (offeredModel (99), Model::ROOM);

    struct Case
    {
        float knob;
        bool present;
        Model model;
    };
    const Case cases[] = {
        { 0.0f, false, Model::VELVET }, { 0.04f, false, Model::VELVET }, { 0.05f, true, Model::FLUX },
        { 1.0f, true, Model::ROOM },    { 7.0f, true, Model::ROOM },     { std::nanf (""), false, Model::VELVET },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob);
        Model out = Model::ABYSS;
        EXPECT_EQ (bEngine (c.knob, out), c.present);
        EXPECT_EQ (out, c.model);
    }
    EXPECT_EQ (bEngineKnob (false, Model::PRISM), 0.0f);
    EXPECT_FLOAT_EQ (bEngineKnob (true, Model::FLUX), 1.0f / 11.0f);
}

TEST (ReverbCatalogue, MigrateRetiredMapsOldRangesOntoVelvet)
{
    auto model = Model::RETIRED;
    std::array<float, 8> knobs { 0.3f, 1.0f, 0.4f, 0.6f, 0.9f, 0.25f, 0.5f, 1.0f };
    migrateRetired (model, knobs);
    EXPECT_EQ (model, Model::VELVET);
    EXPECT_FLOAT_EQ (knobs[0], 0.3f);
    EXPECT_FLOAT_EQ (knobs[2], 0.4f);
    EXPECT_FLOAT_EQ (knobs[3], 0.6f);
    // The old longest size, 0.008 x 21.25 s, on VELVET's 0.008 x 22.5^t.
    EXPECT_NEAR (0.008f * std::pow (22.5f, knobs[1]), 0.17f, 1e-4f);
    EXPECT_FLOAT_EQ (knobs[4], 0.8f);  // old knob 6 above 0.02
    EXPECT_NEAR (2500.0f * std::pow (6.8f, knobs[5]), 17000.0f, 1.0f); // old tone at its top
    EXPECT_FLOAT_EQ (knobs[6], 0.25f); // old knob 5
    EXPECT_EQ (knobs[7], 0.0f);

    // Low old values: MOD falls back to 0.3, a tone under 2500 Hz clamps to 0.
    model = Model::RETIRED;
    knobs = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f };
    migrateRetired (model, knobs);
    EXPECT_FLOAT_EQ (knobs[4], 0.3f);
    EXPECT_EQ (knobs[5], 0.0f);
    EXPECT_EQ (knobs[1], 0.0f);

    // Any other model is left alone.
    model = Model::ABYSS;
    const std::array<float, 8> before { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    knobs = before;
    migrateRetired (model, knobs);
    EXPECT_EQ (model, Model::ABYSS);
    EXPECT_EQ (knobs, before);
}

TEST (ReverbCatalogue, SendLawAndWetTrimFollowTheCalibration)
{
    EXPECT_EQ (sendGain (0.000001f), 0.0f);
    EXPECT_EQ (sendGain (0.5f), 1.0f);
    EXPECT_NEAR (sendGain (1.0f / 6.0f), std::pow (0.5f, 2.6f), 1e-5f);
    EXPECT_EQ (dryGain (0.3f), 1.0f);
    EXPECT_NEAR (dryGain (2.0f / 3.0f), std::cos (0.25f * 3.14159265f), 1e-5f);
    EXPECT_EQ (dryGain (1.0f), 0.0f);

    struct Case
    {
        Model model;
        float send, decay, db;
    };
    const Case cases[] = {
        { Model::FLUX, 0.2f, 0.5f, -6.5f },
        { Model::FLUX, 1.0f, 0.5f, -3.5f },           // WET ONLY
        { Model::FLUX, 1.0f, 1.0f, -5.5f },           // minus the whole drop
        { Model::SLITHER, 2.0f / 3.0f, 0.0f, -5.0f + std::sin (0.25f * 3.14159265f) * 9.0f },
        { Model::ABYSS, 0.3f, 0.875f, -8.0f - 1.5f }, // half way up the knee: smoothstep 0.5
        { Model::NIMBUS, 1.0f, 0.0f, -4.5f },
        { Model::SPECTRAL, 0.1f, 0.0f, -6.0f },
        { Model::ROOM, 1.0f, 0.0f, -4.0f },           // VELVET's values
        { Model::CONVOLVE, 0.1f, 1.0f, -9.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (modelName (c.model));
        EXPECT_NEAR (dB (wetTrim (c.model, c.send, c.decay)), c.db, 0.01f);
    }
}

TEST (ReverbCatalogue, MapsCoverTheirRanges)
{
    EXPECT_NEAR (sizeSeconds (Model::FLUX, 1.0f), 0.13f, 1e-6f);
    EXPECT_NEAR (sizeSeconds (Model::FLUX, 0.5f), 0.067f, 1e-6f); // linear
    EXPECT_NEAR (sizeSeconds (Model::VELVET, 0.5f), 0.008f * std::sqrt (22.5f), 1e-6f);
    EXPECT_NEAR (sizeSeconds (Model::ROOM, 1.0f), 0.4f, 1e-6f);   // hosted models read ABYSS's row
    EXPECT_NEAR (decaySeconds (0.0f), 0.15f, 1e-6f);
    EXPECT_NEAR (decaySeconds (1.0f), 45.0f, 1e-3f);
    EXPECT_NEAR (lineGain (0.1, 2.0), std::pow (10.0f, -0.15f), 1e-6f);
    EXPECT_NEAR (lineGain (0.1, 0.0), 1e-30f, 1e-6f);
    EXPECT_NEAR (lowCutHz (1.0f), 800.0f, 0.01f);
    EXPECT_EQ (lowCutHz (0.019f), 0.0f);
    EXPECT_EQ (bleedGain (1.0f), 1.0f);
    EXPECT_NEAR (dB (bleedGain (0.02f)), -40.0f, 1e-4f);

    struct Case
    {
        float knob, semitones;
    };
    const Case cases[] = { { 0.667f, 12.0f }, { 0.5f, 6.0f }, { 0.53f, 7.0f }, { 0.528f, 7.0f },
                           { 0.0f, -12.0f },  { 1.0f, 24.0f }, { 0.25f, -3.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (shimmerSemitones (c.knob), c.semitones, 1e-5f) << c.knob;
}

TEST (ReverbCatalogue, ValueTexts)
{
    struct Case
    {
        Model model;
        unsigned knob;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { Model::FLUX, 0, 0.0f, "0" },
        { Model::FLUX, 0, 0.3318f, "SEND 100%" },
        { Model::FLUX, 0, 0.33183333f, "SEND FULL" },
        { Model::FLUX, 0, 0.33483335f, "SEND FULL" },
        { Model::FLUX, 0, 0.3349f, "DRY 100%" },
        { Model::NIMBUS, 0, 0.9985f, "WET ONLY" },
        { Model::SHIMMER, 4, 0.667f, "+12 st" },
        { Model::SHIMMER, 4, 0.5f, "+6 st" },
        { Model::SHIMMER, 4, 0.53f, "+7 st" },
        { Model::FLUX, 1, 1.0f, "45 m" },
        { Model::FLUX, 1, 0.0f, "1.4 m" },
        { Model::ABYSS, 1, 1.0f, "137 m" },
        { Model::FLUX, 2, 0.0f, "150 ms" },
        { Model::FLUX, 2, 1.0f, "45 s" },
        { Model::VELVET, 2, 0.5f, "2.6 s" },
        { Model::FLUX, 6, 1.0f, "500 ms" },
        { Model::FLUX, 7, 0.49f, "OFF" },
        { Model::FLUX, 7, 0.7f, "70%" },
        { Model::FLUX, 7, 0.99f, "HOLD" },
        { Model::SLITHER, 4, 1.0f, "12.00 kHz" },
        { Model::SLITHER, 4, 0.0f, "60 Hz" },
        { Model::BLOOM, 4, 1.0f, "1.5 s" },
        { Model::PRISM, 5, 0.456f, "46%" },
        { Model::FLUX, 8, 0.019f, "OFF" },
        { Model::FLUX, 8, 1.0f, "800 Hz" },
        { Model::FLUX, 9, 1.0f, "0.0 dB" },
        { Model::FLUX, 9, 0.02f, "-40.0 dB" },
        { Model::FLUX, 9, 0.01f, "OFF" },
        { Model::NIMBUS, 16, 1.0f, "800 Hz" },
        { Model::FLUX, 10, 0.5f, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (modelName (c.model)) + " " + std::to_string (c.knob));
        EXPECT_EQ (text (c.model, c.knob, c.value), c.text);
    }

    // snprintf semantics: cut to the size, nothing written at size 0.
    char small[5] = { 'x', 'x', 'x', 'x', 'x' };
    valueText (Model::FLUX, 0, 0.2f, false, small, sizeof small, 120.0f);
    EXPECT_STREQ (small, "SEND");
    char untouched = 'q';
    valueText (Model::FLUX, 0, 0.2f, false, &untouched, 0, 120.0f);
    EXPECT_EQ (untouched, 'q');
}

TEST (ReverbFlagshipCatalogue, PagesKnobsAndDefaultsAreNeutral)
{
    using namespace flagship;
    EXPECT_STREQ (pageName (Page::HOLD), "HOLD");
    EXPECT_STREQ (pageName (static_cast<Page> (9)), "");
    EXPECT_STREQ (knobName (Page::MOD, 3), ">SIZE");
    EXPECT_FALSE (hasKnob (Page::BLEND, 5));
    EXPECT_FALSE (hasKnob (Page::SEND, 7));
    EXPECT_TRUE (hasKnob (Page::SEND, 6));
    EXPECT_EQ (knobDefault (static_cast<Page> (4), 0), 0.0f);
    EXPECT_EQ (knobDefault (Page::MOD, 8), 0.0f);

    const Knobs defaults;
    EXPECT_FALSE (sendActive (defaults));
    EXPECT_FALSE (modActive (defaults));
    for (unsigned i = 32; i < 48; ++i)
        EXPECT_EQ (defaults.values[i], 0.0f);
    EXPECT_TRUE (defaults.sendOn && defaults.modOn && defaults.holdOn);
    Knobs k;
    k.values[HIGH_CUT] = 0.99f;
    EXPECT_TRUE (sendActive (k));
    k = Knobs();
    k.values[MOD_PAN] = 0.1f;
    EXPECT_TRUE (modActive (k));
}

TEST (ReverbFlagshipCatalogue, RatesShapesAndFreezeTime)
{
    using namespace flagship;
    EXPECT_STREQ (rateName (static_cast<unsigned> (std::lround (7.0f * 0.286f))), "1 BAR");
    EXPECT_FLOAT_EQ (rateHz (2, 120.0f), 0.5f);
    EXPECT_FLOAT_EQ (rateHz (0, 10.0f), 20.0f / 60.0f / 64.0f);
    EXPECT_FLOAT_EQ (rateHz (6, 120.0f), 2.0f);
    EXPECT_FLOAT_EQ (rateHz (99, 120.0f), 6.0f);
    EXPECT_STREQ (rateName (40), "6 HZ");
    EXPECT_STREQ (shapeName (3), "S&H");
    EXPECT_STREQ (shapeName (40), "DRIFT");
    EXPECT_FLOAT_EQ (freezeSeconds (0.5f), 2.0f);
    EXPECT_NEAR (freezeSeconds (0.979f), 2.0f * std::pow (30.0f, 0.479f / 0.48f), 1e-4f);
    EXPECT_EQ (freezeSeconds (0.98f), 0.0f);
}

TEST (ReverbFlagshipCatalogue, ValueTexts)
{
    using flagship::Page;
    struct Case
    {
        Page page;
        unsigned knob;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { Page::SEND, 2, 0.994f, "19.6 KHZ" }, { Page::SEND, 2, 0.995f, "OFF" },  { Page::SEND, 2, 0.0f, "1.0 KHZ" },
        { Page::SEND, 3, 1.0f, "500 MS" },     { Page::SEND, 4, 0.5f, "100%" },  { Page::SEND, 5, 0.505f, "FLAT" },
        { Page::SEND, 5, 1.0f, "+6.0 DB" },    { Page::SEND, 5, 0.0f, "-6.0 DB" }, { Page::SEND, 6, 0.75f, "+0.0 DB" },
        { Page::SEND, 0, 0.5f, "" },           { Page::BLEND, 0, 0.5f, "" },     { Page::BLEND, 1, 0.01f, "A" },
        { Page::BLEND, 1, 0.99f, "B" },        { Page::BLEND, 1, 0.3f, "A70 B30" }, { Page::BLEND, 2, 0.5f, "SERIES" },
        { Page::BLEND, 2, 1.0f, "SPLIT" },     { Page::BLEND, 3, 0.411f, "399 HZ" }, { Page::BLEND, 3, 1.0f, "4.0 KHZ" },
        { Page::BLEND, 4, 1.0f, "250 MS" },    { Page::MOD, 0, 0.286f, "1 BAR" }, { Page::MOD, 1, 0.75f, "S&H" },
        { Page::MOD, 2, 0.0f, "0" },           { Page::MOD, 2, 0.5f, "5.0 CT" }, { Page::MOD, 3, 0.5f, "0" },
        { Page::MOD, 4, 1.0f, "+100%" },       { Page::MOD, 5, 0.25f, "-50%" },  { Page::MOD, 6, 0.3f, "30%" },
        { Page::MOD, 7, 1.0f, "180" },         { Page::HOLD, 0, 0.49f, "OFF" },  { Page::HOLD, 0, 0.5f, "2.00 S" },
        { Page::HOLD, 0, 0.98f, "HOLD" },      { Page::HOLD, 1, 0.0f, "20 MS" }, { Page::HOLD, 2, 0.0f, "CLOSED" },
        { Page::HOLD, 2, 0.4f, "40%" },        { Page::HOLD, 4, 1.0f, "200 MS" }, { Page::HOLD, 5, 1.0f, "3.00 S" },
        { Page::HOLD, 6, 0.06f, "SELF" },      { Page::HOLD, 6, 1.0f, "T8" },    { Page::HOLD, 6, 0.5f, "T4" },
        { Page::HOLD, 7, 0.375f, "-30 DB" },   { static_cast<Page> (5), 0, 0.5f, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (flagship::pageName (c.page)) + " " + std::to_string (c.knob));
        EXPECT_EQ (pageText (c.page, c.knob, c.value), c.text);
    }
}
} // namespace
