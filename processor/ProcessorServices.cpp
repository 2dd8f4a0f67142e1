// Tempo undo and the message thread's small services: what the audio thread,
// the controller or the pattern worker only asked for is carried out here.
//
// Tempo undo: for six seconds after the tempo changed, and while nothing else
// was edited, an undo takes the tempo back to where it was before the latest
// burst of changes, at the next bar line.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <cmath>

namespace
{
constexpr double kTempoUndoWindow = 6.0; // seconds
constexpr double kLongAgo = -1.0e9;

double hiResSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

// Two decimals, none when the tempo is within 0.005 of a whole number.
juce::String tempoText (float bpm)
{
    const double whole = std::round (static_cast<double> (bpm));
    if (std::abs (bpm - whole) < 0.005)
        return juce::String (static_cast<int> (whole));
    return juce::String (static_cast<double> (bpm), 2);
}
} // namespace

double Processor::tempoClockNow() const
{
    return tempoClock != nullptr ? tempoClock() : hiResSeconds();
}

Processor::TempoUndoState Processor::tempoUndoable() const
{
    const double since = tempoClockNow() - tempoChangeTime.load();
    const bool open = undoTempo.load() > 0.0f && since < kTempoUndoWindow && editCount.load() == tempoEditMark.load();
    return { open, since };
}

bool Processor::tempoUndo()
{
    const auto state = tempoUndoable();
    if (! state.undoable || pendingTempo.load() > 0.0f)
        return false;
    const float back = undoTempo.load();
    pendingTempoApplied.exchange (false);
    pendingTempo.exchange (back);
    tempoChangeTime.exchange (kLongAgo);
    flashMessageFor ("TEMPO BACK TO " + tempoText (back) + " AT THE BAR", 1.5);
    return true;
}

void Processor::serviceTempoUndo()
{
    // 1. The audio thread reached the bar line: the pending tempo becomes the tempo.
    const float pending = pendingTempo.load();
    if (pendingTempoApplied.load() && pending > 0.0f)
    {
        if (auto* tempo = parameters != nullptr ? parameters->getParameter ("tempo") : nullptr)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (tempo))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (pending));
        lastTempo = pending;
        undoTempo.store (-1.0f);
        pendingTempo.store (-1.0f);
        pendingTempoApplied.store (false);
        return;
    }
    // 2. Still waiting for the bar line.
    if (pending > 0.0f)
        return;

    // 3. Watch the tempo.
    float current = 120.0f;
    if (parameters != nullptr)
        if (auto* raw = parameters->getRawParameterValue ("tempo"))
            current = raw->load();
    if (lastTempo < 0.0f)
        lastTempo = current;
    if (std::abs (current - lastTempo) > 0.0001f)
    {
        const double now = tempoClockNow();
        // A knob turned for a while keeps the tempo from before the turning began.
        if (now - tempoChangeTime.load() >= kTempoUndoWindow)
            undoTempo.store (lastTempo);
        tempoChangeTime.store (now);
        lastTempo = current;
        tempoEditMark.store (editCount.load());
    }
}

void Processor::serviceEnergyReset()
{
    if (energyResetRequest.exchange (false))
        setGlobalEnergy (0.0f);
}

void Processor::setGlobalEnergy (float value)
{
    if (parameters == nullptr)
        return;
    if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter ("energy")))
        param->setValueNotifyingHost (param->convertTo0to1 (juce::jlimit (-1.0f, 1.0f, value)));
}

void Processor::serviceDefaultsRequest()
{
    const int value = machineDefaultsRequest.exchange (-1);
    if (value < 0)
        return;
    if (value < 8)
    {
        loadMachineDefaults (value, false);
        forgetLoadedPageName (value, 0);
    }
    else if (value < 16)
    {
        loadMachineDefaults (value - 8, true);
        forgetLoadedPageName (value - 8, 0);
        clearTrackAutomation (value - 8);
    }
    else if (! machineChosen (value - 16))
        forgetLoadedPageName (value - 16, 0);
}

void Processor::serviceAudioSaveRequest()
{
    const int value = audioSaveRequest.exchange (0);
    if (value == 0)
        return;
    if (value == 1)
    {
        if (startAudioSave())
            flashMessage ("AUDIO SAVE  " + audioSaveFolderName().toUpperCase());
        else
            flashMessage ("AUDIO SAVE  COULD NOT OPEN THE FILES");
        return;
    }
    stopAudioSave();
    flashMessage ("AUDIO " + audioSaveResult());
}
