#pragma once

// The "CIRCUIT" kick: a sine body whose pitch falls from above, bent by BODY
// towards a harder wave with an asymmetric edge; PUNCH sharpens the attack and
// swells the start of the hit; a click of band-passed noise, a tone low-pass and
// a drive stage. One hit at a time: a trigger re-attacks the sounding hit.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <cstdint>

namespace engine
{
namespace drums
{
// TONE's break points, knob byte to low-pass corner in Hz.
extern const ParamPoint g_circuitTone[5];

class Circuit : public voice::CompactVoice
{
public:
    explicit Circuit (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    Knobs8 defaults() const override;
    bool tunedByNote() const override { return true; }
    bool velocityShapesTone() const override { return true; }
    bool takesFree() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Kick; }

    Flavour flavour;

    float sampleRate = 44100.0f;
    float phase = 0.0f;          // cycles
    float targetPitch = 0.0f;    // log2 of the body frequency
    float currentPitch = 0.0f;
    float glideFactor = 0.0f;
    float baseFrequency = 55.0f; // Hz
    float pitchEnvelope = 0.0f;  // 1 falling to 0
    float pitchFactor = 0.0f;
    float pitchEpsilon = 0.0f;
    float drop = 0.0f;           // semitones
    float waveBlend = 0.0f;      // BODY: sine towards the harder wave
    float edge = 0.0f;           // BODY: the asymmetric edge
    float punch = 0.0f;          // swell of the start, P
    voice::HitEnvelope envelope;
    voice::StrikeBump clickBump;
    float clickLevel = 0.0f;
    voice::Svf clickFilter;
    voice::Svf toneFilter;
    voice::Noise noise;
    float noiseGain = 1.0f;
    voice::Drive drive;
    float velocityGain = 0.0f;
    float freeLevel = 1.0f;
    std::uint32_t fadeLength = 0; // samples of the fade-in after a drawn start phase
    std::uint32_t fadeCounter = 0;
    voice::DcBlocker dc;
};
} // namespace drums
} // namespace engine
