#include "common/TestSupport.h"
#include "processor/HostParams.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// One processor for the whole suite: the layout is fixed and these tests only read it.
class ParameterLayout : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        fixed = std::make_unique<kavrotest::ScopedEnv> ("KAVRO_FIXED_KIT", "");
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<Processor>();
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                ids.add (ranged->getParameterID());
                params.push_back (ranged);
            }
    }
    static void TearDownTestSuite()
    {
        params.clear();
        ids.clear();
        processor.reset();
        gui.reset();
        fixed.reset();
    }

    static int at (const juce::String& id) { return ids.indexOf (id); }
    static juce::RangedAudioParameter& param (const juce::String& id)
    {
        const int i = at (id);
        EXPECT_GE (i, 0) << id;
        return *params[static_cast<std::size_t> (i < 0 ? 0 : i)];
    }
    // The value a parameter was made with; nothing in this suite moves a parameter.
    static float defaultOf (const juce::String& id)
    {
        auto& p = param (id);
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))
            return f->get();
        if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))
            return static_cast<float> (i->get());
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
            return static_cast<float> (c->getIndex());
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&p))
            return b->get() ? 1.0f : 0.0f;
        return p.convertFrom0to1 (p.getDefaultValue());
    }
    static juce::String textOf (const juce::String& id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 100);
    }

    static inline std::unique_ptr<kavrotest::ScopedEnv> fixed;
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<Processor> processor;
    static inline juce::StringArray ids;
    static inline std::vector<juce::RangedAudioParameter*> params;
};
} // namespace

TEST_F (ParameterLayout, HoldsEveryParameterInItsFixedOrder)
{
    ASSERT_EQ (processor->getParameters().size(), 9971);
    ASSERT_EQ (ids.size(), 9971);

    struct Place
    {
        const char* id;
        int index;
    };
    const Place places[] = {
        { "t0_energy", 0 },        { "t2_energy", 2 },         { "energy", 7 },          { "t7_energy", 8 },
        { "t0_machine", 9 },       { "t0_p7", 17 },            { "t7_reverbSend", 96 },  { "t0_delay_type", 97 },
        { "t1_delay_type", 257 },  { "tempo", 1377 },          { "midiMode", 1382 },     { "t0_p8", 1383 },
        { "t7_p327", 3942 },       { "t0_l0", 3943 },          { "t7_l327", 6566 },      { "t0_delay_b1", 6567 },
        { "t7_delay_j8", 9970 },
    };
    for (const auto& p : places)
        EXPECT_EQ (at (p.id), p.index) << p.id;

    // Steps that run track by track keep one track's parameters together.
    EXPECT_EQ (at ("t0_shape_mix"), at ("t0_mix_interact") + 1);
    EXPECT_EQ (at ("t0_motion_type"), at ("t0_shape_d_x2") + 1);
    EXPECT_EQ (at ("t0_stage_finish") - at ("t0_delay_type"), 159);
    EXPECT_EQ (at ("t0_filter_c1"), at ("t0_filter_b1") + 1) << "filter pages 2 and 3 interleave";
    EXPECT_EQ (at ("t1_convolve_mix"), at ("t0_convolve_mix") + 18);
    EXPECT_EQ (at ("mfx_filter_acid"), at ("t7_filter_acid") + 1);
    EXPECT_EQ (at ("t0_delay_i1"), at ("t0_delay_h8") + 1);

    // The rack: 373 module parameters after the 40 of the mask layers.
    EXPECT_EQ (at ("mfx_shape_mix"), at ("lay_finishOn") + 1);
    EXPECT_EQ (at ("mfx_stage_finish") - at ("mfx_shape_mix") + 1, 373);
    EXPECT_EQ (at ("lay_finishOn") - at ("t0_layer_in") + 1, 40);
    EXPECT_EQ (at ("mfx_filter_model") - at ("mfx_shape_mix"), 94);
    EXPECT_EQ (at ("mfx_delay_type") - at ("mfx_filter_model"), 72);
    EXPECT_EQ (at ("mfx_reverb_type") - at ("mfx_delay_type"), 87);
    EXPECT_EQ (at ("mfx_fin_hpf") - at ("mfx_reverb_type"), 63);
    EXPECT_EQ (at ("mfx_stage_finish") - at ("mfx_fin_hpf") + 1, 57);
    EXPECT_EQ (at ("color"), at ("mfx_stage_finish") + 1);
    EXPECT_EQ (at ("mfx_multishape_0_harmonics"), at ("t7_multishape_output") + 1);
    EXPECT_EQ (at ("mfx_multishape_output") - at ("mfx_multishape_0_harmonics") + 1, 67);

    for (const char* absent : { "mfx_reverb_bleed", "mfx_delay_bleed", "t2_layer_amount", "t0_p328", "t8_energy" })
        EXPECT_EQ (at (absent), -1) << absent;
}

TEST_F (ParameterLayout, IdsAreUniqueAndMatchTheCheckedInList)
{
    std::set<juce::String> unique;
    for (const auto& id : ids)
        EXPECT_TRUE (unique.insert (id).second) << "repeated id " << id;

    // A change of order or of an id breaks hosts' automation and stored projects.
    auto golden = kavrotest::dataFolder().getChildFile ("host-parameter-ids.txt");
    ASSERT_TRUE (golden.existsAsFile());
    juce::StringArray expected;
    expected.addLines (golden.loadFileAsString().trimEnd());
    ASSERT_EQ (expected.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        ASSERT_EQ (ids[i], expected[i]) << "at " << i;
}

TEST_F (ParameterLayout, EveryParameterIsAutomatableAndNamedShortly)
{
    std::set<juce::String> names;
    for (auto* p : params)
    {
        EXPECT_TRUE (p->isAutomatable()) << p->getParameterID();
        EXPECT_LE (p->getName (100).length(), 16) << p->getParameterID();
        EXPECT_TRUE (names.insert (p->getName (100)).second) << "repeated name " << p->getName (100);
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

TEST_F (ParameterLayout, HostsSeeTheShortFormsOfTheLongNames)
{
    struct Case
    {
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        { "t0_machine", "T1 Machine" },          { "t0_l0", "T1 Layr P1 Prm 1" },
        { "t0_filter_lfo_shift", "T1 Flt Sped Shft" }, { "mfx_reverb_lowcut", "MFX Rev Low Cut" },
        { "t0_multishape_0_bias", "T1 Old B1 bias" },  { "t0_energy", "T1 Energy" },
        { "energy", "Energy" },                  { "tempo", "Tempo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (param (c.id).getName (100), juce::String (c.name)) << c.id;
}

TEST_F (ParameterLayout, DefaultKitAndFirstKnobs)
{
    const std::uint16_t kit[8] = { 2801, 2831, 2806, 2831, 2831, 2831, 2831, 2007 };
    const int firstKnob[8] = { 64, 10, 64, 32, 74, 96, 117, 64 };
    for (int t = 0; t < 8; ++t)
    {
        SCOPED_TRACE (t);
        auto& machine = param (Processor::machineParamId (t));
        ASSERT_NE (dynamic_cast<HostChoice*> (&machine), nullptr);
        EXPECT_EQ (machine.getNumSteps(), Processor::machineCount());
        EXPECT_EQ (Processor::machineIdForIndex (static_cast<int> (defaultOf (Processor::machineParamId (t)))), kit[t]);
        EXPECT_EQ (static_cast<int> (defaultOf (Processor::trackParamId (t, 0))), firstKnob[t]);
        for (int k = 1; k < 8; ++k)
            EXPECT_EQ (static_cast<int> (defaultOf (Processor::trackParamId (t, k))), 64);
    }
}

TEST_F (ParameterLayout, GlobalsStartWhereTheInstrumentDoes)
{
    EXPECT_FLOAT_EQ (defaultOf ("tempo"), 120.0f);
    EXPECT_FLOAT_EQ (defaultOf ("gain"), 0.7f);
    EXPECT_EQ (textOf ("gain", 0.7f), juce::String ("-3.1"));
    EXPECT_EQ (param ("gain").getLabel(), juce::String ("dB"));
    EXPECT_EQ (static_cast<int> (defaultOf ("midiMode")), 3);
    EXPECT_EQ (textOf ("midiMode", 3.0f), juce::String ("Keys"));
    EXPECT_EQ (textOf ("globalTranspose", 5.0f), juce::String ("+5"));
    EXPECT_FLOAT_EQ (param ("tempo").convertFrom0to1 (param ("tempo").convertTo0to1 (120.004f)), 120.0f);
    EXPECT_FLOAT_EQ (defaultOf ("padCustomFull"), 0.7f);
    EXPECT_EQ (static_cast<int> (defaultOf ("padSensitivity")), 1);
    EXPECT_FLOAT_EQ (param ("color").getDefaultValue(), 0.5f);
}

TEST_F (ParameterLayout, StageAndRackDefaults)
{
    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[] = {
        { "t0_delay_type", 16 },          { "t0_delay_time", 0.73461545f }, { "t0_reverb_type", 1 },
        { "t0_reverb_size", 0.55f },      { "t0_shape_a_type", 0 },         { "t0_shape_b_type", 21 },
        { "t0_shape_a_1", 0.44f },        { "t0_shape_a_7", 0.55f },        { "t0_shape_b_1", 0.5f },
        { "t0_shape_a_mix", 0 },          { "t0_motion_2", 0.5f },          { "t0_sample_length", 127 },
        { "t0_sample_decay", 100 },       { "t0_filter_model", 10 },        { "t0_filter_1", 0.712f },
        { "t0_fin_volume", 0.8f },        { "t0_delay_b6", 0.35714287f },   { "t0_reverb_b1", 0.52f },
        { "t0_filter_d1", 0.9431818f },   { "t0_filter_d6", 0 },            { "t0_filter_f3", 0.78409094f },
        { "t1_fin_sc", 1 },               { "t0_fin_sc", 0 },               { "t3_fin_comp_type", 7 },
        { "t0_fin_gain_speed", 0.59982f }, { "t0_mix_level", 0 },           { "t0_delay_g2", 0.32432434f },
        { "t7_delay_h1", 0.25f },         { "t7_delay_j1", 0.08f },         { "mfx_delay_send", 1 },
        { "mfx_delay_feedback", 0.42f },  { "mfx_delay_time", 0.7346154f }, { "mfx_reverb_send", 0.18333334f },
        { "mfx_reverb_b1", 0 },           { "mfx_filter_lfo_shift", 0.5f }, { "mfx_fin_sc", 0 },
        { "mfx_fin_drive", 0 },           { "mfx_fin_duck_rate", 3 },       { "mfx_fin_eq3_type", 2 },
        { "lay_release", 0.45326516f },   { "lay_space", 0.2375f },         { "lay_energy", -30 },
        { "lay_attack", 4 },              { "t0_layer_mask", 0.5f },        { "sphere_0", 0.28f },
        { "collapse_7", 0 },              { "ghost_y", 0.4f },              { "t0_convolve_a", 127 },
        { "t0_multishape_0_harmonics", 1 }, { "t0_multishape_1_harmonics", 0 }, { "t0_multishape_low", 0.31808084f },
        { "mfx_multishape_high", 0.69897f }, { "t0_filter_lfo_depth", 0.5f }, { "t0_reverb_h6", 0.541f },
        { "t0_reverb_on_send", 1 },       { "t0_delay_on_smear", 1 },       { "t0_filter_on_f1", 0 },
        { "t0_filter_on_env", 1 },        { "t0_fin_on_duck", 1 },          { "t0_stage_shape", 1 },
        { "t0_stage_motion", 0 },         { "mfx_stage_finish", 1 },        { "mfx_stage_filter", 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (defaultOf (c.id), c.value, 1.0e-6f) << c.id;

    // The mix level's travel puts -9 dB at its middle, so 0 dB sits near 0.774.
    EXPECT_NEAR (param ("t0_mix_level").getDefaultValue(), 0.774f, 0.001f);
    EXPECT_NEAR (param ("t0_mix_level").convertFrom0to1 (0.5f), -9.0f, 0.01f);
    // Reverb 7 alone among its neighbours is continuous.
    EXPECT_FLOAT_EQ (param ("t0_reverb_7").getNormalisableRange().interval, 0.0f);
    EXPECT_FLOAT_EQ (param ("t0_reverb_6").getNormalisableRange().interval, 0.001f);
    EXPECT_FLOAT_EQ (param ("mfx_reverb_7").getNormalisableRange().interval, 0.0f);
}

TEST_F (ParameterLayout, TextsOfKnobsAndDrive)
{
    // A machine knob whose machine gives no text of its own reads as a share of its travel.
    EXPECT_EQ (textOf ("t0_p200", 64.0f), juce::String ("50%"));
    EXPECT_EQ (textOf ("t0_p200", 127.0f), juce::String ("100%"));
    EXPECT_EQ (textOf ("t0_l200", 64.0f), juce::String ("64")) << "layer knobs keep their number";

    EXPECT_EQ (textOf ("t0_multishape_low", 0.31808084f), juce::String ("180.0 Hz"));
    EXPECT_EQ (textOf ("mfx_multishape_high", 0.69897f), juce::String ("2.5 kHz"));
    EXPECT_EQ (textOf ("t0_multishape_output", 0.5f), juce::String ("0.0 dB"));
    EXPECT_EQ (textOf ("t0_multishape_0_level", 0.0f), juce::String ("-24.0 dB"));
    EXPECT_EQ (textOf ("t0_multishape_0_level", 1.0f), juce::String ("12.0 dB"));
    EXPECT_EQ (textOf ("t0_multishape_0_drive", 1.0f), juce::String ("24.0 dB"));
    EXPECT_EQ (textOf ("t0_multishape_0_tone", 0.5f), juce::String ("0.0%"));

    EXPECT_EQ (textOf ("t0_delay_type", 16.0f), juce::String ("DELAY"));
    EXPECT_EQ (textOf ("t0_reverb_type", 3.0f), juce::String ("VELVET"));
    EXPECT_EQ (textOf ("t0_shape_b_type", 21.0f), juce::String ("EMPTY"));
    EXPECT_EQ (textOf ("t0_motion_type", 2.0f), juce::String ("KINTSUGI"));
    EXPECT_EQ (textOf ("t0_filter_model", 9.0f), juce::String ("DUAL"));
    EXPECT_EQ (textOf ("lay_on", 0.0f), juce::String ("OFF"));
    EXPECT_EQ (textOf ("t0_layer_mask", 0.5f), juce::String ("50%"));
    EXPECT_EQ (textOf ("t0_fin_sc", 1.0f), juce::String ("T1"));
}
