// Stand-ins for neighbouring work that has not landed yet: the undo history's
// decisions and the curve editor.

#include "processor/PluginProcessor.h"

void Processor::endDecision() { decisionsEnded.fetch_add (1); }

void Processor::openCurveEditor() { curveEditorShown.store (true); }

bool Processor::curveEditorButton (int) { return curveEditorShown.load(); }

bool Processor::curveEditorEncoder (int, float, bool) { return curveEditorShown.load(); }
