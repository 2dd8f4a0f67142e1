#pragma once

// The "DPRO-DDRW" and "DPRO-DENS" voices: a sustaining eight-knob synth voice of
// detuned single-cycle oscillators (two of eight added sine harmonics whose
// slope WAVE sets, or six that run sine, triangle, saw, square), a wave folder,
// noise, a resonant low-pass and a word-length and sample-rate reducer (GRIT).
// The amplitude envelope's attack, decay, sustain and the output gain are tuned
// coefficients.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/machines/compact/MmSustainAmp.h"
#include "engine/machines/compact/VoiceBlocks.h"
#include "engine/MachineFactory.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine
{
namespace mm
{
class DigiPro : public voice::CompactVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Ddrw = 0, // "DPRO-DDRW": two oscillators of added harmonics
        Dens = 1  // "DPRO-DENS": six oscillators through four classic shapes
    };

    static constexpr unsigned kMaxOscillators = 6;
    static constexpr unsigned kHarmonics = 8;

    DigiPro (Kind newKind, Flavour newFlavour);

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

    // One oscillator's sample at phase p with WAVE w and phase increment dt.
    float waveform (float p, float w, float dt) const;

    Kind voiceKind;
    float attackMs = 1.0f;      // tuned coefficients
    float decayMs = 20000.0f;
    float sustain = 1.0f;
    float releaseMs = 30.0f;    // fixed
    float outGain = 1.0f;       // tuned coefficient
    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    std::array<float, kMaxOscillators> phase {};
    float held = 0.0f;          // GRIT's held sample
    float holdCount = 0.0f;     // samples since GRIT last took one
    std::array<float, kHarmonics> harmonic {};
    std::uint32_t noiseSeed = 0x13579BDFu;
    std::uint32_t noiseState = 0x13579BDFu;
    float noiseScale = 1.0f;
    SustainAmp ampEnv;
    voice::Svf filter;
    Smoother waveKnob, fold, detune, noise, bright, res, grit;
    Pitch pitch;
    float gain = 1.0f;
    OutputStage output;
    ModulationCursor cursor;

private:
    // Harmonic n's weight, harmonic[n - 1] * n^(3w - 2), for the added-harmonics kind.
    void harmonicWeights (float w, float* weights) const;
    float waveformWith (float p, float w, float dt, const float* weights) const;
};
} // namespace mm
} // namespace engine
