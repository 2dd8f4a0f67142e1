#pragma once

// The settings records of the multiband drive: three bands, each shaped by one
// of ten models, between two crossovers. Copied whole wherever they travel
// (the timbre parameter record carries one inside it).

#include <array>
#include <cstdint>

namespace qv::fx::multishape
{
enum class Model : std::uint8_t
{
    FOLD = 0,
    ASYM = 1,
    DIODE = 2,
    FUZZ = 3,
    RECTFY = 4,
    CLIP = 5,
    CRUSH = 6,
    DECIM = 7,
    TAPE = 8,
    VALVE = 9
};

struct BandParameters
{
    Model model = Model::TAPE;       // 10 and above count as TAPE
    std::uint8_t convolveFirst = 0;  // 1: the band's convolution before the shaping
    float driveDb = 0.0f;            // 0..36
    float character = 0.5f;          // 0..1
    float bias = 0.0f;               // -1..1
    float tone = 0.0f;               // -1..1
    float engage = 0.0f;             // 0..1
    float levelDb = 0.0f;            // -24..12
    float convolve = 0.0f;           // 0..1
    float width = 1.0f;              // 0..2
    float lowCutHz = 0.0f;           // 0 is off
    float highCutHz = 0.0f;          // 0 is off
    float squash = 0.0f;             // 0..1
    float focus = 0.0f;              // 0..1
};

struct Parameters
{
    std::array<BandParameters, 3> bands {}; // low, mid, high
    float mix = 0.0f;                       // 0 passes the input untouched
    float lowHz = 180.0f;
    float highHz = 2500.0f;
    float outputDb = 0.0f;
    std::uint8_t normalise = 0;
    std::uint8_t steepSplit = 0;
};
} // namespace qv::fx::multishape
