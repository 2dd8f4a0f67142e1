#pragma once

// The "FM" percussion voice: a sine modulator on one of twelve fixed ratios
// driving a sine carrier, a pitch sweep into the note, a modulation index that
// decays faster than the sound, a noise strike at the front, a tone low-pass and
// a drive stage. One hit at a time: a trigger re-attacks the sounding hit.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

namespace engine
{
namespace drums
{
class Fm : public voice::CompactVoice
{
public:
    explicit Fm (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    bool velocityShapesTone() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Percussion; }

    Flavour flavour;

    float sampleRate = 44100.0f;
    float carrierPhase = 0.0f;
    float modulatorPhase = 0.0f;
    float carrierFrequency = 0.0f;
    float ratio = 1.0f;
    float index = 0.0f;
    float sweep = 0.0f; // semitones
    float sweepEnvelope = 0.0f;
    float sweepFactor = 0.0f;
    float sweepEpsilon = 0.0f;
    float indexEnvelope = 0.0f;
    float indexFactor = 0.0f;
    float indexEpsilon = 0.0f;
    voice::HitEnvelope envelope;
    voice::StrikeBump strikeBump;
    float strikeLevel = 0.0f;
    voice::Svf tone;
    voice::Noise noise;
    float noiseGain = 1.0f;
    voice::Drive drive;
    float velocityGain = 0.0f;
    voice::DcBlocker dc;
};
} // namespace drums
} // namespace engine
