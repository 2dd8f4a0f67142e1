#pragma once

// The sample player behind every track's second, sample-based layer. This form
// has no sample pool yet, so it never sounds; it keeps the note, the mode
// settings and the fine tuning its owner writes before a trigger, so that the
// owner's calls are already the real ones.

#include "engine/Machine.h"
#include "engine/MachineFactory.h"

#include <cstdint>

namespace engine::sample
{
class Sampler
{
public:
    explicit Sampler (Flavour flavourToUse) noexcept : flavour (flavourToUse) {}

    void setSampleRate (float rate) noexcept;
    void setNote (std::uint8_t newNote) noexcept { note = newNote; }
    void trigger (const Knobs8& knobs, float velocity) noexcept;
    void release() noexcept {}
    void silence() noexcept {}
    bool audible() const noexcept { return false; }
    // Adds into the buffers, nothing outside the frames.
    void render (float* left, float* right, unsigned frames) noexcept;

    Flavour flavour = 0;
    float sampleRate = 48000.0f;
    std::uint8_t note = 60;   // note of the next trigger
    std::int32_t mode = 0;    // playback mode of the next trigger, 0..9; written by the owner
    bool hits = false;        // SLICE cuts at detected onsets; written by the owner
    bool quantize = true;     // TUNE moves in whole semitones; written by the owner
    float fineCents = 0.0f;   // extra pitch in cents; written by the owner
    std::uint64_t samplesSinceTrigger = 0;
};
} // namespace engine::sample
