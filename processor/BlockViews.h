#pragma once

// Three small parts at the end of the block path that feed the views:
// RetroGlance condenses the output into one word per 1/24 s for the retro key's
// moving glance; Audition plays one sample buffer into the output with 4 ms
// fades; browser::Ring carries preview audio rendered ahead by worker threads.
// The audio side of each runs without locks or allocation.

#include "engine/machines/ensemble/SampleBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RetroGlance
{
public:
    // Condenses n samples of the main output (audio thread).
    void write (const float* left, const float* right, std::uint32_t n, double sampleRate) noexcept;
    static std::uint64_t columnWord (std::uint64_t number, float high, float low, std::uint32_t trigs,
                                     std::uint32_t changes) noexcept;

    std::array<std::atomic<std::uint64_t>, 256> columns {};
    std::atomic<std::uint64_t> columnCount { 0 };
    std::atomic<std::uint32_t> columnProgress { 0 };
    std::atomic<std::uint32_t> trigIn { 0 };
    std::atomic<std::uint32_t> changeIn { 0 };
    std::uint64_t count = 0;
    std::uint32_t position = 0;
    float high = 0.0f, low = 0.0f;
    std::uint32_t trigBits = 0, changeBits = 0;
};

class Audition
{
public:
    using Buffer = engine::sample::SampleBuffer;

    // Message thread: asks for a buffer (none: silence). The buffer stays held
    // until the audio thread no longer reads it.
    void request (std::shared_ptr<const Buffer> buffer, bool loop);
    // Audio thread: adds the audition to the output.
    void process (float* left, float* right, std::uint32_t n, double sampleRate) noexcept;

    static constexpr std::uint32_t holderCount = 6;
    std::array<std::shared_ptr<const Buffer>, holderCount> holders;
    std::uint32_t holderNext = 0;
    std::atomic<const Buffer*> requested { nullptr };
    std::atomic<std::uint32_t> requestCount { 0 };
    std::atomic<const Buffer*> playing { nullptr };
    std::atomic<float> progress { 0.0f };
    std::uint32_t seenRequests = 0;
    const Buffer* current = nullptr;
    const Buffer* pending = nullptr;
    bool switching = false;
    bool looping = false;
    std::atomic<bool> loopRequested { false };
    double position = 0.0;
    double rate = 1.0;
    float gain = 0.0f;

    // Buffers the audio thread still reads, published for the requester:
    // a holder that falls out of the ring waits in `parked` until neither names it.
    std::atomic<const Buffer*> inUseCurrent { nullptr }, inUsePending { nullptr };
    std::vector<std::shared_ptr<const Buffer>> parked;

private:
    bool stillRead (const Buffer* b) const noexcept;
};

namespace browser
{
class Ring
{
public:
    static constexpr std::uint32_t chunkFrames = 512;
    static constexpr std::uint32_t chunkCount = 64;
    struct Chunk
    {
        float left[chunkFrames] {};
        float right[chunkFrames] {};
        float position = 0.0f;
        std::uint32_t generation = 0;
    };

    // Producers: a player opens (play), stops or closes; each starts a new generation.
    void play() noexcept;
    void stop() noexcept;
    void close() noexcept;
    // Producers: one chunk of 512 frames (right may be null: the left is copied);
    // false when the ring is full.
    bool push (const float* left, const float* right, float chunkPosition) noexcept;
    // Audio thread: adds preview audio; right may be null (one output channel).
    void mixInto (float* left, float* right, std::uint32_t n) noexcept;
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    std::array<Chunk, chunkCount> chunks {};
    std::atomic<std::uint64_t> writeIndex { 0 }, readIndex { 0 };
    std::atomic<std::uint32_t> generation { 1 };
    std::atomic<bool> active { false };
    std::atomic<float> playPosition { -1.0f };
    std::uint32_t seenGeneration = 0;
    std::uint32_t offset = 0;
    bool started = false;
};
} // namespace browser
