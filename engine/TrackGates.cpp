// How notes end: gate countdowns per slot and per note, key releases (at once
// or delayed), the held-note record that lets a step continue the sounding
// note, ties across steps, and the curve gate that envelopes and curves read.

#include "engine/Track.h"

#include <algorithm>

namespace engine
{
void Track::armGate (double samples) noexcept
{
    Machine* m = currentMachine();
    if (m == nullptr || ! m->releasesAtGate())
        return;
    const double x = std::max (samples, 1.0);
    if (! m->gatesPerNote())
    {
        slotRelease[current] = x;
        return;
    }
    // The notes of one chord armed with the same length share one gate.
    if (lastGate >= 0 && noteGates[lastGate].remaining == x)
    {
        m->gateLast (noteGates[lastGate].id);
        return;
    }

    unsigned entry = kNoteGates;
    for (unsigned g = 0; g < kNoteGates; ++g)
        if (noteGates[g].remaining < 0.0)
        {
            entry = g;
            break;
        }
    if (entry < kNoteGates)
    {
        ++gateCount;
    }
    else
    {
        // All gates run: the one that would end soonest gives way.
        entry = 0;
        for (unsigned g = 1; g < kNoteGates; ++g)
            if (noteGates[g].remaining < noteGates[entry].remaining)
                entry = g;
        m->releaseGate (noteGates[entry].id);
    }
    gateCounter = gateCounter + 1 < 3 ? 2u : gateCounter + 1;
    noteGates[entry] = NoteGate { x, gateCounter };
    lastGate = (std::int32_t) entry;
    m->gateLast (gateCounter);
}

void Track::closeCurveGate() noexcept
{
    gateEnd = (float) std::max (position - trigPosition, 0.0);
    if (trigBoard != nullptr && index < TrigBoard::kTracks)
    {
        trigBoard->gateFrom[index] = trigPosition;
        trigBoard->gateBeats[index] = gateEnd;
    }
}

void Track::curveNoteOff (std::int16_t key) noexcept
{
    if (triggered == 1 && gateEnd == -1.0f && (key < 0 || trigNote < 0 || key == trigNote))
        closeCurveGate();
}

void Track::letGoOfKey (std::int16_t key) noexcept
{
    curveNoteOff (key);
    const Machine* m = currentMachine();
    if (m == nullptr)
        return;
    if (m->ownsVoices())
        releaseNote ((std::uint8_t) std::clamp<int> (key, 0, 127));
    else if (m->sustains())
        releaseSounding (key);
}

void Track::releaseNote (std::uint8_t note) noexcept
{
    for (auto& s : slots)
        if (s != nullptr && s->audible())
            s->releaseNote (note);
}

void Track::releaseSounding (std::int16_t note) noexcept
{
    for (unsigned k = 0; k < kSlots; ++k)
    {
        if (slots[k] == nullptr || slotNotes[k] != note)
            continue;
        slotNotes[k] = -1;
        if (slots[k]->audible())
            slots[k]->release();
    }
}

bool Track::sustains() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->sustains();
}

void Track::releaseNoteAfter (std::int16_t key, double samples) noexcept
{
    for (auto& r : keyReleases)
        if (r.delay < 0.0)
        {
            r = KeyRelease { std::max (samples, 1.0), key };
            ++keyReleaseCount;
            return;
        }
    letGoOfKey (key); // a full queue lets go at once
}

void Track::setCurveGate (double samples) noexcept
{
    if (! (samples > 0.0))
        return;
    gateEnd = (float) (std::max (tempo, 1.0) * samples / std::max ((double) sampleRate, 1.0) / 60.0);
    if (trigBoard != nullptr && index < TrigBoard::kTracks)
    {
        trigBoard->gateFrom[index] = trigPosition;
        trigBoard->gateBeats[index] = gateEnd;
    }
}

void Track::rememberHeld (std::uint32_t step, std::uint64_t pass, std::int16_t note, const std::array<std::int8_t, 3>& chord,
                          bool tie, std::uint32_t slotMask) noexcept
{
    resetHeld();
    if (currentMachine() == nullptr)
        return;
    heldStep = (std::int32_t) step;
    heldPass = pass;
    heldNote = note;
    heldChord = chord;
    heldTie = tie ? 1 : 0;
    heldSlots = slotMask;
    heldGate = tie ? kTieGate : (lastGate >= 0 ? noteGates[lastGate].id : kNoGate);
}

bool Track::holdingFrom (std::uint32_t step, std::uint64_t pass, double margin) const noexcept
{
    if (heldStep == -1 || (std::uint32_t) heldStep != step || heldPass != pass || heldSlots == 0)
        return false;
    const Machine* m = currentMachine();
    if (m == nullptr || ! m->holdsOver (heldTie != 0) || ((heldSlots >> current) & 1u) == 0)
        return false;

    for (unsigned k = 0; k < kSlots; ++k)
    {
        if (((heldSlots >> k) & 1u) == 0)
            continue;
        if (slots[k] == nullptr || ! slots[k]->audible() || slotHushing[k] != 0)
            return false;
        if (heldTie != 0)
        {
            if (((tieSlots >> k) & 1u) == 0)
                return false;
        }
        else if (! m->gatesPerNote() && ! (slotRelease[k] > margin))
        {
            return false;
        }
    }
    if (heldTie == 0 && m->gatesPerNote())
        return std::any_of (std::begin (noteGates), std::end (noteGates),
                            [&] (const NoteGate& g) { return g.remaining >= 0.0 && g.id == heldGate && g.remaining > margin; });
    return true;
}

bool Track::holdsOver (std::uint32_t step, std::uint64_t pass, std::int16_t note, const std::array<std::int8_t, 3>& chord, bool tie,
                       double margin) const noexcept
{
    return note == heldNote && chord == heldChord && (tie ? 1 : 0) == heldTie && holdingFrom (step, pass, margin);
}

bool Track::continuesTie (std::int16_t note, const std::array<std::int8_t, 3>& chord, double margin) const noexcept
{
    return heldTie == 1 && tieSlots != 0 && note == heldNote && chord == heldChord
           && holdingFrom ((std::uint32_t) heldStep, heldPass, margin);
}

void Track::holdTie() noexcept
{
    Machine* m = currentMachine();
    if (m == nullptr)
        return;
    tieSlots |= 1u << current;
    tieRemaining = -1.0;
    if (m->gatesPerNote())
        m->gateLast (kTieGate);
}

void Track::continueTie (bool tie, double samples, std::uint32_t step, std::uint64_t pass) noexcept
{
    startTrigger (-1);
    heldStep = (std::int32_t) step;
    heldPass = pass;
    heldTie = tie ? 1 : 0;
    tieRemaining = tie ? -1.0 : std::max (samples, 1.0);
}

void Track::holdOver (bool tie, double samples) noexcept
{
    startTrigger (-1);
    if (tie)
        return;
    const double x = std::max (samples, 1.0);
    const Machine* m = currentMachine();
    if (m != nullptr && m->gatesPerNote())
    {
        for (auto& g : noteGates)
            if (g.remaining >= 0.0 && g.id == heldGate)
                g.remaining = x;
        return;
    }
    for (unsigned k = 0; k < kSlots; ++k)
        if (((heldSlots >> k) & 1u) != 0 && slotRelease[k] >= 0.0)
            slotRelease[k] = x;
}

void Track::endTie() noexcept
{
    tieRemaining = -1.0;
    if (tieSlots == 0)
        return;
    if (triggered == 1 && gateEnd == -1.0f)
        closeCurveGate();
    for (unsigned k = 0; k < kSlots; ++k)
    {
        if (((tieSlots >> k) & 1u) == 0)
            continue;
        slotRelease[k] = -1.0;
        Machine* m = slots[k].get();
        if (m != nullptr && m->audible() && m->releasesTie())
        {
            if (m->gatesPerNote())
                m->releaseGate (kTieGate);
            else
                m->release();
        }
    }
    tieSlots = 0;
}
} // namespace engine
