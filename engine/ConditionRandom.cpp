#include "engine/ConditionRandom.h"

#include "engine/Conditions.h"

#include <algorithm>
#include <cstdio>

namespace engine::condition
{
const std::array<TameEntry, 10> g_tame { {
    { play, 2, 1, 5 },
    { play, 2, 2, 5 },
    { play, 4, 1, 3 },
    { play, 4, 2, 3 },
    { play, 4, 3, 3 },
    { play, 4, 4, 3 },
    { play, 3, 1, 2 },
    { play, 3, 2, 2 },
    { skip, 3, 3, 3 },
    { skip, 4, 4, 4 },
} };

const std::array<Weighted, 14> g_withKick { {
    { chance, 24 }, { play, 18 }, { skip, 18 },  { prev, 8 },    { notPrev, 8 }, { hold, 6 },     { notHold, 6 },
    { kick, 5 },    { noKick, 5 }, { fill, 4 },  { notFill, 4 }, { first, 2 },   { notFirst, 2 }, { once, 2 },
} };

const std::array<Weighted, 12> g_withoutKick { {
    { chance, 24 }, { play, 18 }, { skip, 18 },   { prev, 8 },  { notPrev, 8 },  { hold, 6 },
    { notHold, 6 }, { fill, 4 },  { notFill, 4 }, { first, 2 }, { notFirst, 2 }, { once, 2 },
} };

const std::array<Weighted, 9> g_chance { {
    { 20, 1 }, { 25, 2 }, { 33, 4 }, { 40, 2 }, { 50, 5 }, { 60, 2 }, { 67, 4 }, { 75, 2 }, { 80, 1 },
} };

const std::array<Weighted, 7> g_denominators { {
    { 2, 5 }, { 3, 4 }, { 4, 5 }, { 5, 2 }, { 6, 2 }, { 7, 1 }, { 8, 2 },
} };

Condition Randomiser::draw (unsigned track) noexcept
{
    if (tame)
    {
        unsigned r = next() % 33u;
        for (const auto& e : g_tame)
        {
            if (r < e.weight)
                return Condition { e.kind, 50, e.n, e.k };
            r -= e.weight;
        }
        return Condition { g_tame.back().kind, 50, g_tame.back().n, g_tame.back().k };
    }

    const std::uint8_t kind = track == 0 ? weighted (g_withoutKick) : weighted (g_withKick);
    if (kind == chance)
        return Condition { chance, weighted (g_chance), 4, 4 };
    if (kind == play || kind == skip)
    {
        const std::uint8_t n = weighted (g_denominators);
        const auto k = (std::uint8_t) (next() % n + 1u);
        return Condition { kind, 50, n, k };
    }
    return Condition { kind, 50, 4, 4 };
}

std::size_t label (const Condition& c, char* buffer, std::size_t size) noexcept
{
    if (buffer == nullptr || size == 0)
        return 0;
    const char* name = c.kind == 0 || c.kind > 16 ? "ALWAYS" : condition::label (c.kind);
    char text[32];
    int n = 0;
    switch (c.kind)
    {
        case chance: n = std::snprintf (text, sizeof (text), "%s %d%%", name, (int) c.a); break;
        case play:
        case skip:
            n = std::snprintf (text, sizeof (text), "%s %d:%d", name, (int) c.k, std::clamp ((int) c.n, 2, 16));
            break;
        case energyAbove: n = std::snprintf (text, sizeof (text), "%s +%d", name, (int) c.a); break;
        case energyBelow: n = std::snprintf (text, sizeof (text), "%s -%d", name, (int) c.a); break;
        default: n = std::snprintf (text, sizeof (text), "%s", name); break;
    }
    const std::size_t length = std::min ((std::size_t) std::max (n, 0), size - 1);
    std::copy_n (text, length, buffer);
    buffer[length] = 0;
    return length;
}
} // namespace engine::condition
