#pragma once

// What an EQ band of the finish stage acts on (both channels, the middle or the
// side) and how its own region saturates: the distortion of the band's region,
// driven up to 24 dB, computed at four times the rate with first-order
// antiderivative anti-aliasing.

#include "fx/Oversampler4.h"
#include "fx/finish/SecondBand.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class BandMode : std::uint8_t
{
    STEREO = 0,
    MID = 1,
    SIDE = 2,
};

// "STEREO", "MID", "SIDE"; "" for other values.
std::string_view nameOf (BandMode mode) noexcept;

struct BandToolControls
{
    float saturation = 0.0f; // 0..1; the drive is 24 dB times this
    BandMode mode = BandMode::STEREO;
    float frequency = 1000.0f; // the band's frequency, used within 20..20000 Hz
    float q = 0.7f;            // the band's Q value, used within 0.5..4 for a bell
    BandType shape = BandType::BELL;
};

class BandTools
{
public:
    struct Weights
    {
        float own = 1.0f;
        float cross = 0.0f;
    };

    // value = target + (value - target) coefficient, landing within 1e-5.
    struct Glide
    {
        float coefficient = 0.0f;
        float value = 0.0f;
        float target = 0.0f;

        void step() noexcept;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void control (const BandToolControls& newControls) noexcept;
    // dry is the sample before the band, left and right after it.
    void tick (float dryLeft, float dryRight, float& left, float& right) noexcept;
    float region (unsigned channel, float x) noexcept;
    float saturate (unsigned channel, float x) noexcept;

    static Weights weightsOf (BandMode mode) noexcept;

    float sampleRate = 48000.0f;
    bool started = false;
    bool active = false;
    BandToolControls controls; // the last controls
    BandType shape = BandType::BELL;
    BandMode mode = BandMode::STEREO;
    Weights weights, fromWeights, toWeights;
    float crossfade = 1.0f;
    float crossfadeStep = 0.001f;
    float saturationTarget = 0.0f;
    Glide saturationGlide, frequencyGlide, qGlide;
    float drive = 1.0f;
    float wet = 0.0f;
    float wetTarget = 0.0f;
    float wetStep = 0.0f;
    float regionG = 0.1f, regionK = 1.4f, regionTargetG = 0.1f, regionTargetK = 1.4f;
    BandType regionShape = BandType::BELL;
    std::array<float, 4> regionState {}; // s1 left, s1 right, s2 left, s2 right
    std::array<Oversampler4, 2> oversamplers {};
    std::array<float, 2> previousInput {};

private:
    void clearStates() noexcept;
};
} // namespace qv::fx::finish
