#pragma once

// The "FM+" voice: a sustaining FM voice of four sine operators run at twice the
// sample rate. A modulator with self-feedback drives the carrier, and a second
// modulator-carrier pair feeds the same carrier's phase; a decaying envelope
// scales both indices. A fixed low-pass at the doubled rate keeps the sidebands
// above the band from folding back, and every second sample is kept.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/MmSustainAmp.h"
#include "engine/MachineFactory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace mm
{
class FmPlus : public voice::CompactVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Plus = 0
    };

    // The sixteen operator ratios RATIOA and RATIOB step through, eight bytes each.
    static const float ratios[16];

    FmPlus (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void render (float* left, float* right, unsigned frames) override;
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool releasesAtGate() const override { return true; }
    void release() override { ampEnv.release(); }
    bool holdsOver (bool) const override { return ampEnv.sustain > 0.0f; }
    void setParamsWhileSounding (const Knobs8& knobs) override { applyParams (knobs, false); }
    bool audioRate (unsigned index) const override;
    std::vector<Coefficient> coefficients() override;

    void applyParams (const Knobs8& knobs, bool snap);

    // The doubled-rate low-pass: one step with input x, returning its low output.
    float lowPass (float x) noexcept;

    Kind voiceKind;
    float indexSustain = 0.3f; // tuned coefficients
    float attackMs = 1.0f;
    float decayMs = 20000.0f;
    float sustain = 1.0f;
    float releaseMs = 30.0f;   // fixed
    float outGain = 1.0f;      // tuned coefficient
    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    std::array<float, 4> phase {}; // A1 (modulator A), A2 (carrier), B1 (modulator B), B2 (carrier B)
    float feedbackOut = 0.0f;
    SustainAmp ampEnv;
    struct IndexEnvelope
    {
        float sampleRate = 44100.0f;
        float pole = 0.0f;
        float step = 0.0f;
        float level = 0.0f;
    } indexEnv;
    Smoother ratioA, ratioB, indexA, indexB, feedback, mix;
    float oversampledRate = 88200.0f;
    struct Filter
    {
        float g = 0.0f;
        float k = 1.4285715f;
        float a1 = 1.0f;
        float a2 = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
    } filter;
    Pitch pitch;
    float gain = 1.0f;
    OutputStage output;
    ModulationCursor cursor;
};
} // namespace mm
} // namespace engine
