// Small value texts the sequencer pages and the host parameters share.

#include "processor/PluginProcessor.h"

juce::String Processor::transposeText (int semitones)
{
    return semitones > 0 ? "+" + juce::String (semitones) : juce::String (semitones);
}
