#pragma once

// The haze a conduct delay throw lays over the delay's repeats: the loop
// feedback the haze effect runs with, and the plain feedback left to the
// delay while the haze takes the repeats over.

#include <algorithm>

namespace qv::fx::throwhaze
{
inline float loopOfFeedbackKnob (float knob) noexcept
{
    return knob < 0.1f ? 0.095f : std::min (knob, 0.92f) * 0.95f;
}

inline float plainFeedback (float knob, float haze) noexcept
{
    return haze < 0.0f ? knob : knob * (1.0f - 0.72f * std::min (haze, 1.0f));
}
} // namespace qv::fx::throwhaze
