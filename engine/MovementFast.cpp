#include "engine/Movement.h"

namespace engine::movement
{
void makeFast (Movement& m) noexcept
{
    if (m.fast != 0 || m.kind == 1)
        return;
    static constexpr float t[8] = { 6.75f, 7.75f, 8.25f, 8.75f, 9.25f, 9.75f, 10.25f, 10.75f };
    m.fast = 1;
    m.rate = (m.length < 8 ? t[m.length] : 8.75f) / 22.0f + 0.5f;
    m.speedEnv = 0.0f;
    m.speedTime = 1.0f;
    m.shape = 0.0f;
    m.phase = 0.0f;
}
} // namespace engine::movement
