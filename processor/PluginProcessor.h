#pragma once

// The instrument's audio processor. Hosted by the stand-alone wrapper or a
// plug-in wrapper; its methods are spread over topic files in this folder.

#include <juce_audio_processors/juce_audio_processors.h>

class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Opens the session log for this processor; the second call does nothing.
    void startReportSession();

    static constexpr int maxInputChannels = 32;

    // Everything that sounds for one pattern slot (ProcessorGraph.h).
    struct Graph;
    // Shared resources of one multishape engine; a graph keeps two sets of nine.
    struct MultiShapeResources;

    // One row of note-stage locks (8 tracks x 507 effect parameters), every
    // entry NaN (no lock); built once, copied into every new graph.
    static const float* noNoteStageLocks() noexcept;

private:
    static BusesProperties makeBuses();

    bool reportStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
