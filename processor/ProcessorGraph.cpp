#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <limits>

const float* Processor::noNoteStageLocks() noexcept
{
    static const auto row = [] {
        std::array<float, Graph::kTracks * Graph::kStageParams> r {};
        r.fill (std::numeric_limits<float>::quiet_NaN());
        return r;
    }();
    return row.data();
}

void Processor::Graph::MidiOutTrack::reset()
{
    for (unsigned k = 0; k < cc.size(); ++k)
        cc[k] = engine::midiout::defaultCc (k);
    for (auto& n : name)
        n = juce::String();
    portId = juce::String();
    portName = juce::String();
    portSlot = 0;
}

Processor::Graph::Graph()
{
    const float* none = Processor::noNoteStageLocks();
    for (auto& row : noteStageLocks)
        std::copy_n (none, kTracks * kStageParams, &row[0][0]);
    for (auto& image : pushedParams)
        image.fill (255);
    for (auto& image : layerImages)
        image.fill (255);
    shell.mirror = &layerShell;
}

Processor::Graph::~Graph() = default;
