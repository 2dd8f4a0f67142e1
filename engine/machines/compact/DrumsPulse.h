#pragma once

// The "PULSE" voice of simple digital waves: two band-limited pulse oscillators
// a fifth apart, mixed from a clean sum to their ring product by LOGIC, a square
// an octave down by DIVIDE, a pitch sweep into the note, a low-pass, drive and
// the hit envelope. Blips, plucks and rubbery basses; one hit at a time.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <cstdint>

namespace engine
{
namespace drums
{
class Pulse : public voice::CompactVoice
{
public:
    explicit Pulse (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool tunedByNote() const override { return true; }
    bool velocityShapesTone() const override { return true; }
    bool takesFree() const override { return true; }
    bool voiceView (VoiceView& view) const override;

    Flavour flavour;

    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    float baseFrequency = 60.0f;
    float width = 0.5f;
    float logic = 0.0f;
    float divide = 0.0f;
    float sweep = 0.0f; // semitones
    float sweepEnvelope = 0.0f;
    float sweepFactor = 0.0f;
    float sweepEpsilon = 0.0f;
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float dividerPhase = 0.0f;
    float dividerPrevious = 0.0f;
    float dividerSign = 1.0f;
    voice::HitEnvelope envelope;
    voice::Svf lowPass;
    voice::Drive drive;
    float velocityGain = 0.0f;
    float triggerVelocity = 0.0f;
    float colorCorner = 0.0f;
    float currentPitch = 0.0f; // Hz, for the view
    float peak = 0.0f;
    std::uint64_t samplesSinceTrigger = 0;
    voice::DcBlocker dc;
};
} // namespace drums
} // namespace engine
