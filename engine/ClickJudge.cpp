#include "engine/ClickJudge.h"

#include <algorithm>
#include <cmath>

namespace engine::clickjudge
{
namespace
{
float peakOf (const float* q, std::int64_t from, std::int64_t to) noexcept
{
    float peak = 0.0f;
    for (auto i = from; i < to; ++i)
        peak = std::max (peak, std::abs (q[i]));
    return peak;
}

double rmsOf (const float* q, std::int64_t from, std::int64_t to) noexcept
{
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += static_cast<double> (q[i]) * q[i];
    return std::sqrt (sum / static_cast<double> (to - from));
}
} // namespace

std::uint8_t judge (const float* left, const float* right, std::uint32_t count, std::uint32_t clickAt, float curvature) noexcept
{
    const auto n = static_cast<std::int64_t> (count);
    const auto at = std::min (static_cast<std::int64_t> (clickAt), n);
    if (left == nullptr || n == 0)
        return 2;
    const auto before = at > 0 ? at - 1 : 0;
    const float* q = left;
    if (right != nullptr && at < n
        && std::abs (right[before]) + std::abs (right[at]) > std::abs (left[before]) + std::abs (left[at]))
        q = right;

    // A sound cut off: loud just before, silent right after.
    if (at > 0 && std::abs (q[at - 1]) > 0.005f)
    {
        const auto end = std::min (n, at + 480);
        if (at >= end || peakOf (q, at, end) < 0.0001f)
            return 1;
    }

    // An onset from silence is music.
    const auto quietFrom = std::max<std::int64_t> (at - 480, 0);
    const auto quietTo = std::min (n, at - 2);
    if (at < 2 || quietTo <= quietFrom || peakOf (q, quietFrom, quietTo) < 0.003f)
        return 2;

    // So is the onset of a louder sound.
    const double post = rmsOf (q, at, std::min (n, at + 128));
    const double pre = 3.0 * rmsOf (q, std::max<std::int64_t> (at - 480, 0), std::min (n, at));
    if (post > pre)
        return 2;

    // Material as jagged as the click around it is busy, not a click.
    float busiest = 0.0f;
    auto secondDifference = [q] (std::int64_t i) { return std::abs (q[i] - 2.0f * q[i - 1] + q[i - 2]); };
    for (auto i = std::max<std::int64_t> (at - 1200, 2); i <= at - 8; ++i)
        busiest = std::max (busiest, secondDifference (i));
    for (auto i = std::max<std::int64_t> (at + 8, 2); i <= std::min (n, at + 1200) - 1; ++i)
        busiest = std::max (busiest, secondDifference (i));
    return busiest >= 0.4f * curvature ? 3 : 0;
}
} // namespace engine::clickjudge
