#include "processor/ValueTexts.h"

#include "engine/machines/ensemble/Sampler.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/Time.h"
#include "fx/dual/ValueText.h"
#include "fx/mixinteract/MixInteract.h"
#include "fx/reverb/Catalogue.h"
#include "fx/timbre/TypeNames.h"
#include "processor/HostParams.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kOffBelow = 0.02f; // the bottom of the send knobs' travel is off

// Where a knob stands above its off zone, 0..1.
float aboveOff (float value)
{
    return std::clamp ((value - kOffBelow) / 0.98f, 0.0f, 1.0f);
}

juce::String formatted (const char* format, double value)
{
    char buffer[48];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

std::unique_ptr<HostFloat> makeSendKnob (const juce::String& id, const juce::String& name,
                                         std::function<juce::String (float, int)> text)
{
    return std::make_unique<HostFloat> (juce::ParameterID { id, 1 }, name,
                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 0.0f,
                                        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text)));
}
} // namespace

juce::String delayModelText (int value, int)
{
    return qv::fx::delay::modelName (static_cast<qv::fx::delay::Model> (std::clamp (value, 0, 16)));
}

juce::String reverbModelText (int value, int)
{
    return qv::fx::reverb::modelName (static_cast<qv::fx::reverb::Model> (std::clamp (value, 0, 11)));
}

juce::String mixModeText (int value, int)
{
    return qv::fx::mixinteract::modeName (static_cast<qv::fx::mixinteract::Mode> (std::clamp (value, 0, 4)));
}

juce::String shapeModuleText (int value, int)
{
    if (value > 20)
        return "EMPTY";
    return qv::fx::timbre::typeName (static_cast<qv::fx::timbre::Type> (std::max (value, 0)));
}

juce::String motionModuleText (int value, int)
{
    const auto& types = qv::fx::timbre::g_motionTypes;
    const auto index = (value >= 0 && value < static_cast<int> (types.size())) ? static_cast<std::size_t> (value) : 0u;
    return qv::fx::timbre::typeName (types[index]);
}

juce::String sampleModeText (int value, int)
{
    return engine::sample::Sampler::modeName (std::clamp (value, 0, 9));
}

juce::String sampleChopText (int value, int)
{
    return value > 0 ? "HITS" : "GRID";
}

juce::String sampleEngineText (int value, int)
{
    if (value == 1)
        return "VOLQ";
    return value >= 2 ? "ZURADOVURA" : "SAMPLER";
}

juce::String filterModelText (int value, int)
{
    static const char* const names[] = { "OFF",     "SLITHER", "TWIN",  "CROSS",  "CASCADE", "HOLLOW",
                                         "FORMANT", "PHASE",   "SPIRAL", "DUAL",  "FILTER" };
    return names[std::clamp (value, 0, 10)];
}

juce::String gainDecibelText (float value, int)
{
    if (! (value > 0.0f))
        return "-inf";
    return formatted ("%.1f", static_cast<double> (20.0f * std::log10 (value)));
}

juce::String lowCutText (float value, int)
{
    if (value < kOffBelow)
        return "OFF";
    return formatted ("%.0f Hz", static_cast<double> (30.0f * std::pow (26.666666f, aboveOff (value))));
}

juce::String speedShiftText (float value, int)
{
    return qv::fx::dual::valueText (3, 5, value, 48000.0f);
}

juce::String fmDepthText (float value, int)
{
    return qv::fx::dual::valueText (3, 6, value, 48000.0f);
}

juce::String bleedText (float value, int)
{
    if (value < kOffBelow)
        return "OFF";
    float db = -40.0f * (1.0f - aboveOff (value));
    if (db > -0.05f)
        db = 0.0f; // never "-0.0 dB"
    return formatted ("%.1f dB", static_cast<double> (db));
}

juce::String maskOrOffText (float value, int)
{
    return value <= 0.0f ? juce::String ("OFF") : Processor::maskText (value);
}

float gainFromNormalised (float x)
{
    if (! (x > 0.0f))
        return 0.0f;
    return std::pow (10.0f, (72.0f * x - 60.0f) / 20.0f);
}

float gainToNormalised (float gain)
{
    if (! (gain > 0.0f))
        return 0.0f;
    return std::clamp ((20.0f * std::log10 (gain) + 60.0f) / 72.0f, 0.0f, 1.0f);
}

juce::NormalisableRange<float> masterGainRange()
{
    return juce::NormalisableRange<float> (
        0.0f, 3.98107f, [] (float, float, float x) { return gainFromNormalised (x); },
        [] (float, float, float gain) { return gainToNormalised (gain); });
}

float gainFromDecibelText (const juce::String& text)
{
    if (text.trim().startsWithIgnoreCase ("-inf"))
        return 0.0f;
    return std::pow (10.0f, text.getFloatValue() / 20.0f);
}

std::unique_ptr<HostFloat> makeLowCutKnob (const juce::String& id, const juce::String& name)
{
    return makeSendKnob (id, name, lowCutText);
}

std::unique_ptr<HostFloat> makeDelaySideKnob (const juce::String& id, const juce::String& name)
{
    return makeSendKnob (id, name, [] (float value, int) {
        char buffer[24];
        qv::fx::delay::sideText (value, buffer, sizeof (buffer));
        return juce::String (buffer);
    });
}
