#include "engine/Flow.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace flow
{
const float lateness[4] = { 0.0f, 0.1f, 0.03f, 0.17f };

namespace
{
constexpr float kLegatoWeight[4] = { 0.1f, 0.55f, 0.7f, 0.85f };
constexpr float kSlideWeight[4] = { 0.03f, 0.165f, 0.21f, 0.255f };
} // namespace

Flow resolve (const Steps& steps, std::uint32_t s, float x, std::uint32_t seedA, std::uint32_t seedB, std::uint32_t track,
              const float* lengths) noexcept
{
    s %= kPatternSteps;
    const Step& q = *steps[s];
    const Step& next = *steps[(s + 1) % kPatternSteps];
    const Step& prev = *steps[(s + kPatternSteps - 1) % kPatternSteps];

    Flow r;
    r.accent = (float) q.accent / 127.0f;
    float B = 0.0f;

    // Where the line goes next, and a held note sliding into it.
    bool measured = true;
    unsigned w = 0;
    if (next.trig != 0)
    {
        r.slide = B = (float) q.slide / 127.0f;
        r.target = (std::int32_t) ((s + 1) % kPatternSteps);
        w = 1;
        if (q.trig == 0)
            return r;
    }
    else
    {
        if (q.trig == 0)
            return r;
        for (unsigned d = 2; d <= 14 && w == 0; ++d)
            if (steps[(s + d) % kPatternSteps]->trig != 0)
                w = d;
        if (w == 0)
        {
            if (prev.trig != 0)
                w = 15;
            else
                measured = false;
        }
    }
    if (measured && lengths != nullptr)
    {
        const float len = lengths[s];
        if (len < 0.0f || (len > 1.05f && len >= (float) w - 0.05f))
        {
            r.slide = B = 1.0f;
            r.target = (std::int32_t) ((s + w) % kPatternSteps);
            r.scale = (float) w;
        }
    }

    // Dynamics: a step well above the line's average velocity is an accent.
    unsigned count = 0;
    int sum = 0, lo = 127, hi = 0;
    for (const Step* step : steps)
        if (step->trig != 0)
        {
            ++count;
            sum += step->velocity;
            lo = std::min<int> (lo, step->velocity);
            hi = std::max<int> (hi, step->velocity);
        }
    if (count >= 3 && hi - lo >= 12)
        r.accent = std::max (r.accent, std::clamp (((float) q.velocity - (float) sum / (float) count - 4.0f) / 22.0f, 0.0f, 1.0f));

    const float K = std::clamp (x, 0.0f, 1.0f);
    if (! (K > 0.0f))
        return r;

    const std::uint32_t h0 = s * 0x3C6EF373u + seedA * 0x9E3779B1u + seedB * 0x6A09E667u + track * 0xBB67AE85u;
    const auto rnd = [h0] (std::uint32_t c) noexcept {
        std::uint32_t v = h0 + c;
        v ^= v >> 15;
        v *= 0x6A09E667u;
        v ^= v >> 13;
        v *= 0xBB67AE85u;
        return (float) (((v >> 8) ^ (v >> 24)) * 0x1p-24);
    };

    // Legato.
    const float need = 1.0f
                       - (0.2f * rnd (0xA54FF53Bu) + 0.2f * (float) q.velocity / 127.0f + 0.35f * kLegatoWeight[s % 4]
                          + (prev.trig == 0 ? 0.25f : 0.0f));
    const float L = std::clamp (5.0f * (0.66f * std::sqrt (K) - need), 0.0f, 1.0f);
    r.accent = 1.0f - (1.0f - L) * (1.0f - r.accent);

    // Slides into a near note.
    if (K > 0.2f && next.trig != 0)
    {
        const int gap = std::abs ((int) next.pitch - (int) q.pitch);
        const float D = gap == 0 ? 0.5f : (gap < 8 ? 1.0f : (gap < 13 ? 0.55f : 0.0f));
        float C = 0.0f;
        if (D > 0.0f)
        {
            const float reach = std::pow ((K - 0.2f) / 0.8f, 0.7f) * 0.55f;
            C = std::clamp (5.0f * (reach - (1.0f - (0.3f * rnd (0x4A9FEA76u) + 0.4f * D + kSlideWeight[s % 4]))), 0.0f, 1.0f);
        }
        r.slide = B = std::max (C, B);
    }

    // Octave jumps off the beat and ghost doubles.
    if (K > 0.7f)
    {
        const float k2 = (K - 0.7f) / 0.3f;
        if (s % 4 != 0 && rnd (0xEFEFDFB1u) > 1.0f - 0.1f * k2)
            r.octave = rnd (0x953FD4ECu) > 0.35f ? 1 : -1;
        if (q.ratchet <= 1 && rnd (0x3A8FCA27u) > 1.0f - 0.08f * k2 && B <= 0.0f)
            r.hits = 2;
    }
    return r;
}
} // namespace flow
} // namespace engine
