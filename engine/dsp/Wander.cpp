#include "engine/dsp/Wander.h"

#include <algorithm>
#include <cmath>

namespace engine::sound
{
namespace
{
std::uint32_t mix24 (std::uint64_t z) noexcept
{
    constexpr std::uint64_t c2 = 0xd6e8feb86659fd93ull;
    z ^= z >> 31;
    z *= c2;
    z ^= z >> 32;
    z *= c2;
    z ^= z >> 32;
    return static_cast<std::uint32_t> (z) >> 8;
}
} // namespace

std::array<float, 4> wanderFor (std::uint32_t k1, std::uint32_t k2, std::uint64_t k3) noexcept
{
    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ull;
    constexpr std::uint64_t m = 0x94d049bb133111ebull;
    constexpr std::uint64_t c1 = 0xbf58476d1ce4e5b9ull;

    const std::uint64_t s = k3 * m;
    const std::uint64_t h0 = (std::max<std::uint64_t> (k1, 1) * golden) ^ s;
    const std::uint64_t h1 = (std::max<std::uint64_t> (k1 ^ 0x50d5u, 1) * golden) ^ s;

    std::array<float, 4> lanes {};
    for (std::uint32_t j = 0; j < 4; ++j)
    {
        const std::uint64_t l = (256ull * k2 + j) * c1;
        const double sign = mix24 (l ^ h0) * 0x1p-24 < 0.5 ? -1.0 : 1.0;
        const double magnitude = 0.35 + 0.65 * std::sqrt (mix24 (l ^ h1) * 0x1p-24);
        lanes[j] = static_cast<float> (sign * magnitude);
    }
    return lanes;
}
} // namespace engine::sound
