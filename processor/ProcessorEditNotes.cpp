// Note-cycle editing: which pass an edit addresses, the note encoders that
// change the held step's note fields (or the track's note settings), and the
// clearing of a note field back to its default.

#include "processor/ProcessorEdit.h"

#include "engine/NoteCycleEdit.h"

#include <algorithm>
#include <cmath>

namespace
{
using editing::takeDetents;

bool trivialCycle (const engine::notecycle::Cycle& c) noexcept
{
    if (std::clamp<int> (c.count, 1, 8) != 1 || c.order[0] != 1)
        return false;
    return std::all_of (c.passes.begin(), c.passes.end(), [] (const engine::notecycle::Pass& p) { return p.empty(); });
}
} // namespace

int Processor::editNoteOf (int track, int step)
{
    if (track < 0 || track > 7 || step < 0 || step > 15)
        return 0;
    auto& e = edits();
    if (track == selectedTrack.load())
    {
        if (e.noteEditorStep.load() == step)
            return std::clamp (e.noteEditorPass.load(), 0, 8);
        if (e.ratchetEditorStep.load() == step)
            return std::clamp (e.ratchetEditPass.load(), 0, 8);
    }
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return 0;
    auto& t = graph->shell.tracks[(std::size_t) track];
    if (trivialCycle (t.steps[step].cycle))
        return 0;
    const auto coming = graph->shell.sequencer.cycleComing (t, (std::uint32_t) track, (std::uint32_t) step);
    return coming.pass <= 8 ? coming.pass : 0;
}

int Processor::editNoteFor (int track, int step)
{
    return editNoteOf (track, step);
}

int Processor::editNote()
{
    auto& e = edits();
    const int held = e.heldStep.load();
    const int position = e.lockPass.load();
    const int track = selectedTrack.load();
    if (held < 0 || held > 15 || position < 0 || position > 7 || track < 0 || track > 7 || graph == nullptr)
        return 0;
    const juce::ScopedLock hold (stateLock);
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[held];
    const int entry = s.cycle.order[(std::size_t) position];
    return entry >= 2 && entry <= 9 ? entry - 1 : 0;
}

int Processor::ratchetEditNote()
{
    return std::clamp (edits().ratchetEditPass.load(), 0, 8);
}

void Processor::chooseLockPass (int position)
{
    edits().lockPass.store (std::clamp (position, -1, 7));
}

void Processor::settleCyclePass (int track, int step, int)
{
    writeThrough (track, step);
}

void Processor::closeEditors()
{
    auto& e = edits();
    e.conditionEditorStep.store (-1);
    e.holdEditorOpen.store (false);
    e.noteEditorStep.store (-1);
    e.noteEditorPass.store (0);
    e.ratchetEditorStep.store (-1);
    e.ratchetEditorKey.store (-1);
}

bool Processor::noteEncoder (int kind, float amount, bool fine)
{
    if (kind < 0 || kind > 7)
        return true;
    auto& e = edits();
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return true;
    auto& t = graph->shell.tracks[(std::size_t) track];
    const int held = e.heldStep.load();
    float& turn = e.noteTurns[(std::size_t) kind];

    if (kind == 7)
    {
        if (held < 0 || held > 15)
            return true;
        turn += amount;
        const int moves = takeDetents (turn, 3.0f);
        const auto& c = t.steps[held].cycle;
        const int positions = std::clamp<int> (c.count, 1, 8);
        const int was = e.lockPass.load();
        int position = was;
        for (int m = 0; m < std::abs (moves); ++m)
        {
            const int dir = moves > 0 ? 1 : -1;
            int next = position + dir;
            while (next >= 0 && next < positions && c.order[(std::size_t) next] == 0)
                next += dir;
            if (next >= positions)
                break; // past the last filled position: stays
            position = std::max (next, -1);
        }
        if (position != was)
        {
            chooseLockPass (position);
            flashMessage (position < 0 ? "STEP " + juce::String (held + 1)
                                       : "STEP " + juce::String (held + 1) + "  PASS " + juce::String (position + 1));
        }
        return true;
    }

    const bool coarseOnly = kind == 0 || kind == 5 || kind == 6;
    const float divisor = coarseOnly ? 3.0f : (kind == 2 ? 2.0f : 1.0f);
    turn += fine && ! coarseOnly ? amount * 0.1f : amount;
    const float q = turn / divisor;
    const int detents = (int) (q + (q < 0.0f ? -0.001f : 0.001f));
    turn -= (float) detents * divisor;
    if (detents == 0)
        return true;

    auto& d = t.noteDefaults;
    if (held < 0 || held > 15)
    {
        switch (kind)
        {
            case 0: d.length = (std::uint8_t) std::clamp (d.length + detents, 0, 20); break;
            case 1: d.velocity = (std::uint8_t) std::clamp (d.velocity + detents, 1, 127); break;
            case 2: d.micro = (std::uint8_t) (std::int8_t) std::clamp ((std::int8_t) d.micro + detents, -64, 63); break;
            case 3: d.accent = (std::uint8_t) std::clamp (d.accent + detents, 0, 127); break;
            case 4: d.slide = (std::uint8_t) std::clamp (d.slide + detents, 0, 127); break;
            case 5: d.pitch = (std::uint8_t) (std::int8_t) std::clamp ((std::int8_t) d.pitch + detents, -127, 127); break;
            default: d.arp = detents > 0 ? 1 : 0; break;
        }
        noteEdit();
        return true;
    }

    engine::Step& s = t.steps[held];
    engine::notecycle::Edit edit (s, editNote());
    engine::Step& f = edit.value();
    switch (kind)
    {
        case 0:
        {
            const int from = (f.len & 0x80) != 0 ? d.length : f.len;
            f.len = (std::uint8_t) std::clamp (from + detents, 0, 20);
            break;
        }
        case 1: f.velocity = (std::uint8_t) std::clamp (f.velocity + detents, 1, 127); break;
        case 2: f.micro = (std::int8_t) std::clamp (f.micro + detents, -64, 63); break;
        case 3: f.accent = (std::uint8_t) std::clamp (f.accent + detents, 0, 127); break;
        case 4: f.slide = (std::uint8_t) std::clamp (f.slide + detents, 0, 127); break;
        case 5: f.pitch = (std::int8_t) std::clamp (f.pitch + detents, -127, 127); break;
        default:
        {
            const int from = f.arp < 0 ? d.arp : f.arp;
            f.arp = from + detents > 0 ? 1 : 0;
            break;
        }
    }
    edit.commit();
    writeThrough (track, held);
    e.heldStepEdited = true;
    noteEdit();
    return true;
}

void Processor::clearNoteStepLock (int kind)
{
    auto& e = edits();
    const int held = e.heldStep.load();
    if (kind < 0 || kind > 7 || held < 0 || held > 15)
        return;
    if (e.notePageMode == 2)
        return; // the cycle view's tap belongs to the cycle editor
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    const int pass = editNote();
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return;
    auto& t = graph->shell.tracks[(std::size_t) track];
    engine::Step& s = t.steps[held];
    const auto& d = t.noteDefaults;
    if (e.notePageMode == 1)
    {
        s.arpl[(std::size_t) kind] = -1;
    }
    else if (kind == 6 || pass == 0)
    {
        switch (kind)
        {
            case 0: s.len = 0xFF; break;
            case 1: s.velocity = d.velocity; break;
            case 2: s.micro = (std::int8_t) d.micro; break;
            case 3: s.accent = d.accent; break;
            case 4: s.slide = d.slide; break;
            case 5: s.pitch = (std::int8_t) d.pitch; break;
            case 6: s.arp = -1; break;
            default: break;
        }
    }
    else
    {
        auto& p = s.cycle.passes[(std::size_t) pass - 1];
        if (! p.empty())
        {
            static constexpr std::uint16_t bits[] = { engine::notecycle::Field::length, engine::notecycle::Field::velocity,
                                                      engine::notecycle::Field::micro, engine::notecycle::Field::accent,
                                                      engine::notecycle::Field::slide };
            if (kind <= 4)
                p.flags = (std::uint16_t) (p.flags & ~bits[kind]);
            else if (kind == 5)
                p.note = engine::notecycle::kStepNote;
        }
        if (e.lockPass.load() >= 0)
            settleCyclePass (track, held, e.lockPass.load());
    }
    writeThrough (track, held);
    e.heldStepEdited = true;
    noteEdit();
}
