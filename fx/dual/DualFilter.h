#pragma once

// The FILTER stage's second engine: two filters with envelopes, fast LFOs and
// routing. This form carries the note input (pitch, glides and triggers) and
// the transport the chain and the parameter push hand it, and passes the
// signal through until the filter circuits arrive.

#include <array>
#include <atomic>
#include <cstdint>

namespace qv::fx::dual
{
// The audio-rate LFO of one filter knob, run inside the filter.
struct LfoSetting
{
    std::uint8_t on = 0;
    float depth = 0.0f;        // swing in normalised knob units
    float tilt = 0.0f;
    float rate = 0.0f;         // the fast-rate code of the movement
    float ratio = 0.0f;        // multiple of the note frequency for ratio rates, else 0
    float speedEnv = 0.0f;
    float speedTime = 1.0f;
    float rateOctaves = 0.0f;  // runs 2^rateOctaves times faster
};

// The dual filter's settings, handed over whole on every parameter push.
struct Parameters
{
    std::array<LfoSetting, 64> lfos {};
    float beatsPerBar = 4.0f;
    float pages[4][8] {};
    float lfoShift = 0.0f;      // octaves
    float lfoDepth = 1.0f;
    std::uint8_t lfoOverride = 0;
    std::array<std::uint8_t, 4> filterOn { 1, 1, 1, 1 }; // filter 1, filter 2, envelopes, modulation
    std::array<std::uint8_t, 2> deskMutes {};
    std::int32_t deskSolo = -1;
};

// What the filter publishes for views: each knob's audio-rate LFO output and
// phase as the last block left them.
struct View
{
    std::array<float, 64> lfoOut {};
    std::array<float, 64> lfoPhase {};
};

// Default of knob 0..7 of page 0..3 (A to D); 0 outside.
float defaultKnob (unsigned page, unsigned knob) noexcept;

// One note's trigger: accent 0..1, slide (0.5 or more slides), tie (the note
// continues the previous one). A default Trig is all zero.
struct Trig
{
    float accent = 0.0f;
    float slide = 0.0f;
    bool tie = false;
};

class DualFilter
{
public:
    void prepare (double rate) noexcept;
    // Clears every running state; settings and pitch stay.
    void reset() noexcept;
    void setTransport (double beats, float tempo, bool playing) noexcept;
    // Parameter locks of a trigger were pushed: reach them quickly.
    void arrive() noexcept;
    // Takes the whole record; it applies from the next block.
    void setParameters (const Parameters& p) noexcept;
    // A copy of the published view; any thread (each value read on its own).
    View view() const noexcept;
    void setPitch (float note) noexcept;
    void glidePitch (float note, std::uint32_t samples) noexcept;
    void trigger (const Trig& trig) noexcept;
    // In place.
    void process (float* left, float* right, std::uint32_t frames) noexcept;

    double sampleRate = 48000.0;
    double pitch = 60.0;
    double pitchTarget = 60.0;
    double pitchStep = 0.0;
    std::uint32_t glideLeft = 0;
    float noteHz = 261.6256f;
    double beats = 0.0;
    float tempo = 120.0f;
    bool playing = false;
    std::uint32_t arrivalSamples = 384; // 8 ms
    std::uint32_t arrivalLeft = 0;
    Trig lastTrig {};
    std::uint64_t triggers = 0;
    Parameters parameters {};
    std::uint64_t settingsSerial = 0;
    std::array<std::atomic<float>, 64> publishedLfoOut {};
    std::array<std::atomic<float>, 64> publishedLfoPhase {};
};
} // namespace qv::fx::dual
