// The mirror shell and the blocks rendered without the sequencer.
//
// A mirror's track i holds track i's layer machine. It never runs its own
// sequencer: right after the main shell rendered track i, the mirror replays
// that track's events as the main shell resolved them (note, chord, gate,
// lean, wander, seed), with the layer's own step locks, into its own output.
//
// A scripted block renders events a caller placed (replays, device renders);
// a continuation block lets a retired graph ring out.

#include "engine/Shell.h"

#include <algorithm>

namespace engine
{
void Shell::prepareMirrorOutput (unsigned n)
{
    for (unsigned k = 0; k < kTracks; ++k)
    {
        mirrorOutL[k].assign (n, 0.0f);
        mirrorOutR[k].assign (n, 0.0f);
    }
}

void Shell::mirrorBegin (const Shell& source, unsigned track, unsigned n) noexcept
{
    sequencer.patternId = source.sequencer.patternId;
    beginMirrorTrack (source, track, n);
}

void Shell::beginMirrorTrack (const Shell& source, unsigned i, unsigned n) noexcept
{
    if (i >= kTracks)
        return;
    if (n > 0 && mirrorOutL[i].size() >= n && mirrorOutR[i].size() >= n)
    {
        std::fill_n (mirrorOutL[i].data(), n, 0.0f);
        std::fill_n (mirrorOutR[i].data(), n, 0.0f);
    }
    if (tracks[i].machineKind != 0)
        tracks[i].copyPlayContextFrom (source.tracks[i]);
}

void Shell::mirrorPlay (const Shell& source, unsigned i, unsigned n) noexcept
{
    if (i >= kTracks || mirrorOutL[i].size() < n || mirrorOutR[i].size() < n)
        return;
    events[i].clear();
    chokeCount[i] = 0;
    pitchPointCount[i] = 0;

    Track& track = tracks[i];
    if (track.machineKind == 0)
    {
        // An outgoing layer rings out; it plays nothing new.
        if (track.audible())
            renderTrackOwn (i, mirrorOutL[i].data(), mirrorOutR[i].data(), n);
        return;
    }

    for (const TrackEvent& from : source.events[i])
    {
        if (from.mode == 1)
            continue; // the early copy: its original follows at its own time
        events[i].push_back (from);
        TrackEvent& e = events[i].back();
        e.mode = 0;
        for (auto& v : e.voiceLocks)
        {
            v.parameter = -1;
            v.value = 0;
        }
        e.locks.fill (-1);
        if (e.kind == 0 && e.step < kPatternSteps)
        {
            const Step& step = track.steps[e.step];
            e.locks = step.locks;
            if (e.cyclePass >= 1 && e.cyclePass <= notecycle::kPasses)
            {
                const auto& passLocks = step.cycle.passes[e.cyclePass - 1u].locks;
                for (unsigned p = 0; p < kWideParams; ++p)
                    if (passLocks[p] >= 0)
                        e.locks[p] = passLocks[p];
            }
        }
    }

    chokeCount[i] = std::min<std::uint32_t> (source.chokeCount[i], kChokes);
    std::copy_n (source.chokeAt[i], kChokes, chokeAt[i]);
    pitchPointCount[i] = std::min<std::uint32_t> (source.pitchPointCount[i], kPitchPoints);
    std::copy_n (source.pitchPoints[i], kPitchPoints, pitchPoints[i]);

    renderTrackOwn (i, mirrorOutL[i].data(), mirrorOutR[i].data(), n);
    pitchPointCount[i] = 0;
}

void Shell::mirrorTransport (double position, double tempo, double barLength, bool playing) noexcept
{
    if (std::abs ((double) sequencer.tempo - tempo) > 1e-6)
        sequencer.setTempo ((float) tempo);
    for (auto& t : tracks)
        if (t.machineKind != 0 || t.audible())
            t.setTransport (position, tempo, barLength, playing);
}

void Shell::mirrorReleaseNote (unsigned i, short note) noexcept
{
    if (i >= kTracks || tracks[i].machineKind == 0)
        return;
    Track& track = tracks[i];
    const short sounding = note >= 0 && note <= 127 ? (short) std::clamp (note + keyShift[i][note], 0, 127) : note;
    track.curveNoteOff (sounding);
    if (track.ownsVoices())
        track.releaseNote ((std::uint8_t) std::clamp<int> (sounding, 0, 127));
    else if (track.sustains())
        track.releaseSounding (sounding);
}

void Shell::mirrorReleaseTrack (unsigned i) noexcept
{
    if (i < kTracks && tracks[i].machineKind != 0)
        tracks[i].release();
}

void Shell::processScripted (float* const* left, float* const* right, unsigned n) noexcept
{
    sequencer.hitCount.fill (0);
    if (n > 0)
        for (unsigned k = 0; k < kTracks; ++k)
        {
            std::fill_n (left[k], n, 0.0f);
            std::fill_n (right[k], n, 0.0f);
        }
    renderCollected (left, right, n);
}

void Shell::processContinuation (float* const* left, float* const* right, unsigned n) noexcept
{
    sequencer.hitCount.fill (0);
    for (unsigned k = 0; k < kTracks; ++k)
    {
        if (n > 0)
        {
            std::fill_n (left[k], n, 0.0f);
            std::fill_n (right[k], n, 0.0f);
        }
        events[k].clear();
        if (sequencer.open[k].locksOpen != 0)
            tracks[k].releaseLocks();
        tracks[k].endTie();
    }
    for (auto& o : sequencer.open)
        o = Sequencer::OpenNote {};
    chokeCount.fill (0);

    if (mirror != nullptr)
        mirror->sequencer.patternId = sequencer.patternId;
    RenderJob job { this, left, right, n, nullptr };
    renderPool().run (kTracks, &Shell::renderTrackTask, &job);
}
} // namespace engine
