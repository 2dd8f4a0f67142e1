#pragma once

// The flagship reverb's four pages (SEND, BLEND, MOD, HOLD) that work on the
// wet signal of whatever model the reverb slot runs: their catalogue (names,
// defaults, LFO rates and shapes, maps and value texts) and the four signal
// blocks the slot's flagship path uses: a switchable, smoothly retimed delay
// (Lateness), a gliding high cut, the modulation LFO and the freeze loop.
// The catalogue is pure and callable from any thread; the blocks allocate in
// prepare only and run on the slot's audio thread.

#include "fx/FractionalDelayLine.h"
#include "fx/delay/CrossfadingReader.h"
#include "fx/reverb/Parameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::fx::reverb::flagship
{
const char* pageName (Page page) noexcept;
// "" (and 0) for a knob the page does not have.
const char* knobName (Page page, unsigned knob) noexcept;
bool hasKnob (Page page, unsigned knob) noexcept;
float knobDefault (Page page, unsigned knob) noexcept;
// "16 BARS" ... "6 HZ"; above 7 "6 HZ".
const char* rateName (unsigned index) noexcept;
// "SINE" ... "DRIFT"; above 4 "DRIFT".
const char* shapeName (unsigned index) noexcept;
// The LFO rate of a rate index (limited to 7) at a tempo (at least 20 BPM).
float rateHz (unsigned index, float tempo) noexcept;
// The freeze's fall time: 0 (for ever) from 0.98, else 2 s to 60 s.
float freezeSeconds (float knob) noexcept;
// The knob's text, snprintf semantics; "" for a page above 3 or a knob without
// a text. The float is not used.
int valueText (Page page, unsigned knob, float value, float, char* buffer, std::size_t size) noexcept;
// Whether the SEND and MOD pages would change anything.
bool sendActive (const Knobs& knobs) noexcept;
bool modActive (const Knobs& knobs) noexcept;

// A delay that replaces the signal by its delayed copy; switching it on or
// off crossfades over 40 ms, and a new delay time crossfades between taps.
struct Lateness
{
    double sampleRate = 48000.0;
    FractionalDelayLine left, right;
    CrossfadingReader readLeft, readRight;
    float gain = 0.0f;
    float step = 0.0f;
    bool on = false;
    double delay = 0.0;     // frames
    std::uint64_t warm = 0; // frames stored since switching on from silence

    void prepare (double rate, double longestSeconds);
    void reset() noexcept;
    void set (float seconds) noexcept;
    void process (float* l, float* r, unsigned frames) noexcept;
};

// A second-order low-pass that glides in the log domain and fades in and out.
struct HighCutFilter
{
    struct Section
    {
        double sampleRate = 48000.0;
        float g = 0.0f;
        float k = 1.4144272f;
        float a1 = 1.0f;
        float a2 = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
    };
    std::array<Section, 2> sections {};
    float fade = 0.0f;
    float fadeStep = 0.0f;
    bool on = false;
    float target = 20000.0f;  // Hz
    float current = 20000.0f; // Hz
    float glide = 0.0f;
    std::uint64_t counter = 0;

    void prepare (double rate) noexcept;
    void reset() noexcept;
    void set (float knob) noexcept;
    void process (float* l, float* r, unsigned frames) noexcept;
    void coefficients() noexcept;
};

// The modulation LFO: five shapes, a right-channel phase offset and a 4 ms
// smoothing of both outputs.
struct ModLfo
{
    double sampleRate = 48000.0;
    double phase = 0.0; // 0..1
    std::uint64_t cycle = 0;
    float rateHz = 0.5f;
    float offset = 0.0f; // cycles
    unsigned shapeIndex = 0;
    float left = 0.0f;
    float right = 0.0f;
    float coef = 1.0f;

    void prepare (double rate) noexcept;
    void reset() noexcept;
    float shape (double phase, std::uint64_t cycle) const noexcept;
    void next (float& l, float& r) noexcept;
};

// The freeze loop: captures the wet signal and, once engaged, loops up to
// 2.5 s of it with an equal-power seam, falling at a set rate.
struct WetLoop
{
    std::vector<float> left, right; // 3 s each
    std::size_t write = 0;
    std::size_t fill = 0;
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t position = 0;
    std::size_t crossfade = 0;
    double sampleRate = 48000.0;
    float gain = 1.0f;
    float fall = 1.0f;

    void prepare (double rate);
    void reset() noexcept;
    void capture (float l, float r) noexcept;
    void engage() noexcept;
    void setFall (float seconds) noexcept;
    void read (float& l, float& r) noexcept;
};
} // namespace qv::fx::reverb::flagship
