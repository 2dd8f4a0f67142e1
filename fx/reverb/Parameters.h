#pragma once

// The reverb stage's models and the record that carries a model, its knob
// values and the flagship pages from the owner to the reverb slot. Model
// numbers are stored in saved states, so their values never change; value 3
// is a retired model that older projects still hold and that plays as VELVET.

#include <array>
#include <cstdint>

namespace qv::fx::reverb
{
enum class Model : std::uint8_t
{
    FLUX = 0,
    VELVET = 1,
    SHIMMER = 2,
    RETIRED = 3,  // read as VELVET everywhere; migrateRetired converts its knobs
    SLITHER = 4,
    PRISM = 5,
    BLOOM = 6,
    ABYSS = 7,
    SPECTRAL = 8, // hosted: the spectral reverb
    NIMBUS = 9,   // hosted: the nimbus band reverb
    CONVOLVE = 10, // hosted: the convolution reverb
    ROOM = 11     // hosted: the room reverb
};

constexpr unsigned kModels = 12;
constexpr unsigned kKnobs = 16;

namespace flagship
{
enum class Page : std::uint8_t
{
    SEND = 0,
    BLEND = 1,
    MOD = 2,
    HOLD = 3
};

constexpr unsigned kPages = 4;
constexpr unsigned kPageKnobs = 8;
constexpr unsigned kBKnobs = 16;
constexpr unsigned kValues = kPages * kPageKnobs + kBKnobs; // 48

// Where each flagship knob sits in Knobs::values (8 x page + knob).
enum Index : unsigned
{
    LOWCUT = 0,
    REV_BLEED = 1,
    HIGH_CUT = 2,
    PRE_PLUS = 3,
    WIDTH = 4,
    TILT = 5,
    LEVEL = 6,
    B_ENGINE = 8,
    BLEND = 9,
    ROUTE = 10,
    XOVER = 11,
    OFFSET = 12,
    RATE = 16,
    SHAPE = 17,
    WOBBLE = 18,
    MOD_SIZE = 19,
    MOD_TONE = 20,
    MOD_BLEND = 21,
    MOD_PAN = 22,
    LR = 23,
    FREEZE = 24,
    FADE = 25,
    LAYER = 26,
    DUCK = 27,
    ATTACK = 28,
    RELEASE = 29,
    SOURCE = 30,
    THRESH = 31,
    B_KNOBS = 32 // the B engine's own knobs 0..15
};

// The flagship pages' values and switches. The constructor sets the page
// defaults (with every page at its defaults the flagship changes nothing),
// the B engine's knobs to 0 and all three switches on.
struct Knobs
{
    Knobs() noexcept;
    std::array<float, kValues> values {};
    bool sendOn = true;
    bool modOn = true;
    bool holdOn = true;
};
} // namespace flagship

// Copied by value everywhere.
struct Parameters
{
    Parameters() noexcept;
    Model model = Model::FLUX;     // the A model, possibly the retired value
    std::array<float, kKnobs> knobs {}; // the model's own knobs; knob 0 is the send knob
    float lowCut = 0.0f;           // the LOWCUT knob
    float bleed = 0.0f;            // the REV BLEED knob
    float lowDecay = 0.5f;         // CONVOLVE's LOW DECAY knob
    float tempo = 120.0f;          // BPM
    flagship::Knobs flagship {};
};
} // namespace qv::fx::reverb
