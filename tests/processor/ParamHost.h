#pragma once

// A bare processor that takes a parameter layout, so tests can see the
// parameters a layout holds, in order, as a host would.

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavrotest
{
class ParamHost : public juce::AudioProcessor
{
public:
    explicit ParamHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Parameter i of the layout, in the order of addition.
    juce::AudioProcessorParameter& at (int i) const { return *getParameters()[i]; }
    juce::RangedAudioParameter* find (const juce::String& id) const { return state.getParameter (id); }

    juce::AudioProcessorValueTreeState state;
};
} // namespace kavrotest
