#pragma once

// The reverb stage's models. Model numbers are stored in saved states, so
// their values never change; ORBIT (3) is retired and now plays as VELVET.

#include <cstdint>

namespace qv::fx::reverb
{
enum class Model : std::uint8_t
{
    FLUX = 0,
    VELVET = 1,
    SHIMMER = 2,
    ORBIT = 3,
    SLITHER = 4,
    PRISM = 5,
    BLOOM = 6,
    ABYSS = 7,
    SPECTRAL = 8,
    NIMBUS = 9,
    CONVOLVE = 10,
    ROOM = 11
};

constexpr unsigned kModels = 12;

// The model's display name; ORBIT shows "VELVET"; "FLUX" for anything unknown.
const char* modelName (Model model) noexcept;
} // namespace qv::fx::reverb
