#pragma once

// The delay stage's models and the record that carries a model and its knob
// values from the owner to the delay slot. Model numbers are stored in saved
// states, so their values never change.

#include "fx/delay/Harmony.h"

#include <array>
#include <cstdint>

namespace qv::fx::delay
{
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
    SPECTRAL = 8,   // hosted: the spectral delay
    RESERVOIR = 9,  // hosted: the reservoir
    SPACE = 10,
    DRONEFIELD = 11, // hosted: the drone
    FREEZE = 12,    // hosted live kinds 0, 1, 2 and 6
    CLOUD = 13,
    SYMPATHY = 14,
    KODAMA = 15,
    DELAY = 16      // the flagship loop
};

constexpr unsigned kModels = 17;
constexpr unsigned kKnobs = 80;

// The flagship loop's picture record, which the delay editor reads.
struct Picture;

// The flagship loop's stage switches, in the order of Parameters::stages.
enum class FlagshipStage : std::uint8_t
{
    LINE = 0,
    FILTER1 = 1,
    FILTER2 = 2,
    GRIT = 3,
    PITCH = 4,
    SMEAR = 5
};

inline constexpr std::array<float, kKnobs> defaultKnobs() noexcept
{
    std::array<float, kKnobs> k {};
    constexpr float first[24] = { 0.0f,  0.7346154f, 0.42f, 0.5f,  0.5f,  0.05f, 0.0f, 0.08f,
                                  0.1f,  0.54f,      0.06f, 0.08f, 0.12f, 0.5f,  0.55f, 0.18f,
                                  0.0f,  1.0f,       0.1f,  0.85f, 0.5f,  0.0f,  1.0f, 0.0f };
    constexpr float flagship[20] = { 0.25f, 0.12f, 0.2f,  0.08f, 0.5f,  0.5f,  0.0f,  0.0f, 0.5f,  0.12f,
                                     0.52f, 0.18f, 0.18f, 0.1f,  0.54f, 0.5f,  0.08f, 0.06f, 0.08f, 0.12f };
    for (unsigned i = 0; i < 24; ++i)
        k[i] = first[i];
    for (unsigned i = 0; i < 20; ++i)
        k[56 + i] = flagship[i];
    return k;
}

// Copied by value everywhere.
struct Parameters
{
    Model model = Model::ECHO;
    std::array<float, kKnobs> knobs = defaultKnobs(); // normalised 0..1, numbered per model
    float tempo = 120.0f;                             // BPM
    float side = 0.0f;                                // the SIDE knob
    float bleed = 0.0f;                               // the DLY BLEED knob
    std::array<bool, 6> stages { true, true, true, true, true, true }; // flagship LINE .. SMEAR
    Picture* picture = nullptr;                       // the flagship's picture record, not owned
    drone::Harmony harmony {};                        // for the models that follow harmony
    float spectralSeconds = 0.0f;                     // a flagship played as SPECTRAL: its time
    std::array<float, 3> kodamaExtras { 0.5f, 0.0f, 0.0f }; // SHIMMER, SCALE, FREEZE
};
} // namespace qv::fx::delay
