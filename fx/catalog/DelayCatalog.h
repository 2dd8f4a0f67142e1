#pragma once

// The delay stage's model names and SIDE text, as far as the host parameters
// need them. The delay stage's own catalogue (its models, knob names,
// defaults and texts) takes these over when it arrives; the names and
// signatures here are its own.

#include <cstddef>
#include <cstdint>

namespace qv::fx::delay
{
// Model numbers are stored in saved states, so their values never change.
enum class Model : std::uint8_t
{
    ECHO = 0,
    BRIGADE = 1,
    TAPE = 2,
    SLITHER = 3,
    PHASE = 4,
    HOLLOW = 5,
    ELASTIC = 6,
    PITCH = 7,
    SPECTRAL = 8,
    RESERVOIR = 9,
    SPACE = 10,
    DRONEFIELD = 11,
    FREEZE = 12,
    CLOUD = 13,
    SYMPATHY = 14,
    KODAMA = 15,
    DELAY = 16
};

constexpr unsigned kModels = 17;

// "ECHO" ... "DELAY"; "ECHO" for anything unknown.
const char* modelName (Model model) noexcept;

// The SIDE knob: "SAME" in its first 27th, else the tempo division (of 26,
// "1/128" to "2/1") the second line runs at. snprintf semantics: the text is
// cut to the buffer and the untruncated length returned.
int sideText (float value, char* buffer, std::size_t size) noexcept;
} // namespace qv::fx::delay
