#pragma once

// An extra EQ band of the finish stage (bell, low shelf or high shelf) that
// glides its gain, frequency and Q at control rate, crossfades when its type
// changes, fades in when it wakes and goes to sleep by itself once its gain has
// rested at exactly 0 dB.

#include "fx/finish/Eq.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class BandType : std::uint8_t
{
    BELL = 0,
    LOW_SHELF = 1,
    HIGH_SHELF = 2,
};

// "BELL", "LO SHLF", "HI SHLF"; "" for other values.
std::string_view nameOf (BandType type) noexcept;

struct SecondBandControls
{
    float frequency = 1000.0f; // Hz, used within 10..20000
    float gainDb = 0.0f;       // used within -15..+15; exactly 0 lets the band sleep
    float q = 0.5f;            // Q knob 0..1
    BandType type = BandType::BELL;
};

class SecondBand
{
public:
    // Two cascaded one-pole smoothers of equal time constant.
    struct Glide
    {
        float coeff1 = 0.0f, value1 = 0.0f, target1 = 0.0f;
        float coeff2 = 0.0f, value2 = 0.0f, target2 = 0.0f;

        void prepare (double rate, float ms) noexcept;
        void reset (float v) noexcept;
        float next() noexcept;
    };

    // One state-variable shelf for both channels: m0 x + m1 bp + m2 lp.
    struct Shelf
    {
        struct Coefficients
        {
            float g = 0.1f, k = 1.0f, m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
        };
        Coefficients current;
        Coefficients target;
        std::array<float, 4> state {}; // s1 left, s1 right, s2 left, s2 right

        void aim (bool high, float frequency, float gainDb, float q, float sampleRate) noexcept;
        void land() noexcept;
        void step (float t) noexcept;
        float tick (unsigned channel, float x) noexcept;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void clear (BandType filter) noexcept;
    void control (const SecondBandControls& newControls, bool keepAwake) noexcept;
    void aimAll() noexcept;
    void run (BandType filter, float& left, float& right) noexcept;
    void tick (float& left, float& right) noexcept;

    // The band's response for drawing, from the controls alone, dB.
    static float responseDb (const SecondBandControls& controls, float hz, float sampleRate) noexcept;

    float sampleRate = 48000.0f;
    SecondBandControls controls;
    Glide gainGlide, frequencyGlide, qGlide;
    bool controlled = false;
    bool active = false;
    std::uint32_t sleepCountdown = 0;
    float mix = 0.0f;
    float mixStep = 1.0f / 288.0f;
    Eq bell;
    Shelf lowShelf, highShelf;
    BandType type = BandType::BELL;
    BandType previousType = BandType::BELL;
    float crossfade = 1.0f;
    float crossfadeStep = 1.0f / 1920.0f;

private:
    void aimFrom (float gainDb, float frequency, float qKnob, bool landShelves) noexcept;
};
} // namespace qv::fx::finish
