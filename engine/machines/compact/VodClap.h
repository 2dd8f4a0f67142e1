#pragma once

// The "VOD-CP" clap: one to five short bursts of band-passed noise ("hands") a
// few milliseconds apart over a longer noise tail ("the room"), with a crack on
// each hand and a slowly widening stereo side. Renders in stereo itself.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/VoiceBlocks.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace vod
{
extern const ParamPoint g_clapTone[3];
extern const ParamPoint g_clapDecay[5];
extern const ParamPoint g_clapLevel[4];
extern const float g_weight[5];

class Clap : public voice::DrumPresetVoice
{
public:
    // One hand, or the room: a decay envelope that starts at its time after the trigger.
    struct Burst
    {
        voice::DecayEnvelope envelope;
        std::uint32_t start = 0; // samples after the trigger
        bool started = true;
    };

    Clap();
    ~Clap() override;

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void render (float* left, float* right, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    Knobs8 defaults() const override;
    RoleHint roleHint() const override { return RoleHint::Clap; }

    // The delay line `distance` samples behind the write index, interpolated and wrapped.
    float readDelayed (double distance) const noexcept;

    float sampleRate = 44100.0f;
    voice::Noise noise;
    float noiseGain = 1.0f;
    voice::Svf tone;
    unsigned handCount = 1;
    std::array<Burst, 5> hands {};
    Burst room;
    float bite = 0.0f;          // the crack's envelope, 1 falling
    float biteFactor = 0.0f;
    float biteEpsilon = 0.0f;
    float biteAmount = 0.0f;    // 0..24
    float handLevel = 1.0f;
    float roomLevel = 0.25f;
    float velocity = 0.0f;
    float spread = 0.0f;        // cents the stereo taps drift per sample
    float sideLevel = 0.0f;
    std::vector<float> delay;   // sized in setSampleRate
    std::uint32_t writeIndex = 0;
    double tapA = 0.0;          // samples
    double tapB = 0.0;
    float outputGain = 1.26f;
    voice::DcBlocker dc;
    std::uint32_t sampleCount = 0;

private:
    void sizeDelay();
};
} // namespace vod
} // namespace engine
