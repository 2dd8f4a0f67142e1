#pragma once

// Display texts of the DUAL filter's knobs, by page (counted from 0) and knob.

#include <string>

namespace qv::fx::dual
{
// The value is held to 0..1. Page 3 knob 5 (LFO speed shift): the shift in
// semitones and as a ratio ("0 ST (x1.00)", "+12 ST (x2.00)", "-0.50 ST
// (x0.97)"); page 3 knob 6 (FM depth): a whole percentage, 100 % at the
// middle. Every other knob, for now: its position as a whole percentage.
std::string valueText (unsigned page, unsigned knob, float value, float sampleRate);
} // namespace qv::fx::dual
