#pragma once

// The "PX-FM" voice: struck FM percussion. A sine carrier tuned in hertz is
// phase-modulated by two sine modulators and by band-passed noise; the strike
// raises the index, a pitch punch and a pitch bend settle after the hit, and a
// decaying noise layer and a pitched click sit on top. A one-shot: it has no
// release and does not sustain. No tuning coefficients.

#include "engine/machines/compact/NordVoice.h"
#include "engine/MachineFactory.h"

#include <array>

namespace engine
{
namespace nord
{
class Fm : public Voice
{
public:
    // The ratios RATIO dwells near, from 0.5 to 8.
    static const std::array<float, 13> attractors;

    explicit Fm (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool sustains() const override { return false; } // a one-shot
    bool tunedByNote() const override { return true; }
    bool velocityShapesTone() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Percussion; }

    // The modulator ratio for RATIO read as 0..1: a smoothed path through the
    // attractors that dwells near each and moves quickly between them.
    static float ratioFor (float x) noexcept;

    // True while any layer still makes sound.
    bool producing() const noexcept;

    float incCarrier = 1.0f / 44100.0f;
    float carrierPhase = 0.0f;
    float incMod1 = 1.0f / 44100.0f;
    float mod1Phase = 0.0f;
    float incMod2 = 1.0f / 44100.0f;
    float mod2Phase = 0.0f;
    Swell body;
    Decay indexEnv;
    Decay punchEnv;
    struct
    {
        float pole = 0.0f;
        float current = 0.0f; // log2 Hz
        float target = 0.0f;
    } pitch;
    float ratio = 2.0f;
    float ratio2 = 3.46f;
    float timbreIndex = 3.0f;
    float depth2 = 0.0f;
    float noiseMod = 0.0f;
    float punchSemitones = 0.0f;
    float punchBoost = 0.0f;
    float punchNorm = 1.0f;
    float loudness = 1.0f;
};
} // namespace nord
} // namespace engine
