// Editing single steps: trigs, pitch, velocity, chord notes, machine locks and
// effect locks of a step or of one pass of its note cycle, the per-track
// sequencer settings, auditioning, and the queries the views make.

#include "processor/ProcessorEdit.h"

#include "engine/NoteCycleEdit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
bool validTrack (int track) noexcept { return track >= 0 && track < 8; }
bool validStep (int track, int step) noexcept { return validTrack (track) && step >= 0 && step < 16; }

// The pass an edit goes to (1..8), or 0 for the step itself.
int asPass (int note) noexcept { return note >= 1 && note <= 8 ? note : 0; }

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

float* noteStageRow (Processor::Graph& g, int track, int step, int pass) noexcept
{
    return g.noteStageLocks[step * 8 + pass - 1][track];
}
} // namespace

Processor::EditState* Processor::makeEditState()
{
    return new EditState();
}

void Processor::EditStateDeleter::operator() (EditState* state) const noexcept
{
    delete state;
}

Processor::EditState& Processor::edits()
{
    return *editState;
}

void Processor::setStepTrig (int track, int step, bool on)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[(std::size_t) track];
        engine::Step& s = t.liveStep ((unsigned) step);
        if (on && s.trig == 0)
            s = t.placedStep();
        s.trig = on ? 1 : 0;
    }
    noteEdit();
}

int Processor::stepPitchOf (int track, int step)
{
    if (! validStep (track, step) || graph == nullptr)
        return 0;
    const int pass = asPass (editNoteOf (track, step));
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    if (pass != 0 && s.cycle.passes[(std::size_t) pass - 1].note >= -126)
        return s.cycle.passes[(std::size_t) pass - 1].note;
    return s.pitch;
}

int Processor::stepVelocityOf (int track, int step)
{
    if (! validStep (track, step) || graph == nullptr)
        return 100;
    const int pass = asPass (editNoteOf (track, step));
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    if (pass != 0)
    {
        const auto& p = s.cycle.passes[(std::size_t) pass - 1];
        if (! p.empty() && (p.flags & engine::notecycle::Field::velocity) != 0)
            return p.velocity;
    }
    return s.velocity;
}

int Processor::stepChordOf (int track, int step)
{
    if (! validStep (track, step) || graph == nullptr)
        return 0;
    const int pass = asPass (editNoteOf (track, step));
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    auto chord = s.chord;
    if (pass != 0)
    {
        const auto& p = s.cycle.passes[(std::size_t) pass - 1];
        if (! p.empty() && (p.flags & engine::notecycle::Field::chord) != 0)
            chord = p.chord;
    }
    return (int) (std::uint8_t) chord[0] | ((int) (std::uint8_t) chord[1] << 8) | ((int) (std::uint8_t) chord[2] << 16);
}

int Processor::stepRatchetCount (int track, int step)
{
    if (! validStep (track, step))
        return 1;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return 1;
    const int pass = asPass (editNoteOf (track, step));
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    int count = s.ratchet;
    if (pass != 0)
    {
        const auto& p = s.cycle.passes[(std::size_t) pass - 1];
        if (! p.empty() && (p.flags & engine::notecycle::Field::ratchet) != 0)
            count = p.ratchet;
    }
    return std::max (count, 1);
}

std::vector<Processor::PlayedNote> Processor::stepNotesPlayed (int track, int step)
{
    std::vector<PlayedNote> notes;
    if (! validStep (track, step))
        return notes;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return notes;
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    if (s.trig != 1)
        return notes;
    const int c = std::clamp<int> (s.cycle.count, 1, 8);
    for (int j = 0; j < c; ++j)
    {
        const int entry = s.cycle.order[(std::size_t) (j % c)];
        if (entry == 0)
            continue;
        int pass = 0;
        if (entry >= 2 && entry <= 9 && ! s.cycle.passes[(std::size_t) entry - 2].empty())
            pass = entry - 1;
        const engine::Step played = engine::notecycle::played (s, pass);
        const PlayedNote note { played.pitch, played.chord };
        const bool seen = std::any_of (notes.begin(), notes.end(), [&] (const PlayedNote& n) {
            return n.pitch == note.pitch && n.chord == note.chord;
        });
        if (! seen)
            notes.push_back (note);
    }
    return notes;
}

namespace
{
// Changes a step at the note being edited (its pass, or the step itself) under
// the state lock, then marks the edit.
template <typename Change>
void editStepAtNote (Processor& p, int track, int step, Change&& change)
{
    if (! validStep (track, step))
        return;
    {
        const juce::ScopedLock hold (p.stateLock);
        if (p.graph == nullptr)
            return;
        change (p.graph->shell.tracks[(std::size_t) track].steps[step], asPass (p.editNoteFor (track, step)));
    }
    p.noteEdit();
}
} // namespace

void Processor::setStepPitch (int track, int step, int pitch)
{
    editStepAtNote (*this, track, step, [&] (engine::Step& s, int pass) {
        engine::notecycle::setPitch (s, pass, pitch);
        syncEvolutionDna (track);
    });
}

void Processor::toggleStepChordNote (int track, int step, int note)
{
    editStepAtNote (*this, track, step, [&] (engine::Step& s, int pass) {
        engine::notecycle::Edit edit (s, pass);
        // The root cannot be toggled; a fourth interval is refused while three are held.
        edit.value().toggleChordNote (std::clamp (note, -127, 127));
        edit.commit();
        syncEvolutionDna (track);
    });
}

void Processor::setStepVelocity (int track, int step, int velocity)
{
    editStepAtNote (*this, track, step, [&] (engine::Step& s, int pass) {
        engine::notecycle::setValue (s, pass, engine::notecycle::Field::velocity, std::clamp (velocity, 1, 127));
    });
}

void Processor::setTrackSpeed (int track, unsigned speed)
{
    if (! validTrack (track))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.tracks[(std::size_t) track].speed = std::min (speed, 9u);
    }
    noteEdit();
}

void Processor::setTrackLength (int track, unsigned length)
{
    if (! validTrack (track))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.tracks[(std::size_t) track].length = std::min (std::max (length, 1u), 16u);
    }
    noteEdit();
}

void Processor::setTrackTranspose (int track, int semitones)
{
    if (! validTrack (track))
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.tracks[(std::size_t) track].transpose = (std::int8_t) std::clamp (semitones, -48, 48);
    }
    noteEdit();
}

void Processor::auditionTrack (int track, float velocity)
{
    if (! validTrack (track))
        return;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return;
    const auto index = graph->shell.tracks[(std::size_t) track].noteDefaults.length;
    const double steps = index == engine::notelength::kTie ? 1.0
                                                           : engine::notelength::steps (index > 20 ? (std::uint8_t) 6 : index);
    const float v = std::isnan (velocity) ? 0.0f : std::clamp (velocity, 0.0f, 1.0f);
    graph->shell.trigTimed ((unsigned) track, v, steps, 0);
}

void Processor::releaseTrack (int track)
{
    if (! validTrack (track))
        return;
    const juce::ScopedLock hold (stateLock);
    releaseEverywhere (track);
}

int Processor::stepLock (int track, int step, int param, int note)
{
    if (! validStep (track, step) || param < 0 || param >= (int) engine::notecycle::kLocks)
        return -1;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return -1;
    const engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    if (const int pass = asPass (note); pass != 0)
    {
        const auto& p = s.cycle.passes[(std::size_t) pass - 1];
        if (! p.empty() && p.locks[(std::size_t) param] >= 0)
            return p.locks[(std::size_t) param];
    }
    return s.locks[(std::size_t) param];
}

void Processor::setStepLock (int track, int step, int param, int value, int note)
{
    if (! validStep (track, step) || param < 0 || param >= (int) engine::notecycle::kLocks)
        return;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return;
    engine::Step& s = graph->shell.tracks[(std::size_t) track].steps[step];
    const auto stored = (std::int16_t) (value < 0 ? -1 : std::min (value, 127));
    if (const int pass = asPass (note); pass != 0)
        engine::notecycle::makePass (s, pass).locks[(std::size_t) param] = stored;
    else
        s.locks[(std::size_t) param] = stored;
}

void Processor::clearStepLock (int track, int step, int param)
{
    if (! validStep (track, step) || param < 0 || param >= (int) engine::notecycle::kLocks)
        return;
    const juce::ScopedLock hold (stateLock);
    if (graph != nullptr)
        graph->shell.tracks[(std::size_t) track].steps[step].locks[(std::size_t) param] = -1;
}

void Processor::clearStepLocks (int track, int step)
{
    if (! validStep (track, step))
        return;
    const juce::ScopedLock hold (stateLock);
    if (graph != nullptr)
        graph->shell.tracks[(std::size_t) track].steps[step].locks.fill (-1);
}

bool Processor::stepLocked (int track, int step)
{
    if (! validStep (track, step))
        return false;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return false;
    const auto& locks = graph->shell.tracks[(std::size_t) track].steps[step].locks;
    return std::any_of (locks.begin(), locks.end(), [] (std::int16_t v) { return v >= 0; });
}

void Processor::setStageLock (int track, int step, FxParam p, float value, int note)
{
    const int param = (int) p;
    if (! validStep (track, step) || param < 0 || param >= (int) Graph::kStageParams || graph == nullptr)
        return;
    Graph& g = *graph;
    if (const int pass = asPass (note); pass != 0)
    {
        {
            const juce::ScopedLock hold (stateLock);
            engine::notecycle::makePass (g.shell.tracks[(std::size_t) track].steps[step], pass);
            writeThrough (track, step);
        }
        storeRelease (noteStageRow (g, track, step, pass)[param], value);
    }
    else
    {
        // The audio thread reads these when the step trigs: the value first, the flag last.
        auto& lock = g.stepStageSlots[track][step][param];
        storeRelease (lock.value, value);
        storeRelease (lock.on, (std::uint8_t) 1);
    }
    noteEdit();
}

void Processor::clearStageLock (int track, int step, FxParam p, int note)
{
    const int param = (int) p;
    if (! validStep (track, step) || param < 0 || param >= (int) Graph::kStageParams || graph == nullptr)
        return;
    Graph& g = *graph;
    if (const int pass = asPass (note); pass != 0)
    {
        storeRelease (noteStageRow (g, track, step, pass)[param], std::numeric_limits<float>::quiet_NaN());
        noteEdit();
        return;
    }
    storeRelease (g.stepStageSlots[track][step][param].on, (std::uint8_t) 0);
    noteEdit();
    // The parameter falls back to its unlocked value now, not at the next trig.
    storeRelease (g.stageSlots[track][param].on, (std::uint8_t) 0);
}

bool Processor::stepHasAnyLock (int track, int step)
{
    if (! validStep (track, step) || graph == nullptr)
        return false;
    Graph& g = *graph;
    for (const auto& lock : g.stepStageSlots[track][step])
        if (loadAcquire (lock.on) != 0)
            return true;
    for (int pass = 1; pass <= 8; ++pass)
    {
        const float* row = noteStageRow (g, track, step, pass);
        for (unsigned i = 0; i < Graph::kStageParams; ++i)
            if (! std::isnan (loadAcquire (row[i])))
                return true;
    }
    const juce::ScopedLock hold (stateLock);
    return graph != nullptr && engine::notecycle::anyLocked (graph->shell.tracks[(std::size_t) track].steps[step]);
}

FxParam Processor::firstParamOfStage (int stage)
{
    return firstParamOfStage (stage, 0);
}

FxParam Processor::firstParamOfStage (int stage, int page)
{
    int first = 507;
    switch (stage)
    {
        case 1: first = page == 0 ? 136 : (page == 1 ? 18 : 507); break;
        case 2:
            if (page >= 0 && page <= 7)
                first = 38 + 21 * (page / 2) + 8 * (page % 2);
            else if (page == 8)
                first = 26;
            break;
        case 3:
        {
            static constexpr int pages[] = { 120, 180, 188, 200, 362, 370, 474, 499 };
            if (page >= 0 && page < 8)
                first = pages[page];
            break;
        }
        case 4: first = page == 0 ? 402 : 507; break;
        case 5:
        {
            static constexpr int pages[] = { 1, 148, 212, 324, 332, 340, 348, 466, 482, 490 };
            if (page >= 0 && page < 10)
                first = pages[page];
            break;
        }
        case 6: first = page == 0 ? 10 : (page == 1 ? 156 : 507); break;
        case 7:
        {
            static constexpr int pages[] = { 128, 164, 382, 172, 314, 410, 414 };
            if (page >= 0 && page < 7)
                first = pages[page];
            break;
        }
        default: break;
    }
    return static_cast<FxParam> (first);
}

bool Processor::sequencerPlaying()
{
    const juce::ScopedLock hold (stateLock);
    return graph != nullptr && graph->shell.sequencer.playing != 0;
}

unsigned Processor::currentStep()
{
    const juce::ScopedLock hold (stateLock);
    return graph != nullptr ? graph->shell.sequencer.currentStep : 0u;
}
