// Stand-in for a neighbour of the undo history that has not landed yet:
// installing a layer on a track (the layer pool's work).

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"

#include "engine/machines/ensemble/Zuradovura.h"

void Processor::landLayer (int track, int layerEngine, const std::array<std::uint8_t, 328>& knobs,
                           std::shared_ptr<const engine::zuradovura::Asset> asset)
{
    if (track < 0 || track > 7)
        return;
    auto set = [this] (const juce::String& id, float value) {
        if (auto* p = parameters->getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    set (stageParamId (track, fxParam (498)), static_cast<float> (layerEngine));
    for (int k = 0; k < static_cast<int> (knobs.size()); ++k)
        set (layerParamId (track, k), static_cast<float> (knobs[static_cast<std::size_t> (k)]));
    const juce::ScopedLock hold (stateLock);
    if (graph != nullptr)
        graph->layerShell.tracks[static_cast<std::size_t> (track)].setZuradovuraAsset (std::move (asset));
}
