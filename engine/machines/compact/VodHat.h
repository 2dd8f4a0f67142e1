#pragma once

// The "VOD-CY" hat and cymbal: six band-limited squares at inharmonic ratios
// mixed with noise, through a resonant band-pass and a high-pass, with
// saturation and a hold-then-decay envelope. Its knob ranges and several
// constants are tuned coefficients, checked after tuning; describe() builds the
// knob table from the coefficients in force.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace vod
{
class Hat : public voice::DrumPresetVoice
{
public:
    Hat();

    const char* name() const override;
    const ParamInfo* paramInfos() const override { return infos.data(); }
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    Knobs8 defaults() const override;
    RoleHint roleHint() const override { return RoleHint::Hat; }
    std::vector<Coefficient> coefficients() override;

    // Repairs coefficient pairs the sound cannot use, after tuning.
    void check() noexcept;
    // Rebuilds the knob table from the coefficients in force.
    void describe() noexcept;

    // Tuned coefficients, at their untuned values.
    float pitchLo = 180.0f;
    float pitchHi = 700.0f;
    float decayLo = 40.0f;
    float decayHi = 1600.0f;
    float bandLo = 3000.0f;
    float bandHi = 14000.0f;
    float qLo = 0.6f;
    float qHi = 4.0f;
    float highLo = 2000.0f;
    float highHi = 11000.0f;
    float highQ = 0.7f;
    float noiseMax = 1.0f;
    float ratio2 = 1.4471f;
    float ratio3 = 1.617f;
    float ratio4 = 1.9265f;
    float ratio5 = 2.5028f;
    float ratio6 = 2.6637f;
    float dirtMax = 1.0f;
    float holdDepth = 0.13f;
    float attackMs = 0.5f;
    float holdMs = 0.0f;
    float outGain = 1.0f;

    std::array<ParamInfo, kKnobsPerPanel> infos {};
    float sampleRate = 44100.0f;
    std::array<float, 6> phases {};
    float frequency = 180.0f;
    voice::Noise noise;
    float noiseGain = 1.0f;
    float metalMix = 1.0f;
    float noiseMix = 0.0f;
    voice::Svf band;
    voice::Svf highPass;
    float dirt = 0.0f;
    float driveGain = 1.0f;
    float normaliser = 1.0f;
    float postGain = 0.6f;
    float outputTrim = 10.2f;
    voice::DecayEnvelope envelope;
    voice::DcBlocker dc;
};
} // namespace vod
} // namespace engine
