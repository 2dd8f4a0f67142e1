#pragma once

// One peaking EQ band with three models whose coefficients glide sample by
// sample: PASSIVE (with an opposite partner bell beside it), SURGICAL (boosts
// widen) and RESONANT (the boost or cut saturates softly).

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class EqModel : std::uint8_t
{
    PASSIVE = 0,
    SURGICAL = 1,
    RESONANT = 2,
};

// "PASSIVE", "SURGICAL", "RESONANT"; "" for other values.
std::string_view nameOf (EqModel model) noexcept;

// The Q value of a normalised Q knob (0..1) for a model.
float qOf (EqModel model, float q) noexcept;

struct EqControls
{
    float frequency = 1000.0f; // Hz
    float gainDb = 0.0f;       // clamped to -15..+15 when applied
    float q = 0.7f;            // the Q value, as qOf gives it
};

class Eq
{
public:
    struct Coefficients
    {
        float g = 0.1f; // prewarped frequency
        float k = 1.0f; // damping
        float m = 0.0f; // gain of the band-pass term
    };

    struct Bell
    {
        Coefficients current;
        Coefficients target;

        void aim (float frequency, float gainDb, float q, float sampleRate) noexcept;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setModel (EqModel newModel) noexcept;
    void setControls (const EqControls& newControls) noexcept;
    void tick (float& left, float& right) noexcept;
    // The band's target response at hz, dB (the RESONANT saturation not included).
    float responseDb (float hz) const noexcept;

    float sampleRate = 48000.0f;
    EqModel model = EqModel::PASSIVE;
    EqControls controls;
    Bell main;
    std::array<float, 4> mainState {}; // s1 left, s1 right, s2 left, s2 right
    Bell partner;
    std::array<float, 4> partnerState {};
    bool started = false;

private:
    float channel (float x, std::size_t ch) noexcept;
};
} // namespace qv::fx::finish
