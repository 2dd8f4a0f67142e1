#include "processor/HostNames.h"
#include "processor/HostParams.h"
#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
// What a host sees: the parameter through its base class.
const juce::AudioProcessorParameter& host (const juce::AudioProcessorParameter& p)
{
    return p;
}
} // namespace

TEST (ValueTexts, IntegerTextsNameTheirChoices)
{
    using Text = juce::String (*) (int, int);
    struct Case
    {
        const char* what;
        Text text;
        int value;
        const char* shown;
    };
    const Case cases[] = {
        { "delay below", delayModelText, -3, "ECHO" },
        { "delay", delayModelText, 2, "TAPE" },
        { "delay live kind", delayModelText, 15, "KODAMA" },
        { "delay top", delayModelText, 16, "DELAY" },
        { "delay above", delayModelText, 20, "DELAY" },
        { "reverb", reverbModelText, 1, "VELVET" },
        { "reverb retired", reverbModelText, 3, "VELVET" },
        { "reverb top", reverbModelText, 11, "ROOM" },
        { "reverb above", reverbModelText, 40, "ROOM" },
        { "mix", mixModeText, 0, "STACK" },
        { "mix", mixModeText, 2, "A>B" },
        { "mix", mixModeText, 4, "ALT" },
        { "mix above", mixModeText, 9, "ALT" },
        { "shape", shapeModuleText, 0, "DIMENSION" },
        { "shape", shapeModuleText, 16, "MB DRIVE" },
        { "shape top", shapeModuleText, 20, "IMAGE" },
        { "shape empty", shapeModuleText, 21, "EMPTY" },
        { "shape below", shapeModuleText, -4, "DIMENSION" },
        { "motion", motionModuleText, 0, "SPHERE" },
        { "motion", motionModuleText, 1, "GHOST" },
        { "motion", motionModuleText, 2, "KINTSUGI" },
        { "motion", motionModuleText, 3, "METAMORPH" },
        { "motion above", motionModuleText, 4, "SPHERE" },
        { "motion below", motionModuleText, -1, "SPHERE" },
        { "sample mode", sampleModeText, 0, "FWD" },
        { "sample mode", sampleModeText, 9, "SMEAR" },
        { "sample mode above", sampleModeText, 12, "SMEAR" },
        { "chop", sampleChopText, 0, "GRID" },
        { "chop", sampleChopText, 1, "HITS" },
        { "engine", sampleEngineText, 0, "SAMPLER" },
        { "engine", sampleEngineText, 1, "VOLQ" },
        { "engine", sampleEngineText, 2, "ZURADOVURA" },
        { "engine below", sampleEngineText, -1, "SAMPLER" },
        { "filter", filterModelText, 0, "OFF" },
        { "filter", filterModelText, 1, "SLITHER" },
        { "filter", filterModelText, 2, "TWIN" },
        { "filter", filterModelText, 8, "SPIRAL" },
        { "filter", filterModelText, 9, "DUAL" },
        { "filter", filterModelText, 10, "FILTER" },
        { "filter above", filterModelText, 30, "FILTER" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value, 0), juce::String (c.shown)) << c.what << " " << c.value;

    EXPECT_EQ (Processor::transposeText (5), juce::String ("+5"));
    EXPECT_EQ (Processor::transposeText (0), juce::String ("0"));
    EXPECT_EQ (Processor::transposeText (-5), juce::String ("-5"));
}

TEST (ValueTexts, FloatTextsShowUnitsAndOff)
{
    using Text = juce::String (*) (float, int);
    struct Case
    {
        const char* what;
        Text text;
        float value;
        const char* shown;
    };
    const Case cases[] = {
        { "gain", gainDecibelText, 0.0f, "-inf" },
        { "gain", gainDecibelText, -1.0f, "-inf" },
        { "gain", gainDecibelText, 1.0f, "0.0" },
        { "gain", gainDecibelText, 0.5f, "-6.0" },
        { "gain", gainDecibelText, 3.98107f, "12.0" },
        { "low cut", lowCutText, 0.0199f, "OFF" },
        { "low cut", lowCutText, 0.02f, "30 Hz" },
        { "low cut", lowCutText, 0.51f, "155 Hz" },
        { "low cut", lowCutText, 1.0f, "800 Hz" },
        { "bleed", bleedText, 0.0199f, "OFF" },
        { "bleed", bleedText, 0.02f, "-40.0 dB" },
        { "bleed", bleedText, 0.51f, "-20.0 dB" },
        { "bleed", bleedText, 0.999f, "0.0 dB" }, // never "-0.0 dB"
        { "bleed", bleedText, 1.0f, "0.0 dB" },
        { "speed shift", speedShiftText, 0.5f, "0 ST (x1.00)" },
        { "speed shift", speedShiftText, 0.625f, "+12 ST (x2.00)" },
        { "speed shift", speedShiftText, 0.375f, "-12 ST (x0.50)" },
        { "speed shift", speedShiftText, 0.0f, "-48 ST (x0.06)" },
        { "speed shift", speedShiftText, 0.51f, "+0.96 ST (x1.06)" },
        { "fm depth", fmDepthText, 0.5f, "100 %" },
        { "fm depth", fmDepthText, 1.0f, "200 %" },
        { "fm depth", fmDepthText, 0.0f, "0 %" },
        { "mask", maskOrOffText, 0.0f, "OFF" },
        { "mask", maskOrOffText, 0.5f, "50%" },
        { "mask", maskOrOffText, 0.125f, "12%" },
        { "mask", maskOrOffText, 1.5f, "100%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value, 0), juce::String (c.shown)) << c.what << " " << c.value;
}

TEST (ValueTexts, MasterGainRangeSpansSixtyDecibelsDownToSilence)
{
    EXPECT_EQ (gainFromNormalised (0.0f), 0.0f);
    EXPECT_EQ (gainFromNormalised (-0.5f), 0.0f);
    EXPECT_NEAR (gainFromNormalised (1e-6f), 0.001f, 1e-5f);
    EXPECT_NEAR (gainFromNormalised (60.0f / 72.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (gainFromNormalised (1.0f), 3.98107f, 1e-4f);

    EXPECT_NEAR (gainToNormalised (3.98107f), 1.0f, 1e-5f);
    EXPECT_NEAR (gainToNormalised (1.0f), 60.0f / 72.0f, 1e-5f);
    EXPECT_EQ (gainToNormalised (0.0001f), 0.0f); // under -60 dB: held
    EXPECT_EQ (gainToNormalised (0.0f), 0.0f);
    EXPECT_EQ (gainToNormalised (10.0f), 1.0f);

    const auto range = masterGainRange();
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_NEAR (range.end, 3.98107f, 1e-6f);
    EXPECT_NEAR (range.convertFrom0to1 (60.0f / 72.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (range.convertTo0to1 (0.5f), gainToNormalised (0.5f), 1e-6f);
    for (float x = 0.01f; x <= 1.0f; x += 0.07f)
        EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (x)), x, 1e-4f) << x;

    EXPECT_EQ (gainFromDecibelText ("-INF"), 0.0f);
    EXPECT_EQ (gainFromDecibelText (" -inf dB"), 0.0f);
    EXPECT_NEAR (gainFromDecibelText ("0"), 1.0f, 1e-6f);
    EXPECT_NEAR (gainFromDecibelText ("-6 dB"), 0.501187f, 1e-4f);
    EXPECT_NEAR (gainFromDecibelText ("+12"), 3.98107f, 1e-4f);
}

TEST (ValueTexts, MasterVolumeReadsAndShowsDecibels)
{
    HostNames::begin();
    HostFloat gain (juce::ParameterID { "gain", 1 }, "Master Volume", masterGainRange(), 1.0f,
                    juce::AudioParameterFloatAttributes()
                        .withLabel ("dB")
                        .withStringFromValueFunction (gainDecibelText)
                        .withValueFromStringFunction (gainFromDecibelText));
    EXPECT_NEAR (host (gain).getDefaultValue(), 60.0f / 72.0f, 1e-5f);
    EXPECT_EQ (host (gain).getText (host (gain).getDefaultValue(), 0), juce::String ("0.0"));
    EXPECT_EQ (host (gain).getText (0.0f, 0), juce::String ("-inf"));
    EXPECT_NEAR (host (gain).getValueForText ("-6 dB"), gainToNormalised (0.501187f), 1e-4f);
    EXPECT_EQ (host (gain).getValueForText ("-inf"), 0.0f);
}

TEST (ValueTexts, SendKnobMakers)
{
    HostNames::begin();
    const auto lowCut = makeLowCutKnob ("t0_reverb_lowcut", "Track 1 Reverb Low Cut");
    EXPECT_EQ (lowCut->getParameterID(), juce::String ("t0_reverb_lowcut"));
    EXPECT_EQ (lowCut->getVersionHint(), 1);
    EXPECT_EQ (lowCut->getName (100), juce::String ("T1 Rev Low Cut"));
    EXPECT_EQ (lowCut->get(), 0.0f);
    EXPECT_EQ (lowCut->range.interval, 0.001f);
    EXPECT_EQ (host (*lowCut).getText (0.0f, 0), juce::String ("OFF"));
    EXPECT_EQ (host (*lowCut).getText (0.51f, 0), juce::String ("155 Hz"));
    // An installed text still wins.
    lowCut->hostText = [] (float) { return juce::String ("HOST"); };
    EXPECT_EQ (host (*lowCut).getText (0.51f, 0), juce::String ("HOST"));

    const auto side = makeDelaySideKnob ("t0_delay_side", "Track 1 Delay Side");
    EXPECT_EQ (host (*side).getText (0.0f, 0), juce::String ("SAME"));
    EXPECT_EQ (host (*side).getText (1.5f / 27.0f, 0), juce::String ("1/128"));
    EXPECT_EQ (host (*side).getText (12.5f / 27.0f, 0), juce::String ("1/4"));
    EXPECT_EQ (host (*side).getText (26.5f / 27.0f, 0), juce::String ("2/1"));
    EXPECT_EQ (host (*side).getText (1.0f, 0), juce::String ("2/1"));
}
