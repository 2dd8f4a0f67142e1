// Stand-ins for neighbouring work that has not landed yet: the curve editor.

#include "processor/PluginProcessor.h"

void Processor::openCurveEditor() { curveEditorShown.store (true); }

// The knob's own column leaves the curve and closes the movement editor.
bool Processor::curveEditorButton (int button)
{
    if (button == movementEditorColumn.load())
    {
        curveEditorShown.store (false);
        movementEditorColumn.store (-1);
    }
    return true;
}

bool Processor::curveEditorEncoder (int, float, bool) { return curveEditorShown.load(); }
