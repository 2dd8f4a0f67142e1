#pragma once

// The FILTER stage's second engine: two filters with envelopes, fast LFOs and
// routing. This form carries the note input (pitch, glides and triggers) and
// the transport the chain and the parameter push hand it, and passes the
// signal through until the filter circuits arrive.

#include <cstdint>

namespace qv::fx::dual
{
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
};
} // namespace qv::fx::dual
