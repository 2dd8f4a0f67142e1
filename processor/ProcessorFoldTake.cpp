// Fold takes: in fold mode nothing is written while recording; every note and
// trig of the take is collected with its position on the audio thread, and
// when recording or the transport stops the message thread folds each track's
// notes into its 16 steps, notes that differ from pass to pass becoming note
// cycles.

#include "processor/ProcessorEdit.h"

#include "processor/StandInFold.h"
#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>

namespace
{
// Halves away from zero.
std::int64_t roundAway (double x) noexcept
{
    return static_cast<std::int64_t> (x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5));
}
} // namespace

void Processor::setRecordMode (RecordMode mode)
{
    const bool fold = mode == RecordMode::fold;
    foldMode.store (fold);
    auto& settings = instrumentPreferences();
    settings.setValue ("recordMode", fold ? "fold" : "overdub");
    settings.saveIfNeeded();
    flashMessage (juce::String ("RECORD: ") + (fold ? "FOLD INTO CYCLES" : "OVERDUB"));
}

void Processor::foldTakeNoteOn (int track, int note, float velocity, double position)
{
    auto& take = *foldTake;
    if (track < 0 || track > 7 || take.phase.load() != 1 || ! std::isfinite (position))
        return;
    const auto t = static_cast<std::size_t> (track);
    if (take.counts[t] >= FoldTake::kNotes)
        return;
    const int base = trackBaseNote (track);
    const double count = trackCountAt (track, position).count;
    const int step = recordStepOf (track, static_cast<double> (roundAway (count)));
    if (step >= 0 && step < 16)
    {
        take.stepPitch[t][static_cast<std::size_t> (step)] = static_cast<std::int8_t> (std::clamp (note - base, -127, 127));
        take.marks[t].store (static_cast<std::uint16_t> (take.marks[t].load() | (1u << step)));
    }
    const float v = std::isfinite (velocity) ? velocity : 0.0f;
    auto& n = take.notes[t][take.counts[t]++];
    n.start = position;
    n.end = -1.0;
    n.pitch = static_cast<std::int16_t> (std::clamp (note, 0, 127));
    n.velocity = static_cast<std::uint8_t> (std::clamp (static_cast<int> (std::lrint (v * 127.0f)), 1, 127));
}

void Processor::foldTakeNoteOff (int track, int note, double position)
{
    auto& take = *foldTake;
    if (track < 0 || track > 7 || take.phase.load() != 1)
        return;
    const auto t = static_cast<std::size_t> (track);
    for (std::uint32_t i = take.counts[t]; i-- > 0;)
    {
        auto& n = take.notes[t][i];
        if (n.pitch == note && n.end < 0.0)
        {
            n.end = std::isfinite (position) ? std::max (position, n.start + 1.0 / 64.0) : n.start + 1.0 / 64.0;
            return;
        }
    }
}

void Processor::runFoldTake (std::uint32_t blockSamples)
{
    if (graph == nullptr)
        return;
    auto& take = *foldTake;
    auto& sequencer = graph->shell.sequencer;
    const bool fold = foldMode.load();
    const bool counts = fold && sequencer.recordLive != 0;
    bool playing = false;
    if (counts)
    {
        sequencer.captureOn = 1;
        playing = sequencer.playing != 0;
        if (playing && take.phase.load() == 0)
        {
            take.counts.fill (0);
            for (auto& marks : take.marks)
                marks.store (0);
            take.takeStart = sequencer.recordPosition();
            take.current = take.takeStart;
            take.phase.store (1);
        }
    }
    else
        sequencer.captureOn = fold ? 1 : 0;

    // Trigs the sequencer caught become one-step notes.
    if (sequencer.captureCount > 0)
    {
        const auto n = std::min<std::uint32_t> (sequencer.captureCount, engine::Sequencer::kCapture);
        if (take.phase.load() == 1)
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const auto& event = sequencer.capture[i];
                if (event.track > 7)
                    continue;
                const int track = static_cast<int> (event.track);
                const auto t = static_cast<std::size_t> (track);
                const int pitch = std::clamp (trackBaseNote (track) + event.note, 0, 127);
                if (take.counts[t] < FoldTake::kNotes)
                    foldTakeNoteOn (track, pitch, event.velocity, event.position);
                if (take.counts[t] > 0)
                {
                    auto& newest = take.notes[t][take.counts[t] - 1];
                    if (newest.end < 0.0)
                        newest.end = event.position + 1.0;
                }
            }
        sequencer.captureCount = 0;
    }

    if (take.phase.load() != 1)
        return;
    if (playing)
    {
        if (sequencer.samplesPerStep > 0.0)
            take.current = sequencer.recordPosition() + static_cast<double> (blockSamples) / sequencer.samplesPerStep;
        return;
    }
    // The take ends: notes still held end where it ended.
    for (std::size_t t = 0; t < 8; ++t)
        for (std::uint32_t i = 0; i < take.counts[t]; ++i)
        {
            auto& note = take.notes[t][i];
            if (note.end < 0.0)
                note.end = std::max (take.current, note.start + 1.0 / 64.0);
        }
    take.phase.store (2);
}

void Processor::serviceFoldTake()
{
    auto& take = *foldTake;
    if (take.phase.load() != 2)
        return;
    const double barStart = std::floor (take.takeStart / 16.0 + 1.0e-9) * 16.0;
    juce::StringArray folded, left;
    {
        const juce::ScopedLock hold (stateLock);
        for (int track = 0; track < 8 && graph != nullptr; ++track)
        {
            const auto t = static_cast<std::size_t> (track);
            if (take.counts[t] == 0)
                continue;
            std::vector<compose::Note> notes;
            notes.reserve (take.counts[t]);
            double latest = barStart;
            for (std::uint32_t i = 0; i < take.counts[t]; ++i)
            {
                const auto& n = take.notes[t][i];
                if (n.start < barStart)
                    continue;
                compose::Note note;
                note.id = static_cast<std::uint32_t> (notes.size() + 1);
                note.start = roundAway ((n.start - barStart) * 240.0);
                note.length = std::max<std::int64_t> (roundAway ((n.end - n.start) * 240.0), 1);
                note.pitch = n.pitch;
                note.velocity = n.velocity;
                notes.push_back (note);
                latest = std::max (latest, n.start);
            }
            if (notes.empty())
                continue;
            // A take stopped less than a quarter bar after a bar line does not count that bar.
            const auto byNotes = static_cast<std::int64_t> (std::floor ((latest - barStart) / 16.0)) + 1;
            const auto byEnd = std::max<std::int64_t> (1, static_cast<std::int64_t> (std::ceil ((take.current - barStart) / 16.0 - 0.25)));
            const std::int64_t bars = std::max (byNotes, byEnd);

            auto& tr = graph->shell.tracks[t];
            compose::patternfold::Receiver receiver;
            receiver.baseNote = tr.base;
            receiver.defaultLength = tr.noteDefaults.length;
            const auto result = compose::patternfold::fold (notes, 0, bars * 16 * 240, receiver, 0);
            if (! result.ok)
            {
                left.add ("T" + juce::String (track + 1));
                continue;
            }
            for (std::size_t s = 0; s < 16; ++s)
                tr.steps[s] = result.steps[s];
            tr.speed = result.speed >= 10 ? 1u : result.speed;
            tr.length = std::clamp (result.length, 1u, 16u);
            tr.syncEvolutionDna();
            folded.add ("T" + juce::String (track + 1) + " " + juce::String (result.passes) + "x" + juce::String (result.length));
        }
        if (! folded.isEmpty())
            markCurrentSlotDirty();
    }
    take.counts.fill (0);
    for (auto& marks : take.marks)
        marks.store (0);
    take.phase.store (0);
    if (! folded.isEmpty())
    {
        noteEdit();
        flashMessage ("FOLDED INTO CYCLES: " + folded.joinIntoString ("  "));
    }
    if (! left.isEmpty())
        flashMessage ("TAKE TOO LONG TO FOLD (MORE THAN 8 PASSES): " + left.joinIntoString (" ") + " LEFT AS IT WAS");
}
