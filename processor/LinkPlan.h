#pragma once

// The two small records that pass between the block path and the Link engine:
// the block described to Link and the plan Link answers with. Kept apart from
// AbletonLink.h so that the processor header can hold a plan without the Link
// library's headers.

#include <cstdint>

namespace abletonlink
{
// One host block as Link sees it.
struct Block
{
    std::int64_t hostTime = 0;        // microseconds at which the first sample is heard; filled in by the engine
    std::int32_t frames = 0;
    double sampleRate = 48000.0;      // 48000 is used when not positive
    bool playRequested = false;       // the "play" parameter is on
    bool sequencerRunning = false;
    double sequencerPosition = 0.0;   // quarter notes the pattern sequencer has played
    double transportPpq = 0.0;
    double tempoRequest = 0.0;        // a tempo to put into the session, 0 for none
};

// What Link decides for one block.
struct Plan
{
    double tempo = 120.0;             // local tempo
    double sequencerTempo = 120.0;    // the local tempo with the phase correction
    bool playing = false;             // the transport plays and the sequencer runs
    std::int32_t startIndex = -1;     // sample at which the sequencer starts or realigns; -1 none
    bool restart = false;             // at startIndex the running sequencer restarts from its beginning
    double ppqAtBlockStart = 0.0;     // Link's beat at the first sample, in local beats
    double ppqPerSample = 0.0;
    double offsetPlaying = 0.0;       // offset in force before startIndex
    double offsetAtStart = 0.0;       // offset in force from startIndex on
    std::int32_t playRequest = 0;     // +1 switch "play" on, -1 off, 0 nothing
};

// The factor that folds a session tempo into the instrument's 40..200 BPM by a
// power of two: local tempo = session tempo x fold.
double fold (double tempo) noexcept;
} // namespace abletonlink
