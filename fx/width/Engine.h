#pragma once

// The width stage: stereo width in mid/side form, from mono (0) through
// untouched (1) to twice the side plus a decorrelated, high-passed copy of the
// middle (2), and mono below a chosen corner (an 8th-order Linkwitz-Riley
// high-pass on the side). Used by every finish stage, the master chain and the
// timbre stage's Image effect.
//
// Real time: nothing allocates; the decorrelator's lines are one fixed buffer.

#include <array>
#include <cstdint>
#include <string>

namespace qv::fx::width
{
struct Settings
{
    float width = 1.0f;  // 0..2, 1 = untouched
    float monoHz = 0.0f; // 0 = off, else 40..500 Hz
};

// Knob laws (knobs 0..1). The width knob has a dead zone of +-0.02 around its
// centre that gives exactly 1.
float widthOfKnob (float knob) noexcept;
float knobOfWidth (float width) noexcept;
float monoHzOfKnob (float knob) noexcept;
float knobOfMonoHz (float hz) noexcept;
// "100%"; "OFF" or "120 HZ".
std::string widthText (float width);
std::string monoText (float hz);
// For drawing the image curve: the side gain and the decorrelated path's gain at f.
float sideGainAt (const Settings& settings, float hz) noexcept;
float madeGainAt (const Settings& settings, float hz) noexcept;

// Up to four second-order high-pass sections on two alternating coefficient sets.
struct HighPass
{
    struct Set
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    std::array<Set, 2> coefs {};
    std::array<double, 4> s1 {}, s2 {};
    std::uint32_t sections = 4; // 4: 8th-order Linkwitz-Riley; 2: 4th-order

    void setCorner (double hz, double sampleRate) noexcept;
    void clear() noexcept;
    double run (double x) noexcept;
};

// Nine Schroeder all-passes in series on one buffer.
struct Decorrelator
{
    static constexpr unsigned kSections = 9;
    static constexpr std::uint32_t kBuffer = 4736;

    std::array<float, kBuffer> buffer {};
    std::array<std::uint32_t, kSections> start {}, length {}, delay {}, write {};
    std::array<float, kSections> gain {};

    void prepare (double sampleRate) noexcept;
    void clear() noexcept;
    float tick (float x) noexcept;
};

class Engine
{
public:
    Engine() noexcept;

    void prepare (double sampleRate) noexcept;
    void set (const Settings& settings) noexcept;
    void reset() noexcept;
    void control() noexcept;
    void glideCorners() noexcept;
    // One stereo sample in place, whatever idle says.
    void run (float& left, float& right) noexcept;
    // run per sample until the engine falls idle; the rest passes untouched.
    void process (float* left, float* right, std::uint32_t count) noexcept;

    double sampleRate = 48000.0;
    float widthTarget = 1.0f, monoTarget = 0.0f;
    bool idle = true;
    std::uint32_t tick = 0;
    float width1 = 1.0f, width2 = 1.0f, widthGlide = 0.0f;
    HighPass sideFilter {};
    float monoFade = 0.0f, monoStep = 0.0f;
    float monoCorner = 40.0f, monoCornerTarget = 40.0f;
    bool cornersMoving = false;
    bool monoOn = false;
    float cornerGlide = 0.0f;
    HighPass madeFilter {};
    Decorrelator decorrelator {};
    bool madeOn = false;
    float madeFade = 0.0f, madeStep = 0.0f;
    float madeCorner = 200.0f, madeCornerTarget = 200.0f;
    int tail = 0, tailLength = 0;
};
} // namespace qv::fx::width
