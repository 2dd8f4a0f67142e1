#pragma once

// The sample player: every track's second, sample-based layer, and (as the
// subclass SampleMachine) the "SAMPLE" machine. This form has no voices yet, so
// it never sounds; it keeps the pool, the note, the mode settings and the fine
// tuning its owner writes before a trigger, so that the owners' calls are
// already the real ones.

#include "engine/Machine.h"
#include "engine/MachineFactory.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace engine
{
namespace sample
{
class SamplePool;

class Sampler : public Machine
{
public:
    explicit Sampler (Flavour flavourToUse) noexcept : flavour (flavourToUse) {}

    // Playback modes 0..9, as the mode field holds them.
    using Mode = std::int32_t;
    // "FWD", "REV", "LOOP", "PONG", "SLICE", "CLOUD", "STRCH", "SCRUB", "SHMR",
    // "SMEAR"; "?" for any other value.
    static const char* modeName (Mode mode) noexcept;

    const char* name() const override { return "SAMPLE"; }
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float rate) override { sampleRate = rate; }
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override { return false; }
    void silence() override {}
    // Adds into the buffers, nothing outside the frames.
    void render (float* left, float* right, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    void release() override {}
    bool sustains() const override { return true; }

    // Given by the track off the audio thread.
    void setPool (std::shared_ptr<const SamplePool> newPool) { pool = std::move (newPool); }

    Flavour flavour = 0;
    float sampleRate = 48000.0f;
    std::uint8_t note = 60;          // note of the next trigger
    std::int32_t mode = 0;           // playback mode of the next trigger, 0..9; written by the owner
    bool hits = false;               // SLICE cuts at detected onsets; written by the owner
    bool quantize = true;            // TUNE moves in whole semitones; written by the owner
    float fineCents = 0.0f;          // extra pitch in cents; written by the owner
    std::uint64_t samplesSinceTrigger = 0;
    bool followCents = false;        // sounding voices follow later changes of the track's cents
    std::shared_ptr<const SamplePool> pool;
};
} // namespace sample
} // namespace engine
