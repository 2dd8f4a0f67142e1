#pragma once

// The performance history ring that the audio thread writes and the history
// service drains, the delay throw events staged per track by pushes that may
// run on render workers, and the recorded conduct state a replay drives a
// graph with. Light on purpose: included by the processor's header.

#include <array>
#include <atomic>
#include <cstdint>

struct HistoryEvent
{
    std::uint64_t clock = 0;
    std::uint16_t track = 0;
    std::uint16_t code = 0;
    float value = 0.0f;
};

// Event codes written by the block path.
namespace historycode
{
constexpr std::uint16_t graphChange = 0xF005;
constexpr std::uint16_t fadeLine = 0xF00B;
constexpr std::uint16_t delayThrow = 0xF01B;
constexpr std::uint16_t muteRamp = 0xF01C;
} // namespace historycode

// One writer at a time: the audio thread. A full ring drops the event and
// counts it.
struct PerformanceHistory
{
    static constexpr std::uint32_t kEvents = 65536;

    // Appends at the write index; false (and one more dropped) when the ring is full.
    bool append (const HistoryEvent& e) noexcept
    {
        if (static_cast<std::uint16_t> (writeIndex + 1) == readIndex.load (std::memory_order_acquire))
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return false;
        }
        ring[writeIndex] = e;
        writeIndex = static_cast<std::uint16_t> (writeIndex + 1);
        written.store (writeIndex, std::memory_order_release);
        return true;
    }

    std::uint8_t tapping = 0;   // recording into the history in this block
    std::uint8_t tapAll = 0;    // log every value once
    std::uint64_t clock = 0;    // sample clock
    std::array<HistoryEvent, kEvents> ring {};
    std::uint16_t writeIndex = 0;
    std::atomic<std::uint16_t> written { 0 };
    std::atomic<std::uint16_t> readIndex { 0 };
    std::atomic<std::uint64_t> dropped { 0 };
    std::array<float, 9> lastThrowLogged { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

// Delay throw events of one track waiting for the audio thread to append
// them to the history: a push inside a chain job runs beside other tracks'
// jobs and must not write the shared ring.
struct StagedThrowEvents
{
    static constexpr unsigned kCapacity = 16;
    std::array<HistoryEvent, kCapacity> events {};
    std::uint32_t count = 0;
    std::uint32_t lost = 0;
};

// What the haze effect reads of a track's delay throw.
struct ThrowHazeState
{
    float level = 0.0f;
    float haze = 0.0f;
    float loopSeconds = 0.0f;
    float loopFeedback = 0.0f;
};

// The conduct throw as a replay recorded it (indices 0-7 tracks, 8 the master).
struct ReplayConduct
{
    std::array<float, 9> levels {};
    std::array<float, 9> leans {};
    std::array<std::uint8_t, 9> divisionLocked {};
    std::array<float, 9> divisions {};
    std::array<float, 9> feedbacks {};
    std::array<float, 9> hazes {};
    bool conductV3 = false;
    std::array<ThrowHazeState, 9> throwHazeStates {};
};
