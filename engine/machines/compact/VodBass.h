#pragma once

// The "VOD-BD" kick (tuned in hertz by its TUNE knob) and the "VOD-B2" bass
// (which follows the played note). Both make a sine-like body whose pitch falls
// from above (DROP, SNAP), shaped by BODY, a filtered-noise tick, saturation
// (DIRT), a clamped output stage and an exponential decay.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <cstdint>

namespace engine
{
namespace vod
{
extern const ParamPoint g_kickTune[5];
extern const ParamPoint g_kickDecay[5];
extern const ParamPoint g_bassTune[3];
extern const ParamPoint g_bassCutoff[5];

class Bass : public voice::CompactVoice
{
public:
    explicit Bass (bool isPitched);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool pitched() const override { return pitchedVoice; }
    bool tunedByNote() const override { return ! pitchedVoice; }
    bool takesFree() const override { return ! pitchedVoice; }
    Knobs8 defaults() const override;
    RoleHint roleHint() const override { return pitchedVoice ? RoleHint::Bass : RoleHint::Kick; }
    energy::Lean energyLean (unsigned index) const override;

    // The body waveform at phase theta (cycles) with the present BODY shaping.
    float bodyShape (float theta) const noexcept;

    bool pitchedVoice;
    std::uint8_t note = 60;
    float sampleRate = 44100.0f;
    float bodyFrequency = 45.0f;
    float phase = 0.0f;
    float pitchEnvelope = 0.0f;
    float pitchFactor = 0.0f;
    float pitchEpsilon = 0.0f;
    float drop = 0.0f; // semitones
    voice::DecayEnvelope body;
    voice::DecayEnvelope tick;
    float bodyMix = 0.0f;  // c: low harmonics
    float hardMix = 0.0f;  // d: the harder upper half of BODY
    float dirt = 0.0f;
    float driveGain = 1.0f;
    float normaliser = 1.0f;
    float tickLevel = 0.0f;
    float outputGain = 0.55f;
    voice::Svf tickHighPass;
    voice::Svf tickLowPass;
    voice::Svf cutoff;     // VOD-B2's own low-pass
    voice::Noise noise;
    float noiseGain = 1.0f;
    std::uint32_t fadeLength = 0;
    std::uint32_t fadeCounter = 0;
    std::uint8_t tickType = 0; // felt, wood, skin, click
    voice::DcBlocker dc;
};
} // namespace vod
} // namespace engine
