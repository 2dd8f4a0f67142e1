// Stand-ins for neighbouring services that the machine table, machine changes
// and the random kit call, until their owners provide them.

#include "processor/FxParam.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/MachineFactory.h"

#include <algorithm>

void Processor::captureMachineMemory (int) {}

void Processor::forgetMachineMemory (int track)
{
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return;
    for (int t = 0; t < 8; ++t)
        if (track < 0 || track == t)
            graph->machineMemory[static_cast<std::size_t> (t)].clear();
}

bool Processor::machineRemembered (int, std::uint16_t) { return false; }
void Processor::pickSampleForSamplerMachine (int) {}
void Processor::applyLayerEngines() {}
bool Processor::isConvolveParam (FxParam p) { return fxIndex (p) >= 287 && fxIndex (p) <= 304; }
bool Processor::convolveMovementSlot (FxParam, int&, int&) { return false; }
FxParam Processor::multiShapeParamStatic (int, int) { return kFxNone; }
bool Processor::projectHasSample() const { return false; }

juce::File Processor::machineDefaultsFile() const
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KAVRO")
        .getChildFile ("machine-defaults.xml");
}

bool settleAcidUnset (std::array<std::uint8_t, 328>& image)
{
    auto machine = engine::createMachine (2804, 0);
    if (machine == nullptr)
        return false;
    const auto defaults = machine->wideDefaults();
    auto unset = [&image] (int first) {
        for (int i = first; i < first + 8; ++i)
            if (image[static_cast<std::size_t> (i)] != 64)
                return false;
        return true;
    };
    auto fill = [&] (int i) { image[static_cast<std::size_t> (i)] = defaults[static_cast<std::size_t> (i)]; };
    bool settled = false;
    if (unset (16))
    {
        for (int i = 16; i < 24; ++i)
            fill (i);
        settled = true;
    }
    if (unset (24))
    {
        for (int i = 24; i < 32; ++i)
            fill (i);
        settled = true;
    }
    else if (image[27] == 0 && image[31] == 0)
    {
        fill (27);
        fill (31);
        settled = true;
    }
    return settled;
}

juce::String Processor::trackParamText (int, int, int) const { return {}; }

float Processor::labelValue (FxParam p) const
{
    const int track = selectedTrack.load();
    if (graph == nullptr || ! fxValid (p))
        return 0.0f;
    return track >= 8 ? rackValue (p) : fxValue (*graph, track, p);
}

bool Processor::surfaceOnLayer() const { return false; }
int Processor::layerPanel (int) const { return 0; }



int Processor::rackModuleOf (int stage)
{
    switch (stage)
    {
        case 2: return 0;
        case 3: return 1;
        case 5: return 2;
        case 6: return 3;
        case 7: return 4;
        default: return 5;
    }
}

int Processor::rackPanelCount (int) const { return 1; }
int Processor::stageMovementPanel (int, int, int panel) const { return panel; }
