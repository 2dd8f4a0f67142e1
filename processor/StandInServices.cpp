// Stand-ins for services that the track operations and the message thread's
// services call, until their owners provide them: the remembered names of
// loaded page presets, settling a machine choice, and saving the live audio.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

void Processor::forgetLoadedPageName (int track, int page)
{
    if (track >= 0 && track < 8 && page >= 0 && page < static_cast<int> (loadedPageNames[0].size()))
        loadedPageNames[static_cast<std::size_t> (track)][static_cast<std::size_t> (page)].clear();
}

// A newly chosen machine: applied, with its defaults (nothing is remembered yet).
bool Processor::machineChosen (int track)
{
    applyMachineChanges();
    loadMachineDefaults (track, false);
    return false;
}

bool Processor::startAudioSave() { return false; }
void Processor::stopAudioSave() {}
juce::String Processor::audioSaveFolderName() const { return {}; }
juce::String Processor::audioSaveResult() const { return {}; }

// A track's fine tune in cents and whether it follows the global transpose.
void Processor::setTrackTune (int track, float cents)
{
    if (track >= 0 && track < 8)
        trackTune[static_cast<std::size_t> (track)] = cents;
}

// Following the global transpose: 1 always; 0 (the machine decides) and 2 (never) do not force it.
bool Processor::transposeFollows (int track) const
{
    return track >= 0 && track < 8 && transposeFollow[static_cast<std::size_t> (track)].load() == 1;
}

void Processor::setTransposeFollow (int track, bool on)
{
    if (track >= 0 && track < 8)
        transposeFollow[static_cast<std::size_t> (track)].store (on ? 1 : 2);
}
