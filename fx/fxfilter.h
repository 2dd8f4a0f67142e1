#pragma once

// The slither filter: a morphing stereo filter whose TYPE knob runs through ten
// filter characters and whose ROUTE knob through six ways of combining its two
// filters. Every track chain holds one; the chain prepares, resets, clocks and
// triggers it, but no audio passes through it and its parameters stay at
// their defaults. What the rest of the program reads is its view: the values
// its control update derives from the parameter record, shown by the
// controller and remote-panel pictures.

#include <cstdint>

namespace qv::fx::filter
{
struct Parameters
{
    float type = 0.56f;          // position among the ten types
    float route = 0.5f;          // position among the six routes
    float knob1 = 0.45f;         // base cutoff
    float knob2 = 0.22f;         // spread between the two filters
    float tension = 0.5f;
    float drive = 0.12f;
    float env = 0.58f;
    float motion = 0.22f;
    std::uint32_t motionBars = 8; // length of the motion in bars; 0 counts as 8
};

// What the control update derives, in this order.
struct View
{
    float cutoffA = 0.0f;        // Hz
    float cutoffB = 0.0f;        // Hz
    float thirdHz = 0.0f;        // Hz
    float levelA = 0.0f;
    float levelB = 0.0f;
    float levelC = 0.0f;
    float resonance = 0.0f;
    float antiResonance = 0.0f;  // 0..1
    float oscillation = 0.0f;    // 0..1
    float envReach = 0.0f;
    float motionReach = 0.0f;
    float driveDb = 0.0f;
    float typePosition = 0.0f;
    float cleanFade = 0.0f;
};

// The name of the type or route nearest the value (clamped to 0..1); a tie
// goes to the lower one.
const char* typeName (float value) noexcept;
const char* routeName (float value) noexcept;
// The output trim of a type position, linear.
float typeTrim (float value) noexcept;

class SlitherFilter
{
public:
    void prepare (double sampleRate) noexcept;
    void setParameters (const Parameters& parameters) noexcept;
    // Clears the filter, the motion and the envelope and recomputes the view.
    void reset() noexcept;
    void setTransport (double position, float tempo, bool playing) noexcept;
    void trigger (float velocity) noexcept;
    // Derives the view from the current knob values.
    void updateControl() noexcept;

    Parameters parameters {};
    View view {};
    double sampleRate = 48000.0;
    float tempo = 120.0f;        // 20..300
    float beatsPerBar = 4.0f;
    float motionBeats = 32.0f;   // motion length in beats
    float velocity = 0.0f;       // last trigger
    double songPosition = 0.0;   // beats, for the bar-locked motion
    bool playing = false;
    double motionPhase = 0.0;    // 0..1 through the motion
    double motionRate = 0.0;     // motion turns per sample
    float envelope = 0.0f;       // moves only while audio passes
    float motionAmount = 0.0f;   // moves only while audio passes
    float envelopeRelease = 0.0f;
    // Current values of the seven float knobs: type, route, knob1, knob2, tension, drive, env.
    float type = 0.56f, route = 0.5f, knob1 = 0.45f, knob2 = 0.22f, tension = 0.5f, drive = 0.12f, env = 0.58f;
};
} // namespace qv::fx::filter
