#pragma once

// The effect-value, stage-push and chain-job topic of the Processor: the
// records a chain job runs on, each track's bleed lane, and the small pure
// rules the pushes share (lock blend, choices, leans, the delay throw, the
// per-track gate envelope), kept apart so tests reach them directly.

#include "fx/delay/Parameters.h"
#include "fx/finish/Parameters.h"
#include "fx/instrument/TrackChain.h"
#include "fx/reverb/Parameters.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"

#include <array>
#include <cmath>
#include <cstdint>

// One pool run of the chain jobs: what every track's task reads.
struct Processor::ChainJob
{
    Processor* processor = nullptr;
    std::uint32_t frames = 0;
    Graph* graph = nullptr;
    bool continuation = false;
    bool backPass = false;
    const void* layers = nullptr;   // the block's layers pass, run by the block path; null here
    std::uint32_t phase = 0;        // back pass: 0 whole back half, 1..3 the bleed phases
};

// A track's bleed lane: the back half's pieces rendered in bleed phase 1 and
// the back-half settings recorded at mid-block lock changes, replayed by
// phases 2 and 3. Its channel buffers are the processor's bleedLanes.
struct Processor::BleedLane
{
    struct Piece
    {
        std::uint32_t start = 0, end = 0, snapshotsBefore = 0;
        qv::instrument::TrackChain::BackPiece back {};
    };
    struct Snapshot
    {
        qv::fx::delay::Parameters delay {};
        qv::fx::reverb::Parameters reverb {};
        qv::fx::finish::Parameters finish {};
        bool finishNeutral = false;
    };
    static constexpr unsigned kPieces = 32;
    static constexpr unsigned kSnapshots = 8;

    std::uint8_t hasDelaySend = 0;
    std::uint8_t hasReverbSend = 0;
    std::uint8_t skipped = 0;
    std::uint8_t inUse = 0;
    std::array<Piece, kPieces> pieces {};
    std::uint32_t pieceCount = 0;
    std::array<Snapshot, kSnapshots> snapshots {};
    std::uint32_t snapshotCount = 0;
};

namespace fxvalues
{
using LockRecord = Processor::Graph::LockRecord;
using LeanRecord = Processor::Graph::LeanRecord;

// Effect parameter numbers the pushes name.
namespace id
{
constexpr int delayType = 0, delaySend = 1, delayTime = 2, delayFeedback = 3;
constexpr int reverbType = 9, reverbSend = 10, reverb5 = 14;
constexpr int mixSample = 18;
constexpr int shapeMix = 26, shapeIn = 27, shapeOut = 28, shapeAuto = 29, shapeM1 = 30, shapeOrder = 34, shapeAType = 35;
constexpr int filterModel = 119, filter1 = 120;
constexpr int finHpf = 128, sampleTune = 136, sampleSelect = 143;
constexpr int stageMotion = 144, stageShape = 145, stageFilter = 146;
constexpr int delayB1 = 148, reverbB1 = 156;
constexpr int filterB1 = 180, filterC1 = 188, energy = 197, samplePlay = 198, filterD1 = 200;
constexpr int delayC1 = 212;
constexpr int filterAcid = 305, reverbLowcut = 308, delaySide = 319, filterLfoShift = 320, filterLfoDepth = 321;
constexpr int reverbBleed = 322, delayBleed = 323, delayD1 = 324, delayE1 = 332, delayF1 = 340, delayG1 = 348;
constexpr int delayOnLine = 356, filterE1 = 362, filterOnF1 = 378, finOnHpf = 390, sampleChop = 400;
constexpr int motionType = 401, motion1 = 402;
constexpr int reverbBEngine = 425, reverbC5 = 450, delayH1 = 466, filterCurve1 = 474, delayI1 = 482, delayJ1 = 490;
constexpr int filterF1Form = 499;
} // namespace id

// The value with the live lock blended in.
inline float blendLock (float base, const LockRecord& r) noexcept
{
    if (r.on != 1)
        return base;
    if (r.amount >= 1.0f)
        return r.value;
    return base + (r.value - base) * r.amount;
}

// An LFO amount moved by its meta movements' offset.
inline float withMeta (float amount, float offset) noexcept
{
    const float a = amount + offset;
    return a < -1.0f ? -1.0f : (a > 1.0f ? 1.0f : a);
}

// A choice: the value rounded to the nearest integer, halves to the even
// neighbour, then clamped. Not-finite values count as the low end.
inline int choice (float v, int low, int high) noexcept
{
    if (! std::isfinite (v))
        return low;
    const float r = std::nearbyint (std::fmax (std::fmin (v, 1.0e6f), -1.0e6f));
    const int n = static_cast<int> (r);
    return n < low ? low : (n > high ? high : n);
}

inline bool switchOn (float v) noexcept { return v >= 0.5f; }

// A lean curve applied to g in 0..1.
float shapeLean (float g, std::uint8_t curve) noexcept;
// A normalised value a bent by driver q (-1..1) as the lean record says.
float applyLean (float a, const LeanRecord& r, float q) noexcept;

// The returning-lock glide of one record toward host value h; true when released.
bool glideReturning (LockRecord& r, float h, float glide) noexcept;

// The combine seed of a track.
constexpr std::uint64_t combineSeedOf (unsigned track) noexcept
{
    return static_cast<std::uint64_t> (track) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL;
}

// The delay throw's level after a push of `seconds` toward target 0 or 1.
float throwLevelAfter (float level, float target, float seconds) noexcept;
// The delay time knob of a division-locked throw, and its division index.
float throwTimeKnob (float division) noexcept;
int throwDelayDivision (float division) noexcept;

// The per-track gate of one block: at most 19 (time, level) points.
struct GateEnvelope
{
    static constexpr unsigned kPoints = 19;
    std::array<float, kPoints> time {};
    std::array<float, kPoints> level {};
    unsigned count = 0;
    float current = 0.0f;   // the level of the last step added
    float lastTime = 0.0f;

    void start (float startLevel) noexcept;
    // A step to level v at time t, ramped over r frames before it.
    void step (float t, float v, float r) noexcept;
    // One more point, for a continuous machine's fade.
    void add (float t, float v) noexcept;
    float at (float x) const noexcept;
};
} // namespace fxvalues

// The throw divisions the conduct pictures offer: the picture's division
// index 0-6 of a 0..1 value, the delay division it stands for, and the
// feedback knob of a 0..1 feedback choice.
namespace qv::visual::pictures
{
int throwDivisionOf (float value) noexcept;
int throwFamilyDivision (int index) noexcept;
float throwFeedbackKnob (float value) noexcept;
} // namespace qv::visual::pictures
