#include "ParamHost.h"

#include "fx/finish/Parameters.h"
#include "processor/FinishKnobs.h"
#include "processor/FxParam.h"
#include "processor/HostNames.h"
#include "processor/HostParams.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
int n (FxParam p)
{
    return fxIndex (p);
}
} // namespace

TEST (FxParam, TableHoldsEveryRowOnceWithUsableTexts)
{
    std::set<std::string> ids;
    for (int i = 0; i < kFxParams; ++i)
    {
        const std::string id = Processor::fxParamId (fxParam (i));
        const std::string label = Processor::fxParamLabel (fxParam (i));
        const std::string tip = Processor::fxParamTooltip (fxParam (i));
        EXPECT_FALSE (id.empty()) << i;
        EXPECT_EQ (id.find_first_not_of ("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << id;
        EXPECT_TRUE (ids.insert (id).second) << "repeated id " << id;
        EXPECT_LE (label.size(), 10u) << id;
        EXPECT_FALSE (tip.empty()) << id;

        const bool retired = i >= 172 && i <= 179;
        EXPECT_EQ (label.empty(), retired) << id;
        EXPECT_EQ (tip == "Unused", retired) << id;
    }
    EXPECT_EQ (ids.size(), 507u);

    for (const int outside : { 507, 508, -1, 100000 })
    {
        EXPECT_STREQ (Processor::fxParamId (fxParam (outside)), "none");
        EXPECT_STREQ (Processor::fxParamLabel (fxParam (outside)), "");
        EXPECT_STREQ (Processor::fxParamTooltip (fxParam (outside)), "");
    }
}

TEST (FxParam, RowsSitWhereStoredStatesExpectThem)
{
    struct Case
    {
        int row;
        const char* id;
        const char* label;
    };
    const Case cases[] = {
        { 0, "delay_type", "Model" },           { 8, "delay_8", "D8" },
        { 9, "reverb_type", "Model" },          { 18, "mix_sample", "Sample" },
        { 22, "mix_handoff", "Handof" },        { 34, "shape_order", "Order" },
        { 35, "shape_a_type", "Algo" },         { 45, "shape_a_mix", "Mix" },
        { 55, "shape_a_x2", "X2" },             { 56, "shape_b_type", "Algo" },
        { 108, "shape_d_mix", "Mix" },          { 118, "shape_d_x2", "X2" },
        { 119, "filter_model", "Model" },       { 124, "filter_tension", "Tensn" },
        { 128, "fin_hpf", "HPF" },              { 143, "sample_select", "Smpl" },
        { 147, "stage_finish", "Finish" },      { 155, "delay_b8", "Dly B8" },
        { 163, "reverb_b8", "Rev B8" },         { 167, "fin_release", "Releas" },
        { 172, "finish_eq_model", "" },         { 179, "finish_volume", "" },
        { 187, "filter_b8", "Link" },           { 196, "mix_level", "Level" },
        { 197, "energy", "Energy" },            { 199, "mix_pan", "Pan" },
        { 207, "filter_d8", "Level" },          { 211, "layer_send", "Send" },
        { 219, "delay_c8", "Dly C8" },          { 220, "multishape_0_harmonics", "SPILL" },
        { 241, "multishape_1_harmonics", "HARMONICS" }, { 263, "multishape_2_model", "HI COL" },
        { 282, "multishape_2_reverse", "REVERSE" }, { 284, "multishape_low", "LOW X" },
        { 286, "multishape_output", "OUTPUT" }, { 304, "convolve_b_reverse", "B REV" },
        { 305, "filter_acid", "ACID" },         { 315, "fin_duck_depth", "Duck Depth" },
        { 320, "filter_lfo_shift", "Spd Shift" }, { 323, "delay_bleed", "Dly Bleed" },
        { 355, "delay_g8", "Dly G8" },          { 361, "delay_on_smear", "Smear On" },
        { 377, "filter_f8", "Hit" },            { 399, "fin_on_duck", "Duck On" },
        { 402, "motion_1", "Mix" },             { 409, "motion_8", "K8" },
        { 419, "fin_band3_ms", "Eq3 M/S" },     { 437, "reverb_m8", "L/R" },
        { 453, "reverb_c8", "B8" },             { 461, "reverb_d8", "B2 8" },
        { 465, "reverb_lowdecay", "Low Decay" }, { 473, "delay_h8", "Freeze" },
        { 481, "filter_wet", "Dry/Wet" },       { 497, "delay_j8", "Dly J8" },
        { 498, "sample_engine", "Engine" },     { 506, "filter_f2_form_c", "F2 Form C" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (Processor::fxParamId (fxParam (c.row)), c.id) << c.row;
        EXPECT_STREQ (Processor::fxParamLabel (fxParam (c.row)), c.label) << c.row;
    }
    EXPECT_STREQ (Processor::fxParamTooltip (fxParam (199)),
                  "Retired: the mixer's pan, now COMBINE's SYN PAN and SMP PAN. Kept so a host finds it; it does nothing");
    EXPECT_STREQ (Processor::fxParamTooltip (fxParam (497)), "DELAY's BEND panel: a place with nothing in it");
}

// The multiband drive's parameters are named by their tooltips: the knobs the
// drive is made from say "MB DRIVE", the other band slots name band and slot.
TEST (FxParam, MultishapeTooltipsSortTheDriveKnobsFromTheBandSlots)
{
    const std::set<int> drive { 220, 221, 222, 223, 225, 227, 242, 243, 248, 263, 264, 269, 283, 284, 285, 286 };
    const char* const slotWords[] = { "harmonics", "model",    "drive", "shape",  "bias",    "tone",     "band mix",
                                      "level",     "sample",   "conv mix", "size", "start",  "length",   "attack",
                                      "decay",     "width",    "lowcut", "highcut", "route", "duck",     "reverse" };
    for (int p = 220; p <= 286; ++p)
    {
        const juce::String tip = Processor::fxParamTooltip (fxParam (p));
        if (drive.count (p) != 0)
        {
            EXPECT_TRUE (tip.startsWith ("MB DRIVE")) << p;
            continue;
        }
        const int band = (p - 220) / 21;
        const auto expected = "MULTISHAPE band " + juce::String (band + 1) + ": " + slotWords[(p - 220) % 21];
        EXPECT_EQ (tip, expected) << p;
    }
}

TEST (FxParam, StageIdsNameTrackAndRack)
{
    EXPECT_EQ (Processor::stageParamId (0, fxParam (0)), juce::String ("t0_delay_type"));
    EXPECT_EQ (Processor::stageParamId (3, fxParam (284)), juce::String ("t3_multishape_low"));
    EXPECT_EQ (Processor::stageParamId (7, fxParam (506)), juce::String ("t7_filter_f2_form_c"));
    EXPECT_EQ (Processor::stageParamId (8, fxParam (284)), juce::String ("mfx_multishape_low"));
    EXPECT_EQ (Processor::stageParamId (2, kFxNone), juce::String ("t2_none"));
    EXPECT_EQ (Processor::stageParamId (8, fxParam (600)), juce::String ("mfx_none"));

    // Unique ids per track follow from unique table ids.
    std::set<juce::String> all;
    for (int t = 0; t <= 8; ++t)
        for (int p = 0; p < kFxParams; ++p)
            all.insert (Processor::stageParamId (t, fxParam (p)));
    EXPECT_EQ (all.size(), 9u * 507u);
}

TEST (FxParam, KnobMaps)
{
    struct Case
    {
        int group;
        unsigned knob;
        int param;
    };
    const Case knobCases[] = {
        { 38, 0, 45 },   { 38, 1, 38 },   { 38, 7, 44 },   { 59, 0, 66 },   { 80, 3, 82 },   { 101, 0, 108 },
        { 38, 8, 46 },   // past the slot's panel: no bound
        { 18, 0, 19 },   { 18, 1, 18 },   { 18, 2, 23 },   { 18, 3, 24 },   { 18, 4, 20 },   { 18, 7, 25 },
        { 18, 9, 27 },
        { 200, 0, 200 }, { 200, 4, 305 }, { 200, 5, 320 }, { 200, 6, 321 }, { 200, 7, 207 },
        { 172, 0, 306 }, { 172, 1, 307 }, { 172, 2, 309 }, { 172, 6, 313 }, { 172, 7, 507 }, { 172, 9, 181 },
        { 308, 0, 308 }, { 308, 1, 322 }, { 308, 2, 507 },
        { 314, 0, 314 }, { 314, 4, 318 }, { 314, 5, 507 },
        { 319, 0, 323 }, { 323, 0, 323 }, { 319, 1, 319 }, { 323, 1, 319 }, { 319, 2, 507 },
        { 410, 3, 413 }, { 410, 4, 507 }, { 414, 5, 419 }, { 414, 6, 507 },
        { 474, 7, 481 }, { 474, 8, 507 }, { 499, 7, 506 }, { 499, 8, 507 },
        { 120, 3, 123 }, { 180, 7, 187 }, { 0, 5, 5 },     { 500, 10, 510 },
    };
    for (const auto& c : knobCases)
        EXPECT_EQ (n (Processor::knobParam (fxParam (c.group), c.knob)), c.param) << c.group << " knob " << c.knob;

    const Case finishCases[] = {
        { 0, 0, 128 },  { 0, 7, 135 },  { 0, 8, 164 },  { 0, 15, 171 }, { 0, 16, 382 }, { 0, 23, 389 },
        { 0, 24, 306 }, { 0, 25, 307 }, { 0, 26, 309 }, { 0, 30, 313 }, { 0, 31, 507 }, { 0, 32, 314 },
        { 0, 36, 318 }, { 0, 37, 507 }, { 0, 39, 507 }, { 0, 40, 410 }, { 0, 43, 413 }, { 0, 44, 507 },
        { 0, 47, 507 }, { 0, 48, 414 }, { 0, 53, 419 }, { 0, 54, 507 }, { 0, 56, 507 }, { 0, 1000, 507 },
    };
    for (const auto& c : finishCases)
        EXPECT_EQ (n (Processor::finishParam (c.knob)), c.param) << "finish knob " << c.knob;

    const Case filterCases[] = {
        { 0, 0, 120 },  { 0, 7, 127 },  { 0, 8, 180 },  { 0, 16, 188 }, { 0, 23, 195 }, { 0, 24, 200 },
        { 0, 27, 203 }, { 0, 28, 305 }, { 0, 29, 320 }, { 0, 30, 321 }, { 0, 31, 207 }, { 0, 32, 362 },
        { 0, 47, 377 }, { 0, 48, 474 }, { 0, 55, 481 }, { 0, 56, 499 }, { 0, 63, 506 }, { 0, 64, 507 },
    };
    for (const auto& c : filterCases)
        EXPECT_EQ (n (Processor::filterFlagshipParam (c.knob)), c.param) << "filter knob " << c.knob;
}

// The FINISH map and the front panel agree: a knob edits a parameter exactly
// when it has a name, and no two knobs share one; the flagship FILTER's 64
// knobs likewise each edit their own parameter.
TEST (FxParam, PanelMapsCoverTheirPanelsOnce)
{
    std::set<int> finish;
    for (unsigned k = 0; k < qv::fx::finish::kFront; ++k)
    {
        const int p = n (Processor::finishParam (k));
        const bool named = qv::fx::finish::frontName (k)[0] != '\0';
        EXPECT_EQ (p != kFxParams, named) << k;
        if (p != kFxParams)
        {
            EXPECT_TRUE (finish.insert (p).second) << k;
            EXPECT_TRUE (juce::String (Processor::fxParamId (fxParam (p))).startsWith ("fin_")) << k;
        }
    }
    EXPECT_EQ (finish.size(), 46u);

    std::set<int> filter;
    for (unsigned k = 0; k < 64; ++k)
    {
        const int p = n (Processor::filterFlagshipParam (k));
        ASSERT_TRUE (fxValid (fxParam (p))) << k;
        EXPECT_TRUE (filter.insert (p).second) << k;
        EXPECT_TRUE (juce::String (Processor::fxParamId (fxParam (p))).startsWith ("filter_")) << k;
    }
}

TEST (FinishKnobs, TrackKnobsTakeTheirNamesChoicesAndDefaults)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HostNames::begin();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addFinishKnob (layout, 0, 8);
    addFinishKnob (layout, 1, 8);
    addFinishKnob (layout, 3, 9);
    addFinishKnob (layout, 0, 0);
    addFinishKnob (layout, 0, 32);
    addFinishKnob (layout, 0, 43);
    addFinishKnob (layout, 7, 19);
    kavrotest::ParamHost host (std::move (layout));

    auto* sc0 = dynamic_cast<HostChoice*> (host.find ("t0_fin_sc"));
    ASSERT_NE (sc0, nullptr);
    EXPECT_EQ (sc0->getName (100), juce::String ("T1 Fin Dyn SC")); // from T1 Finish DYNAMICS SC
    EXPECT_EQ (sc0->choices, juce::StringArray ({ "OFF", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8" }));
    EXPECT_EQ (sc0->getIndex(), 0);

    auto* sc1 = dynamic_cast<HostChoice*> (host.find ("t1_fin_sc"));
    ASSERT_NE (sc1, nullptr);
    EXPECT_EQ (sc1->getIndex(), 1);

    auto* type = dynamic_cast<HostChoice*> (host.find ("t3_fin_comp_type"));
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->choices,
               juce::StringArray ({ "GLUE", "PUNCH", "LEVEL", "GRAB", "THICK", "SNAP", "MB", "PUMP", "SPACE" }));
    EXPECT_EQ (type->getIndex(), 7);

    auto* hpf = dynamic_cast<HostFloat*> (host.find ("t0_fin_hpf"));
    ASSERT_NE (hpf, nullptr);
    EXPECT_EQ (hpf->getName (100), juce::String ("T1 Fin Snd HPF"));
    EXPECT_EQ (hpf->range.start, 0.0f);
    EXPECT_EQ (hpf->range.end, 1.0f);
    EXPECT_EQ (hpf->range.interval, 0.001f);

    auto* rate = dynamic_cast<HostChoice*> (host.find ("t0_fin_duck_rate"));
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (rate->choices, juce::StringArray ({ "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2", "1/1" }));
    EXPECT_EQ (rate->getIndex(), 3);

    auto* eq3 = dynamic_cast<HostChoice*> (host.find ("t0_fin_eq3_type"));
    ASSERT_NE (eq3, nullptr);
    EXPECT_EQ (eq3->choices, juce::StringArray ({ "BELL", "LO SHLF", "HI SHLF" }));
    EXPECT_EQ (eq3->getIndex(), 2);

    auto* speed = dynamic_cast<HostFloat*> (host.find ("t7_fin_gain_speed"));
    ASSERT_NE (speed, nullptr);
    EXPECT_EQ (speed->get(), 0.59982f);
}

TEST (FinishKnobs, MaskDefaultsStartDriveCompAndLimitAtZero)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HostNames::begin();
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const unsigned k : { 1u, 6u, 13u, 7u, 32u })
        addFinishKnobNamed (layout, "mfx_" + juce::String (k), "Mask FX", k, true, -1);
    addFinishKnobNamed (layout, "plain_drive", "T1", 1, false, -1);
    kavrotest::ParamHost host (std::move (layout));

    EXPECT_EQ (host.at (0).getName (100), juce::String ("MFX Fin Snd DRIV")); // from Mask FX Finish SOUND DRIVE
    for (const char* id : { "mfx_1", "mfx_6", "mfx_13" })
        EXPECT_EQ (dynamic_cast<HostFloat*> (host.find (id))->get(), 0.0f) << id;
    EXPECT_NEAR (dynamic_cast<HostFloat*> (host.find ("mfx_7"))->get(), 0.8f, 1e-6f); // VOLUME keeps its default
    EXPECT_EQ (dynamic_cast<HostChoice*> (host.find ("mfx_32"))->getIndex(), 3);      // DUCK RATE at its front default
    EXPECT_EQ (dynamic_cast<HostFloat*> (host.find ("plain_drive"))->get(), qv::fx::finish::frontDefault (1));
}
