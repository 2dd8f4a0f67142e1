#include "engine/Conditions.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace condition
{
namespace
{
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kM1 = 0xBF58476D1CE4E5B9ull;
constexpr std::uint64_t kM2 = 0x94D049BB133111EBull;
constexpr std::uint64_t kFinal = 0xE220A8397B1DCDAFull;
constexpr std::uint64_t kHoldSalt = 0x76738B9BEBCAD150ull;

std::uint64_t m (std::uint64_t v) noexcept
{
    std::uint64_t z = v + kGolden;
    z = (z ^ (z >> 30)) * kM1;
    z = (z ^ (z >> 27)) * kM2;
    return z;
}

std::uint64_t f (std::uint64_t z) noexcept { return z ^ (z >> 31); }

unsigned percentOf (std::uint8_t a) noexcept { return std::clamp<unsigned> (a, 1, 99); }

bool chancePasses (const Condition& c, const Context& x) noexcept
{
    double p = percentOf (c.a);
    if (x.energy != 0.0f && x.energyAmount > 0.0f)
    {
        p /= 100.0;
        const double e = (double) x.energy * (double) x.energyAmount;
        p = x.energy >= 0.0f ? p + (1.0 - p) * e : p * (1.0 + e);
        p *= 100.0;
    }
    if (! (p >= 0.0))
        return false;
    const int r = p > 100.0 ? 100 : (int) (p + 0.5);
    if (r == 0)
        return false;
    if (r > 99)
        return true;

    std::uint64_t h = m (x.seedA);
    h = m (f (h ^ m (x.seedB)));
    h = m (f (h ^ m (x.track)));
    h = m (f (h ^ m (x.salt)));
    h = m (f (h ^ m (x.iteration)));
    h = m (f (h) ^ kFinal);
    const std::uint64_t X = f (m (f (h)));
    return X % 100 < (std::uint64_t) r;
}
} // namespace

std::uint64_t holdIterations (std::uint8_t lengthIndex) noexcept
{
    constexpr std::uint64_t table[4] = { 1, 2, 4, 8 };
    return lengthIndex < 4 ? table[lengthIndex] : 4; // an unknown index plays as the default period
}

bool evaluate (const Condition& c, const Context& x) noexcept
{
    const unsigned N = std::clamp<unsigned> (c.n, 2, 16);
    const unsigned T = c.k == 0 ? 0 : std::min<unsigned> (N, c.k) - 1;
    const float A = (float) percentOf (c.a);
    switch (c.kind)
    {
        case chance: return chancePasses (c, x);
        case play: return x.iteration % N == T;
        case skip: return x.iteration % N != T;
        case first: return x.iteration == 0;
        case notFirst: return x.iteration != 0;
        case once: return x.once == 0;
        case fill: return x.fill != 0;
        case notFill: return x.fill == 0;
        case prev: return x.prev != 0;
        case notPrev: return x.prev == 0;
        case kick: return x.track == 0 || x.kick != 0;
        case noKick: return x.track == 0 || x.kick == 0;
        case hold: return x.hold != 0;
        case notHold: return x.hold == 0;
        case energyAbove: return x.energy * 100.0f >= A;
        case energyBelow: return x.energy * 100.0f <= -A;
        default: return true;
    }
}

bool holdState (const ChanceHold& hold, std::uint64_t seedB, std::uint64_t period) noexcept
{
    if (hold.percent == 0)
        return false;
    if (hold.percent > 99)
        return true;
    std::uint64_t h = m (hold.seed);
    h = m (f (h ^ m (seedB)));
    h = m (f (h ^ m (period)));
    h = m (f (h) ^ kHoldSalt);
    h = m (f (h) ^ kFinal);
    h = m (f (h) ^ kFinal);
    const std::uint64_t X = f (m (f (h)));
    return X % 100 < hold.percent;
}

const char* label (std::uint8_t kind) noexcept
{
    static const char* const names[kKinds] = { "NONE",     "CHANCE", "PLAY",    "SKIP", "FIRST",    "NOT FIRST",
                                               "ONCE",     "FILL",   "NOT FILL", "PREV", "NOT PREV", "KICK",
                                               "NO KICK",  "HOLD",   "NOT HOLD", "ENERGY >", "ENERGY <" };
    return kind < kKinds ? names[kind] : names[0];
}
} // namespace condition
} // namespace engine
