#include "engine/machines/ensemble/Groove.h"

#include <cmath>

namespace engine
{
namespace groove
{
namespace
{
// A factor of 1 + offset x amount that cannot turn negative or stop being a number.
float factor (float offset, float amount)
{
    const float f = 1.0f + offset * amount;
    return std::isfinite (f) && f > 0.0f ? f : (std::isfinite (f) ? 0.0f : 1.0f);
}
} // namespace

Response defaultResponse (std::uint32_t)
{
    return Response {};
}

Field field (const State&, std::uint64_t, std::uint64_t)
{
    return Field {};
}

Placement place (const Field& field, const State&, const Response& response, std::uint32_t step, double)
{
    const unsigned s = step % kSteps;
    Placement placement;
    const double offset = (double) field.timing[s] * (double) response.timing;
    placement.offset = std::isfinite (offset) ? offset : 0.0;
    placement.velocity = factor (field.level[s], response.level);
    placement.gate = factor (field.gate[s], response.gate);
    return placement;
}
} // namespace groove
} // namespace engine
