// Stand-ins for the undo history until it arrives: the history counts as open
// with nothing pending, and a label is only remembered for the next entry.

#include "processor/PluginProcessor.h"

bool Processor::historyOpen() const { return true; }
bool Processor::editPending() const { return false; }
void Processor::commitHistory() {}
void Processor::setHistoryLabel (const juce::String& label) { historyLabel = label; }
