#include "engine/ArpDna.h"

#include <algorithm>

namespace engine::arp
{
namespace
{
    constexpr std::uint64_t C1 = 0xE220A8397B1DCDAFull;
    constexpr std::uint64_t C3 = 0x230D12E12A9CD3Eull;
    constexpr std::uint64_t C4 = 0xC006C16DD33D526Full;

    std::uint8_t geneLimit (long long d) noexcept
    {
        return (std::uint8_t) (d < 16 ? 15 : std::min<long long> (d, 100));
    }

    std::uint8_t shiftLimit (long long d) noexcept
    {
        return (std::uint8_t) (d < 11 ? 10 : std::min<long long> (d, 100));
    }

    float variation (std::uint64_t r) noexcept
    {
        return (float) (hash (r) % 1001u) / 1000.0f * 2.0f - 1.0f;
    }

    std::uint64_t chain (std::uint64_t w, std::uint64_t salt) noexcept
    {
        return hash (hash (hash (hash (w) ^ salt) ^ C1) ^ C1);
    }
} // namespace

std::uint16_t maskFor (unsigned density, std::uint64_t seed) noexcept
{
    const unsigned d = std::min (density, 100u);
    if (density < 4)
        return 0;
    if (density > 96)
        return 0xFFFF;
    const unsigned n = ((16u * d + 50u) * 1311u) >> 17;
    const std::uint64_t s0 = seed + kGolden;
    const unsigned offset = (unsigned) (mix (s0) % 16u);
    unsigned mask = 0;
    for (unsigned k = 0; k < n; ++k)
    {
        const unsigned pos = 16u * k / n;
        const std::uint64_t c = mix (s0 + (std::uint64_t) k * 0x9E37u);
        int jitter = 0;
        if (c % 5u == 0 && pos < 15)
            jitter = 1;
        else if (c % 5u == 1 && pos >= 1)
            jitter = -1;
        const unsigned t = (unsigned) ((int) pos + (int) offset + jitter + 16) % 16u;
        bool placed = false;
        for (unsigned i = 0; i < 15 && ! placed; ++i)
        {
            const unsigned b = (t + i) % 16u;
            if ((mask & (1u << b)) == 0)
            {
                mask |= 1u << b;
                placed = true;
            }
        }
        const unsigned before = (t + 15u) % 16u;
        if (! placed && (mask & (1u << before)) == 0)
            mask |= 1u << before;
    }
    return (std::uint16_t) mask;
}

void Dna::generate (unsigned style, unsigned d, std::uint64_t s) noexcept
{
    const unsigned D = d < 11 ? 10u : std::min (d, 100u);
    density = (std::uint8_t) D;
    for (unsigned j = 0; j < kGenes; ++j)
    {
        std::uint64_t r = 0;
        long long g = 0;
        if (j == 0)
        {
            const std::uint64_t x = hash (hash (s) ^ C1) ^ hash (D);
            r = chain (x, C3);
            g = style >= 3 ? 85 + (long long) (hash (r + 7) % 16u) : (long long) D + (long long) (hash (r) % 61u) - 30;
        }
        else
        {
            const std::uint64_t v = hash (j) ^ hash (s);
            const std::uint64_t w = hash (v) ^ hash (D);
            r = chain (w, C3);
            g = (long long) D + (long long) (hash (r) % 61u) - 30;
        }
        Gene& gene = genes[j];
        gene.density = geneLimit (g);
        gene.mask = maskFor (gene.density, r + 1);
        gene.first = variation (r + 2);
        gene.second = variation (r + 3);
    }
}

void Dna::shiftDensity (int delta, std::uint64_t s) noexcept
{
    const int old = density;
    const int moved = old + delta;
    const int now = moved < 11 ? 10 : (moved >= 100 ? 100 : moved);
    density = (std::uint8_t) now;
    for (unsigned j = 0; j < kGenes; ++j)
    {
        const std::uint64_t v = hash (j) ^ hash (s);
        const std::uint64_t w = hash (v) ^ hash ((std::uint64_t) now);
        const std::uint64_t r = chain (w, C4);
        Gene& gene = genes[j];
        gene.density = shiftLimit ((long long) gene.density + (now - old) - 5 + (long long) (hash (r) % 11u));
        gene.mask = maskFor (gene.density, r + 1);
    }
}
} // namespace engine::arp
