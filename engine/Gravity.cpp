#include "engine/Gravity.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace gravity
{
const double gridSpacing[6] = { 4.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5 };

namespace
{
double rndOf (std::uint32_t v) noexcept
{
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    v *= 0x297A2D39u;
    return (double) ((v >> 8) ^ (v >> 23)) * 0x1p-24;
}
} // namespace

double displace (const State& g, double r, float v, std::uint32_t track, std::uint32_t step, std::uint32_t iteration) noexcept
{
    if (g.on == 0 || ! std::isfinite (r))
        return 0.0;

    const double A = std::clamp (((double) g.m6 - 0.5) * 2.0 + (double) g.energy, -1.0, 1.0);
    const double B = std::max (A, 0.0);
    const double scaled = std::max ((double) g.m2, 0.0) * 6.0 * 0.9999;
    const int g0 = std::isfinite (scaled) ? (int) std::min (scaled, 5.0) : 0;
    const int index = std::min (g0, 5) + (g0 < 5 && B > 0.6 ? 1 : 0);
    const double C = gridSpacing[index];

    // The nearest grid point, odd points swung.
    const double F = (double) g.m3 * C / 3.0;
    const double D = std::floor (r / C + 0.5);
    const auto point = [C, F] (double j) noexcept {
        const bool odd = std::fmod (std::abs (j), 2.0) == 1.0;
        return j * C + (odd ? F : 0.0);
    };
    double P = point (D);
    if (std::abs (r - point (D - 1.0)) < std::abs (r - P))
        P = point (D - 1.0);
    if (std::abs (r - point (D + 1.0)) < std::abs (r - P))
        P = point (D + 1.0);

    const double m4 = g.m4;
    const double vv = v;
    double I = 0.0;
    if (m4 >= 0.95)
        I = 1.0 - vv;
    else if (m4 < 0.5)
        I = vv * 2.0 * m4;
    else
        I = std::pow (std::max (vv, 0.0), (m4 - 0.5) * 4.0 + 1.0);
    const double M = 1.0 - I;

    const double s = std::min (A, 0.0) * 0.5 + B * 0.7 + 1.0;
    const double K = std::min ((double) g.m0 * s, 1.0);
    const double L = std::min ((double) g.m1 * s, 1.0);
    const double d = r - P;
    double O = -K * d * M;

    const std::uint32_t h = (step * 0x85EBCA6Bu + 0xCA516EC7u) ^ (track * 0x9E3779B1u);
    if (L > 0.0)
    {
        double direction = d > 0.0 ? 1.0 : -1.0;
        if (std::abs (d) < 0.000001)
            direction = rndOf (h ^ 0x856AF378u) < 0.5 ? -1.0 : 1.0;
        O += L * direction * std::max (0.5 * C - std::abs (d), 0.0) * M;
    }

    const double U = (double) g.m5 * C * 0.25;
    if (U > 0.0)
    {
        const double rnd2 = rndOf ((iteration * 0xC2B2AE35u + 0x32883005u) ^ h);
        O += (0.5 * M + 0.5) * (2.0 * rnd2 - 1.0) * U;
    }

    if (B > 0.5 && std::abs (d) < 0.25 * C)
        O += (B - 0.5) * 0.08 * C * 2.0 * M;

    const double out = std::clamp ((1.0 - (double) g.m7) * O, -0.5 * C, 0.5 * C);
    return std::isfinite (out) ? out : 0.0;
}
} // namespace gravity
} // namespace engine
