#pragma once

// The "EFM-SD", "EFM-XT" and "EFM-HH" voices: a two-operator FM drum with a
// band-passed noise layer, a pitch sweep, a decaying modulation index,
// saturation and a HOLD knob that holds the hit below centre and shortens it
// above. The knob ranges and the sound's constants are tuned coefficients,
// checked after tuning; describe() builds the knob table from them.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"
#include "engine/MachineFactory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace efm
{
// The envelope the EFM and GND voices share: attack to a target, hold, then an
// exponential fall that the subtracted step brings to exactly 0.
using Envelope = voice::DecayEnvelope;

// The free (humanisation) draws of the EFM and GND voices.
struct Draws
{
    static constexpr std::uint32_t detune = 0x82C138B7u;
    static constexpr std::uint32_t startPhase = 0x20F8B270u;
    static constexpr std::uint32_t velocity = 0xBF302C29u;
    static constexpr std::uint32_t noiseSeed = 0x5D67A5E2u;
};

// HOLD below centre: the hold time in ms (150 ms at 0, none from 64).
float holdMsFor (std::uint8_t holdByte) noexcept;
// HOLD above centre: the factor on the decay time (1 up to 64).
float decayFactorFor (std::uint8_t holdByte, float holdDepth) noexcept;

class Fm : public voice::DrumPresetVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Sd = 0,
        Xt = 1,
        Hh = 2
    };

    Fm (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override { return infos.data(); }
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    bool takesFree() const override { return true; }
    RoleHint roleHint() const override;
    std::vector<Coefficient> coefficients() override;

    // Repairs coefficient pairs the sound cannot use, after tuning.
    void check() noexcept;
    // Rebuilds the knob table from the coefficients in force.
    void describe() noexcept;

    Kind voiceKind;
    Flavour flavour;

    // Tuned coefficients, at their untuned values.
    float pitchLo = 40.0f;
    float pitchHi = 400.0f;
    float decayLo = 8.0f;
    float decayHi = 900.0f;
    float ratioLo = 0.5f;
    float ratioHi = 12.0f;
    float indexLo = 0.0f;
    float indexHi = 12.0f;
    float indexDecayLo = 2.0f;
    float indexDecayHi = 400.0f;
    float indexSustain = 0.0f;
    float pitchSweep = 0.0f;
    float pitchSweepMs = 20.0f;
    float noiseMax = 0.0f;
    float noiseHz = 6000.0f;
    float noiseQ = 0.8f;
    float feedback = 0.0f;
    float dirtMax = 1.0f;
    float holdDepth = 0.13f;
    float attackMs = 0.6f;
    float outGain = 1.0f;

    std::array<ParamInfo, kKnobsPerPanel> infos {};
    float sampleRate = 44100.0f;
    float carrierPhase = 0.0f;
    float modulatorPhase = 0.0f;
    float previousModulator = 0.0f;
    Envelope amp;
    struct Decay
    {
        float level = 0.0f;
        float factor = 0.0f;
        float step = 0.0f;

        void set (float timeMs, float rate) noexcept;
        float next() noexcept
        {
            const float l = level * factor - step;
            level = l > 0.0f ? l : 0.0f;
            return level;
        }
    };
    Decay indexEnv;
    Decay sweepEnv; // level in Hz
    voice::Noise noise;
    float noiseGain = 1.0f;
    voice::Svf noiseFilter;
    Envelope noiseEnv;
    std::uint32_t fadeLength = 0;
    std::uint32_t fadeCounter = 0;
    float frequency = 40.0f;
    float ratio = 0.5f;
    float index = 0.0f;
    float sweepDepth = 0.0f;
    float dirt = 0.0f;
    float drive = 1.0f;
    float dirtScale = 1.0f;
    float outputScale = 0.6f;
    voice::DcBlocker dc;
};
} // namespace efm
} // namespace engine
