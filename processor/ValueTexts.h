#pragma once

// Value texts of host parameters that show a word or a unit instead of a bare
// number, in the form JUCE's parameter attributes take them (value and the
// longest text wanted, which these ignore: the host parameter kinds cut the
// result). The master volume's range and typed-text reading, and two makers of
// whole float parameters around a text, live here as well.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class HostFloat;

// Integer texts.
juce::String delayModelText (int value, int maximumLength);   // delay model name, value held to 0..16
juce::String reverbModelText (int value, int maximumLength);  // reverb model name, value held to 0..11
juce::String mixModeText (int value, int maximumLength);      // "STACK", "XFADE", "A>B", "B>A", "ALT"
juce::String shapeModuleText (int value, int maximumLength);  // timbre type name; "EMPTY" above 20
juce::String motionModuleText (int value, int maximumLength); // "SPHERE", "GHOST", "KINTSUGI", "METAMORPH"
juce::String sampleModeText (int value, int maximumLength);   // "FWD" ... "SMEAR"
juce::String sampleChopText (int value, int maximumLength);   // "GRID", "HITS"
juce::String sampleEngineText (int value, int maximumLength); // "SAMPLER", "VOLQ", "ZURADOVURA"
juce::String filterModelText (int value, int maximumLength);  // "OFF", "SLITHER" ... "DUAL", "FILTER"

// Float texts of plain values.
juce::String gainDecibelText (float value, int maximumLength); // "-inf", "-6.0" (the unit label adds "dB")
juce::String lowCutText (float value, int maximumLength);      // "OFF", "30 Hz" ... "800 Hz"
juce::String speedShiftText (float value, int maximumLength);  // "0 ST (x1.00)", "+12 ST (x2.00)"
juce::String fmDepthText (float value, int maximumLength);     // "100 %" at the middle
juce::String bleedText (float value, int maximumLength);       // "OFF", "-40.0 dB" ... "0.0 dB"
juce::String maskOrOffText (float value, int maximumLength);   // "OFF", "50%"

// The master volume: linear gain 0 to +12 dB (3.98107) on a travel that spans
// -60 dB to +12 dB, silence at the very bottom; 0 dB sits at 60/72.
float gainFromNormalised (float x);
float gainToNormalised (float gain);
juce::NormalisableRange<float> masterGainRange();
// Typed decibels to a linear gain: "-inf" in any case is 0, "-6 dB" about 0.501.
float gainFromDecibelText (const juce::String& text);

// A float 0..1 (steps of 0.001) shown as a send low cut, default 0 (off).
std::unique_ptr<HostFloat> makeLowCutKnob (const juce::String& id, const juce::String& name);
// A float 0..1 (steps of 0.001) shown as the delay's SIDE division, default 0 (SAME).
std::unique_ptr<HostFloat> makeDelaySideKnob (const juce::String& id, const juce::String& name);
