// Stand-in until undo capture exists: the end of a decision is not yet recorded.

#include "processor/PluginProcessor.h"

void Processor::endDecision() {}
