// The message-thread pass that follows the blocks, the parameter listener
// that marks the project edited, and the audio thread's load figures.

#include "processor/PluginProcessor.h"

#include <chrono>

void Processor::handleAsyncUpdate()
{
    // A preview instance serves a browser; it never runs the pass.
    if (previewInstance)
        return;
    applyPanelWrites();
    // The services of the pass in their fixed order; those of topics still to
    // come (controller surfaces, presets, history, sampling, conduct layers,
    // the stand-alone save) join as they become part of the instrument.
    serviceDefaultsRequest();
    serviceTempoUndo();
    serviceMidiLearn();
    serviceMidiOutInputs();
    serviceMidiLatency();
    serviceFoldTake();
    serviceTrackTitles();
    serviceEnergyReset();
    serviceAudioSaveRequest();
    serviceConductMotion();
    serviceEvolveHistory();
    // A machine chosen through a track's host parameter is installed here.
    applyMachineChanges();
    rebuildPadLayout();
}

void Processor::parameterChanged (const juce::String& parameterID, float)
{
    edited.exchange (true);
    editCount.fetch_add (1);
    // A track's machine selector: the machine change is applied by the next pass.
    if (parameterID.endsWith ("_machine") && ! previewInstance)
        triggerAsyncUpdate();
}

Processor::AudioLoad Processor::performance() const
{
    AudioLoad figures;
    figures.load = load.load();
    figures.loadSmoothed = loadSmoothed.load();
    figures.loadWorst = loadWorst.load();
    const auto worstAt = loadWorstTime.load();
    if (worstAt != 0)
    {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        figures.secondsSinceWorst = static_cast<double> (now - worstAt) * 1e-9;
    }
    figures.pieceCount = pieceCount.load();
    figures.over50 = over50.load();
    figures.over80 = over80.load();
    figures.dropouts = dropouts.load();
    figures.pieceSamples = pieceSamples.load();
    figures.sampleRate = sampleRate;
    return figures;
}

void Processor::resetPerformance()
{
    loadWorst.store (0.0);
    loadWorstTime.store (0);
    pieceCount.store (0);
    over50.store (0);
    over80.store (0);
    dropouts.store (0);
}
