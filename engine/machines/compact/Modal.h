#pragma once

// The "P-I-BD", "P-I-SD" and "P-I-MT" voices: six decaying resonant modes struck
// by a short shaped impulse with a band of noise and a tick. The knobs set the
// lowest mode's pitch and ring, how far the upper modes sit from harmonic and
// how much faster they die, the contact, the strike's colour, saturation and
// where the object is struck. The mode ratios and their spread are tuned per
// machine name. A new strike adds to modes that still ring; the voice ends
// itself 20 ms after it falls quiet, with a 2 ms fade.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"
#include "engine/MachineFactory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace modal
{
class Modal : public voice::DrumPresetVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Bd = 0,
        Sd = 1,
        Mt = 2
    };

    static constexpr unsigned kModes = 6;

    Modal (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    Knobs8 defaults() const override;
    RoleHint roleHint() const override;
    std::vector<Coefficient> coefficients() override;

    // Repairs coefficients the sound cannot use, after tuning.
    void check() noexcept;

    Kind voiceKind;

    // Coefficients.
    float ratio2 = 1.59f;
    float ratio3 = 2.14f;
    float ratio4 = 2.65f;
    float ratio5 = 3.16f;
    float ratio6 = 3.72f;
    float ratioSpread = 1.0f;
    float gainTiltP = 1.0f;
    float floorMs = 8.0f;
    float noiseMax = 0.7f;
    float noiseGain = 12.0f;
    float tickDepth = 0.2f;
    float dirtDepth = 5.0f;
    float trim = 1.0f;

    struct Mode
    {
        float sampleRate = 44100.0f;
        float re = 0.0f;
        float im = 0.0f;
        float cosine = 1.0f;
        float sine = 0.0f;
        float decay = 0.0f;
        float gain = 0.0f;
        float frequency = 0.0f;
    };

    float sampleRate = 44100.0f;
    std::array<Mode, kModes> modes {};
    float lowestHz = 0.0f;
    float exciterLength = 2.0f; // samples
    float exciterCounter = 2.0f;
    float baseLevel = 0.0f;
    float noiseLevel = 0.0f;
    float tickLength = 2.0f;
    float tickCounter = 2.0f;
    float tickLevel = 0.0f;
    voice::Noise noise;
    float noiseScale = 1.0f;
    voice::Svf exciterFilter;
    voice::Svf toneFilter;
    float velocityGain = 0.0f;
    float dirt = 0.0f;
    float postGain = 1.0f;
    float outputGain = 0.6f;
    std::uint32_t quietCount = 0;
    std::uint32_t quietLimit = 882;
    float fadeGain = 1.0f;
    float fadeStep = 1.0f / 88.2f;
    bool fading = false;
    bool finished = true;
    bool clearedAfterFinish = true;
};
} // namespace modal
} // namespace engine
