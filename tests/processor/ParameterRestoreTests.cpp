#include "common/TestSupport.h"
#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    kavrotest::ScratchFolder home;
    kavrotest::ScopedEnv envHome { "HOME", home.folder().getFullPathName().toRawUTF8() };
    kavrotest::ScopedEnv fixed { "KAVRO_FIXED_KIT", "" };
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.parameters->getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
    float plain (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void set (const juce::String& id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }
};

std::unique_ptr<juce::XmlElement> params (const juce::String& inner)
{
    return juce::XmlDocument::parse ("<PARAMS>" + inner + "</PARAMS>");
}
} // namespace

TEST (ParameterRestore, DualFilterDefaultsFillOnlyWhatTheStateLacks)
{
    Fixture f;
    const auto drive5 = Processor::stageParamId (5, fxParam (125));
    const auto orbit5 = Processor::stageParamId (5, fxParam (200));
    struct Case
    {
        const char* what;
        juce::String inner;
        float drive;
    };
    const Case cases[] = {
        { "absent", "", 0.65f },
        { "present without a value", "<PARAM id=\"" + drive5 + "\"/>", 0.65f },
        { "present with a value", "<PARAM id=\"" + drive5 + "\" value=\"0.2\"/>", 0.3f },
    };
    for (const auto& c : cases)
    {
        f.set (drive5, 0.3f);
        f.set (orbit5, 0.1f);
        auto p = params (c.inner);
        f.processor.restDualDefaultsWhereAbsent (p.get());
        EXPECT_NEAR (f.plain (drive5), c.drive, 1e-4) << c.what;
        EXPECT_NEAR (f.plain (orbit5), 0.7840909f, 1e-4) << c.what;
    }
    f.set (drive5, 0.3f);
    f.processor.restDualDefaultsWhereAbsent (nullptr);
    EXPECT_NEAR (f.plain (drive5), 0.3f, 1e-4) << "no element, no change";
}

TEST (ParameterRestore, LaterKnobsAndMidiModeReturnToTheirDefaultsWhenAbsent)
{
    Fixture f;
    const auto duck = Processor::stageParamId (0, Processor::finishParam (33));
    const auto lowCut = Processor::stageParamId (3, fxParam (308));
    auto& duckParam = f.param (duck);
    auto& lowCutParam = f.param (lowCut);

    duckParam.setValueNotifyingHost (duckParam.getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    lowCutParam.setValueNotifyingHost (lowCutParam.getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    const float keptLowCut = lowCutParam.getValue();
    auto p = params ("<PARAM id=\"" + lowCut + "\" value=\"1\"/>");
    f.processor.restImageWhereAbsent (p.get(), false);
    f.processor.restLowCutWhereAbsent (p.get());
    EXPECT_EQ (duckParam.getValue(), duckParam.getDefaultValue());
    EXPECT_EQ (lowCutParam.getValue(), keptLowCut) << "a parameter the state names is left to the state";

    f.set ("midiMode", 0.0f);
    f.processor.restMidiModeWhereAbsent (p.get());
    EXPECT_EQ (f.plain ("midiMode"), 2.0f);
    f.set ("midiMode", 0.0f);
    auto withMode = params ("<PARAM id=\"midiMode\" value=\"1\"/>");
    f.processor.restMidiModeWhereAbsent (withMode.get());
    EXPECT_EQ (f.plain ("midiMode"), 0.0f);
}

TEST (ParameterRestore, MachineKnobsMissingFromTheStateTakeTheChosenMachinesDefaults)
{
    Fixture f;
    const int kick = Processor::machineIndexForId (2801);
    f.set (Processor::machineParamId (2), static_cast<float> (kick));
    for (int k : { 0, 10, 11 })
        f.set (Processor::trackParamId (2, k), 127.0f);
    auto p = params ("<PARAM id=\"" + Processor::trackParamId (2, 10) + "\"/><PARAM id=\"" + Processor::trackParamId (2, 11)
                     + "\" value=\"127\"/>");
    f.processor.restMachineParamsWhereAbsent (p.get());
    const auto* defaults = Processor::machineDefaultsAt (kick);
    EXPECT_EQ (f.plain (Processor::trackParamId (2, 0)), defaults[0]);
    EXPECT_EQ (f.plain (Processor::trackParamId (2, 10)), defaults[10]) << "listed without a value";
    EXPECT_EQ (f.plain (Processor::trackParamId (2, 11)), 127.0f);
}

TEST (ParameterRestore, PatternParametersLeaveGlobalsAtTheirLiveValues)
{
    Fixture f;
    f.set ("gain", 0.8f);
    const auto motion3 = Processor::stageParamId (3, fxParam (401));
    const auto motion4 = Processor::stageParamId (4, fxParam (401));
    auto pattern = juce::XmlDocument::parse (
        "<KAVRO><PARAMS><PARAM id=\"gain\" value=\"0.2\"/><PARAM id=\"" + motion3 + "\" value=\"5\"/><PARAM id=\"" + motion4
        + "\" value=\"3\"/><PARAM id=\"tempo\" value=\"99\" skip=\"1\"/></PARAMS></KAVRO>");
    const float tempo = f.plain ("tempo");
    f.processor.applyPatternParameters (*pattern);
    EXPECT_NEAR (f.plain ("gain"), 0.8f, 1e-4);
    EXPECT_NEAR (f.plain ("tempo"), tempo, 1e-3);
    EXPECT_EQ (f.plain (motion3), 0.0f) << "a module that no longer exists";
    EXPECT_EQ (f.plain (motion4), 3.0f);
    EXPECT_FALSE (f.processor.restoringState);
    for (auto* p : pattern->getChildByName ("PARAMS")->getChildIterator())
        EXPECT_FALSE (p->hasAttribute ("skip"));
}

TEST (ParameterRestore, UnsetZuzazUvavKnobsSettleToTheirDefaults)
{
    Fixture f;
    const int zuzaz = Processor::machineIndexForId (2804);
    auto root = juce::XmlDocument::parse ("<KAVRO><PARAMS><PARAM id=\"t1_machine\" value=\"" + juce::String (zuzaz)
                                          + "\"/></PARAMS></KAVRO>");
    EXPECT_TRUE (f.processor.settleArrivals (*root));
    const auto* defaults = Processor::machineDefaultsAt (zuzaz);
    int written = 0;
    for (auto* p : root->getChildByName ("PARAMS")->getChildIterator())
        for (int j = 16; j <= 31; ++j)
            if (p->getStringAttribute ("id") == Processor::trackParamId (1, j))
            {
                EXPECT_EQ (p->getIntAttribute ("value"), defaults[j]) << j;
                ++written;
            }
    EXPECT_EQ (written, 16);
    auto bare = juce::XmlDocument::parse ("<KAVRO/>");
    EXPECT_FALSE (f.processor.settleArrivals (*bare));
}

TEST (ParameterRestore, FlagshipAdoptionConvertsOnlyHiddenFilterAndDelayModels)
{
    Fixture f;
    const auto delayType = Processor::stageParamId (2, fxParam (0));
    const auto delaySend = Processor::stageParamId (2, fxParam (1));
    const auto reverbType = Processor::stageParamId (2, fxParam (9));
    f.set (delayType, 3.0f);
    f.set (delaySend, 0.42f);
    const float reverb = f.plain (reverbType);

    EXPECT_FALSE (f.processor.adoptFlagship (2, 6)) << "REVERB has no flagship";
    EXPECT_EQ (f.plain (reverbType), reverb);
    EXPECT_TRUE (f.processor.adoptFlagship (2, 5));
    EXPECT_EQ (f.plain (delayType), 16.0f);
    EXPECT_NEAR (f.plain (delaySend), 0.42f, 1e-3) << "SLITHER's send survives";
    EXPECT_EQ (f.processor.stagePanel (2, 5), 0);
    f.set (delaySend, 0.1f);
    EXPECT_TRUE (f.processor.adoptFlagship (2, 5));
    EXPECT_NEAR (f.plain (delaySend), 0.1f, 1e-3) << "a flagship stage is left alone";
}
