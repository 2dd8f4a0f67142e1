// Stand-ins for operations that neighbouring topics build (effect values and
// chain jobs, transport and launches, MIDI input and output). Each does the
// least the block path needs to run and sound; this file goes away when the
// real ones arrive.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

void Processor::updateTransport() {}
void Processor::handleMidi (juce::MidiBuffer&, std::uint32_t) {}
std::uint32_t Processor::launchOffsetInBlock (std::uint32_t samples) const { return samples; }
void Processor::launchReady (std::uint32_t, bool) {}
