#pragma once

// The sample/synth combiner: joins a track's synth and its sample layer into
// one stereo signal. This form plays the combiner at its knob defaults (both
// levels as they are, STACK, no offset, no interaction), where the result is
// the plain sum of the two sources; the modes, levels, pans and hand-overs
// come with the combiner's own engine.

#include <array>
#include <cstdint>

namespace qv::fx::mixinteract
{
constexpr unsigned kKnobs = 8;

// How the synth and the sample meet. Stored as a knob value, so never renumbered.
enum class Mode : std::uint8_t
{
    STACK = 0,
    XFADE = 1,
    A_TO_B = 2,
    B_TO_A = 3,
    ALT = 4
};

// "STACK", "XFADE", "A>B", "B>A", "ALT"; "STACK" for any other value.
const char* modeName (Mode mode) noexcept;

// The knob offsets of the combiner in the order its panel shows them:
// SYNTH, SAMPLE, SYN PAN, SMP PAN, MODE, BALANCE, HANDOF, INTERAC.
inline constexpr std::array<unsigned, kKnobs> g_shownOrder { 1, 0, 5, 6, 2, 3, 4, 7 };

// The default position of a combiner knob (0..7); 0 above 7.
float knobDefault (unsigned knob) noexcept;

class MixInteract
{
public:
    MixInteract() noexcept;

    void prepare (double rate) noexcept;
    void reset() noexcept;
    // A new event of the track begins.
    void trigger() noexcept;
    // Writes the combined signal; every array must hold frames values. A
    // sample that is not finite counts as 0.
    void process (const float* synthL, const float* synthR, const float* sampleL, const float* sampleR,
                  float* outL, float* outR, std::uint32_t frames) noexcept;

    double sampleRate = 48000.0;
    std::array<float, kKnobs> knobs {}; // written by the owner; start at knobDefault
    double sinceTrigger = 1e12;         // frames since the last trig
    std::uint64_t trigCount = 0;
};
} // namespace qv::fx::mixinteract
