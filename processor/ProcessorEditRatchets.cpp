// Ratchet editing: random ratchets put on steps, the pending ratchet the step
// grid shows before it is placed, the ratchet editor's eight encoders (five for
// the ratchet, three for its tail condition) and the removal of the ratchet.

#include "processor/ProcessorEdit.h"

#include "engine/Conditions.h"
#include "engine/NoteCycleEdit.h"

#include <algorithm>
#include <cmath>

namespace
{
using editing::validStep;

// Gathers a turn and takes its whole detents of `size` out, the rest kept.
int takeDetents (float& turn, float delta, float size) noexcept
{
    if (std::isfinite (delta))
        turn += delta;
    return editing::takeDetents (turn, size);
}

// A continuous turn: the whole part of the gathered sum (moved 0.0001 further
// from zero, then towards zero), the rest kept.
int takeWhole (float& turn, float delta) noexcept
{
    if (! std::isfinite (delta))
        return 0;
    turn += delta;
    const float nudged = turn + (turn < 0.0f ? -0.0001f : 0.0001f);
    const int whole = (int) std::trunc (std::clamp (nudged, -1000.0f, 1000.0f));
    turn -= (float) whole;
    return whole;
}

// Position of K:N in the walk 1:2, 2:2, 1:3, 2:3, 3:3, 1:4 ... 16:16.
int pairPosition (int k, int n) noexcept { return n * (n - 1) / 2 + k - 2; }

void pairAt (int position, int& k, int& n) noexcept
{
    n = 2;
    while (n < 16 && pairPosition (n, n) < position)
        ++n;
    k = position - n * (n - 1) / 2 + 2;
}

juce::String ratchetMessage (int step, int count, int span)
{
    juce::String text = "STEP " + juce::String (step + 1) + "  RATCHET  x" + juce::String (count);
    if (span >= 2)
        text << "  OVER " << span << " STEPS";
    return text;
}
} // namespace

int rolledRatchetSpan (int a, int count) noexcept
{
    return std::clamp ((a + count + 2) / (a + 3), 1, 16);
}

std::array<std::uint8_t, 5> rollRatchet (juce::Random& random)
{
    static constexpr std::uint8_t counts[15] = { 2, 2, 3, 3, 3, 4, 4, 5, 6, 8, 8, 12, 16, 24, 32 };
    const int count = counts[random.nextInt (15)];
    const int a = random.nextInt (4);
    const float x = random.nextFloat();
    int space = 0;
    if (x >= 0.3f)
        space = x < 0.8f ? 12 + random.nextInt (44) : -12 - random.nextInt (40);
    const int fall = 30 + random.nextInt (80);
    int curve = 1;
    if (random.nextFloat() >= 0.6f)
        curve = random.nextFloat() < 0.8f ? 0 : 2;
    return { (std::uint8_t) count, (std::uint8_t) (std::int8_t) space, (std::uint8_t) fall, (std::uint8_t) curve,
             (std::uint8_t) rolledRatchetSpan (a, count) };
}

namespace
{
// Puts a packed ratchet on a step of the current graph; the caller holds the edit lock.
void putRatchet (Processor& p, int track, int step, const std::array<std::uint8_t, 5>& r)
{
    auto& t = p.graph->shell.tracks[(std::size_t) track];
    engine::Step& s = t.steps[step];
    if (s.trig == 0)
        s = t.placedStep();
    s.trig = 1;
    s.ratchet = r[0];
    s.rspace = (std::int8_t) r[1];
    s.rfall = r[2];
    s.rcurve = r[3];
    s.rspan = r[4];
    p.writeThrough (track, step);
}
} // namespace

void Processor::ratchetOnStep (int track, int step)
{
    if (! validStep (track, step))
        return;
    std::array<std::uint8_t, 5> r {};
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        r = rollRatchet (edits().ratchetRandom);
        putRatchet (*this, track, step, r);
    }
    noteEdit();
    flashMessage (ratchetMessage (step, r[0], r[4]));
}

std::array<std::uint8_t, 5> Processor::pendingRatchet()
{
    const juce::ScopedLock hold (stateLock);
    auto& e = edits();
    if (! e.pendingValid)
    {
        e.pendingRatchet = rollRatchet (e.ratchetRandom);
        e.pendingValid = true;
    }
    return e.pendingRatchet;
}

void Processor::applyPendingRatchet (int track, int step)
{
    if (! validStep (track, step))
        return;
    const auto r = pendingRatchet();
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        putRatchet (*this, track, step, r);
        auto& e = edits();
        e.pendingRatchet = rollRatchet (e.ratchetRandom);
        e.pendingValid = true;
    }
    noteEdit();
    flashMessage (ratchetMessage (step, r[0], r[4]));
}

int Processor::openRatchetEditor (int track, int step)
{
    auto& e = edits();
    const int previous = e.ratchetEditPass.load();
    if (! validStep (track, step))
        return previous;
    const bool noteEditorHere = selectedTrack.load() == track && e.noteEditorStep.load() == step;
    e.ratchetNotePass.store (noteEditorHere ? e.noteEditorPass.load() : -1);
    selectedTrack.store (track);
    closeEditors();
    const int pass = editNoteOf (track, step);
    e.ratchetEditorKey.store (-1);
    e.ratchetEditPass.store (pass);
    e.ratchetEditorStep.store (step);
    return previous;
}

bool Processor::ratchetEditorEncoder (int encoder, bool fine, float delta)
{
    auto& e = edits();
    const int step = e.ratchetEditorStep.load();
    const int key = e.ratchetEditorKey.load();
    const int track = selectedTrack.load();
    if ((step < 0 && key < 0) || track < 0 || track > 7)
        return false;
    if (encoder >= 5 && encoder <= 7)
    {
        if (step >= 0)
            rollTailEncoder (encoder - 5, delta);
        return true;
    }
    if (encoder < 0 || encoder > 7)
        return true;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return true;
        int count = 1, space = 0, fall = 0, curve = 0, span = 1;
        engine::prepared::PreparedKey* entry = nullptr;
        if (step < 0)
        {
            entry = &graph->shell.prepared.keyForWrite ((unsigned) track, key);
            count = entry->ratchet, space = entry->rspace, fall = entry->rfall, curve = entry->rcurve, span = entry->rspan;
        }
        else if (step <= 15)
        {
            const auto played = engine::notecycle::played (graph->shell.tracks[(std::size_t) track].steps[step],
                                                           e.ratchetEditPass.load());
            count = played.ratchet, space = played.rspace, fall = played.rfall, curve = played.rcurve, span = played.rspan;
        }
        else
            return true;

        switch (encoder)
        {
            case 0:
                if (const int d = takeDetents (e.countTurn, delta, 3.0f); d != 0)
                    count = std::clamp (count + d, 2, 32);
                break;
            case 1: space = std::clamp (space + takeWhole (e.spaceTurn, fine ? delta * 0.1f : delta), -64, 63); break;
            case 2: fall = std::clamp (fall + takeWhole (e.fallTurn, fine ? delta * 0.1f : delta), 0, 127); break;
            case 3: curve = std::clamp (curve + takeDetents (e.curveTurn, delta, 4.0f), 0, 2); break;
            default: span = std::clamp (span + takeDetents (e.spanTurn, delta, 3.0f), 1, 16); break;
        }

        if (entry != nullptr)
        {
            entry->ratchet = (std::uint8_t) std::clamp (count, 1, 32);
            entry->rspan = (std::uint8_t) std::clamp (span, 1, 16);
            entry->rspace = (std::int8_t) space;
            entry->rfall = (std::uint8_t) fall;
            entry->rcurve = (std::uint8_t) curve;
            entry->set = entry->holdsSomething() ? 1 : 0;
            graph->shell.prepared.recount();
        }
        else
        {
            engine::notecycle::Edit edit (graph->shell.tracks[(std::size_t) track].steps[step], ratchetEditNote());
            auto& v = edit.value();
            v.ratchet = (std::uint8_t) count;
            v.rspace = (std::int8_t) space;
            v.rfall = (std::uint8_t) fall;
            v.rcurve = (std::uint8_t) curve;
            v.rspan = (std::uint8_t) span;
            edit.commit();
            writeThrough (track, step);
        }
    }
    noteEdit();
    return true;
}

void Processor::rollTailEncoder (int encoder, float delta)
{
    auto& e = edits();
    const int step = e.ratchetEditorStep.load();
    const int track = selectedTrack.load();
    if (step < 0 || step > 15 || track < 0 || track > 7 || encoder < 0 || encoder > 2)
        return;
    bool changed = false;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        engine::notecycle::Edit edit (graph->shell.tracks[(std::size_t) track].steps[step], ratchetEditNote());
        auto& v = edit.value();
        auto tail = v.rtail;
        int from = v.rfrom;
        if (encoder == 0)
        {
            if (const int d = takeDetents (e.tailKindTurn, delta, 3.0f); d != 0)
                tail.kind = steppedConditionKind (track, tail.kind, d);
        }
        else if (encoder == 1 && (tail.kind == 1 || tail.kind == 15 || tail.kind == 16))
        {
            const int whole = std::isfinite (delta) ? (int) std::trunc (std::clamp (delta, -1000.0f, 1000.0f)) : 0;
            if (whole != 0)
                tail.a = (std::uint8_t) std::clamp (std::max<int> (tail.a, 1) + whole, 1, 99);
        }
        else if (encoder == 1 && (tail.kind == 2 || tail.kind == 3))
        {
            if (const int d = takeDetents (e.tailAnkTurn, delta, 3.0f); d != 0)
            {
                const int n0 = std::clamp<int> (tail.n, 2, 16);
                const int k0 = std::clamp<int> (tail.k, 1, n0);
                int k = 1, n = 2;
                pairAt (std::clamp (pairPosition (k0, n0) + d, 0, pairPosition (16, 16)), k, n);
                tail.k = (std::uint8_t) k;
                tail.n = (std::uint8_t) n;
            }
        }
        else if (encoder == 2 && tail.kind != 0)
        {
            if (const int d = takeDetents (e.tailFromTurn, delta, 3.0f); d != 0)
            {
                const int count = std::max<int> (v.ratchet, 2);
                from = std::clamp (std::clamp (from, 2, count) + d, 2, count);
            }
        }
        changed = ! (tail == v.rtail) || from != v.rfrom;
        if (changed)
        {
            v.rtail = tail;
            v.rfrom = (std::uint8_t) from;
            edit.commit();
            writeThrough (track, step);
        }
    }
    if (changed)
        noteEdit();
}

void Processor::removeEditedRatchet()
{
    auto& e = edits();
    const int step = e.ratchetEditorStep.load();
    const int key = e.ratchetEditorKey.load();
    const int track = selectedTrack.load();
    if ((step < 0 && key < 0) || track < 0 || track > 7)
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        if (step >= 0 && step <= 15)
        {
            engine::notecycle::Edit edit (graph->shell.tracks[(std::size_t) track].steps[step], ratchetEditNote());
            auto& v = edit.value();
            v.ratchet = 1;
            v.rspace = 0;
            v.rfall = 0;
            v.rcurve = 0;
            v.rtail = engine::condition::Condition {};
            v.rfrom = 2;
            edit.commit();
            writeThrough (track, step);
        }
        else if (step < 0)
        {
            auto& entry = graph->shell.prepared.keyForWrite ((unsigned) track, key);
            entry.ratchet = 1;
            entry.rspan = 1;
            entry.rspace = 0;
            entry.rfall = 0;
            entry.rcurve = 0;
            entry.set = entry.holdsSomething() ? 1 : 0;
            graph->shell.prepared.recount();
        }
    }
    e.ratchetEditorStep.store (-1);
    e.ratchetEditorKey.store (-1);
    noteEdit();
    flashMessage ("RATCHET REMOVED");
}
