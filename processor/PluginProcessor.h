#pragma once

// The instrument's audio processor. Hosted by the stand-alone wrapper or a
// plug-in wrapper; its methods are spread over topic files in this folder.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

enum class FxParam : std::int32_t;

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

    // Effect parameters: the table's id, label and tooltip of a row; "none",
    // "" and "" for a number outside the table.
    static const char* fxParamId (FxParam p);
    static const char* fxParamLabel (FxParam p);
    static const char* fxParamTooltip (FxParam p);
    // Host id of an effect parameter: "t", the track counted from 0, "_" and
    // the table id for tracks 0 to 7; "mfx_" and the table id for track 8, the
    // mask rack.
    static juce::String stageParamId (int track, FxParam p);

    // The parameter under a knob: knob 0..7 of the panel whose first knob is
    // group; FINISH front-panel knob 0..55; flagship FILTER knob 0..63. The
    // table's "no parameter" (507) for a place that edits nothing.
    static FxParam knobParam (FxParam group, unsigned knob);
    static FxParam finishParam (unsigned knob);
    static FxParam filterFlagshipParam (unsigned knob);

    // "+5", "0", "-5".
    static juce::String transposeText (int semitones);
    // The value held to 0..1 as a whole percentage, "50%".
    static juce::String maskText (float value);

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
