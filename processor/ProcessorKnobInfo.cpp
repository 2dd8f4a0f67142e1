// What the page builders, editor windows and the main display ask about a
// stage: its panels and their names, the effect parameter under a knob, the
// delay and reverb model a track shows, a knob's help line, the movement
// editor's row texts, the description of a named choice and the filter part
// last focused.

#include "processor/ChoiceDescriptions.h"
#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorEffects.h"
#include "processor/ProcessorGraph.h"
#include "processor/MovementRows.h"

#include "engine/ParamInfo.h"
#include "fx/delay/Catalogue.h"
#include "fx/finish/Parameters.h"
#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace id = fxvalues::id;
namespace mv = engine::movement;

namespace
{
// The track the label functions answer for: the label scope's on the message
// thread while one is installed, else the current track.
int labelTrack (const Processor& p)
{
    if (p.textTrack != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        return std::min (*p.textTrack, 8);
    return p.selectedTrack.load();
}

int rounded (float v) noexcept { return (int) std::nearbyint (v); }

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

int Processor::delayModelShown (int owner) const
{
    const FxParam p = fxParam (id::delayType);
    float v = 0.0f;
    if (owner == labelTrack (*this))
        v = labelValue (p);
    else if (owner == 8)
        v = rackValue (p);
    else if (owner >= 0 && owner <= 7)
        v = fxValue (owner, p);
    return std::clamp (rounded (v), 0, 16);
}

int Processor::reverbModelShown (int owner) const
{
    const FxParam p = fxParam (id::reverbType);
    float v = 0.0f;
    if (owner == labelTrack (*this))
        v = labelValue (p);
    else if (owner == 8)
        v = rackValue (p);
    else if (owner >= 0 && owner <= 7)
        v = fxValue (owner, p);
    return std::clamp (rounded (v), 0, 11);
}

bool Processor::stageIsFlagship (int track, int stage) const
{
    if (track < 0 || track > 7 || (stage != 3 && stage != 5))
        return false;
    const auto* param = parameters != nullptr
                            ? parameters->getRawParameterValue (stageParamId (track, fxParam (stage == 3 ? id::filterModel : id::delayType)))
                            : nullptr;
    if (param == nullptr)
        return false;
    return rounded (param->load()) >= (stage == 3 ? 10 : 16);
}

int Processor::sampleModeOf (int track) const
{
    return std::clamp (rounded (fxValue (std::clamp (track, 0, 7), fxParam (id::samplePlay))), 0, 9);
}

namespace
{
float ownerValue (const Processor& p, int owner, FxParam param)
{
    if (owner == labelTrack (p))
        return p.labelValue (param);
    if (owner == 8)
        return p.rackValue (param);
    return owner >= 0 && owner <= 7 ? p.fxValue (owner, param) : 0.0f;
}

int delayLastPanel (int model) noexcept
{
    if (model == 11)
        return 3;
    if (model == 16)
        return 10;
    return model == 8 || model == 9 ? 2 : 1;
}
} // namespace

int Processor::stagePanelCount (int owner, int stage) const
{
    if (owner > 8 || owner < 0)
        return 1;
    switch (stage)
    {
        case 0: return owner == 8 ? 1 : std::clamp (synthPanelCount (owner), 1, 41);
        case 1: return 3;
        case 3:
            if (filterIsFlagship (owner))
                return 7;
            return rounded (ownerValue (*this, owner, fxParam (id::filterModel))) < 9 ? 1 : 4;
        case 5:
        {
            const int m = delayModelShown (owner);
            if (m == 11)
                return 4;
            if (m == 16)
                return 10;
            return m == 8 || m == 9 ? 3 : 2;
        }
        case 7: return 7;
        case 2:
        case 6:
        {
            // The panels whose first parameter is known.
            int n = 0;
            while (n < 41 && firstParamOfStage (stage, n) != kFxNone)
                ++n;
            return std::max (n, 1);
        }
        default: return 1;
    }
}

juce::String Processor::stagePanelName (int owner, int stage, int panel)
{
    switch (stage)
    {
        case 0: return owner >= 0 && owner <= 7 ? synthPanelName (owner, panel) : juce::String();
        case 1:
            if (panel == 1)
                return "COMBINE";
            return panel >= 2 ? "SAMPLING" : "PLAYBACK";
        case 3:
        {
            if (filterIsFlagship (owner))
                return {};
            if (rounded (ownerValue (*this, owner, fxParam (id::filterModel))) <= 8)
                return {};
            static const char* const names[4] = { "FILTER", "MOTION", "MODELS", "ORBIT" };
            return names[std::clamp (panel, 0, 3)];
        }
        case 5:
            return qv::fx::delay::panelName ((qv::fx::delay::Model) delayModelShown (owner),
                                             (unsigned) std::max (panel, 0));
        case 6:
            return qv::fx::reverb::panelName ((qv::fx::reverb::Model) reverbModelShown (owner),
                                              (unsigned) std::max (panel, 0));
        case 7: return qv::fx::finish::frontPanelName ((unsigned) std::max (panel, 0));
        default: return {};
    }
}

FxParam Processor::stageKnobParam (int owner, int stage, int panel, int column) const
{
    if (column < 0 || column > 7 || panel < 0)
        return kFxNone;
    if (stage == 5)
    {
        const int m = delayModelShown (owner);
        const int last = delayLastPanel (m);
        if (m == 16 && panel == 0 && column == 4)
            return fxParam (id::delaySide);
        if (m == 16 && panel == 0 && column == 7)
            return fxParam (id::delayBleed);
        if (m == 16 && panel == 9 && column >= 4)
            return kFxNone;
        if (panel >= last)
        {
            if (panel != last)
                return kFxNone;
            if (column == 0)
                return fxParam (id::delayBleed);
            const bool sided = m <= 7 || m == 10 || m == 16;
            return column == 1 && sided ? fxParam (id::delaySide) : kFxNone;
        }
    }
    const FxParam first = firstParamOfStage (stage, panel);
    return first == kFxNone ? kFxNone : knobParam (first, (unsigned) column);
}

// ---- help lines ----------------------------------------------------------------------------

juce::String Processor::knobInfo (int column) const
{
    if (column < 0 || column > 7 || movementEditorColumn.load() >= 0)
        return {};
    const int track = selectedTrack.load();
    if (surfaceFirstParam() == kFxNone)
    {
        if (surfaceOnLayer() || track < 0 || track > 7)
            return {};
        const int wide = surfaceParamIndex (column);
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr || wide < 0)
            return {};
        const auto* info = graph->shell.tracks[(std::size_t) track].paramInfo ((unsigned) wide);
        return info != nullptr && info->help != nullptr ? juce::String (info->help) : juce::String();
    }
    const FxParam u = surfaceKnobParam (column);
    if (! fxValid (u))
        return {};
    if (surfaceStage == 7)
    {
        const char* detail = qv::fx::finish::frontDetail ((unsigned) (stagePanel (track, 7) * 8 + column));
        if (detail != nullptr && *detail != 0)
            return detail;
    }
    return fxParamTooltip (u);
}

bool Processor::movementEditorShowsFast() const
{
    const int e = movementEditorColumn.load();
    int page = 0, slot = 0;
    if (e < 0 || movementEditorKind.load() != mv::lfoKind || ! surfaceMovementTarget (e, page, slot))
        return false;
    return editedMovementAt (selectedTrack.load(), page, slot, mv::lfoKind).fast != 0;
}

juce::String Processor::movementRowInfo (int column, juce::String& label) const
{
    label = {};
    const int e = movementEditorColumn.load();
    if (e < 0 || column < 0 || column > 7)
        return {};
    const bool fast = movementEditorShowsFast();
    const auto kind = movementShownKind.load();
    const bool envelope = kind == mv::envelopeKind;
    const int row = kind == mv::lfoKind && ! fast ? qv::push2::lfoLayout (e, false)[(std::size_t) column]
                                                   : qv::push2::generalLayout (e)[(std::size_t) column];
    switch (row)
    {
        case qv::push2::roleKnob:
        {
            const FxParam p = surfaceKnobParam (column);
            label = fxValid (p) ? juce::String (fxParamLabel (p)).toUpperCase() : juce::String();
            return "The knob itself: the movement moves around wherever it is put";
        }
        case qv::push2::roleAmount:
            label = "AMOUNT";
            return "How far the movement moves the knob, either way of where it is";
        case qv::push2::roleTilt:
            if (envelope)
            {
                label = "SLOPE";
                return "A pluck (falls from the hit) to the left, a swell (rises after it) to the right; the curve steeper further out";
            }
            label = "TILT";
            return "How the motion spends its time: the sine leans, the ramp curves, random steps, glides or drifts";
        case qv::push2::roleLength:
            if (fast)
            {
                label = "SPEED";
                return "How fast the audio-rate LFO runs";
            }
            if (envelope)
            {
                label = "DECAY";
                return "How long the envelope takes, a sixteenth to sixteen beats";
            }
            label = "LENGTH";
            return "How long one cycle takes, in bars";
        case qv::push2::roleTrigger:
            if (fast)
            {
                label = "SPD ENV";
                return "How far each trig throws the LFO's speed, up or down";
            }
            label = "TRIGGER";
            return "Whose trigs restart the envelope: this track, or another";
        case qv::push2::roleTime:
            label = "SPD TIME";
            return "How long the speed takes to come back after a trig";
        case qv::push2::roleShape:
            label = "SHAPE";
            return "The wave: random to the left, a sine at the middle, a ramp to the right, and every blend between";
        case qv::push2::rolePhase:
            label = "PHASE";
            return "Where in its cycle the LFO starts against the bar, 0 to 360 degrees";
        default: return {};
    }
}

juce::String Processor::describeChoice (const juce::String& name, const juce::String& context)
{
    const juce::String key = name.trim().toUpperCase();
    auto find = [] (const juce::String& k) -> const char* {
        for (const auto& d : g_descriptions)
            if (k == d.key)
                return d.description;
        return nullptr;
    };
    const juce::String scope = context.trim().toUpperCase();
    if (scope.isNotEmpty())
        if (const char* d = find (scope + ":" + key))
            return d;
    const char* d = find (key);
    return d != nullptr ? juce::String (d) : juce::String();
}

// ---- touch memories ---------------------------------------------------------------------------

void Processor::noteKnobInfo (int column)
{
    if (column < 0 || column > 7)
        return;
    sideKnobColumn.store (column);
    sideKnobTime.store (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void Processor::noteFilterFocus (int column, int part)
{
    if (part != 0 && part != 1)
        return;
    focusedFilterColumn.store (column);
    focusedFilterPart.store (part);
    focusTimeMs.store (nowMs());
}

int Processor::filterFocus (int column, float& amount) const { return filterFocusAt (column, amount, nowMs()); }

int Processor::filterFocusAt (int column, float& amount, double now) const
{
    if (column != focusedFilterColumn.load())
    {
        amount = 0.0f;
        return -1;
    }
    amount = (float) std::clamp (1.0 - (now - focusTimeMs.load() - 150.0) / 600.0, 0.0, 1.0);
    return amount > 0.0f ? focusedFilterPart.load() : -1;
}
