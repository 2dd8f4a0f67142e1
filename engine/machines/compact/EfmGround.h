#pragma once

// The "GND-SW" and "GND-PU" voices for basses and leads: one band-limited
// oscillator (a saw that morphs into a triangle, or a pulse of variable width)
// through a resonant low-pass, a sine an octave below, saturation before the
// envelope, a HOLD knob and the same per-hit humanisation as the EFM voices.
// The knob ranges are coefficients, checked after tuning (the tuning table has
// no rows for these names); describe() builds the knob table from them.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/EfmFm.h"
#include "engine/machines/compact/VoiceBlocks.h"
#include "engine/MachineFactory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace efm
{
class Ground : public voice::CompactVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Sw = 0,
        Pu = 1
    };

    Ground (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override { return infos.data(); }
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void renderMono (float* out, unsigned frames) override;
    bool tunedByNote() const override { return true; }
    bool takesFree() const override { return true; }
    std::vector<Coefficient> coefficients() override;

    // Repairs coefficient pairs the sound cannot use, after tuning.
    void check() noexcept;
    // Rebuilds the knob table from the coefficients in force.
    void describe() noexcept;

    // The DECAY knob's own break points (ms).
    static const ParamPoint decayPoints[3];

    Kind voiceKind;
    Flavour flavour;

    // Coefficients, at their untuned values.
    float pitchLo = 20.0f;
    float pitchHi = 2000.0f;
    float decayLo = 2.0f;
    float decayHi = 2000.0f;
    float shapeLo = 0.0f;
    float shapeHi = 1.0f;
    float filterLo = 200.0f;
    float filterHi = 16000.0f;
    float filterQ = 0.7f;
    float dirtMax = 1.0f;
    float holdDepth = 0.13f;
    float attackMs = 0.6f;
    float outGain = 1.0f;

    std::array<ParamInfo, kKnobsPerPanel> infos {};
    float sampleRate = 44100.0f;
    float inverseRate = 1.0f / 44100.0f;
    float phase = 0.0f;
    float subPhase = 0.0f;
    float frequency = 20.0f;
    float shape = 0.0f;
    voice::Svf filter;
    Envelope amp;
    std::uint32_t fadeLength = 0;
    std::uint32_t fadeCounter = 0;
    float dirt = 0.0f;
    float drive = 1.0f;
    float dirtScale = 1.0f;
    float body = 0.0f;
    float outputScale = 0.6f;
    voice::DcBlocker dc;
};
} // namespace efm
} // namespace engine
