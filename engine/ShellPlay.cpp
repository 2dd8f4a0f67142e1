// Playing a shell besides its pattern: live trigs and notes from pads, keys,
// MIDI, the remote panel and the arranger are queued in the sequencer's live
// queue and come back as track events in the next block; releases, hushes and
// kills act at once. Everything here runs on the audio thread between blocks.

#include "engine/Shell.h"

#include <algorithm>

namespace engine
{
namespace
{
std::int8_t offsetFromBase (int note, const Track& track) noexcept
{
    return (std::int8_t) std::clamp (note - (int) track.base, -127, 127);
}

// A live note's own gate, at least a sixty-fourth of a step.
float timedLength (double lengthSteps) noexcept
{
    return (float) std::max (lengthSteps, 1.0 / 64.0);
}
} // namespace

void Shell::trig (unsigned track, float velocity, unsigned offset) noexcept
{
    if (track >= kTracks || tracks[track].muted != 0 || tracks[track].soloOut != 0)
        return;
    sequencer.liveTrig (track, velocity, offset, 0, true);
}

void Shell::trigTimed (unsigned track, float velocity, double lengthSteps, unsigned offset) noexcept
{
    if (track >= kTracks || tracks[track].muted != 0 || tracks[track].soloOut != 0)
        return;
    sequencer.liveTimed (track, velocity, offset, 0, timedLength (lengthSteps));
}

void Shell::trigNote (unsigned track, unsigned char key, float velocity, unsigned offset) noexcept
{
    if (track >= kTracks)
        return;
    Track& t = tracks[track];
    if (t.muted != 0 || t.soloOut != 0)
        return;
    const Machine* m = t.currentMachine();
    std::int8_t note = 0;
    if (t.pitch == 1 && m != nullptr && ! m->tunesItself() && m->tunedByNote())
        note = offsetFromBase (key, t);
    else
        t.base = (std::uint8_t) std::min<unsigned> (key, 127); // the key sets the pitch the track plays at
    sequencer.liveTrig (track, velocity, offset, note, true);
}

void Shell::playNote (unsigned track, short note, float velocity, unsigned offset) noexcept
{
    if (track >= kTracks)
        return;
    Track& t = tracks[track];
    if (t.muted != 0 || t.soloOut != 0)
        return;
    const std::int8_t noteOffset = offsetFromBase (note, t);
    sequencer.liveTrig (track, velocity, offset, noteOffset, false);

    const prepared::PreparedKey& key
        = prepared.on[track] != 0 && note >= 0 && note <= 127 ? prepared.key (track, note) : prepared.outside;
    if (key.ratchet >= 2)
        sequencer.liveRatchet (track, velocity, offset, noteOffset, key.ratchet, key.rspace, key.rfall, key.rcurve, 0.0f);
}

void Shell::playArpNote (unsigned track, short note, float velocity, double lengthSteps, unsigned offset) noexcept
{
    if (track >= kTracks)
        return;
    Track& t = tracks[track];
    if (t.muted != 0 || t.soloOut != 0)
        return;
    // The arpeggiator counts in the track's own steps; the queue in sixteenths.
    const float length = timedLength (lengthSteps) * 6.0f / (float) pattern::ticksPerStep (t.speed);
    const std::int8_t noteOffset = offsetFromBase (note, t);
    sequencer.liveTimed (track, velocity, offset, noteOffset, length);

    const prepared::PreparedKey& key
        = prepared.on[track] != 0 && note >= 0 && note <= 127 ? prepared.key (track, note) : prepared.outside;
    if (key.ratchet >= 2)
        sequencer.liveRatchet (track, velocity, offset, noteOffset, key.ratchet, key.rspace, key.rfall, key.rcurve, length);
}

void Shell::releaseNote (unsigned track, short note) noexcept
{
    if (track >= kTracks)
        return;
    if (onReleased != nullptr)
        onReleased (playedUser, track, note);
    if (mirror != nullptr)
        mirror->mirrorReleaseNote (track, note);

    Track& t = tracks[track];
    const short sounding = note >= 0 && note <= 127 ? (short) std::clamp (note + keyShift[track][note], 0, 127) : note;
    t.curveNoteOff (sounding);
    // A note let go before its trig was rendered still sounds briefly.
    sequencer.tapQueued (track, offsetFromBase (note, t));

    if (const Machine* m = t.currentMachine())
    {
        if (m->ownsVoices())
        {
            t.releaseNote ((std::uint8_t) std::clamp<int> (sounding, 0, 127));
            return;
        }
        if (m->sustains())
            t.releaseSounding (sounding);
    }
    if (onRelease != nullptr)
        onRelease (hookUser, track);
}

void Shell::releaseTrack (unsigned track) noexcept
{
    if (track >= kTracks)
        return;
    if (onReleased != nullptr)
        onReleased (playedUser, track, -1);
    tracks[track].release();
    if (mirror != nullptr && mirror->tracks[track].machineKind != 0)
        mirror->tracks[track].release();
    if (onRelease != nullptr)
        onRelease (hookUser, track);
}

void Shell::hushAll (float fade) noexcept
{
    // This shell, its mirror, and a mirror's mirror while there is one.
    Shell* shell = this;
    for (unsigned depth = 0; shell != nullptr && depth < 8; ++depth, shell = shell->mirror)
    {
        for (Track& t : shell->tracks)
            t.hushSounding (fade, (float) t.barBeats);
        if (shell->mirror == this)
            break;
    }
}

void Shell::killAll() noexcept
{
    for (Track& t : tracks)
        if (const Machine* m = t.currentMachine(); m != nullptr && m->continuous())
            t.kill();
}

void Shell::setMusicalMuteBars (float bars) noexcept
{
    const float v = bars > 0.0f ? bars : 0.0f;
    for (Track& t : tracks)
        t.musicalMuteBars = v;
}

Sequencer::AuditionResult Shell::auditionStep (unsigned track, unsigned step, unsigned pass, unsigned long long tick) noexcept
{
    return sequencer.auditionStep (trackList, track, step, pass, tick);
}
} // namespace engine
