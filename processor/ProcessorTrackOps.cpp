// Whole-track operations of the track menu and the controller: duplicate a
// track onto another, clear its automation, clear every step, reset it. Each
// works on the current graph under the edit lock and is marked as an edit, so
// the undo history can take it back.

#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
juce::String trackText (int track) { return "T" + juce::String (track + 1); }

constexpr bool validTrack (int track) noexcept { return track >= 0 && track < 8; }

// Effect parameter indices by id, built once on first use.
int fxIndexOf (const char* id)
{
    static const std::map<juce::String, int> indices = [] {
        std::map<juce::String, int> m;
        for (int i = 0; i < kFxParams; ++i)
            m.emplace (juce::String (Processor::fxParamId (fxParam (i))), i);
        return m;
    }();
    const auto found = indices.find (juce::String (id));
    return found != indices.end() ? found->second : kFxParams;
}

void resetLock (Processor::Graph::LockRecord& r) noexcept
{
    r.on = 0;
    r.value = 0.0f;
    r.returning = 0;
    r.amount = 1.0f;
}

void resetPrepared (engine::prepared::PreparedKey& key) noexcept
{
    key.set = 0;
    key.locks.fill (-1);
    key.ratchet = 1;
    key.rspace = 0;
    key.rfall = 0;
    key.rcurve = 0; // the span is left as it is
}

// The machine locks of a step and of its note-cycle passes.
void clearMachineLocks (engine::Step& s) noexcept
{
    s.locks.fill (-1);
    for (auto& pass : s.cycle.passes)
        pass.locks.fill (-1);
}
} // namespace

void Processor::clearNoteStage (Graph& g, int track, int step) noexcept
{
    for (unsigned pass = 0; pass < 8; ++pass)
        std::fill_n (g.noteStageLocks[static_cast<unsigned> (step) * 8 + pass][track], Graph::kStageParams,
                     std::numeric_limits<float>::quiet_NaN());
}

void Processor::resetTrackLocks (Graph& g, int track) noexcept
{
    auto& tr = g.shell.tracks[static_cast<std::size_t> (track)];
    for (int s = 0; s < 16; ++s)
    {
        clearMachineLocks (tr.steps[s]);
        clearNoteStage (g, track, s);
        writeThrough (track, s);
        for (auto& lock : g.stepStageSlots[track][s])
            resetLock (lock);
    }
    for (auto& lock : g.stageSlots[track])
        resetLock (lock);
    auto& movements = g.shell.movements;
    const auto owner = static_cast<unsigned> (track);
    // Only movements that exist are detached: each detach recounts the store.
    for (unsigned row = 0; row < 132 && movements.activeCount + movements.metaCount > 0; ++row)
        for (unsigned slot = 0; slot < 8; ++slot)
        {
            if ((movements.lfoWord (owner, row, slot) & 1u) != 0)
                movements.detachAt (owner, row, slot, 0);
            if ((movements.envelopeWord (owner, row, slot) & 1u) != 0)
                movements.detachAt (owner, row, slot, 1);
            if ((movements.curveWord (owner, row, slot) & 1u) != 0)
                movements.detachAt (owner, row, slot, 2);
        }
    auto& prepared = g.shell.prepared;
    for (auto& key : prepared.keys[static_cast<std::size_t> (track)])
        resetPrepared (key);
    prepared.recount();
}

void Processor::duplicateTrack (int from, int to)
{
    if (from == to || ! validTrack (from) || ! validTrack (to) || graph == nullptr)
        return;
    std::uint16_t machineIndex = 0;
    {
        const juce::ScopedLock hold (stateLock);
        Graph& g = *graph;
        readMidiOutTrackText (g, to, midiOutTrackText (g, from));
        auto& src = g.shell.tracks[static_cast<std::size_t> (from)];
        auto& dst = g.shell.tracks[static_cast<std::size_t> (to)];
        for (int s = 0; s < 16; ++s)
        {
            dst.steps[s] = src.steps[s];
            writeThrough (to, s);
            g.shell.sequencer.forgetRuntimeState (static_cast<std::uint32_t> (to), static_cast<std::uint32_t> (s));
            std::copy (std::begin (g.stepStageSlots[from][s]), std::end (g.stepStageSlots[from][s]),
                       std::begin (g.stepStageSlots[to][s]));
            for (unsigned pass = 0; pass < 8; ++pass)
                std::copy_n (g.noteStageLocks[static_cast<unsigned> (s) * 8 + pass][from], Graph::kStageParams,
                             g.noteStageLocks[static_cast<unsigned> (s) * 8 + pass][to]);
        }
        std::copy (std::begin (g.stageSlots[from]), std::end (g.stageSlots[from]), std::begin (g.stageSlots[to]));

        auto& movements = g.shell.movements;
        using engine::movement::Target;
        for (unsigned row = 0; row < 132; ++row)
            for (unsigned slot = 0; slot < 8; ++slot)
            {
                const auto f = static_cast<unsigned> (from), t = static_cast<unsigned> (to);
                // Only entries that differ are written: each write recounts the store.
                if (movements.lfoWord (f, row, slot) != movements.lfoWord (t, row, slot))
                    movements.set (t, row, slot, movements.get (f, row, slot, 0));
                if (movements.envelopeWord (f, row, slot) != movements.envelopeWord (t, row, slot))
                    movements.set (t, row, slot, movements.get (f, row, slot, 1));
                if (movements.curveWord (f, row, slot) != movements.curveWord (t, row, slot))
                    movements.set (t, row, slot, movements.get (f, row, slot, 2));
                if (movements.metaCount == 0)
                    continue;
                bool targetMeta = false, sourceMeta = false;
                for (auto target : { Target::depth, Target::speed })
                    for (std::uint8_t kind = 0; kind < 2; ++kind)
                    {
                        targetMeta = targetMeta || movements.meta (t, row, slot, target, kind).active != 0;
                        sourceMeta = sourceMeta || movements.meta (f, row, slot, target, kind).active != 0;
                    }
                if (targetMeta)
                    movements.clearMeta (t, row, slot);
                if (sourceMeta)
                    for (auto target : { Target::depth, Target::speed })
                        for (std::uint8_t kind = 0; kind < 2; ++kind)
                            if (auto m = movements.meta (f, row, slot, target, kind); m.active != 0)
                                movements.setMeta (t, row, slot, target, m);
            }
        movements.recount();
        movements.recountMeta();

        auto& prepared = g.shell.prepared;
        prepared.keys[static_cast<std::size_t> (to)] = prepared.keys[static_cast<std::size_t> (from)];
        prepared.on[static_cast<std::size_t> (to)] = prepared.on[static_cast<std::size_t> (from)];
        prepared.spread[static_cast<std::size_t> (to)] = prepared.spread[static_cast<std::size_t> (from)];
        prepared.recount();

        dst.speed = src.speed <= 9 ? src.speed : 1;
        dst.length = std::clamp<std::uint32_t> (src.length, 1, 16);
        dst.transpose = static_cast<std::int8_t> (std::clamp<int> (src.transpose, -48, 48));
        dst.start = std::min<std::uint32_t> (src.start, 15);
        dst.rotate = static_cast<std::int8_t> (std::clamp<int> (src.rotate, -64, 64));
        dst.reverse = src.reverse;
        dst.base = src.base;
        dst.pitch = src.pitch;
        dst.free = std::min<std::uint8_t> (src.free, 100);
        if (src.zuradovuraAsset != nullptr)
            dst.setZuradovuraAsset (src.zuradovuraAsset);
    }

    // The machine and its knobs come over through the host parameters.
    if (parameters != nullptr)
    {
        if (machineValues[static_cast<std::size_t> (from)] != nullptr)
            machineIndex = static_cast<std::uint16_t> (std::max (0L, std::lround (machineValues[static_cast<std::size_t> (from)]->load())));
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter (machineParamId (to))))
            param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (machineIndex)));
        applyMachineChanges();
        for (int m = 0; m < 328; ++m)
        {
            auto* source = parameters->getParameter (trackParamId (from, m));
            auto* target = parameters->getParameter (trackParamId (to, m));
            if (source != nullptr && target != nullptr && source != target)
                target->setValueNotifyingHost (source->getValue());
        }
        for (int p = 0; p < kFxParams; ++p)
        {
            auto* source = fxParams[static_cast<std::size_t> (from)][static_cast<std::size_t> (p)];
            auto* target = fxParams[static_cast<std::size_t> (to)][static_cast<std::size_t> (p)];
            if (source != nullptr && target != nullptr && source != target)
                target->setValueNotifyingHost (source->getValue());
        }
    }
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
            graph->machineMemory[static_cast<std::size_t> (to)] = graph->machineMemory[static_cast<std::size_t> (from)];
    }
    noteEdit();
    flashMessage (trackText (from) + "  DUPLICATED TO  " + trackText (to) + ".  UNDO TO GET IT BACK");
}

void Processor::clearTrackAutomation (int track)
{
    if (! validTrack (track))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        resetTrackLocks (*graph, track);
    }
    noteEdit();
}

void Processor::clearTrackSteps (int track)
{
    if (! validTrack (track))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        Graph& g = *graph;
        auto& tr = g.shell.tracks[static_cast<std::size_t> (track)];
        for (int s = 0; s < 16; ++s)
        {
            tr.steps[s] = engine::Step {};
            writeThrough (track, s);
            for (auto& lock : g.stepStageSlots[track][s])
                resetLock (lock);
            clearNoteStage (g, track, s);
        }
        g.shell.sequencer.dropQueuedHits (track);
    }
    noteEdit();
    flashMessage (trackText (track) + "  EVERY STEP CLEARED.  UNDO TO GET THEM BACK");
}

void Processor::resetTrack (int track)
{
    if (! validTrack (track))
        return;

    // 1. The effect parameters that go back to their defaults, in order.
    std::vector<int> list;
    for (const char* id : { "shape_a_type", "motion_type", "filter_model", "delay_type", "reverb_type" })
        list.push_back (fxIndexOf (id));
    for (int stage = 1; stage <= 7; ++stage)
        for (int page = 0; page <= 40; ++page)
            if (const auto first = firstParamOfStage (stage, page); first != kFxNone)
                for (unsigned knob = 0; knob < 8; ++knob)
                    list.push_back (fxIndex (knobParam (first, knob)));
    for (int p = 220; p <= 304; ++p)
        list.push_back (p);
    for (const char* id : { "stage_motion", "stage_shape", "stage_filter", "stage_finish", "mix_sample", "shape_order" })
        list.push_back (fxIndexOf (id));
    for (int p : { 35, 36, 37, 54, 55, 56, 57, 58, 75, 76, 77, 78, 79, 96, 97, 98, 99, 100, 117, 118 })
        list.push_back (p);
    for (const char* id : { "reverb_lowcut", "delay_side", "reverb_bleed", "delay_bleed" })
        list.push_back (fxIndexOf (id));
    for (int p = 420; p <= 465; ++p)
        list.push_back (p);
    for (int p = 356; p <= 361; ++p)
        list.push_back (p);
    for (int p = 378; p <= 381; ++p)
        list.push_back (p);
    for (int p = 390; p <= 399; ++p)
        list.push_back (p);
    list.push_back (fxIndexOf ("energy"));
    list.push_back (fxIndexOf ("mix_level"));

    // 2.
    for (int p : list)
        if (p >= 0 && p < kFxParams)
            if (auto* param = fxParams[static_cast<std::size_t> (track)][static_cast<std::size_t> (p)])
                param->setValueNotifyingHost (param->getDefaultValue());

    // 3-4.
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& tr = graph->shell.tracks[static_cast<std::size_t> (track)];
        tr.length = 16;
        tr.start = 0;
        tr.rotate = 0;
        tr.reverse = 0;
        tr.transpose = 0;
        tr.noteDefaults = engine::Track::NoteDefaults {};
        tr.arpSettings = engine::Track::ArpSettings {};
        resetTrackLocks (*graph, track);
    }

    // 5.
    loadMachineDefaults (track, true);
    forgetMachineMemory (track);

    // 6.
    noteEdit();
    flashMessage (trackText (track) + "  RESET COMPLETELY.  UNDO TO GET IT BACK");
}
