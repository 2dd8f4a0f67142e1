#pragma once

// The FINISH front panel as far as the host parameters need it: its 56 knobs
// on seven panels of eight, their names, defaults and choice lists, and the
// texts of the choice knobs. The finish stage's own front-panel catalogue
// takes these over when it arrives; the names and signatures here are its own.

#include <array>
#include <string>

namespace qv::fx::finish
{
constexpr unsigned kFront = 56;

using Front = std::array<float, kFront>;

// "SOUND", "DYNAMICS", "GAIN", "MORE", "DUCK", "EQ3", "BANDS"; "" above 6.
const char* frontPanelName (unsigned page) noexcept;
// The knob's caption ("HPF" ... "EQ3 M/S"); "" for the empty places and above 55.
const char* frontName (unsigned index) noexcept;
// 0..1 for a float knob, the choice index for a choice knob; 0 above 55.
float frontDefault (unsigned index) noexcept;
// The number of named choices, 0 for a continuous knob.
unsigned frontChoiceCount (unsigned index) noexcept;
// Every knob at its default.
Front defaultFront() noexcept;
// The text of knob index in the given front panel.
std::string frontValueText (const Front& front, unsigned index);
} // namespace qv::fx::finish
