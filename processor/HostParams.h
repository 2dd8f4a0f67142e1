#pragma once

// The four kinds of host parameter. Each is the matching JUCE parameter with
// two changes: its name is the short host name of the long name it is given
// (HostNames::make, in order of construction), and the float and integer
// kinds carry hostText, a replaceable value-text function that, once set,
// decides the texts hosts and the program's own views show. HostFloat also has
// a default text (plain) for parameters that were given none, and reads typed
// text back through an installed hostText by search.
//
// hostText is assigned while the processor is constructed, before any host or
// other thread sees the parameter; after that it is only read.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class HostFloat : public juce::AudioParameterFloat
{
public:
    HostFloat (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
               float defaultValue, const juce::String& label);
    HostFloat (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
               float defaultValue, const juce::AudioParameterFloatAttributes& attributes = {});
    ~HostFloat() override;

    // attributes with this parameter's text and value steps in place of their
    // own functions, which the steps still call when no hostText is set.
    juce::AudioParameterFloatAttributes wrapped (const juce::AudioParameterFloatAttributes& attributes);

    // The text of a value when neither hostText nor the attributes give one:
    // a percentage on a range within -1..1 without a unit, kHz from 1000 Hz,
    // else the value with a few decimals and the unit.
    juce::String plain (float value) const;

    // Text of a plain value; empty until something installs one.
    std::function<juce::String (float)> hostText;

private:
    static juce::AudioParameterFloatAttributes wrap (HostFloat* self, const juce::AudioParameterFloatAttributes& attributes);
    float valueOfText (const juce::String& text) const;
};

class HostInt : public juce::AudioParameterInt
{
public:
    HostInt (const juce::ParameterID& id, const juce::String& name, int minimum, int maximum, int defaultValue,
             const juce::AudioParameterIntAttributes& attributes = {});
    ~HostInt() override;

    // attributes with this parameter's text step in place of their own
    // value-to-text function; typed text is read as the attributes say.
    juce::AudioParameterIntAttributes wrapped (const juce::AudioParameterIntAttributes& attributes);

    std::function<juce::String (int)> hostText;

private:
    static juce::AudioParameterIntAttributes wrap (HostInt* self, const juce::AudioParameterIntAttributes& attributes);
};

class HostChoice : public juce::AudioParameterChoice
{
public:
    HostChoice (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex);
    ~HostChoice() override;
};

class HostBool : public juce::AudioParameterBool
{
public:
    HostBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue);
    ~HostBool() override;
};
