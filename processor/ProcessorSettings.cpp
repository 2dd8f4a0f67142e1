// Instrument settings the processor reads at construction and when it prepares to play.

#include "processor/PluginProcessor.h"

#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

bool Processor::storedMuteSilencesTails()
{
    return instrumentPreferences().getBoolValue ("muteSilencesTails", true);
}

bool Processor::storedNoteLockWrite()
{
    return instrumentPreferences().getBoolValue ("noteLockWrite", false);
}

bool Processor::storedLanesPostFx()
{
    return instrumentPreferences().getBoolValue ("lanesPostFx", false);
}

int Processor::storedSampleTap()
{
    // Sampling always taps after the effects; the stored choice is not read.
    return 1;
}

int Processor::machineMidiMode()
{
    return juce::jlimit (0, 3, instrumentPreferences().getIntValue ("midiMode", 3));
}

void Processor::applyMachineMidiMode()
{
    if (backgroundInstance)
        return;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == "midiMode")
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (static_cast<float> (machineMidiMode())));
            return;
        }
}
