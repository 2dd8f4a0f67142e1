#include "processor/PluginProcessor.h"
#include "processor/MidiOut.h"
#include "processor/PatternWorker.h"
#include "processor/ProcessorWorkerStates.h"
#include "controller/RemotePanelServer.h"
#include "engine/RenderPool.h"
#include "fx/master/Chain.h"

#include "sampling/InstrumentPreferences.h"
#include "support/Log.h"
#include "support/Share.h"

#include <juce_data_structures/juce_data_structures.h>
#include "window/Window.h"

Processor::BusesProperties Processor::makeBuses()
{
    BusesProperties buses;
    // Only the stand-alone application takes audio input (for sampling and recording).
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        buses = buses.withInput ("Input", juce::AudioChannelSet::discreteChannels (maxInputChannels), false);
    buses = buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    for (int t = 1; t <= 8; ++t)
        buses = buses.withOutput ("Track " + juce::String (t), juce::AudioChannelSet::stereo(), false);
    return buses;
}

namespace
{
thread_local int g_previewConstruction = 0;
} // namespace

Processor::PreviewConstruction::PreviewConstruction() noexcept { ++g_previewConstruction; }
Processor::PreviewConstruction::~PreviewConstruction() { --g_previewConstruction; }
bool Processor::previewConstructionNow() noexcept { return g_previewConstruction > 0; }

Processor::Processor() : juce::AudioProcessor (makeBuses())
{
    questionLauncher = defaultQuestionLauncher();
    conductV3 = instrumentPreferences().getValue ("conductView", "V3") != "CLASSIC";
    sampleTap = storedSampleTap();
    muteSilencesTails = storedMuteSilencesTails();
    noteLockWrite = storedNoteLockWrite();
    lanesPostFx = storedLanesPostFx();
    previewInstance = previewConstructionNow();
    renderPool = std::make_unique<engine::RenderPool>();
    masterChain = std::make_unique<qv::fx::master::Chain>();
    makeBlockParts();
    makeFirstGraph();
    makeParameters();
    startTransport();
    startMidiOut();
    readMachineDefaults();
    bindHostParameters();
    applyMachineChanges();
    rebuildPadLayout();
    projectId = juce::Uuid().toString();
    projectIdChanged();
    // The patterns worker may run its first passes while the rest is made.
    startPatternWorkers();
    getStateInformation (startState);
    startPattern = capturePattern (*graph, true);
    kitSeedAtConstruction = constructionKitSeed();
    if (kitSeedAtConstruction.has_value())
        randomKit (static_cast<unsigned> (*kitSeedAtConstruction));
    startSideWorkers();
    watchProjectParameters();

    // Started by the system to open files: nothing sounds until they are open.
    if (share::launching() && juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        holdForLaunch();
}

Processor::~Processor()
{
    // Remote clients first: the server's threads call into the processor.
    panelServer.reset();
    cancelPendingUpdate();
    // Delayed callbacks hold weak copies of this token; they see it gone first.
    aliveToken.reset();
    share::clearOpenHandler (this);
    share::clearWhenLaunched (this);
    link.reset();
    unwatchProjectParameters();
    stopPatternWorkers();
    midiSender.reset();
    ccIn.reset();
    freeAllGraphs();
    unbindHostParameters();
    waitingToReplace.clear();
    projectSaver = nullptr;
    if (reportStarted)
        report::endSession();
}

const juce::String Processor::getName() const { return "KAVRO"; }
double Processor::getTailLengthSeconds() const { return 8.0; }
bool Processor::acceptsMidi() const { return true; }
bool Processor::producesMidi() const { return true; }
bool Processor::isMidiEffect() const { return false; }

bool Processor::hasEditor() const { return true; }

juce::AudioProcessorEditor* Processor::createEditor()
{
    share::setOpenHandler (this, [this] (const juce::File& file) { openHandedOver (file); });
    return new Window (*this);
}

int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int) { return "Default"; }
void Processor::changeProgramName (int, const juce::String&) {}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (! layout.inputBuses.isEmpty() && layout.inputBuses.getReference (0).size() > 0)
    {
        if (getBusCount (true) == 0 || layout.inputBuses.getReference (0).size() > maxInputChannels)
            return false;
    }

    const auto main = layout.outputBuses.isEmpty() ? juce::AudioChannelSet() : layout.outputBuses.getReference (0);
    if (main != juce::AudioChannelSet::mono() && main != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layout.outputBuses.size(); ++i)
    {
        const auto& bus = layout.outputBuses.getReference (i);
        if (! bus.isDisabled() && bus != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void Processor::startReportSession()
{
    if (reportStarted || report::disabled())
        return;
    reportStarted = true;
    const auto format = juce::String (juce::AudioProcessor::getWrapperTypeDescription (wrapperType));
    const bool plugIn = wrapperType != wrapperType_Standalone && wrapperType != wrapperType_Undefined;
    report::startSession (format, plugIn ? juce::String (juce::PluginHostType().getHostDescription()) : juce::String());
}


juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Processor();
}
