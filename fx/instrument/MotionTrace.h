#pragma once

// The levels around one track's MOTION stage, for the editors: the peak before
// and after the stage over every 128 samples, with the transport position of
// each entry, and the cycle of the MOTION effect. Owned by the caller (one per
// track), written by the track chain on the audio thread, read by the editors.
// Only `watchers` and `cycleSerial` are atomic; everything else is written
// without a lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace qv::instrument
{
struct MotionTrace
{
    static constexpr unsigned kEntries = 4096;
    static constexpr unsigned kEntryFrames = 128;

    std::atomic<std::int32_t> watchers { 0 };  // the chain records peaks only while above 0
    std::uint64_t writeIndex = 0;              // entries written; entry k lives at k mod 4096
    std::array<float, kEntries> pre {};        // peak of both channels before MOTION
    std::array<float, kEntries> post {};       // peak of the same samples after MOTION
    std::array<float, kEntries> beat {};       // position of the entry's last sample, beats mod 4096; -1 when stopped
    std::uint32_t phase = 0;                   // samples of the entry in progress
    float preAcc = 0.0f;
    float postAcc = 0.0f;
    double position = 0.0;                     // transport position at the end of the last block, beats
    double cycleOffset = 0.0;                  // start of the current cycle minus position when first seen
    double cyclePeriod = 0.0;
    std::atomic<std::int32_t> cycleSerial { 0 }; // raised by one for every new cycle start
    double cycleStart = 0.0;
};
} // namespace qv::instrument
