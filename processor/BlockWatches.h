#pragma once

// Two watches on the audio thread. SpikeWatch times every host block against
// its budget, per stage of the block path, and hands a block that used 70 % or
// more of its time over together with the five before it. ClickWatch listens
// to the tracks' machine outputs and the main output for sudden jumps of the
// curvature, judges each against its surroundings and hands genuine clicks over
// with 4800 samples around them. Both hand over through lock-free FIFOs with
// storage made at construction; nothing on the audio side allocates or blocks.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

class SpikeWatch
{
public:
    enum Section : std::uint8_t
    {
        lock, transport, image, params, midi, midiplugins, setup, graph, tracks, chains, clicks, masterfx, record,
        compose, masterchain, output, publish, outside, sectionCount
    };
    static const char* name (std::uint8_t section) noexcept;

    // One block; times in microseconds, each saturating at the largest u32.
    struct Block
    {
        std::uint64_t number = 0;
        std::uint32_t frames = 0;
        std::uint32_t budget = 0;
        std::uint32_t wall = 0;
        std::uint32_t gap = 0;
        std::uint32_t userCpu = 0, systemCpu = 0;
        std::array<std::uint32_t, sectionCount> stages {};
        std::array<std::uint32_t, 8> trackRender {};
        std::array<std::uint32_t, 8> chainRender {};
        std::uint32_t poolWait = 0;
        std::uint16_t poolRuns = 0;
        std::uint16_t poolTasks = 0;
        std::uint16_t callerTasks = 0;
        std::uint8_t poolSpread = 0;
    };
    struct Spike
    {
        std::array<Block, 6> blocks {}; // oldest first
        std::uint32_t count = 0;        // the spike block is the last valid one
    };

    using Clock = std::chrono::steady_clock;

    void beginBlock (std::uint32_t frames, double sampleRate) noexcept;
    void mark (std::uint8_t stage) noexcept;
    void endBlock() noexcept;
    // Report side: takes the oldest spike handed over, false when none waits.
    bool takeSpike (Spike& into) noexcept;
    // One line per block of a spike, for the problem report.
    static juce::String describe (const Spike& spike);

    // A block that used 70 % or more of its budget (none without a budget).
    static bool isSpike (std::uint32_t budget, std::uint32_t wall) noexcept { return budget > 0 && ! (0.7 * budget > wall); }
    // Saturating addition for the record's fields.
    static std::uint32_t addMicros (std::uint32_t field, std::int64_t micros) noexcept;

    Block current {};
    std::array<std::uint64_t, sectionCount> stageTime {};
    Clock::time_point blockStart {}, lastMark {}, previousStart {};
    bool hasPrevious = false;
    std::uint64_t blocksStarted = 0;
    std::int64_t userCpuStart = 0, systemCpuStart = 0;
    std::array<Block, 16> recent {};
    std::uint32_t recentNext = 0;
    // A juce::AbstractFifo keeps one slot free: nine slots hold eight spikes.
    std::array<Spike, 9> spikes {};
    juce::AbstractFifo fifo { 9 };
    std::atomic<std::uint64_t> blocksSeen { 0 }, spikesSeen { 0 }, spikesDropped { 0 };
};

class ClickWatch
{
public:
    static constexpr std::uint32_t ringSize = 8192;
    static constexpr std::uint32_t shotSize = 4800;
    static constexpr std::uint32_t channelCount = 9; // eight tracks, then the main output

    struct State
    {
        float left[ringSize] {};
        float right[ringSize] {};
        std::uint32_t write = 0;
        float left1 = 0.0f, left2 = 0.0f, right1 = 0.0f, right2 = 0.0f;
        float curvature = 0.0f;
        float level = 0.0f;
        std::uint32_t hold = 0;
        std::uint32_t countdown = 0;
        float clickCurvature = 0.0f, clickFollower = 0.0f, clickLevel = 0.0f;
        std::int64_t clickTime = 0;
    };
    struct Shot
    {
        std::int64_t time = 0;
        std::uint32_t channel = 0;
        std::uint8_t verdict = 0;
        float curvature = 0.0f, follower = 0.0f, level = 0.0f;
        std::int64_t sincePress = -1, sinceRelease = -1;
        std::uint32_t pieceSamples = 0;
        float left[shotSize] {};
        float right[shotSize] {};
    };

    // right may be null: the left channel then stands for both sides.
    void listen (std::uint32_t channel, const float* left, const float* right, std::uint32_t frames) noexcept;
    void keep (std::uint32_t channel, State& state) noexcept;
    // Report side: copies the oldest shot out, false when none waits.
    bool takeShot (Shot& into) noexcept;

    std::array<State, channelCount> channels {};
    std::array<Shot, 17> shots {}; // sixteen shots, one slot the FIFO keeps free
    float left[shotSize] {};
    float right[shotSize] {};
    std::atomic<std::uint64_t> rejected { 0 };
    juce::AbstractFifo fifo { 17 };
    std::int64_t clock = 0;
    std::atomic<std::int64_t> pressTime { 0 }, releaseTime { 0 };
    std::atomic<std::uint32_t> pressCount { 0 }, releaseCount { 0 };
    std::uint32_t pieceSamples = 0;
};
