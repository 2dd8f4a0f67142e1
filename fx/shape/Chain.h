#pragma once

// The SHAPE stage: four timbre slots (A to D) run in one of the 24 orders of
// the four. The records below are the stage's settings and working state with
// the values a new track starts with: four empty slots, every slot enabled,
// the slots in their own order, unity levels. The slots hold no effects in
// this form, so the stage passes its input through; it keeps everything the
// owning chain hands it (settings, transport, clock, interaction view).

#include "fx/interaction/View.h"
#include "fx/timbre/Parameters.h"
#include "fx/timbre/Slot.h"

#include <array>
#include <cstdint>

namespace qv::fx::shape
{
constexpr unsigned kSlots = 4;

struct SlotSettings
{
    std::int32_t type = static_cast<std::int32_t> (timbre::kEmpty); // 0..20, or 21 for an empty slot
    std::uint8_t enabled = 1;
    std::uint8_t joint = 0;                // 1: in parallel with the slot before it
    timbre::Parameters parameters {};
};

struct Settings
{
    std::array<SlotSettings, kSlots> slots {}; // in the slots' numbering, not in running order
    std::uint32_t order = 0;                   // 0..23; 0 runs the slots in their own numbering
    float inDb = 0.0f;                         // drive in front of every slot
    float outDb = 0.0f;                        // level after the loudness keeper
    float mix = 1.0f;                          // the whole chain against the stage's input
    float autoLevel = 1.0f;                    // strength of the loudness keeper
};

class Chain
{
public:
    struct Lane
    {
        timbre::Slot slot {};              // the slot's running timbre slot
        timbre::Parameters parameters {};  // the parameters the slot plays
        SlotSettings settings {};          // the lane's pending settings
        std::uint8_t state = 0;            // 0 idle, 1 warming, 2 running
        bool asleep = false;
        std::uint32_t warmFrames = 0;
        std::uint32_t quietFrames = 0;
        float presence = 0.0f;
        float routeLevel = 1.0f;
        float routeTarget = 1.0f;
    };

    void prepare (double rate, std::uint32_t maxBlock) noexcept;
    void reset() noexcept;
    void setSettings (const Settings& newSettings) noexcept;
    void setTransport (double position, float tempo, bool playing) noexcept;
    void setTimeSignature (std::uint32_t numerator, std::uint32_t denominator) noexcept;
    void setClock (std::int64_t sampleClock) noexcept;
    void setInteraction (const interaction::View& view) noexcept;
    // Called once per block by the owner.
    void elapse (std::uint32_t frames) noexcept;
    // One block; the outputs may be the inputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept;

    std::array<Lane, kSlots> lanes {};
    Settings settings {};
    std::uint8_t settingsChanged = 0;
    std::array<std::uint8_t, kSlots> runningOrder { 0, 1, 2, 3 };
    std::array<std::uint8_t, kSlots> nextOrder { 0, 1, 2, 3 };
    std::array<std::uint8_t, kSlots> runningEnabled {};
    std::array<std::uint8_t, kSlots> nextEnabled {};
    std::uint8_t changing = 0;
    double sampleRate = 48000.0;
    std::uint32_t maxBlock = 0;
    std::uint32_t laneWarmFrames = 0;   // 0.04 s
    std::uint32_t laneSleepFrames = 0;  // 0.3 s
    float rampStep = 0.001f;
    float smoothing = 0.01f;
    float inGain = 1.0f, inGainTarget = 1.0f;
    float outGain = 1.0f, outGainTarget = 1.0f;
    float mixLevel = 1.0f, mixTarget = 1.0f;
    float trimDb = 0.0f;
    float autoDb = 0.0f;
    double dryPower = 0.0;
    double wetPower = 0.0;
};
} // namespace qv::fx::shape
