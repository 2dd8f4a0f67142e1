#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace engine::deep
{
// How the premium filter behaves: any value above 3 counts as lp4.
enum class FilterMode : std::uint8_t
{
    lpg = 0,
    hybrid = 1,
    lp2 = 2,
    lp4 = 3,
};

inline constexpr std::array<const char*, 4> g_filterModeNames { "LPG", "HYBRID", "LP2", "LP4" };

// Four-pole ladder low-pass with saturating stages, a low-pass-gate character
// (an envelope follower that opens and closes the cutoff) and block-wise control
// smoothing: tick once per block computes the targets, process only adds the
// per-sample increments. Fixed size, allocation-free; one instance per voice.
class PremiumFilter
{
public:
    struct Character
    {
        float gate = 0.0f;      // how far the follower opens and closes the cutoff
        float poles = 1.0f;     // output blend: 0 the two-pole tap, 1 the four-pole tap
        float resonance = 1.0f; // scales the feedback
    };

    struct Controls
    {
        float cutoff = 1000.0f;  // Hz
        float resonance = 0.0f;  // 0..1
        float drive = 0.0f;      // 0..1
        float envelope = 0.0f;   // 0..1, the level the follower chases
        float envDepth = 0.0f;   // octaves of cutoff per unit of envelope
        float offset = 0.0f;     // octaves added to the cutoff
    };

    static Character characterOf (FilterMode mode) noexcept;

    PremiumFilter() noexcept;

    // At least 8000 Hz; clears the state.
    void setSampleRate (float rate) noexcept;
    // Clears the stages, the follower and the ramps (the next tick starts them afresh).
    void reset() noexcept;
    // Sets the target character; immediate jumps to it, otherwise it glides over
    // about 10 ms of ticks.
    void setMode (FilterMode mode, bool immediate) noexcept;

    // Once per block of n samples (0 counts as 1), before the block's process calls.
    void tick (const Controls& controls, unsigned n) noexcept;

    float process (float x) noexcept
    {
        if (rampLeft > 0)
        {
            for (int i = 0; i < numControls; ++i)
                value[i] += increment[i];
            // Ramps end exactly on their targets and hold there if a block runs
            // longer than the n given to tick.
            if (--rampLeft == 0)
                value = goal;
        }

        const float g = value[cG];
        const float k = value[cK];
        const float G = g / (1.0f + g);
        const float G2 = G * G;
        const float G3 = G2 * G;
        const float G4 = G2 * G2;
        const float u = x * value[cInputGain] * value[cCompensation];

        // Zero-delay feedback: predict the fourth stage's output from the states.
        const float predicted = (G4 * u + (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]) * (1.0f - G)) / (1.0f + k * G4);
        const float feedback = clip (predicted);
        float in = clip (u - k * feedback);

        // Four trapezoidal one-poles; stages 2 to 4 take the previous output
        // through a gentle saturator.
        const float y1 = stage (0, in, G);
        const float y2 = stage (1, shape (y1), G);
        const float t2 = shape (y2);
        const float y3 = stage (2, t2, G);
        const float y4 = stage (3, shape (y3), G);
        for (auto& state : s)
            if (std::abs (state) < 1e-20f)
                state = 0.0f;

        return value[cOutputGain] * (t2 + (y4 - t2) * value[cPoles]);
    }

    float getSampleRate() const noexcept { return sampleRate; }
    FilterMode getMode() const noexcept { return mode; }

private:
    // A rational tanh-like curve, exactly +-1 beyond +-3.
    static float clip (float v) noexcept
    {
        if (v < -3.0f)
            return -1.0f;
        if (v > 3.0f)
            return 1.0f;
        const float v2 = v * v;
        return (v2 + 27.0f) * v / (9.0f * v2 + 27.0f);
    }

    float stage (int i, float in, float G) noexcept
    {
        const float v = (in - s[i]) * G;
        const float y = s[i] + v;
        s[i] = y + v;
        return y;
    }

    float shape (float y) const noexcept { return y / (1.0f + saturation * std::abs (y)); }

    enum ControlIndex
    {
        cG,
        cK,
        cInputGain,
        cCompensation,
        cOutputGain,
        cPoles,
        cGateLevel,
        cFollowerTarget,
        numControls
    };

    float sampleRate = 48000.0f;
    FilterMode mode = FilterMode::lp4;
    Character current = characterOf (FilterMode::lp4);
    Character target = characterOf (FilterMode::lp4);
    float follower = 0.0f;
    std::array<float, numControls> value {};
    std::array<float, numControls> increment {};
    std::array<float, numControls> goal {};
    unsigned rampLeft = 0;
    float saturation = 0.04f;
    bool primed = false;
    std::array<float, 4> s {};
};
} // namespace engine::deep
