#include "engine/Scale.h"

#include <algorithm>

namespace engine::scale
{
Intervals intervalsOf (Type type) noexcept
{
    static constexpr std::uint8_t steps[kTypes][13] = {
        { 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 7, 0, 2, 4, 5, 7, 9, 11 },
        { 7, 0, 2, 3, 5, 7, 8, 10 },
        { 7, 0, 2, 3, 5, 7, 9, 10 },
        { 7, 0, 1, 3, 5, 7, 8, 10 },
        { 7, 0, 2, 4, 6, 7, 9, 11 },
        { 7, 0, 2, 4, 5, 7, 9, 10 },
        { 7, 0, 1, 3, 5, 6, 8, 10 },
        { 7, 0, 2, 3, 5, 7, 8, 11 },
        { 7, 0, 2, 3, 5, 7, 9, 11 },
        { 5, 0, 2, 4, 7, 9 },
        { 5, 0, 3, 5, 7, 10 },
        { 6, 0, 3, 5, 6, 7, 10 },
        { 6, 0, 2, 4, 6, 8, 10 },
    };
    const int t = static_cast<int> (type);
    const auto& row = steps[t >= 0 && t < kTypes ? t : 0];
    Intervals out;
    out.count = row[0];
    for (int i = 0; i < out.count; ++i)
        out.semitones[static_cast<std::size_t> (i)] = row[i + 1];
    return out;
}

std::array<std::int16_t, 24> layoutFor (const int* pitchClasses, int count, int base) noexcept
{
    std::array<std::int16_t, 24> pads;
    pads.fill (-1);
    bool wanted[12] {};
    for (int i = 0; i < count; ++i)
        wanted[((pitchClasses[i] % 12) + 12) % 12] = true;
    if (count <= 0)
        return pads;
    std::size_t n = 0;
    for (int note = std::clamp (base, 0, 127); note <= 127 && n < pads.size(); ++note)
        if (wanted[note % 12])
            pads[n++] = static_cast<std::int16_t> (note);
    return pads;
}
} // namespace engine::scale
