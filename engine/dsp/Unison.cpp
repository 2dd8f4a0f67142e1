#include "engine/dsp/Unison.h"

#include <cmath>

namespace engine::deep
{
namespace
{
// 24-bit hash of a voice number under a seed.
std::uint32_t voiceHash (std::uint32_t k, std::uint32_t seed) noexcept
{
    const std::uint32_t s = seed ^ 0xa511u;
    std::uint32_t h = k ^ (s + 0x9e3779b9u + (k << 6) + (k >> 2));
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    return (h ^ (h >> 16)) >> 8;
}
} // namespace

void unisonLayout (std::uint32_t n, UnisonSlot* slots, std::uint32_t seed) noexcept
{
    if (n == 0 || slots == nullptr)
        return;
    if (n == 1)
    {
        slots[0] = { 0.0f, 0.0f, 0.0f, 1.0f };
        return;
    }

    const bool odd = (n & 1u) != 0;
    const std::uint32_t middle = n / 2;
    const float gain = 1.0f / std::sqrt (static_cast<float> (n));
    for (std::uint32_t e = 0; e < n; ++e)
    {
        const float d = 2.0f * static_cast<float> (e) / static_cast<float> (n - 1) - 1.0f;
        const float detune = d * (0.72f + 0.28f * std::abs (d));

        // Alternate sides voice by voice. An odd count's centred middle voice is
        // left out of the alternation, so the voices above it continue the
        // pattern and the stack stays balanced (voice e and voice n - 1 - e sit
        // on opposite sides).
        float pan = 0.0f;
        if (! (odd && e == middle))
        {
            const std::uint32_t rank = (odd && e > middle) ? e - 1 : e;
            pan = (rank & 1u) != 0 ? std::abs (detune) : -std::abs (detune);
        }

        slots[e] = { detune, pan, static_cast<float> (voiceHash (e + 1, seed)) * 0x1p-24f, gain };
    }
}
} // namespace engine::deep
