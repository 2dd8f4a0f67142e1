#include "processor/HostParams.h"

#include "processor/HostNames.h"

#include <charconv>
#include <cmath>

namespace
{
// The number in a typed or shown text, read after dropping everything but
// digits, signs and the decimal point ("250 Hz" is 250, "-6.0 dB" is -6).
float numberIn (const juce::String& text)
{
    return text.retainCharacters ("-+0123456789.").getFloatValue();
}

juce::String fixed (float value, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (value), std::chars_format::fixed,
                                  decimals);
    return juce::String (buffer, static_cast<size_t> (r.ptr - buffer));
}

juce::String cut (const juce::String& text, int maximumLength)
{
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}
} // namespace

//==============================================================================
HostFloat::HostFloat (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
                      float defaultValue, const juce::String& label)
    : HostFloat (id, name, range, defaultValue, juce::AudioParameterFloatAttributes().withLabel (label))
{
}

HostFloat::HostFloat (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
                      float defaultValue, const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (id, HostNames::make (name), range, defaultValue, wrap (this, attributes))
{
}

HostFloat::~HostFloat() = default;

juce::AudioParameterFloatAttributes HostFloat::wrapped (const juce::AudioParameterFloatAttributes& attributes)
{
    return wrap (this, attributes);
}

// Static so that the base class can be given the result before this object
// exists: the functions only hold the pointer until JUCE calls them.
juce::AudioParameterFloatAttributes HostFloat::wrap (HostFloat* self, const juce::AudioParameterFloatAttributes& attributes)
{
    auto given = attributes.getStringFromValueFunction();
    auto read = attributes.getValueFromStringFunction();

    return attributes
        .withStringFromValueFunction ([self, given] (float value, int maximumLength) {
            juce::String text;
            if (self->hostText)
                text = self->hostText (value);
            else if (given)
                text = given (value, maximumLength);
            else
                text = self->plain (value);
            return cut (text, maximumLength);
        })
        .withValueFromStringFunction ([self, read] (const juce::String& text) {
            if (! self->hostText && read)
                return read (text);
            return self->valueOfText (text);
        });
}

float HostFloat::valueOfText (const juce::String& text) const
{
    const float typed = numberIn (text);
    if (! hostText)
        return typed;

    // The installed text may be any function of the value, so look for the
    // value whose text shows the number closest to the one typed.
    float best = 0.0f;
    float distance = 1e30f;
    for (int j = 0; j <= 1000; ++j)
    {
        const float candidate = static_cast<float> (j) / 1000.0f;
        const float d = std::abs (numberIn (hostText (candidate)) - typed);
        if (d < distance)
        {
            distance = d;
            best = candidate;
        }
    }
    return best;
}

juce::String HostFloat::plain (float value) const
{
    const auto label = getLabel().trim();
    const float start = range.start;
    const float end = range.end;

    if (label.isEmpty() && start >= -1.0f && end <= 1.0f)
        return juce::String (static_cast<int> (std::nearbyint (value * 100.0f))) + "%";

    if (value >= 1000.0f && label == "Hz")
        return fixed (value / 1000.0f, 2) + " kHz";

    int decimals = 2;
    if (label == "ms" || label == "dB")
        decimals = 1;
    else if (end - start >= 200.0f)
        decimals = 0;
    else if (end - start >= 20.0f)
        decimals = 1;

    auto text = fixed (value, decimals);
    if (label == ":1")
        return text + ":1";
    if (label.isNotEmpty())
        return text + " " + label;
    return text;
}

//==============================================================================
HostInt::HostInt (const juce::ParameterID& id, const juce::String& name, int minimum, int maximum, int defaultValue,
                  const juce::AudioParameterIntAttributes& attributes)
    : juce::AudioParameterInt (id, HostNames::make (name), minimum, maximum, defaultValue, wrap (this, attributes))
{
}

HostInt::~HostInt() = default;

juce::AudioParameterIntAttributes HostInt::wrapped (const juce::AudioParameterIntAttributes& attributes)
{
    return wrap (this, attributes);
}

juce::AudioParameterIntAttributes HostInt::wrap (HostInt* self, const juce::AudioParameterIntAttributes& attributes)
{
    auto given = attributes.getStringFromValueFunction();
    return attributes.withStringFromValueFunction ([self, given] (int value, int maximumLength) {
        juce::String text;
        if (self->hostText)
            text = self->hostText (value);
        else if (given)
            text = given (value, maximumLength);
        else
            text = juce::String (value);
        return cut (text, maximumLength);
    });
}

//==============================================================================
HostChoice::HostChoice (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& choices,
                        int defaultIndex)
    : juce::AudioParameterChoice (id, HostNames::make (name), choices, defaultIndex)
{
}

HostChoice::~HostChoice() = default;

HostBool::HostBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue)
    : juce::AudioParameterBool (id, HostNames::make (name), defaultValue)
{
}

HostBool::~HostBool() = default;
