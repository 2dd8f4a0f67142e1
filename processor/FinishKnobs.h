#pragma once

// The FINISH front-panel knobs as host parameters: a choice parameter for a
// knob with named choices, a float 0..1 for every other knob.

#include <juce_audio_processors/juce_audio_processors.h>

// Adds FINISH knob 0..55 of track 0..7 under the track's id of the knob's
// effect parameter, named "T<n> Finish <panel> <knob>". The compressor's SC
// starts at T1 on every track but the first, and its TYPE at PUMP.
void addFinishKnob (juce::AudioProcessorValueTreeState::ParameterLayout& layout, unsigned track, unsigned knob);

// Adds FINISH knob 0..55 under id, named prefix, " Finish ", the panel and the
// knob. maskDefaults starts DRIVE, COMP and LIMIT at 0; a choiceDefault of 0
// or more replaces a choice knob's front default. The caller passes only
// knobs that have a parameter.
void addFinishKnobNamed (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& prefix, unsigned knob, bool maskDefaults, int choiceDefault);
