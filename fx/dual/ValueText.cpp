#include "fx/dual/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::fx::dual
{
std::string valueText (unsigned page, unsigned knob, float value, float /*sampleRate*/)
{
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    char buffer[48];

    if (page == 3 && knob == 5)
    {
        float s = (v - 0.5f) * 96.0f;
        if (std::abs (s) < 0.005f)
            s = 0.0f;
        const long c = std::lround (s * 100.0f);
        if (c == 0)
            return "0 ST (x1.00)";
        const double ratio = std::pow (2.0, static_cast<double> (s) / 12.0);
        if (c % 100 == 0)
            std::snprintf (buffer, sizeof (buffer), "%+ld ST (x%.2f)", c / 100, ratio);
        else
            std::snprintf (buffer, sizeof (buffer), "%+.2f ST (x%.2f)", static_cast<double> (c) / 100.0, ratio);
        return buffer;
    }
    if (page == 3 && knob == 6)
    {
        std::snprintf (buffer, sizeof (buffer), "%d %%", static_cast<int> (std::lround (v * 200.0f)));
        return buffer;
    }
    std::snprintf (buffer, sizeof (buffer), "%d%%", static_cast<int> (std::lround (v * 100.0f)));
    return buffer;
}
} // namespace qv::fx::dual
