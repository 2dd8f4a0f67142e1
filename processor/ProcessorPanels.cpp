// Host parameter ids of the track families, the per-track synth panels of the
// current graph's machines, and the movement page and slot of an effect
// parameter.

#include "processor/FxParam.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

namespace
{
juce::String trackPrefix (int track) { return "t" + juce::String (track); }
} // namespace

juce::String Processor::machineParamId (int track) { return trackPrefix (track) + "_machine"; }
juce::String Processor::trackParamId (int track, int wide) { return trackPrefix (track) + "_p" + juce::String (wide); }
juce::String Processor::layerParamId (int track, int knob) { return trackPrefix (track) + "_l" + juce::String (knob); }
juce::String Processor::delaySendParamId (int track) { return trackPrefix (track) + "_delaySend"; }
juce::String Processor::reverbSendParamId (int track) { return trackPrefix (track) + "_reverbSend"; }
juce::String Processor::rackParamId (FxParam p) { return juce::String ("mfx_") + fxParamId (p); }

const juce::StringArray& Processor::freezePositionNames()
{
    static const juce::StringArray names { "Off", "Full", "3/4", "1/2", "1/3", "1/4", "1/6", "1/8" };
    return names;
}

std::int64_t Processor::shellLockMisses() noexcept { return g_shellLockMisses.load(); }

int Processor::synthPanelCount (int track) const
{
    if (track < 0 || track > 7)
        return 1;
    return std::clamp (panelCounts[static_cast<std::size_t> (track)].load(), 1, 41);
}

int Processor::synthPanel (int track) const
{
    if (track < 0 || track > 7)
        return 0;
    return std::clamp (synthPanels[static_cast<std::size_t> (track)].load(), 0, synthPanelCount (track) - 1);
}

void Processor::setSynthPanel (int track, int panel)
{
    if (track < 0 || track > 7)
        return;
    synthPanels[static_cast<std::size_t> (track)].exchange (std::clamp (panel, 0, synthPanelCount (track) - 1));
}

juce::String Processor::synthPanelName (int track, int panel)
{
    if (track < 0 || track > 7 || panel < 0)
        return {};
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return {};
    return juce::String (graph->shell.tracks[static_cast<std::size_t> (track)].panelName (static_cast<unsigned> (panel)));
}

void Processor::refreshPanelCounts()
{
    if (graph == nullptr)
        return;
    const auto& ids = machineTable().ids;
    for (std::size_t t = 0; t < 8; ++t)
    {
        auto& track = graph->shell.tracks[t];
        panelCounts[t].exchange (static_cast<int> (track.panelCount()));
        const auto at = std::find (ids.begin(), ids.end(), track.machineKind);
        panelMachines[t].exchange (at == ids.end() ? -1 : static_cast<int> (at - ids.begin()));
    }
}

std::uint16_t Processor::panelMachineId (int track) const
{
    if (track < 0 || track > 7)
        return 0;
    const int index = panelMachines[static_cast<std::size_t> (track)].load();
    if (index < 0 || index >= machineCount())
        return 0;
    return machineIdForIndex (index);
}

bool Processor::wavetableTrack (int track) const { return panelMachineId (track) == 2703; }

int Processor::synthPanelParam (int track, int panel, int column) const
{
    const int flat = panel * 8 + column;
    if (track < 0 || track > 7)
        return flat;
    const int index = panelMachines[static_cast<std::size_t> (track)].load();
    if (index < 0 || index >= machineCount() || flat < 0 || flat > 327)
        return flat;
    return machinePanelParam (index, panel, column);
}

bool Processor::stageSlotOf (FxParam param, int& page, int& slot)
{
    const int p = fxIndex (param);
    if (isConvolveParam (param))
        return convolveMovementSlot (param, page, slot);
    if (p == 305 || p == 322 || p == 323)
        return false;

    struct Fixed
    {
        int first, last, page, slot; // page -1: carries no movement
    };
    static constexpr Fixed fixed[] = {
        { 208, 211, -1, 0 }, { 390, 399, -1, 0 }, { 425, 425, -1, 0 }, { 462, 464, -1, 0 },
        { 306, 307, 94, 0 }, { 309, 313, 94, 2 }, { 314, 318, 95, 0 }, { 320, 321, 46, 5 },
        { 382, 389, 93, 0 }, { 410, 413, 96, 0 }, { 420, 424, 81, 2 }, { 426, 429, 82, 1 },
        { 430, 437, 85, 0 }, { 438, 445, 86, 0 }, { 446, 453, 83, 0 }, { 454, 461, 84, 0 },
        { 465, 465, 80, 0 }, { 414, 419, 97, 0 },
    };
    for (const auto& f : fixed)
        if (p >= f.first && p <= f.last)
        {
            if (f.page < 0)
                return false;
            page = f.page;
            slot = f.slot + (p - f.first);
            return true;
        }
    if (p > 506 || p < 0)
        return false;
    if (p >= 172 && p <= 179)
        return false;
    if (p >= 136 && p <= 143)
    {
        page = 1;
        slot = p - 136;
        return true;
    }
    if (p >= 220 && p <= 286)
    {
        for (int band = 0; band < 2; ++band)
            for (int k = 0; k < 8; ++k)
                if (fxIndex (multiShapeParamStatic (band, k)) == p)
                {
                    page = 42 + band;
                    slot = k;
                    return true;
                }
        return false;
    }
    if (p == 308)
    {
        page = 81;
        slot = 0;
        return true;
    }
    if (p == 319)
    {
        page = 75;
        slot = 1;
        return true;
    }
    if (p == 466 || (p >= 494 && p <= 497))
        return false;

    // The further movement panels of a stage, found by their first parameter.
    // Movement pages keep their own panel list: one panel per shape slot.
    auto movementPanelFirst = [] (int stage, int n) {
        struct Known
        {
            int stage, panel, first;
        };
        static constexpr Known known[] = {
            { 1, 1, 18 },  { 2, 1, 59 },  { 2, 2, 80 },  { 2, 3, 101 },
            { 3, 1, 180 }, { 3, 2, 188 }, { 3, 3, 200 },
        };
        for (const auto& k : known)
            if (k.stage == stage && k.panel == n)
                return k.first;
        return kFxParams;
    };
    auto further = [&] (int stage, int pageBase) {
        for (int n = 1; n <= 40; ++n)
        {
            const int r = movementPanelFirst (stage, n);
            if (r == kFxParams)
                return false;
            if (p < r || p > r + 7)
                continue;
            page = pageBase + n;
            const int at = p - r;
            if (r == 59 || r == 80 || r == 101) // shape slots B to D: the eighth knob is the mix and leads
                slot = at == 7 ? 0 : at + 1;
            else if (r == 18)
            {
                static constexpr int mixSlots[8] = { 1, 0, 4, 5, 6, 2, 3, 7 };
                slot = mixSlots[at];
            }
            else
                slot = at;
            return true;
        }
        return false;
    };
    auto firstPanel = [&] (int first, int pageNumber) {
        if (p < first || p > first + 7)
            return false;
        page = pageNumber;
        slot = p - first;
        return true;
    };

    if (further (1, 19))
        return true;
    if (p >= 38 && p <= 45)
    {
        page = 2;
        slot = p == 45 ? 0 : p - 37;
        return true;
    }
    return further (2, 31) || firstPanel (120, 3) || further (3, 43) || firstPanel (402, 4) || further (4, 55)
           || firstPanel (1, 5) || further (5, 67) || firstPanel (10, 6) || further (6, 79) || firstPanel (128, 7)
           || further (7, 91);
}

int Processor::stagePanel (int track, int stage) const
{
    // Limits compare unsigned: a count of 0 leaves the stored panel as it is.
    auto limited = [] (int stored, int count) {
        return static_cast<int> (std::min (static_cast<unsigned> (stored), static_cast<unsigned> (count - 1)));
    };
    if (track == 8)
    {
        const int module = rackModuleOf (stage);
        if (module > 4)
            return 0;
        return limited (rackPanels[static_cast<std::size_t> (module)], rackPanelCount (module));
    }
    if (track < 0 || track > 7 || stage < 0 || stage > 7)
        return 0;
    if (stage == 0)
        return synthPanel (track);
    return limited (stagePanels[static_cast<std::size_t> (track)][static_cast<std::size_t> (stage)],
                    stagePanelCount (track, stage));
}

FxParam Processor::surfaceFirstParam() const { return surfaceKnobParam (0); }

FxParam Processor::surfaceKnobParam (int column) const
{
    const int track = selectedTrack.load();
    return stageKnobParam (track, surfaceStage, stagePanel (track, surfaceStage), column);
}

int Processor::surfaceParamIndex (int column) const
{
    const int track = selectedTrack.load();
    if (surfaceOnLayer())
        return layerPanel (track) * 8 + column;
    return synthPanelParam (track, synthPanel (track), column);
}

int Processor::surfaceMovementPage() const
{
    const int track = selectedTrack.load();
    const int r = stageMovementPanel (track, surfaceStage, stagePanel (track, surfaceStage));
    return r != 0 ? r + 12 * surfaceStage + 7 : surfaceStage;
}

bool Processor::surfaceMovementTarget (int column, int& page, int& slot) const
{
    page = surfaceMovementPage();
    slot = column;
    if (surfaceFirstParam() == kFxNone)
    {
        // Machine or layer knobs: the page follows the wide index the column edits.
        const int e = surfaceParamIndex (column);
        page = e < 8 ? 0 : (e < 104 ? e / 8 + 7 : e / 8 + 91);
        slot = e % 8;
        return column < 8;
    }
    const FxParam param = surfaceKnobParam (column);
    const int p = fxIndex (param);
    if (p > 506 || p < 0)
        return false;
    if (p >= 220 && p <= 286)
        return stageSlotOf (param, page, slot);
    if ((surfaceStage == 3 && filterIsFlagship (selectedTrack.load())) || p == 319 || p == 308 || surfaceStage == 6)
        return stageSlotOf (param, page, slot);
    if (isConvolveParam (param))
        return convolveMovementSlot (param, page, slot);
    if (p == 305 || p == 466 || p == 322 || p == 323)
        return false;
    return column < 8 && ! (p >= 208 && p <= 211);
}

bool Processor::filterIsFlagship (int track) const
{
    if (track < 0 || track > 8)
        return false;
    const bool messageThread = juce::MessageManager::existsAndIsCurrentThread();
    const int shown = textTrack != nullptr && messageThread ? std::min (*textTrack, 8) : selectedTrack.load();
    const FxParam model = fxParam (119);
    float value = 0.0f;
    if (track == shown)
        value = labelValue (model);
    else if (track == 8)
        value = rackValue (model);
    else if (graph != nullptr)
        value = fxValue (*graph, track, model);
    return std::lround (value) > 9;
}
