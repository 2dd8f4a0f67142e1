#pragma once

// The audio-side half of Link: once per host block it turns the session into a
// plan (tempo, position, where the pattern sequencer starts or realigns, a
// small tempo correction that keeps a running sequencer in phase, and requests
// to switch "play"). A template over the Link type so that any session with
// Link's audio-side calls can drive it; nothing here allocates or waits.

#include "processor/LinkPlan.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace abletonlink
{
struct TransportState
{
    bool first = true;            // the next block is the first after construction or enabling
    bool lastPlayRequest = false;
    bool playing = false;         // the session plays, as far as the transport knows
    bool startPending = false;    // the sequencer must start at the session's beat 0
    bool resyncPending = false;   // the sequencer must restart at the next session bar
    double offset = 0.0;          // local beats from Link's beat to the sequencer position
    double phaseIntegral = 0.0;
};

template <typename LinkType>
class Transport
{
public:
    TransportState state;

    Plan process (LinkType& link, const Block& block) noexcept
    {
        using Micros = std::chrono::microseconds;
        auto& s = state;
        Plan plan;
        const double sr = block.sampleRate > 0.0 ? block.sampleRate : 48000.0;
        const Micros hostTime { block.hostTime };
        auto session = link.captureAudioSessionState();
        double f = fold (session.tempo());

        // 1. A tempo the user set.
        if (block.tempoRequest > 0.0)
        {
            session.setTempo (block.tempoRequest / f, hostTime);
            f = fold (session.tempo());
        }
        const double q = 4.0 / f;

        // 2. First block: the sequencer's own position goes into the session.
        if (s.first)
        {
            s.first = false;
            s.lastPlayRequest = block.playRequested && block.sequencerRunning;
            s.playing = block.sequencerRunning;
            s.startPending = s.resyncPending = false;
            if (block.sequencerRunning)
            {
                session.setIsPlaying (true, hostTime);
                session.requestBeatAtTime (block.sequencerPosition / f, hostTime, q);
                s.offset = session.beatAtTime (hostTime, q) * f - block.sequencerPosition;
            }
            else if (session.isPlaying())
                session.setIsPlaying (false, hostTime);
        }

        // 3. "play" switched here.
        if (block.playRequested != s.lastPlayRequest)
        {
            s.lastPlayRequest = block.playRequested;
            if (block.playRequested != session.isPlaying())
                session.setIsPlaying (block.playRequested, hostTime);
        }

        // 4. The session started or stopped.
        if (session.isPlaying() && ! s.playing)
        {
            s.playing = true;
            s.startPending = true;
            s.resyncPending = false;
            session.requestBeatAtTime (0.0, session.timeForIsPlaying(), q);
            if (! block.playRequested)
                plan.playRequest = 1;
            s.lastPlayRequest = true;
        }
        else if (! session.isPlaying() && s.playing)
        {
            s.playing = false;
            s.startPending = s.resyncPending = false;
            if (block.playRequested)
                plan.playRequest = -1;
            s.lastPlayRequest = false;
        }

        // 5-6.
        link.commitAudioSessionState (session);
        plan.tempo = plan.sequencerTempo = session.tempo() * f;
        plan.ppqAtBlockStart = session.beatAtTime (hostTime, q) * f;
        plan.ppqPerSample = plan.tempo / 60.0 / sr;
        plan.offsetPlaying = plan.offsetAtStart = s.offset;
        plan.playing = s.playing && block.sequencerRunning;
        if (! s.playing)
            return plan;

        const double microsPerSample = 1.0e6 / sr;
        auto indexOf = [&] (Micros t) {
            const double idx = std::ceil (static_cast<double> ((t - hostTime).count()) / microsPerSample - 1.0e-6);
            return idx <= 0.0 ? 0.0 : idx;
        };

        // 7. The start at the session's beat 0.
        if (s.startPending)
        {
            const double idx = indexOf (session.timeAtBeat (0.0, q));
            if (idx >= block.frames)
                return plan;
            s.startPending = false;
            s.offset = 0.0;
            plan.startIndex = static_cast<std::int32_t> (idx);
            plan.restart = block.sequencerRunning;
            plan.offsetAtStart = 0.0;
            return plan;
        }

        // 8. Phase: within a sixty-fourth the tempo pulls the sequencer in, by at most 2 %.
        if (! block.sequencerRunning)
            s.resyncPending = true;
        else if (! s.resyncPending)
        {
            double n = std::fmod (plan.ppqAtBlockStart - block.sequencerPosition + 2.0, 4.0);
            if (n < 0.0)
                n += 4.0;
            n -= 2.0;
            if (std::abs (n) > 0.0625)
                s.resyncPending = true;
            else
            {
                const double e = n / (plan.tempo / 60.0);
                const double d = block.frames / sr;
                s.phaseIntegral = std::clamp (s.phaseIntegral + d * e / 10.0, -0.02, 0.02);
                const double c = std::clamp (s.phaseIntegral + e, -0.02, 0.02);
                plan.sequencerTempo = plan.tempo * (1.0 + c);
                return plan;
            }
        }

        // 9. Realign at the next session bar.
        if (s.resyncPending)
        {
            const double beat = session.beatAtTime (hostTime, q);
            const double bar = std::ceil (beat / q - 1.0e-9) * q;
            const double idx = indexOf (session.timeAtBeat (bar, q));
            if (idx < block.frames)
            {
                s.resyncPending = false;
                s.offset = f * bar;
                plan.startIndex = static_cast<std::int32_t> (idx);
                plan.restart = block.sequencerRunning;
                plan.offsetAtStart = f * bar;
            }
        }
        return plan;
    }
};
} // namespace abletonlink
