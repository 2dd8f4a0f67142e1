// Moving whole steps: the stamp tool's source and the stamp, the one-step
// clipboard, duplicate and swap. A step travels with its step record, its step
// stage locks and its note stage locks.

#include "processor/ProcessorEdit.h"

#include <algorithm>
#include <atomic>

namespace
{
using editing::validStep;

template <typename T>
void storeRelease (T& field, T value) noexcept
{
    std::atomic_ref<T> (field).store (value, std::memory_order_release);
}

template <typename T>
T loadAcquire (const T& field) noexcept
{
    return std::atomic_ref<T> (const_cast<T&> (field)).load (std::memory_order_acquire);
}

// A stage lock written so that a reader that sees it on sees its value.
void writeLock (Processor::Graph::LockRecord& to, const Processor::Graph::LockRecord& from) noexcept
{
    storeRelease (to.on, (std::uint8_t) 0);
    storeRelease (to.value, from.value);
    storeRelease (to.returning, from.returning);
    storeRelease (to.amount, from.amount);
    storeRelease (to.on, from.on);
}

Processor::Graph::LockRecord readLock (const Processor::Graph::LockRecord& from) noexcept
{
    Processor::Graph::LockRecord r;
    r.on = loadAcquire (from.on);
    r.value = loadAcquire (from.value);
    r.returning = loadAcquire (from.returning);
    r.amount = loadAcquire (from.amount);
    return r;
}

juce::String stepText (int track, int step)
{
    return "T" + juce::String (track + 1) + " STEP " + juce::String (step + 1);
}
} // namespace

namespace
{
// A record neither published as the capture slot nor as the clipboard.
Processor::StepRecord& spareRecord (Processor::EditState& e) noexcept
{
    for (auto& r : e.records)
        if (&r != e.capture && &r != e.clipboard)
            return r;
    return e.records[0]; // unreachable: three records, two published at most
}

// Fills a spare record from the step; the caller holds the edit lock.
const Processor::StepRecord& takeStep (Processor& p, Processor::Graph& g, int track, int step)
{
    auto& r = spareRecord (*p.editState);
    r.record = g.shell.tracks[(std::size_t) track].steps[step];
    r.machine = p.trackMachineId (track);
    for (unsigned i = 0; i < Processor::Graph::kStageParams; ++i)
        r.stageLocks[i] = readLock (g.stepStageSlots[track][step][i]);
    for (unsigned pass = 0; pass < engine::notecycle::kPasses; ++pass)
        for (unsigned i = 0; i < Processor::Graph::kStageParams; ++i)
            r.noteStageLocks[pass][i] = loadAcquire (g.noteStageLocks[(unsigned) step * 8 + pass][track][i]);
    r.track = (std::uint32_t) track;
    r.step = (std::uint32_t) step;
    r.hasSource = true;
    return r;
}

// Writes a record over a step; the caller holds the edit lock. Answers whether
// machine locks crossed to another machine.
bool putStep (Processor& p, Processor::Graph& g, const Processor::StepRecord& r, int track, int step)
{
    const auto& own = r.record.locks;
    const bool crossed = p.trackMachineId (track) != r.machine
                         && std::any_of (own.begin(), own.end(), [] (std::int16_t v) { return v >= 0; });
    g.shell.tracks[(std::size_t) track].steps[step] = r.record;
    g.shell.sequencer.forgetRuntimeState ((std::uint32_t) track, (std::uint32_t) step);
    for (unsigned i = 0; i < Processor::Graph::kStageParams; ++i)
        writeLock (g.stepStageSlots[track][step][i], r.stageLocks[i]);
    for (unsigned pass = 0; pass < engine::notecycle::kPasses; ++pass)
        for (unsigned i = 0; i < Processor::Graph::kStageParams; ++i)
            storeRelease (g.noteStageLocks[(unsigned) step * 8 + pass][track][i], r.noteStageLocks[pass][i]);
    return crossed;
}
} // namespace

void Processor::captureTrig (int track, int step)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        editState->capture = &takeStep (*this, *graph, track, step);
    }
    flashMessage ("SOURCE  STEP " + juce::String (step + 1));
}

void Processor::stampTrig (int track, int step)
{
    if (! validStep (track, step))
        return;
    bool crossed = false;
    {
        const juce::ScopedLock hold (stateLock);
        const StepRecord* source = editState->capture;
        if (graph == nullptr || source == nullptr || ! source->hasSource)
            return;
        crossed = putStep (*this, *graph, *source, track, step);
    }
    flashMessage ("STAMP  STEP " + juce::String (step + 1) + (crossed ? "  LOCKS CROSSED" : ""));
    noteEdit();
}

void Processor::copyStep (int track, int step)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        // The stamp tool's source stays as it was.
        editState->clipboard = &takeStep (*this, *graph, track, step);
        editState->clipboardFilled = true;
    }
    flashMessage (stepText (track, step) + "  COPIED");
}

void Processor::pasteStep (int track, int step)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        const StepRecord* source = editState->clipboard;
        if (graph == nullptr || ! editState->clipboardFilled || source == nullptr)
            return;
        putStep (*this, *graph, *source, track, step);
    }
    flashMessage ("STEP  PASTED TO  " + stepText (track, step));
    noteEdit();
}

void Processor::duplicateStep (int fromTrack, int fromStep, int toTrack, int toStep)
{
    if (! validStep (fromTrack, fromStep) || ! validStep (toTrack, toStep))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        // Taken into a spare record, so the capture slot and the clipboard stay as they were.
        const StepRecord& source = takeStep (*this, *graph, fromTrack, fromStep);
        putStep (*this, *graph, source, toTrack, toStep);
    }
    flashMessage (stepText (fromTrack, fromStep) + "  DUPLICATED TO  " + stepText (toTrack, toStep));
    noteEdit();
}

void Processor::swapSteps (int track, int a, int b)
{
    if (! validStep (track, a) || ! validStep (track, b) || a == b)
        return;
    Graph* g = nullptr;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        g = graph;
        auto& steps = g->shell.tracks[(std::size_t) track].steps;
        std::swap (steps[a], steps[b]);
        g->shell.sequencer.forgetRuntimeState ((std::uint32_t) track, (std::uint32_t) a);
        g->shell.sequencer.forgetRuntimeState ((std::uint32_t) track, (std::uint32_t) b);
        syncEvolutionDna (track);
    }
    for (unsigned i = 0; i < Graph::kStageParams; ++i)
    {
        const auto la = readLock (g->stepStageSlots[track][a][i]);
        const auto lb = readLock (g->stepStageSlots[track][b][i]);
        writeLock (g->stepStageSlots[track][a][i], lb);
        writeLock (g->stepStageSlots[track][b][i], la);
    }
    for (unsigned pass = 0; pass < engine::notecycle::kPasses; ++pass)
        for (unsigned i = 0; i < Graph::kStageParams; ++i)
        {
            float& x = g->noteStageLocks[(unsigned) a * 8 + pass][track][i];
            float& y = g->noteStageLocks[(unsigned) b * 8 + pass][track][i];
            const float vx = loadAcquire (x), vy = loadAcquire (y);
            storeRelease (x, vy);
            storeRelease (y, vx);
        }
    std::swap (g->stepLocks[track][a], g->stepLocks[track][b]);
    std::swap (g->voiceLocks[track][a], g->voiceLocks[track][b]);
    noteEdit();
}
