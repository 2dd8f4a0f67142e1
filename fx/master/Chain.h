#pragma once

// The master chain over the stereo sum of the instrument: input gain, the
// eight-band EQ, the bus compressor, the stereo image, the soft clipper and a
// limiter in CLASSIC or PUNCH mode with a click-free switch between them. It
// keeps peak and gain-reduction meters and, while the master panel is open,
// scope rings of the mono input and output.
//
// prepare, set, reset and process run on one thread (the audio thread, or an
// export's worker) and never allocate or lock. The meters and scope rings are
// read from the message thread without locks: each meter is an atomic float
// that the reader drains with an exchange, and each scope ring publishes its
// sample count after the samples.

#include "fx/master/Clipper.h"
#include "fx/master/Compressor.h"
#include "fx/master/Eq.h"
#include "fx/master/Limiter.h"
#include "fx/master/PunchLimiter.h"
#include "fx/width/Engine.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qv::fx::master
{
struct Settings
{
    float inputGain = 1.0f;    // linear, 0..16
    EqSettings eq {};
    CompSettings comp {};
    float imageMonoHz = 0.0f;  // 0 = off
    float imageWidth = 1.0f;   // 0..2
    ClipSettings clip {};
    LimitSettings limit {};
};

Settings defaults() noexcept;

// The last 8192 mono samples of a signal, written by one thread and read by
// another without a lock.
class ScopeRing
{
public:
    static constexpr unsigned size = 8192;
    static constexpr unsigned maxRead = 4096;
    // Samples are published in chunks of at most this many; a read keeps this
    // much distance from the writer so that a chunk being written cannot tear it.
    static constexpr unsigned chunk = 256;

    // Writes (left + right) / 2 of each sample.
    void write (const float* left, const float* right, unsigned count) noexcept;
    // Copies the newest count samples, oldest first. False when count exceeds
    // maxRead, when fewer were ever written, or when the writer may have
    // overwritten some of them during the copy; the caller then keeps its
    // previous picture.
    bool read (float* out, unsigned count) const noexcept;

    std::array<std::atomic<float>, size> ring {};
    std::atomic<std::uint64_t> written { 0 };
};

// The seven meters, each the extreme since its last read.
struct MeterReadings
{
    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f; // linear peaks
    float compGrDb = 0.0f, limitGrDb = 0.0f, clipGrDb = 0.0f;               // 0 or negative
};

struct Meters
{
    std::atomic<float> inPeakL { 0.0f }, inPeakR { 0.0f }, outPeakL { 0.0f }, outPeakR { 0.0f };
    std::atomic<float> compGrDb { 0.0f }, limitGrDb { 0.0f }, clipGrDb { 0.0f };

    // For the reader: takes every value and resets it to 0.
    MeterReadings drain() noexcept;
};

class Chain
{
public:
    Chain() noexcept;

    void prepare (double sampleRate, unsigned maxBlock) noexcept;
    void set (const Settings& settings) noexcept;
    void reset() noexcept;
    void setLimit() noexcept;
    void runLimit (LimitMode mode, float* left, float* right, unsigned count) noexcept;
    void processLimit (float* left, float* right, unsigned count) noexcept;
    bool bypassed() const noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    double sampleRate = 48000.0;
    Settings settings {};
    float gainNow = 1.0f;
    float gainGlide = 0.01f;
    Eq eq;
    Compressor comp;
    width::Engine image;
    Clipper clipper;
    Limiter classic;
    PunchLimiter punch;
    LimitMode limitMode = LimitMode::Classic;
    LimitMode limitNext = LimitMode::Classic;
    std::uint32_t switchDelay = 0;
    std::uint32_t fadeLeft = 0;
    std::uint32_t fadeLength = 1;
    std::array<float, 256> scratchL {}, scratchR {};
    Meters meters;
    ScopeRing scopeIn, scopeOut;
    std::atomic<bool> scopeOn { false };
};
} // namespace qv::fx::master
