// Trig conditions of steps: reading and writing them, the condition editor's
// encoders, random rolls with an exact preview, and the pattern's chance hold.

#include "processor/ProcessorEdit.h"

#include "engine/Conditions.h"
#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>

namespace
{
using engine::condition::Condition;

using editing::validStep;

using editing::takeDetents;

// Whole units of a turn, towards zero.
int wholeOf (float delta) noexcept
{
    return std::isfinite (delta) ? (int) std::trunc (std::clamp (delta, -1000.0f, 1000.0f)) : 0;
}

bool usesA (std::uint8_t kind) noexcept
{
    return kind == engine::condition::chance || kind == engine::condition::energyAbove
           || kind == engine::condition::energyBelow;
}

bool usesNK (std::uint8_t kind) noexcept
{
    return kind == engine::condition::play || kind == engine::condition::skip;
}

// Draws until the result differs from the current condition, at most 17 draws.
Condition rollFrom (engine::condition::Randomiser& r, unsigned track, const Condition& current) noexcept
{
    Condition c = r.draw (track);
    for (int again = 0; again < 16 && c == current; ++again)
        c = r.draw (track);
    return c;
}
} // namespace

std::uint8_t steppedConditionKind (int track, int kind, int detents) noexcept
{
    int next = std::clamp (kind + detents, 0, 16);
    if (track == 0 && (next == 11 || next == 12))
        next = detents > 0 ? 13 : 10;
    return (std::uint8_t) next;
}

engine::condition::Condition Processor::conditionAt (int track, int step)
{
    if (! validStep (track, step))
        return {};
    const juce::ScopedLock hold (stateLock);
    return graph != nullptr ? graph->shell.tracks[(std::size_t) track].steps[step].cond : Condition {};
}

void Processor::setConditionAt (int track, int step, const Condition& c)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.tracks[(std::size_t) track].steps[step].cond = c;
    }
    noteEdit();
}

void Processor::openConditionEditor (int track, int step)
{
    if (! validStep (track, step))
        return;
    selectedTrack.store (track);
    closeEditors();
    edits().conditionEditorStep.store (step);
}

bool Processor::conditionEditorEncoder (int encoder, float delta)
{
    auto& e = edits();
    const int step = e.conditionEditorStep.load();
    const int track = selectedTrack.load();
    if (! validStep (track, step))
        return false;
    if (encoder < 0 || encoder > 2)
        return true;
    bool changed = false;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return true;
        Condition& c = graph->shell.tracks[(std::size_t) track].steps[step].cond;
        const Condition was = c;
        if (encoder == 0)
        {
            e.kindTurn += delta;
            if (const int d = takeDetents (e.kindTurn, 3.0f); d != 0)
                c.kind = steppedConditionKind (track, c.kind, d);
        }
        else if (encoder == 1 && usesA (c.kind))
        {
            if (const int whole = wholeOf (delta); whole != 0)
                c.a = (std::uint8_t) std::clamp (std::max<int> (c.a, 1) + whole, 1, 99);
        }
        else if (usesNK (c.kind))
        {
            e.ankTurn += delta;
            const int d = takeDetents (e.ankTurn, 3.0f);
            if (d != 0 && encoder == 1)
            {
                c.n = (std::uint8_t) std::clamp (c.n + d, 2, 16);
                c.k = (std::uint8_t) std::clamp<int> (c.k, 1, c.n);
            }
            else if (d != 0 && encoder == 2)
                c.k = (std::uint8_t) std::clamp (std::max<int> (c.k, 1) + d, 1, std::clamp<int> (c.n, 2, 16));
        }
        changed = ! (c == was);
    }
    if (changed)
        noteEdit();
    return true;
}

void Processor::randomiseCondition (int track, int step)
{
    rollCondition (track, step, nullptr);
}

void Processor::rollConditionExactly (int track, int step, const Condition& c)
{
    rollCondition (track, step, &c);
}

void Processor::rollCondition (int track, int step, const Condition* given)
{
    if (! validStep (track, step))
        return;
    Condition rolled;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[(std::size_t) track];
        engine::Step& s = t.steps[step];
        // A rolled step always plays.
        if (s.trig == 0)
            s = t.placedStep();
        auto& r = edits().randomiser;
        r.tame = narrowRandomConditions;
        rolled = rollFrom (r, (unsigned) track, s.cond);
        if (given != nullptr)
            rolled = *given;
        s.cond = rolled;
    }
    char text[16];
    engine::condition::label (rolled, text, sizeof (text));
    flashMessage ("STEP " + juce::String (step + 1) + "  " + juce::String (text));
    noteEdit();
}

engine::condition::Condition Processor::peekRolledCondition (int track, int step)
{
    if (! validStep (track, step))
        return {};
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return {};
    auto& t = graph->shell.tracks[(std::size_t) track];
    const engine::Step& s = t.steps[step];
    const Condition current = s.trig != 0 ? s.cond : t.placedStep().cond;
    auto copy = edits().randomiser;
    copy.tame = narrowRandomConditions;
    return rollFrom (copy, (unsigned) track, current);
}

std::uint32_t Processor::nextRandom()
{
    auto& e = edits();
    return e.movementRandom = engine::condition::xorshift32 (e.movementRandom);
}

engine::condition::ChanceHold Processor::chanceHold()
{
    const juce::ScopedLock hold (stateLock);
    return graph != nullptr ? graph->shell.sequencer.chanceHold : engine::condition::ChanceHold {};
}

void Processor::setChanceHold (const engine::condition::ChanceHold& h)
{
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.sequencer.chanceHold = h;
    }
    noteEdit();
}

bool Processor::holdEditorEncoder (int encoder, float delta)
{
    auto& e = edits();
    if (! e.holdEditorOpen.load())
        return false;
    if (encoder < 0 || encoder > 1)
        return true;
    bool changed = false;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return true;
        auto& h = graph->shell.sequencer.chanceHold;
        const auto was = h;
        if (encoder == 0)
        {
            if (const int whole = wholeOf (delta); whole != 0)
                h.percent = (std::uint8_t) std::clamp (h.percent + whole, 1, 99);
        }
        else
        {
            e.holdTurn += delta;
            if (const int d = takeDetents (e.holdTurn, 4.0f); d != 0)
                h.length = (std::uint8_t) std::clamp (h.length + d, 0, 3);
        }
        changed = h.percent != was.percent || h.length != was.length;
    }
    if (changed)
        noteEdit();
    return true;
}

void Processor::setWideRandomConditions (bool wide)
{
    narrowRandomConditions = ! wide;
    instrumentPreferences().setValue ("wideRandomConditions", wide);
}
