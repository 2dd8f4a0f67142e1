#include "fx/finish/SteepPass.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
std::string_view nameOf (HighPassSlope slope) noexcept
{
    switch (slope)
    {
        case HighPassSlope::DB12: return "12 DB";
        case HighPassSlope::DB24: return "24 DB";
        case HighPassSlope::DB48: return "48 DB";
    }
    return "";
}

void SteepPass::prepare (double rate) noexcept
{
    const float fs = detail::safeRate (rate);
    for (auto& s : sections)
    {
        s.sampleRate = fs;
        s.clear();
    }
}

void SteepPass::clear() noexcept
{
    for (auto& s : sections)
        s.clear();
}

void SteepPass::set (float cornerHz, HighPassSlope slope) noexcept
{
    const bool eighth = slope == HighPassSlope::DB48;
    sectionCount = eighth ? 4 : 2;
    cornerHz = detail::finite (cornerHz);
    for (std::uint32_t i = 0; i < sectionCount; ++i)
    {
        const float Q = eighth ? g_eighth[i] : g_fourth[i];
        const float k = 1.0f / std::max (Q, 0.05f);
        for (std::uint32_t side : { i, i + 4 })
        {
            Svf& s = sections[side];
            float f = std::min (cornerHz, 0.49f * s.sampleRate);
            if (! (f > 5.0f))
                f = 5.0f;
            s.setCoefficients (std::tan (3.14159265358979f * f / s.sampleRate), k);
        }
    }
}

void SteepPass::tick (float& left, float& right) noexcept
{
    for (std::uint32_t i = 0; i < sectionCount; ++i)
    {
        left = sections[i].step (left).high;
        right = sections[i + 4].step (right).high;
    }
}

float SteepPass::responseDb (HighPassSlope slope, float cornerHz, float hz) noexcept
{
    const double x = std::max (detail::finite (hz) / std::max (static_cast<double> (detail::finite (cornerHz)), 1.0), 1e-6);
    const auto term = [x] (double Q) {
        const double d = 1.0 - x * x;
        return x * x / std::sqrt (d * d + (x / Q) * (x / Q));
    };
    double product = 1.0;
    if (slope == HighPassSlope::DB12)
        product = term (0.85); // the finish stage's own two-pole section
    else if (slope == HighPassSlope::DB24)
        for (float Q : g_fourth)
            product *= term (Q);
    else
        for (float Q : g_eighth)
            product *= term (Q);
    return static_cast<float> (20.0 * std::log10 (std::max (product, 1e-9)));
}
} // namespace qv::fx::finish
