#pragma once

// The "SWAVE" and "SWAVE-ENS" voices: a sustaining stack of detuned oscillators
// (seven pulses that turn into saws, or five to twelve saws that turn into
// triangles) with a sine an octave below, a resonant low-pass with its own
// envelope and an amplitude envelope. Two panels: WAVE (bytes 0..7) and
// ENVELOPE (bytes 8..15). Knob moves while a note sounds glide through 8 ms
// smoothers; the envelopes take their settings at the trigger.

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
class SuperWave : public voice::CompactVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Single = 0,  // "SWAVE"
        Ensemble = 1 // "SWAVE-ENS"
    };

    static constexpr unsigned kMaxVoices = 12;

    SuperWave (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override;
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override;
    void silence() override;
    void render (float* left, float* right, unsigned frames) override;
    void renderMono (float* out, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    void release() override;
    bool releasesAtGate() const override { return true; }
    bool holdsOver (bool) const override { return ampEnv.sustain > 0.0f; }
    void setParamsWhileSounding (const Knobs8& knobs) override;
    unsigned panelCount() const override { return 2; }
    const char* panelName (unsigned panel) const override;
    const ParamInfo* panelInfos (unsigned panel) const override;
    Wide wideDefaults() const override;
    void triggerWide (const Wide& values, float velocity) override;
    void setWideParamsWhileSounding (const Wide& values) override;
    bool audioRate (unsigned index) const override;
    std::vector<Coefficient> coefficients() override;

    // The ENVELOPE panel's knobs, shared by both kinds.
    static const ParamInfo* envelopeInfos();

    // Takes the sound values of the WAVE panel; with snap the smoothers jump.
    void applyParams (const Wide& values, bool snap);
    // Takes the ENVELOPE panel (at a trigger only).
    void configureEnvelopes (const Wide& values);

    Kind voiceKind;
    float driftHz = 0.0f; // tuned coefficient, then fixed per kind
    float outGain = 1.0f; // tuned coefficient
    float sampleRate = 44100.0f;
    std::uint8_t note = 60;
    std::array<float, kMaxVoices> phase {};
    std::array<float, kMaxVoices> driftPhase {};
    float subPhase = 0.0f;
    SustainAmp ampEnv;
    SustainAmp filterEnv;
    voice::Svf filter;
    Smoother detune, spread, wave, mix, sub, tone, resonance;
    Pitch pitch;
    std::uint32_t voices = 7;
    float gain = 1.0f;
    float filterAmount = 0.0f; // octaves
    Wide wide {};
    OutputStage output;
    ModulationCursor cursor;
};
} // namespace mm
} // namespace engine
