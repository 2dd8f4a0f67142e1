#include "engine/dsp/HalfBand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::deep
{
namespace
{
// Modified Bessel function of order 0 as a power series; converges quickly for
// the Kaiser parameters used here.
double besselI0 (double y)
{
    double sum = 1.0;
    double term = 1.0;
    for (int j = 1; j < 64; ++j)
    {
        term *= (y / 2.0) / j;
        const double square = term * term;
        sum += square;
        if (square < 1e-17 * sum)
            break;
    }
    return sum;
}
} // namespace

HalfBand::HalfBand (unsigned requestedTaps)
{
    unsigned n = std::clamp (requestedTaps, 7u, maxTaps);
    if ((n & 3u) != 3u)
        n |= 3u;
    taps = n;
    centre = (n - 1) / 2;

    const double beta = n < 23 ? 5.0 : (n < 39 ? 7.0 : 9.0);
    const double i0Beta = besselI0 (beta);

    std::array<double, maxTaps> h {};
    double sideSum = 0.0;
    for (unsigned i = 0; i < n; ++i)
    {
        const int d = static_cast<int> (i) - static_cast<int> (centre);
        if (d == 0)
        {
            h[i] = 0.5;
            continue;
        }
        if (d % 2 == 0)
            continue;
        const double ratio = static_cast<double> (d) / (centre + 1);
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / i0Beta;
        const double x = d * std::numbers::pi / 2.0;
        h[i] = window * std::sin (x) / x * 0.5;
        sideSum += h[i];
    }

    // Side taps summing to 0.5 give exactly unit gain at 0 Hz.
    const double scale = sideSum != 0.0 ? 0.5 / sideSum : 1.0;
    for (unsigned i = 0; i < n; ++i)
        coefficients[i] = static_cast<float> (i == centre ? h[i] : h[i] * scale);
}

void HalfBand::reset() noexcept
{
    downLine.fill (0.0f);
    upLine.fill (0.0f);
    downIndex = 0;
    upIndex = 0;
}
} // namespace engine::deep
