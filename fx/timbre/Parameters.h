#pragma once

// The one parameter record every timbre effect receives, copied whole. A fresh
// record is what an empty SHAPE slot holds: the first seven knobs in the
// middle, the eighth at 0, no mix, the note C4 and the whole chromatic scale.

#include "fx/convolve/Parameters.h"
#include "fx/delay/Harmony.h"
#include "fx/multishape/Parameters.h"

#include <array>
#include <cstdint>

namespace qv::fx::timbre
{
struct Parameters
{
    std::array<float, 8> knobs { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f };
    float mix = 0.0f;                       // how much of the effect is heard, 0..1
    std::array<std::uint32_t, 2> words {};  // reserved, 0
    bool wetOff = false;                    // every effect behaves as if its mix were 0
    float noteHz = 261.63f;                 // frequency of the track's note
    drone::Harmony harmony {};
    std::int32_t track = 0;                 // the track the record is for
    std::int32_t fires = 0;                 // a second value of that track, filled by the owner
    std::uint16_t projectScale = 0x0FFF;    // the instrument's pitch-class set
    multishape::Parameters multishape {};   // the MB DRIVE settings
    convolve::Parameters convolve {};       // the CONVOLVE settings
};
} // namespace qv::fx::timbre
