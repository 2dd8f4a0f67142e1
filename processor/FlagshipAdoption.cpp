// A track's FILTER or DELAY stage taken over by its flagship model when a
// flagship editor opens, and the panel a stage shows.

#include "processor/PluginProcessor.h"

#include "processor/FxParam.h"

#include <cmath>

void Processor::setStagePanel (int track, int stage, int panel)
{
    panel = std::max (panel, 0);
    if (track == 8)
    {
        const int module = rackModuleOf (stage);
        if (module < 0 || module > 4)
            return;
        rackPanels[static_cast<std::size_t> (module)] = std::min (panel, std::max (rackPanelCount (module) - 1, 0));
        return;
    }
    if (track < 0 || track > 7 || stage < 0 || stage > 7)
        return;
    if (stage == 0)
    {
        setSynthPanel (track, panel);
        return;
    }
    stagePanels[static_cast<std::size_t> (track)][static_cast<std::size_t> (stage)]
        = std::min (panel, std::max (stagePanelCount (track, stage) - 1, 0));
}

bool Processor::adoptFlagship (int track, int stage)
{
    if (track < 0 || track > 7 || (stage != 3 && stage != 5))
        return false;
    auto hostOf = [this, track] (FxParam p) { return parameters->getParameter (stageParamId (track, p)); };
    auto get = [&] (FxParam p) -> float {
        auto* host = hostOf (p);
        return host != nullptr ? host->convertFrom0to1 (host->getValue()) : 0.0f;
    };
    const int model = static_cast<int> (std::nearbyint (get (fxParam (stage == 3 ? 119 : 0))));
    const bool flagship = stage == 3 ? model >= 10 : model == 16;
    if (flagship)
        return true;
    endDecision();
    hiddenToCurrent (static_cast<unsigned> (stage), get, [&] (FxParam p, float v) {
        if (auto* host = hostOf (p))
        {
            host->beginChangeGesture();
            host->setValueNotifyingHost (host->convertTo0to1 (v));
            host->endChangeGesture();
        }
    });
    setStagePanel (track, stage, 0);
    endDecision();
    return true;
}
