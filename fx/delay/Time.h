#pragma once

// The meaning every delay model gives its TIME, SIDE, FEEDBK and STEREO knobs:
// the 26 tempo divisions, the free and the tempo-synced range of TIME with
// hysteresis, the SIDE division of the right channel, the feedback curve, the
// stereo placement weights, the folding of long times and the conversion of
// TIME values saved when there were only 17 divisions. Pure functions over
// constant tables; callers that want hysteresis keep the previous division.

#include <cstddef>

namespace qv::fx::delay
{
constexpr unsigned kDivisions = 26;

// Quarter notes of division min(index, 25).
float divisionBeats (unsigned index) noexcept;
// "1/128" ... "2/1" for division min(index, 25).
const char* divisionName (unsigned index) noexcept;
// The division's length in sixteenths when that is whole, else 0.
unsigned divisionSixteenths (unsigned index) noexcept;
// The current index of a division saved by format version 40 (index limited to 16).
unsigned divisionFromV40 (unsigned index) noexcept;
// A TIME value saved by format version 40 on the current scale.
float timeFromV40 (float value) noexcept;

// Milliseconds of the free range (TIME below 0.4): 0.15 ms to 60 ms.
float freeMilliseconds (float value) noexcept;
// TIME's division with hysteresis; previous is -1 (or out of range) for none.
// -1 in the free range.
int divisionFor (float value, int previous) noexcept;
// TIME in seconds at a tempo (BPM, at least 20); division becomes the chosen
// division with hysteresis against its old value, or -1 in the free range.
float timeSeconds (float value, float tempo, int& division) noexcept;
// SIDE: -1 for SAME (the right channel follows TIME) or a division index, with hysteresis.
int sideDivisionFor (float value, int previous) noexcept;
// "SAME" or the division name, snprintf semantics; returns the snprintf result.
int sideText (float value, char* buffer, std::size_t size) noexcept;

// The loop gain of FEEDBK: unity at 0.95, 1.06 at the top.
float feedbackGain (float value) noexcept;

// Where STEREO puts the loop and the input.
struct Stereo
{
    float direct = 0.0f; // feedback kept on its own side
    float cross = 0.0f;  // feedback sent to the other side
    float ping = 0.0f;   // input folded to one side for ping-pong
    float toMid = 0.0f;  // input narrowed to mono
    float spread = 0.0f; // amount of the right channel's short spread delay
};
Stereo stereoFor (float value) noexcept;

// Halves a time until it fits the limit or is at most 1 ms.
double foldToFit (double seconds, double limit) noexcept;
} // namespace qv::fx::delay
