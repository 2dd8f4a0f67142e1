#pragma once

// The "MEMBRANE" tom: a mallet pulse excites five modes of a drum head, whose
// ratios TIGHT moves from those of a circular membrane to a harmonic series, and
// a sixth resonator for the shell under it; the head's pitch bends down as it
// relaxes; band-passed noise adds breath around the head and a rattle that
// follows the head's loudness. New strikes add to what rings; the voice fades
// itself out once it has gone quiet.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace drums
{
extern const ParamPoint g_membraneTune[5];
extern const ParamPoint g_membraneStrike[3];
extern const ParamPoint g_membraneDecay[5];

class Membrane : public voice::DrumPresetVoice
{
public:
    // One of the head's modes, or the shell.
    struct Mode : voice::Resonator
    {
        float frequency = 0.0f;
        float t60 = 0.0f;      // seconds
        float amplitude = 0.0f;
    };

    explicit Membrane (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override { return ! quietEnd.ended; }
    void silence() override { quietEnd.released = true; }
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    Knobs8 defaults() const override;
    bool tunedByNote() const override { return true; }
    bool takesFree() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Membrane; }
    bool voiceView (VoiceView& view) const override;

    Flavour flavour;

    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    std::array<Mode, 5> head {};
    Mode shell;
    float shellLevel = 0.0f;
    float exciterLength = 2.0f; // samples
    float exciterPosition = 2.0f;
    float noiseFraction = 0.0f;
    float exciterGain = 0.0f;
    float triggerVelocity = 0.0f;
    voice::Svf mallet;
    voice::Svf breathA;
    voice::Svf breathB;
    voice::Svf rattle;
    voice::Noise exciterNoise;
    float exciterNoiseGain = 1.0f;
    voice::Noise airNoise;
    float airNoiseGain = 1.0f;
    float bendEnvelope = 0.0f;
    float bendFactor = 0.0f;
    float bendEpsilon = 0.0f;
    float bendAmount = 0.0f;
    float bend = 1.0f;          // the present pitch factor of the head
    float follower = 0.0f;      // loudness of the head
    float followerCoefficient = 0.0f;
    float airEnvelope = 0.0f;
    std::uint32_t airCounter = 0;
    std::uint32_t airAttackLength = 1;
    bool airAttacking = false;
    float airDecay = 0.0f;
    float airLevel = 0.0f;
    float air = 0.0f;           // envelope times level, for the view
    float outputGain = 0.35f;
    std::uint32_t retuneCounter = 0;
    voice::DcBlocker dc;
    voice::QuietEnd quietEnd;
    float peak = 0.0f;
    float heldPeak = 0.0f;
    std::uint64_t samplesSinceTrigger = 0;

private:
    void retune() noexcept;
};
} // namespace drums
} // namespace engine
