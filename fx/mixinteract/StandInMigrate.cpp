// Stand-in conversions of the combiner's older knob layout, until the combiner
// brings its own.

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::fx::mixinteract
{
float panKnobOf (float pan) noexcept
{
    return std::clamp (0.5f * pan + 0.5f, 0.0f, 1.0f);
}

float panOf (float knob) noexcept
{
    return std::clamp (2.0f * knob - 1.0f, -1.0f, 1.0f);
}

// The older balance scaled one side down linearly; the same ratio as a
// constant-power pan, and the loudness it lost against the centre.
float panFromLegacyBalance (float balance, float& levelDb) noexcept
{
    const float b = std::clamp (balance, -1.0f, 1.0f);
    const float left = std::min (1.0f, 1.0f - b), right = std::min (1.0f, 1.0f + b);
    levelDb = 10.0f * std::log10 ((left * left + right * right) / 2.0f);
    if (b == 0.0f)
        levelDb = 0.0f;
    return std::atan2 (right, left) / 0.78539816f - 1.0f;
}

void migrateLegacyKnobs (std::array<float, 8>& knobs) noexcept
{
    if (static_cast<int> (std::nearbyint (knobs[2])) <= 0)
    {
        // STACK: the older balance (knob 3) scaled the levels; the offset (knob 5) is the new balance.
        const float bal = std::clamp (knobs[3] * 2.0f - 1.0f, -1.0f, 1.0f);
        knobs[0] *= std::min (1.0f, 1.0f + bal);
        knobs[1] *= std::min (1.0f, 1.0f - bal);
        knobs[3] = knobs[5];
    }
    const float w = std::clamp (knobs[6], 0.0f, 1.0f) * 2.0f;
    const float p = w > 1.0f ? std::atan (std::min (w - 1.0f, 1.0f) * 0.6f) / 0.78539816f : 0.0f;
    knobs[5] = panKnobOf (p);
    knobs[6] = panKnobOf (-p);
}
} // namespace qv::fx::mixinteract
