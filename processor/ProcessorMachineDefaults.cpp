// Loading a track's machine defaults: the stored defaults of its machine when
// there are any, else the machine's own, written through the track's knob
// parameters so the host and the views follow.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/MachineFactory.h"

#include <algorithm>

bool Processor::haveMachineDefaults (std::uint16_t id) const
{
    return machineDefaults.find (id) != machineDefaults.end();
}

void Processor::loadMachineParams (int track, const std::array<std::uint8_t, 328>& image, bool)
{
    if (track < 0 || track > 7 || parameters == nullptr)
        return;
    for (int m = 0; m < 328; ++m)
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter (trackParamId (track, m))))
            param->setValueNotifyingHost (
                param->convertTo0to1 (static_cast<float> (std::min<int> (image[static_cast<std::size_t> (m)], 127))));
}

void Processor::loadMachineDefaults (int track, bool vary)
{
    if (track < 0 || track > 7)
        return;
    std::uint16_t id = 0;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
            id = graph->shell.tracks[static_cast<std::size_t> (track)].machineKind;
    }
    if (id == 0)
        return;
    std::array<std::uint8_t, 328> image {};
    if (auto stored = machineDefaults.find (id); stored != machineDefaults.end())
        image = stored->second;
    else if (auto machine = engine::createMachine (id, 0))
    {
        const auto wide = machine->wideDefaults();
        std::copy (wide.begin(), wide.begin() + 328, image.begin());
    }
    else
        return;
    loadMachineParams (track, image, vary || id == 2835 || id == 2836);
}
