// Note pads: the 24 scale pads and the 128 chromatic slots of the keyboard,
// the piano roll and MIDI input. A press plays the note on the selected track,
// writes it into a held step, sets a held step's ratchet or the track's base
// note, or clears or rolls the note's preparation; the release ends it. Also
// the register shift and the on-screen keyboard's queue.

#include "processor/ProcessorEdit.h"

#include "engine/NoteCycleEdit.h"
#include "processor/BlockWatches.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
constexpr int kScalePads = 24;
constexpr int kSlots = 152;

const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// "C4" for 60.
juce::String noteText (int note)
{
    return juce::String (noteNames[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}

int velocityByte (float velocity) noexcept
{
    const float v = std::isfinite (velocity) ? velocity : 0.0f;
    return std::clamp (static_cast<int> (std::lrint (v * 127.0f)), 1, 127);
}

// The arpeggiator takes the track's notes while it is on, and keeps taking
// their releases while it still holds notes after being switched off.
bool arpRunning (const engine::Track& t) noexcept
{
    return t.arpSettings.on != 0 || t.arpHeldCount > 0 || t.arpPressed > 0;
}
} // namespace

std::int64_t Processor::padClockNanos() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Processor::trackBaseNote (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return 60;
    return graph->shell.tracks[static_cast<std::size_t> (track)].base;
}

void Processor::setTrackBaseNote (int track, int note)
{
    if (track < 0 || track > 7 || note < 0 || note > 127)
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.tracks[static_cast<std::size_t> (track)].base = static_cast<std::uint8_t> (note);
    }
    noteEdit();
    flashMessage ("T" + juce::String (track + 1) + "  BASE NOTE  " + noteText (note));
}

std::int16_t Processor::noteOfSlot (int slot) const
{
    if (slot >= 0 && slot < kScalePads)
        return padNotes[static_cast<std::size_t> (slot)];
    if (slot >= kScalePads && slot < kSlots)
    {
        const int base = trackBaseNote (std::clamp (selectedTrack.load(), 0, 7));
        return static_cast<std::int16_t> (std::clamp (slot - kScalePads + base - 60, 0, 127));
    }
    return -1;
}

bool Processor::keyInScale (int key) const
{
    const int note = key + trackBaseNote (std::clamp (selectedTrack.load(), 0, 7)) - 60;
    if (note < 0 || note > 127)
        return false;
    return ((projectScale.load() >> (note % 12)) & 1u) != 0;
}

std::int16_t Processor::snapToScale (int note) const
{
    const std::uint16_t mask = projectScale.load();
    auto fits = [mask] (int n) { return n >= 0 && n <= 127 && ((mask >> (n % 12)) & 1u) != 0; };
    if (fits (note))
        return static_cast<std::int16_t> (note);
    for (int d = 1; d <= 11; ++d)
    {
        if (fits (note - d))
            return static_cast<std::int16_t> (note - d);
        if (note - d < 0 && fits (note + d))
            return static_cast<std::int16_t> (note + d);
    }
    return static_cast<std::int16_t> (note);
}

bool Processor::notePreparedOn (int track, int note) const
{
    if (track < 0 || track > 7 || note < 0 || note > 127 || graph == nullptr)
        return false;
    return graph->shell.prepared.key (static_cast<unsigned> (track), note).set != 0;
}

bool Processor::padHeldOn (int track) const
{
    for (const auto& pad : notePads)
        if (pad.held && pad.track == track)
            return true;
    return false;
}

std::int16_t Processor::heldPlayableNote (int track) const
{
    const auto last = lastPad.load();
    if (last < notePads.size())
    {
        const auto& pad = notePads[last];
        if (pad.held && pad.track == track)
            return pad.note;
    }
    for (const auto& pad : notePads)
        if (pad.held && pad.track == track && pad.note >= 0)
            return pad.note;
    return -1;
}

bool Processor::notePageShowing() const
{
    const auto& e = *editState;
    return e.notePageShown && e.conditionEditorStep.load() < 0 && ! e.holdEditorOpen.load() && e.ratchetEditorStep.load() < 0;
}

void Processor::holdTrackPad (int track)
{
    if (track < 0 || track > 7)
        return;
    trackPadDownNs[static_cast<std::size_t> (track)] = padClockNanos();
    trackPadHeld[static_cast<std::size_t> (track)] = true;
}

void Processor::releaseTrackPad (int track)
{
    if (track >= 0 && track < 8)
        trackPadHeld[static_cast<std::size_t> (track)] = false;
}

void Processor::ratchetOnNote (int track, int note)
{
    if (track < 0 || track > 7 || note < 0)
        return;
    int count = 1;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        const auto r = rollRatchet (edits().ratchetRandom);
        auto& store = graph->shell.prepared;
        auto& key = store.keyForWrite (static_cast<unsigned> (track), note);
        count = std::clamp<int> (r[0], 1, 32);
        key.ratchet = static_cast<std::uint8_t> (count);
        key.rspan = r[4];
        key.rspace = static_cast<std::int8_t> (r[1]);
        key.rfall = r[2];
        key.rcurve = r[3];
        const bool anyLock = std::any_of (key.locks.begin(), key.locks.end(), [] (std::int16_t v) { return v >= 0; });
        key.set = count > 1 || anyLock ? 1 : 0;
        store.recount();
    }
    noteEdit();
    flashMessage ("NOTE  RATCHET  x" + juce::String (count));
}

void Processor::pressNotePad (int slot, float velocity)
{
    if (clickWatch != nullptr)
    {
        clickWatch->pressTime.store (clickWatch->clock + padEventOffset);
        clickWatch->pressCount.fetch_add (1);
    }
    const std::int16_t note = noteOfSlot (slot);
    if (note < 0 || graph == nullptr)
        return;
    const float played = fullVelocity.load() ? 1.0f : velocity;
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    const auto t = static_cast<unsigned> (track);
    auto& e = edits();
    const int held = e.heldStep.load();
    const bool stepHeld = held >= 0 && held < 16;

    // The delete button clears the note's preparation; nothing sounds.
    if (deleteHeld.load())
    {
        deleteUsed.store (true);
        {
            const juce::ScopedLock hold (stateLock);
            auto& store = graph->shell.prepared;
            auto& key = store.keyForWrite (t, note);
            key.set = 0;
            key.locks.fill (-1);
            key.ratchet = 1;
            key.rspace = 0;
            key.rfall = 0;
            key.rcurve = 0;
            store.recount();
        }
        noteEdit();
        flashMessage ("PREPARATION CLEARED");
        return;
    }

    // Ratchet pads: the pad's column is the held step's ratchet.
    if (ratchetPads.load() && slot < kScalePads)
    {
        ratchetPadsUsed.store (true);
        if (! stepHeld)
        {
            flashMessage ("HOLD A STEP");
            return;
        }
        const int count = slot % 8 + 1;
        {
            const juce::ScopedLock hold (stateLock);
            engine::Step& s = graph->shell.tracks[t].steps[held];
            const int pass = editNote();
            if (engine::notecycle::isPass (pass))
                engine::notecycle::setValue (s, pass, engine::notecycle::Field::ratchet, count);
            else
                s.ratchet = static_cast<std::uint8_t> (count);
            syncEvolutionDna (track);
        }
        noteEdit();
        flashMessage ("STEP " + juce::String (held + 1) + "  RATCHET " + juce::String (count));
        return;
    }

    // Holding the selected track's button a moment sets its base note.
    if (slot < kScalePads && ! stepHeld && trackPadHeld[t])
    {
        const std::int64_t at = padEventNs != 0 ? padEventNs : padClockNanos();
        if (at - trackPadDownNs[t] >= 150'000'000)
            setTrackBaseNote (track, note);
    }

    if (stepHeld && ! selectHeld.load())
    {
        noteIntoHeldStep (track, held, note, velocity, played);
        return;
    }

    // Playing.
    noteLock.note.store (note);
    noteLock.write.store (shiftHeld.load() ? 1 : 0);
    noteLock.pressedNs.store (padClockNanos());
    noteLock.written.store (0);
    if (selectHeld.load())
        ratchetOnNote (track, note);

    const juce::ScopedLock hold (stateLock);
    auto& tr = graph->shell.tracks[t];
    auto& entry = notePads[static_cast<std::size_t> (slot)];
    entry.held = true;
    entry.track = track;
    entry.note = note;
    entry.flag = 0;
    lastPad.store (static_cast<std::uint32_t> (slot));
    if (arpRunning (tr))
    {
        tr.arpNoteOn (note);
        return;
    }
    const auto offset = padEventOffset;
    auto play = [&] (engine::Shell& shell) {
        editing::holdKey (shell.tracks[t], note);
        shell.playNote (t, note, played, offset);
    };
    forEachComposing (play);
    const auto& sequencer = graph->shell.sequencer;
    if (sequencer.playing != 0 && sequencer.recordLive != 0)
        recordNote (track, note, played, -1.0);
}

void Processor::noteIntoHeldStep (int track, int held, std::int16_t note, float velocity, float played)
{
    auto& e = edits();
    const auto t = static_cast<unsigned> (track);
    bool chordAdded = false;
    int auditionNote = 0;
    {
        const juce::ScopedLock hold (stateLock);
        auto& tr = graph->shell.tracks[t];
        engine::Step& s = tr.steps[held];
        const int rel = std::clamp (static_cast<int> (note) - static_cast<int> (tr.base), -127, 127);
        auto finishQuietly = [&] {
            syncEvolutionDna (track);
            e.heldStepEdited = true;
            noteEdit();
        };
        auto writeNote = [&] {
            s.trig = 1;
            s.pitch = static_cast<std::int8_t> (rel);
            s.chord = {};
            s.velocity = static_cast<std::uint8_t> (velocityByte (velocity));
            chordEntry = true;
        };

        const int pass = s.trig == 1 ? editNote() : 0;
        if (s.trig != 1)
        {
            s = engine::Step {};
            writeNote();
        }
        else if (engine::notecycle::isPass (pass))
        {
            if (chordEntry)
            {
                engine::Step copy = engine::notecycle::played (s, pass);
                const int before = engine::notecycle::noteCount (copy.chord);
                if (! copy.toggleChordNote (rel))
                {
                    flashMessage ("FOUR NOTES IS A FULL STEP");
                    return;
                }
                engine::notecycle::setChord (s, pass, copy.chord);
                const int after = engine::notecycle::noteCount (copy.chord);
                if (after < before)
                {
                    finishQuietly();
                    return;
                }
                chordAdded = after > before;
            }
            else
            {
                engine::notecycle::setPitch (s, pass, rel);
                chordEntry = true;
            }
            finishQuietly();
            const auto& p = s.cycle.passes[static_cast<std::size_t> (pass - 1)];
            const int pitch = ! p.empty() && p.note > engine::notecycle::kStepNote ? p.note : s.pitch;
            auditionNote = (chordAdded ? static_cast<int> (note) : pitch + static_cast<int> (tr.base));
        }
        else if (chordEntry)
        {
            const int before = engine::notecycle::noteCount (s.chord);
            if (! s.toggleChordNote (rel))
            {
                flashMessage ("FOUR NOTES IS A FULL STEP");
                return;
            }
            const int after = engine::notecycle::noteCount (s.chord);
            flashMessage ("STEP " + juce::String (held + 1) + "  " + juce::String (after) + (after == 1 ? " NOTE" : " NOTES"));
            if (after < before)
            {
                finishQuietly();
                return;
            }
            chordAdded = after > before;
        }
        else
            writeNote();

        if (! engine::notecycle::isPass (pass) || s.trig != 1)
        {
            finishQuietly();
            markCurrentSlotDirty();
            auditionNote = rel + static_cast<int> (tr.base);
        }
    }

    // The audition of the edit, on every graph that sounds with the live one.
    const auto key = static_cast<std::int16_t> (std::clamp (auditionNote, 0, 127));
    auto audition = [&] (engine::Shell& shell) {
        if (chordAdded)
            shell.tracks[t].padPressed = 1;
        shell.playNote (t, key, played, padEventOffset);
    };
    const juce::ScopedLock hold (stateLock);
    forEachComposing (audition);
}

void Processor::releaseNotePad (int slot)
{
    if (clickWatch != nullptr)
    {
        clickWatch->releaseTime.store (clickWatch->clock + padEventOffset);
        clickWatch->releaseCount.fetch_add (1);
    }
    std::int16_t note = noteOfSlot (slot);
    int track = std::clamp (selectedTrack.load(), 0, 7);
    if (slot >= 0 && slot < kSlots)
    {
        auto& entry = notePads[static_cast<std::size_t> (slot)];
        if (entry.held)
        {
            note = entry.note;
            track = entry.track;
            entry = NotePad {};
        }
    }
    if (note < 0 || track < 0 || track > 7 || graph == nullptr)
        return;
    int locked = note;
    noteLock.note.compare_exchange_strong (locked, -1);

    const juce::ScopedLock hold (stateLock);
    const auto t = static_cast<unsigned> (track);
    auto& tr = graph->shell.tracks[t];
    const bool wasHeld = editing::dropKey (tr, note);
    recordRelease (track, note, -1.0);
    if (! wasHeld && arpRunning (tr))
    {
        tr.arpNoteOff (note);
        return;
    }
    Graph* live = graph;
    auto release = [&] (Graph& g) {
        if (&g != live)
            editing::dropKey (g.shell.tracks[t], note);
        g.shell.releaseNote (t, note);
    };
    forEachGraph (release);
}

void Processor::shiftPlayableRegister (int direction, bool row)
{
    if (direction == 0)
        return;
    const int dir = direction > 0 ? 1 : -1;
    {
        const juce::ScopedLock hold (stateLock);
        std::uint16_t mask = 4095;
        const auto classes = padPitchClasses (mask);
        if (classes.count == 0)
            scaleBase = static_cast<std::int16_t> (std::clamp (scaleBase + 12 * dir, 0, 127));
        else
            scaleBase = static_cast<std::int16_t> (engine::scale::shiftStart (classes, scaleBase, dir * (row ? 8 : 24)));
        rebuildPadLayout();
    }
    if (padNotes[0] >= 0)
        flashMessage (noteText (padNotes[0]));
}

void Processor::keyboardNoteOn (std::uint8_t key, float velocity)
{
    const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    const auto scope = keyboardFifo.write (1);
    if (scope.blockSize1 > 0)
        keyboardEvents[static_cast<std::size_t> (scope.startIndex1)] = KeyboardEvent { key, v, 1 };
}

void Processor::keyboardNoteOff (std::uint8_t key)
{
    const auto scope = keyboardFifo.write (1);
    if (scope.blockSize1 > 0)
        keyboardEvents[static_cast<std::size_t> (scope.startIndex1)] = KeyboardEvent { key, 0.0f, 0 };
}

void Processor::drainKeyboard()
{
    for (;;)
    {
        KeyboardEvent event;
        {
            const auto scope = keyboardFifo.read (1);
            if (scope.blockSize1 <= 0)
                return;
            event = keyboardEvents[static_cast<std::size_t> (scope.startIndex1)];
        }
        if (event.on != 0)
            pressNotePad (event.key + kScalePads, event.velocity);
        else
            releaseNotePad (event.key + kScalePads);
    }
}

void Processor::setKeyPressure (float pressure)
{
    keyPressure = std::isfinite (pressure) ? std::clamp (pressure, 0.0f, 1.0f) : 0.0f;
}

void Processor::lockKeyboardNote (int key)
{
    if (key < 0)
    {
        noteLock.note.store (-1);
        noteLock.write.store (0);
        return;
    }
    if (key > 127)
        return;
    noteLock.note.store (noteOfSlot (key + kScalePads));
    noteLock.write.store (1);
    noteLock.written.store (0);
    // The lock arms after half a second of holding: this one is armed at once.
    noteLock.pressedNs.store (padClockNanos() - 500'000'000);
}
