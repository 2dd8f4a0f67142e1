#pragma once

// The "MODAL" struck-object voice: a short mallet pulse, part noise, through a
// mallet low-pass, excites eight decaying resonant modes. MATTER moves their
// ratios from harmonic to inharmonic, SPREAD stretches them, MODES counts and
// tilts them, DAMP shortens the high ones and PLACE weights them by where the
// object is struck. New strikes add to what rings; the voice fades itself out
// once it has gone quiet.

#include "engine/MachineFactory.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <array>
#include <cstdint>

namespace engine
{
namespace drums
{
extern const ParamPoint g_modalTune[5];
extern const ParamPoint g_modalStrike[3];
extern const ParamPoint g_modalDecay[5];

class Modal : public voice::CompactVoice
{
public:
    struct Mode : voice::Resonator
    {
        float amplitude = 0.0f;
    };

    explicit Modal (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override { return ! quietEnd.ended; }
    void silence() override { quietEnd.released = true; }
    void renderMono (float* out, unsigned frames) override;
    Knobs8 defaults() const override;
    bool tunedByNote() const override { return true; }
    RoleHint roleHint() const override { return RoleHint::Percussion; }

    Flavour flavour;

    float sampleRate = 44100.0f;
    std::array<Mode, 8> modes {};
    float exciterLength = 2.0f; // samples
    float exciterPosition = 2.0f;
    float noiseFraction = 0.0f;
    float exciterGain = 0.0f;
    voice::Svf mallet;
    voice::Noise noise;
    float noiseGain = 1.0f;
    float outputGain = 0.44f;
    voice::DcBlocker dc;
    voice::QuietEnd quietEnd;
};
} // namespace drums
} // namespace engine
