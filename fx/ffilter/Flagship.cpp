#include "fx/ffilter/Flagship.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::ffilter
{
float defaultSlot (unsigned i) noexcept
{
    if (i < 32)
    {
        // The D page's fifth to seventh places are ACID (off) and the fast LFOs' speed and depth (neutral).
        if (i == 28)
            return 0.0f;
        if (i == 29 || i == 30)
            return 0.5f;
        return dual::defaultKnob (i / 8, i % 8);
    }
    if (i == 55)
        return 1.0f; // WET: fully wet
    if (i == 51 || i == 52)
        return 0.5f; // the two trims at unity
    return 0.0f;
}

float legacyDefaultSlot (unsigned i) noexcept
{
    if (i == 15)
        return 0.5f;
    if (i == 25)
        return 0.5f;
    return defaultSlot (i);
}

void toDual (const std::array<float, kValues>& values, dual::Parameters& out) noexcept
{
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned k = 0; k < 8; ++k)
            out.pages[p][k] = values[8 * p + k];

    const float s = std::min (values[29], 1.0f);
    const float a = s > 0.0f ? 2.0f * (s - 0.5f) : -1.0f;
    out.lfoShift = std::abs (48.0f * a) < 0.005f ? 0.0f : 4.0f * a;
    const float d = std::min (values[30], 1.0f);
    const float b = d > 0.0f ? d : 0.0f;
    out.lfoDepth = std::abs (b - 0.5f) < 0.000001f ? 1.0f : 2.0f * b;
    out.lfoOverride = 1;
}
} // namespace qv::fx::ffilter
