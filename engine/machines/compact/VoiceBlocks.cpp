#include "engine/machines/compact/VoiceBlocks.h"

namespace engine
{
namespace voice
{
float breakpoint (const ParamPoint* points, unsigned count, float x) noexcept
{
    if (points == nullptr || count == 0)
        return 0.0f;
    if (count == 1 || ! (x > (float) points[0].at))
        return points[0].value;
    if (x >= (float) points[count - 1].at)
        return points[count - 1].value;

    unsigned i = 1;
    while (i < count - 1 && x > (float) points[i].at)
        ++i;
    const ParamPoint& a = points[i - 1];
    const ParamPoint& b = points[i];
    const float span = (float) b.at - (float) a.at;
    const float t = span > 0.0f ? (x - (float) a.at) / span : 1.0f;
    if (a.value > 0.0f && b.value > 0.0f)
        return a.value * std::pow (b.value / a.value, t);
    return a.value + (b.value - a.value) * t;
}
} // namespace voice
} // namespace engine
