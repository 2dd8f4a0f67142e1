#pragma once

// The "METAL" hat and cymbal voice: six band-limited square oscillators on ratios
// that METAL moves from ordered to inharmonic, mixed as a sum and as ring
// products, through a resonant band filter and a high-pass, with a noise sizzle,
// a bright contact at the strike, drive and the hit envelope. One hit at a time.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace drums
{
class Metal : public voice::DrumPresetVoice
{
public:
    explicit Metal (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool tunedByNote() const override { return true; }
    bool takesFree() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Hat; }
    bool voiceView (VoiceView& view) const override;

    Flavour flavour;

    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    float baseFrequency = 180.0f;
    std::array<float, 6> phases {};
    std::array<float, 6> ratios { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<float, 6> increments {}; // per hit: phase step of each partial
    std::array<float, 6> gains {};      // per hit: fade of each partial below Nyquist
    float ringMix = 0.0f;
    float sizzle = 0.0f;
    float strike = 0.0f;                // J
    float front = 1.0f;                 // decays from 1 after the strike
    float frontFactor = 0.0f;
    voice::Svf band;
    voice::Svf highPass;
    voice::Svf contact;
    voice::StrikeBump contactBump;
    float lastNoise = 0.0f;
    voice::Noise noise;
    std::uint32_t hitSeed = 0;
    std::uint32_t reseedCountdown = 0; // noise draws until the noise restarts from hitSeed
    float noiseGain = 1.0f;
    voice::HitEnvelope envelope;
    voice::Drive drive;
    float velocityGain = 0.0f;
    float triggerVelocity = 0.0f;
    float bandCentre = 0.0f;
    float highPassCorner = 0.0f;
    float peak = 0.0f;
    std::uint64_t samplesSinceTrigger = 0;
    voice::DcBlocker dc;

private:
    float drawNoise() noexcept;
};
} // namespace drums
} // namespace engine
