#pragma once

// The vocabulary of the flagship loop (model DELAY): the choices and
// quantities its knobs stand for, their names, the neutral settings of a
// switched-off stage, and the rewrite of the settings when MODE hands the
// stage to the spectral delay or to the KODAMA live engine. Pure functions,
// safe on any thread.

#include "fx/delay/Parameters.h"
#include "fx/dual/Model.h"

#include <cstddef>
#include <cstdint>

namespace qv::fx::delay
{
enum class FlagshipMode : std::uint8_t
{
    CLEAR = 0,
    SPECTRAL = 1,
    KODAMA = 2
};

enum class Medium : std::uint8_t
{
    CLEAN = 0,
    BUCKET = 1,
    TAPE = 2,
    HEADS = 3
};

enum class Colour : std::uint8_t
{
    OFF = 0,
    PHASE = 1,
    HOLLOW = 2,
    SLITHER = 3
};

// Names; a value past the list gives "" (the filter name and the mode name
// fall back as noted).
const char* flagshipModeName (FlagshipMode mode) noexcept;    // "CLEAR" for anything but 1 and 2
const char* flagshipMediumName (Medium medium) noexcept;
const char* flagshipColourName (Colour colour) noexcept;
const char* flagshipFilterName (int choice) noexcept;        // < 0 "OFF", above 8 "PLUCK"
const char* flagshipStageName (FlagshipStage stage) noexcept;

Medium flagshipMediumFor (float value) noexcept;
Colour flagshipColourFor (float value) noexcept;
// The slide kind of a TIME change: 0 fade, 1 tape, 2 spring.
int flagshipSlideFor (float value) noexcept;
// Shift every n-th repeat after an onset, n = 1..8.
int flagshipEvery (float value) noexcept;
// The loop filter choice -1 (OFF) .. 8 with hysteresis; previous -2 for none.
int flagshipFilterModelFor (float value, int previous) noexcept;
// 10 Hz .. min(0.45 rate, 20 kHz), exponential.
float flagshipCutoffHz (float value, float sampleRate) noexcept;
// -0.5 .. +0.5 octave per pass, with a dead zone about the middle.
float flagshipWalkOctaves (float value) noexcept;
// Bars per orbit: 8 at 0, a quarter bar at 1.
float flagshipOrbitBars (float value) noexcept;
// The PITCH model's SHIFT knob in semitones: a fine zone under one
// semitone, then whole semitones up to 12.
float shiftSemitones (float value) noexcept;
// The keep value the loop passes to every filter core.
constexpr float flagshipKeep() noexcept { return 0.55f; }
// The resonance the loop runs a filter model at: the circuit models stop at 0.9.
float flagshipLoopReso (dual::Model model, float reso) noexcept;
// The SHAPE knob's text: "LP", "BP", "HP", "NOTCH" or a blend "BP>HP".
int flagshipShapeText (float value, char* buffer, std::size_t size) noexcept;

// The parameters with the flagship's switched-off stages neutralised (other models unchanged).
Parameters flagshipEffective (const Parameters& p) noexcept;
// The parameters actually played: a flagship whose MODE picks SPECTRAL or
// KODAMA becomes a SPECTRAL or KODAMA record; anything else is unchanged.
Parameters played (const Parameters& p) noexcept;
} // namespace qv::fx::delay
