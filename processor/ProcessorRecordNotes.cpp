// Live note recording: notes played on the pads, the keyboard or MIDI while the
// pattern plays with recording on land on the nearest step of the track, with
// velocity, micro timing, chord notes, slides, the note's preparation and, at
// the release, a length from the note-length table. Arpeggiator notes are
// written as they play. In fold mode the same calls feed the fold take.

#include "processor/ProcessorEdit.h"

#include "engine/evolution/Pattern.h"

#include <algorithm>
#include <cmath>

namespace
{
// Halves away from zero.
double roundAway (double x) noexcept
{
    return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

int velocityByte (float velocity) noexcept
{
    const float v = std::isfinite (velocity) ? velocity : 0.0f;
    return std::clamp (static_cast<int> (std::lrint (v * 127.0f)), 1, 127);
}

// Micro timing of a note c track steps in, on step k: 128ths of a step, held
// to the timing ceiling of the tempo and to -64..63, truncated.
std::int8_t microOf (double c, double k, float tempo) noexcept
{
    const double ceiling = engine::evolution::Pattern::timingCeiling (tempo);
    double micro = std::clamp ((c - k) * 128.0, -ceiling, ceiling);
    micro = std::clamp (micro, -64.0, 63.0);
    return static_cast<std::int8_t> (static_cast<int> (micro));
}

// The set locks of a note's prepared entry overwrite the step's.
void applyPreparedLocks (engine::Step& step, const engine::prepared::PreparedKey& key) noexcept
{
    for (std::size_t i = 0; i < step.locks.size() && i < key.locks.size(); ++i)
        if (key.locks[i] >= 0)
            step.locks[i] = key.locks[i];
}
} // namespace

int Processor::speedSixths (std::uint32_t speedIndex) noexcept
{
    static constexpr int d[10] = { 3, 6, 12, 18, 24, 48, 2, 4, 8, 16 };
    return speedIndex < 10 ? d[speedIndex] : 6;
}

int Processor::nearestLengthIndex (double steps) noexcept
{
    const double u = std::isfinite (steps) ? std::max (steps, 0.015625) : 0.015625;
    int best = 0;
    double bestDistance = 1.0e300;
    for (std::uint8_t i = 0; i < 20; ++i)
    {
        // Ascending lengths: a tie keeps the shorter one found first.
        const double distance = std::abs (std::log (engine::notelength::steps (i) / u));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

double Processor::latencySteps() const
{
    if (graph == nullptr)
        return 0.0;
    const double perStep = graph->shell.sequencer.samplesPerStep;
    if (! (perStep > 0.0))
        return 0.0;
    return std::clamp (outputLatency, 0.0, 0.25) * sampleRate / perStep;
}

double Processor::playedPosition() const
{
    if (graph == nullptr)
        return 0.0;
    return graph->shell.sequencer.recordPosition() - latencySteps();
}

Processor::TrackCount Processor::trackCountAt (int track, double position) const
{
    TrackCount out;
    if (graph != nullptr && track >= 0 && track < 8)
        out.d = speedSixths (graph->shell.tracks[static_cast<std::size_t> (track)].speed);
    out.count = position * 6.0 / out.d;
    return out;
}

Processor::TrackCount Processor::playedPositionOf (int track, bool correctLatency) const
{
    if (graph == nullptr)
        return {};
    const double position = graph->shell.sequencer.recordPosition() - (correctLatency ? latencySteps() : 0.0);
    return trackCountAt (track, position);
}

int Processor::recordStepOf (int track, double count) const
{
    if (graph == nullptr || track < 0 || track > 7 || ! std::isfinite (count))
        return 0;
    const auto& t = graph->shell.tracks[static_cast<std::size_t> (track)];
    // The sequencer's own placement, from a count made non-negative modulo the loop.
    const auto length = static_cast<long long> (engine::pattern::loopLength (t.loop()));
    long long w = static_cast<long long> (std::fmod (std::trunc (count), static_cast<double> (length)));
    if (w < 0)
        w += length;
    return static_cast<int> (t.stepAt (static_cast<std::uint64_t> (w)));
}

void Processor::markCurrentSlotDirty()
{
    const int slot = currentSlot.load();
    if (slot >= 0 && slot < 8)
        patternSlots[static_cast<std::size_t> (slot)].dirty.store (true);
}

void Processor::recordNote (int track, int note, float velocity, double position)
{
    if (track < 0 || track > 7 || graph == nullptr)
        return;
    if (foldMode.load())
    {
        foldTakeNoteOn (track, note, velocity, position < 0.0 ? playedPosition() : position);
        return;
    }
    const juce::ScopedLock hold (stateLock);
    auto& shell = graph->shell;
    auto& t = shell.tracks[static_cast<std::size_t> (track)];
    const double p = position < 0.0 ? playedPosition() : position;
    const double c = trackCountAt (track, p).count;
    const double k = roundAway (c);
    const int s = recordStepOf (track, k);
    const int rel = std::clamp (note - static_cast<int> (t.base), -127, 127);
    engine::Step& step = t.steps[s];
    auto open = [&] {
        if (note >= 0 && note < 128)
            openRecords[static_cast<std::size_t> (track)][static_cast<std::size_t> (note)] = OpenRecord { 1, static_cast<std::uint32_t> (s), c };
    };

    // A further note held with others joins the step's chord.
    if (step.trig == 1 && t.keyCount >= 2 && rel != step.pitch)
    {
        const int interval = rel - step.pitch;
        const bool held = std::find (step.chord.begin(), step.chord.end(), interval) != step.chord.end();
        if (! held && interval >= -127 && interval <= 127)
            for (auto& entry : step.chord)
                if (entry == 0)
                {
                    entry = static_cast<std::int8_t> (interval);
                    break;
                }
        open();
        t.syncEvolutionDna();
        noteEdit();
        return;
    }

    if (step.trig != 1)
        step = engine::Step {};
    step.trig = 1;
    step.chord = {};
    step.len = 0xFF;
    open();
    step.velocity = static_cast<std::uint8_t> (velocityByte (velocity));
    step.micro = recordOnGrid.load() ? std::int8_t (0) : microOf (c, k, shell.sequencer.tempo);
    step.pitch = static_cast<std::int8_t> (rel);

    // Overlapping notes on a machine that slides: the earlier notes' steps slide.
    if ((t.flowKnobs[0] != -1 || t.flowKnobs[1] != -1) && t.keyCount >= 2)
        for (int other = 0; other < 128; ++other)
        {
            const auto& r = openRecords[static_cast<std::size_t> (track)][static_cast<std::size_t> (other)];
            if (other == note || r.open == 0 || static_cast<int> (r.step) == s || r.step > 15)
                continue;
            if (t.steps[r.step].trig == 1)
                t.steps[r.step].slide = 127;
        }

    // The note's preparation.
    const auto& key = shell.prepared.key (static_cast<unsigned> (track), note);
    if (shell.prepared.on[static_cast<std::size_t> (track)] != 0 && key.set != 0)
    {
        applyPreparedLocks (step, key);
        if (key.ratchet > 1)
        {
            step.ratchet = key.ratchet;
            step.rspace = key.rspace;
            step.rfall = key.rfall;
            step.rcurve = key.rcurve;
        }
    }
    t.syncEvolutionDna();
    markCurrentSlotDirty();
    noteEdit();
}

void Processor::recordRelease (int track, int note, double position)
{
    if (track < 0 || track > 7 || note < 0 || note > 127 || graph == nullptr)
        return;
    if (foldTake->phase.load() == 1)
        foldTakeNoteOff (track, note, position < 0.0 ? playedPosition() : position);

    const juce::ScopedLock hold (stateLock);
    auto& r = openRecords[static_cast<std::size_t> (track)][static_cast<std::size_t> (note)];
    if (r.open == 0)
        return;
    r.open = 0;
    auto& shell = graph->shell;
    auto& t = shell.tracks[static_cast<std::size_t> (track)];
    engine::Step& step = t.steps[r.step % 16];
    if (shell.sequencer.playing == 0 || shell.sequencer.recordLive == 0 || step.trig != 1)
        return;
    const double end = position < 0.0 ? playedPositionOf (track, true).count : trackCountAt (track, position).count;
    const int index = nearestLengthIndex (end - r.start);
    if ((step.len & 0x80) == 0)
    {
        // The step's own length: the tie counts as shorter than any length.
        const auto own = static_cast<std::uint8_t> (step.len > 20 ? 6 : step.len);
        const double ownSteps = own == engine::notelength::kTie ? -1.0 : engine::notelength::steps (own);
        if (ownSteps >= engine::notelength::steps (static_cast<std::uint8_t> (index)))
            return;
    }
    step.len = static_cast<std::uint8_t> (index);
    noteEdit();
}

void Processor::recordArpNote (int track, int note, float velocity, double lengthSteps)
{
    if (track < 0 || track > 7 || graph == nullptr)
        return;
    auto& shell = graph->shell;
    if (foldMode.load())
    {
        if (shell.sequencer.playing != 0)
        {
            const double at = shell.sequencer.recordPosition();
            const double length = std::isfinite (lengthSteps) ? std::max (lengthSteps, 1.0 / 16.0) : 1.0 / 16.0;
            foldTakeNoteOn (track, note, velocity, at);
            foldTakeNoteOff (track, note, at + length);
        }
        return;
    }
    const juce::ScopedLock hold (stateLock);
    auto& t = shell.tracks[static_cast<std::size_t> (track)];
    const double c = playedPositionOf (track, false).count;
    const double k = roundAway (c);
    const int s = recordStepOf (track, k);
    const int rel = std::clamp (note - static_cast<int> (t.base), -127, 127);
    const auto pass = static_cast<std::int64_t> (std::trunc (c / 16.0));
    engine::Step& step = t.steps[s];
    const auto ts = static_cast<std::size_t> (track);

    const bool samePlace = arpRecordStep[ts] == static_cast<std::uint32_t> (s) && arpRecordPass[ts] == pass;
    if (samePlace && step.trig == 1 && step.pitch == rel)
    {
        // The same note again on its step in the same pass: one more hit.
        step.ratchet = static_cast<std::uint8_t> (std::min (step.ratchet + 1, 8));
    }
    else
    {
        if (step.trig != 1)
            step = engine::Step {};
        step.trig = 1;
        step.ratchet = 1;
        step.pitch = static_cast<std::int8_t> (rel);
        step.velocity = static_cast<std::uint8_t> (velocityByte (velocity));
        step.micro = microOf (c, k, shell.sequencer.tempo);
        const auto& key = shell.prepared.key (static_cast<unsigned> (track), note);
        if (shell.prepared.on[ts] != 0 && key.set != 0)
            applyPreparedLocks (step, key);
    }
    arpRecordStep[ts] = static_cast<std::uint32_t> (s);
    arpRecordPass[ts] = pass;
    t.syncEvolutionDna();
    markCurrentSlotDirty();
    noteEdit();
}
