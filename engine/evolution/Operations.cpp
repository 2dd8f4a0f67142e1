// The mutations of an evolving pattern: birth, death, drift, split, motif and
// the pitch and timing nudges. Each scores every candidate with seeded draws,
// takes the best (the earliest of equal scores) and applies it.

#include "engine/evolution/Draws.h"
#include "engine/evolution/Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine
{
namespace evolution
{
namespace
{
constexpr unsigned kSteps = kPatternSteps;

unsigned wrap (int step) noexcept
{
    return (unsigned) (((step % 16) + 16) % 16);
}

// How well a target step suits the relation to the other tracks.
float relation (unsigned step, const Pattern::Occupancy* occupancy, float relate) noexcept
{
    const float r = detail::clampf (relate, -1.0f, 1.0f);
    if (occupancy == nullptr || std::abs (r) < 0.01f)
        return 1.0f;
    const float z = std::min ((*occupancy)[step], 1.0f);
    if (r > 0.0f)
        return 1.0f + 2.0f * r * z;
    return 1.0f + 0.8f * r * z + 2.0f * (-r) * (1.0f - z);
}

float relationWeight (unsigned step, const Pattern::Occupancy* occupancy, float relate) noexcept
{
    return std::max (relation (step, occupancy, relate), 0.05f);
}

std::uint8_t nextGeneration (std::uint8_t gen) noexcept
{
    return gen == 255 ? std::uint8_t (255) : std::uint8_t (gen + 1);
}

std::uint8_t lowered (std::uint8_t velocity, int by, int floorValue) noexcept
{
    return (std::uint8_t) std::max ((int) velocity - by, floorValue);
}

Lineage madeAt (std::uint32_t id, std::uint8_t gen, std::uint32_t parent, unsigned step) noexcept
{
    Lineage l;
    l.id = id;
    l.dna = 0;
    l.gen = gen;
    l.parent = parent;
    l.origin = (std::int8_t) step;
    return l;
}
} // namespace

bool Pattern::birth (std::uint64_t seed, float, float relate, const Occupancy* occupancy) noexcept
{
    float best = -1.0f;
    int chosen = -1;
    for (unsigned i = 0; i < kSteps; ++i)
    {
        if (live[i].trig != 0)
            continue;
        const bool crowded = live[wrap ((int) i - 1)].trig != 0 || live[wrap ((int) i + 1)].trig != 0;
        float w = metricalWeight (i) * (crowded ? 0.45f : 1.0f);
        if (dna[i].trig != 0)
            w *= 2.2f;
        w *= relationWeight (i, occupancy, relate);
        w *= draw::unit (draw::hash2 (seed + i)) * 0.9f + 0.55f;
        if (w > best)
        {
            best = w;
            chosen = (int) i;
        }
    }
    if (chosen < 0)
        return false;

    const unsigned x = (unsigned) chosen;
    Step born;
    if (dna[x].trig != 0)
    {
        born = dna[x];
    }
    else
    {
        born.velocity = 78;
        for (int d = 1; d <= 7; ++d)
        {
            const Step* near = nullptr;
            if (live[wrap ((int) x - d)].trig != 0)
                near = &live[wrap ((int) x - d)];
            else if (live[wrap ((int) x + d)].trig != 0)
                near = &live[wrap ((int) x + d)];
            if (near != nullptr)
            {
                born.locks = near->locks;
                born.pitch = near->pitch;
                born.velocity = lowered (near->velocity, 12, 30);
                break;
            }
        }
    }
    born.trig = 1;
    live[x] = born;

    Lineage l;
    l.id = ++lastId;
    l.dna = dna[x].trig != 0 ? 1 : 0;
    l.gen = (std::uint8_t) (1 - l.dna);
    l.origin = (std::int8_t) x;
    lineage[x] = l;
    refreshAnchors();
    return true;
}

bool Pattern::death (std::uint64_t seed, float amount, float density) noexcept
{
    const float k = detail::clampf ((-0.7f - detail::clampf (density, -1.0f, 1.0f)) / 0.3f, 0.0f, 1.0f);
    const float e = detail::clampf (amount, 0.0f, 1.0f) * k;
    float best = -1.0f;
    int chosen = -1;
    for (unsigned j = 0; j < kSteps; ++j)
    {
        if (live[j].trig == 0)
            continue;
        const Lineage& l = lineage[j];
        float a = 1.0f - l.weight + (l.dna == 0 ? 0.8f : 0.0f);
        if (l.anchor != 0)
            a *= e;
        a *= draw::unit (draw::hash2 (seed + 7 * (std::uint64_t) j)) * 0.5f + 0.75f;
        if (a > best)
        {
            best = a;
            chosen = (int) j;
        }
    }
    if (chosen < 0 || best <= 0.0f)
        return false;
    live[(unsigned) chosen].trig = 0;
    lineage[(unsigned) chosen] = Lineage {};
    refreshAnchors();
    return true;
}

bool Pattern::drift (std::uint64_t seed, float amount, float relate, const Occupancy* occupancy) noexcept
{
    const bool twoSteps = amount > 0.7f && draw::unit (draw::hash2 (seed + 991)) > 0.6f;
    float best = -1.0f;
    int from = -1, to = -1;
    for (unsigned j = 0; j < kSteps; ++j)
    {
        if (live[j].trig == 0 || lineage[j].anchor != 0)
            continue;
        const int o = lineage[j].origin;
        const int offsets[4] = { -1, -2, 1, 2 };
        for (int offset : offsets)
        {
            const int reach = std::abs (offset);
            if (reach == 2 && ! twoSteps)
                continue;
            const unsigned t = wrap ((int) j + offset);
            if (live[t].trig != 0)
                continue;
            float w = metricalWeight (t);
            if (o >= 0)
            {
                if (std::abs ((int) t - o) < std::abs ((int) j - o))
                    w *= 1.6f;
                else if (std::abs ((int) t - o) > 2)
                    w *= 0.3f;
            }
            w *= relationWeight (t, occupancy, relate);
            w *= draw::unit (draw::hash2 (seed + 13 * (std::uint64_t) j + (std::uint64_t) reach)) * 0.5f + 0.75f;
            if (w > best)
            {
                best = w;
                from = (int) j;
                to = (int) t;
            }
        }
    }
    if (from < 0)
        return false;
    live[(unsigned) to] = live[(unsigned) from];
    lineage[(unsigned) to] = lineage[(unsigned) from];
    if (lineage[(unsigned) to].origin == -1)
        lineage[(unsigned) to].origin = (std::int8_t) from;
    live[(unsigned) from].trig = 0;
    lineage[(unsigned) from] = Lineage {};
    refreshAnchors();
    return true;
}

bool Pattern::split (std::uint64_t seed, float, const Occupancy* occupancy, float relate) noexcept
{
    float best = -1.0f;
    int parent = -1, child = -1;
    for (unsigned j = 0; j < kSteps; ++j)
    {
        if (live[j].trig == 0)
            continue;
        const bool anchor = lineage[j].anchor != 0;
        const int offsets[4] = { -1, -2, 1, 2 };
        for (int offset : offsets)
        {
            const int reach = std::abs (offset);
            const unsigned t = wrap ((int) j + offset);
            if (live[t].trig != 0)
                continue;
            float w = anchor ? (reach == 1 ? 2.24f : 1.44f) : (reach == 1 ? 1.4f : 0.9f);
            w *= relationWeight (t, occupancy, relate);
            w *= draw::unit (draw::hash2 (seed + 41 * (std::uint64_t) j + (std::uint64_t) reach)) * 0.8f + 0.6f;
            if (w > best)
            {
                best = w;
                parent = (int) j;
                child = (int) t;
            }
        }
    }
    if (parent < 0)
        return false;
    const unsigned p = (unsigned) parent, c = (unsigned) child;
    live[c] = live[p];
    live[c].velocity = lowered (live[p].velocity, 18, 25);
    lineage[c] = madeAt (++lastId, nextGeneration (lineage[p].gen), lineage[p].id, c);
    refreshAnchors();
    return true;
}

bool Pattern::motif (std::uint64_t seed, float, const Occupancy* occupancy, float relate) noexcept
{
    std::array<unsigned, kSteps> trigs {};
    unsigned count = 0;
    for (unsigned i = 0; i < kSteps; ++i)
        if (live[i].trig != 0)
            trigs[count++] = i;
    if (count < 2 || count > 14)
        return false;

    float best = -1.0f;
    unsigned bestA = 0, bestB = 0, bestE = 0, bestD = 0;
    bool found = false;
    for (unsigned n = 0; n + 1 < count; ++n)
    {
        const unsigned a = trigs[n], b = trigs[n + 1];
        const unsigned d = b - a;
        if (d < 1 || d > 4)
            continue;
        for (unsigned e = 0; e + d <= 15; ++e)
        {
            if (live[e].trig != 0 || live[e + d].trig != 0)
                continue;
            const unsigned end = e + d;
            const float g = end % 4 == 0 ? 0.4f : (end % 2 == 0 ? 0.25f : 0.15f);
            float w = metricalWeight (e) * 1.5f + g;
            const int apart = std::abs ((int) e - (int) a);
            if (apart == 4 || apart == 8 || apart == 12)
                w *= 2.2f;
            w *= relationWeight (e, occupancy, relate);
            w *= draw::unit (draw::hash2 (seed + 53 * (std::uint64_t) e + d)) * 0.8f + 0.6f;
            if (w > best)
            {
                best = w;
                bestA = a;
                bestB = b;
                bestE = e;
                bestD = d;
                found = true;
            }
        }
    }
    if (! found)
        return false;

    const unsigned first = bestE, second = bestE + bestD;
    live[first] = live[bestA];
    live[first].velocity = lowered (live[bestA].velocity, 10, 25);
    live[second] = live[bestB];
    live[second].velocity = lowered (live[bestB].velocity, 10, 25);
    live[second].pitch = (std::int8_t) std::clamp<int> (live[bestB].pitch, -24, 24);
    lineage[first] = madeAt (lastId + 1, nextGeneration (lineage[bestA].gen), lineage[bestA].id, first);
    lineage[second] = madeAt (lastId + 2, nextGeneration (lineage[bestB].gen), lineage[bestB].id, second);
    lastId += 2;
    refreshAnchors();
    return true;
}

bool Pattern::pitchNudge (std::uint64_t seed, float amount) noexcept
{
    const float a = detail::clampf (amount, 0.0f, 1.0f);
    if (a == 0.0f)
        return false;
    const int maxStep = (int) std::floor (2.0f * a * a) + 1;
    const float spread = 11.0f * a + 1.0f;

    float best = -1.0f;
    int chosenStep = -1, chosenPitch = 0;
    for (unsigned j = 0; j < kSteps; ++j)
    {
        if (live[j].trig == 0)
            continue;
        const float w0 = lineage[j].anchor != 0 ? 0.25f : 1.0f;
        const int p = live[j].pitch;
        const int q = dna[j].trig != 0 ? (int) dna[j].pitch : 0;
        for (int sign : { -1, 1 })
        {
            for (int k = 1; k <= maxStep; ++k)
            {
                const int candidate = p + sign * k;
                if (candidate < -24 || candidate > 24)
                    continue;
                float w = w0 / (float) (k * k);
                if ((float) std::abs (candidate - q) > spread)
                {
                    w *= 0.15f;
                    if (std::abs (candidate - q) < std::abs (p - q))
                        w *= 6.0f;
                }
                w *= draw::unit (draw::hash2 (seed + 31 * (std::uint64_t) j + (std::uint64_t) k)) * 0.5f + 0.75f;
                if (w > best)
                {
                    best = w;
                    chosenStep = (int) j;
                    chosenPitch = candidate;
                }
            }
        }
    }
    if (chosenStep < 0)
        return false;
    live[(unsigned) chosenStep].pitch = (std::int8_t) std::clamp (chosenPitch, -24, 24);
    return true;
}

float Pattern::timingCeiling (float tempo) noexcept
{
    const float bpm = tempo >= 20.0f ? tempo : 20.0f; // also catches NaN
    const float sixteenthMs = 60000.0f / bpm * 0.25f;
    return std::min (25.0f / sixteenthMs, 0.12f) * 128.0f;
}

float Pattern::timingPermission (unsigned step) const noexcept
{
    if (step >= kSteps)
        return 0.0f;
    const Lineage& l = lineage[step];
    if (l.anchor != 0)
        return 0.15f;
    if (l.dna == 1)
        return 0.45f;
    return l.gen <= 1 ? 0.75f : 1.0f;
}

bool Pattern::timingNudge (std::uint64_t seed, const Controls& controls, float tempo) noexcept
{
    const float t = detail::clampf (controls.timing, 0.0f, 1.0f);
    if (t == 0.0f)
        return false;
    const float f = -detail::clampf (controls.feel, -1.0f, 1.0f);
    const float ceiling = timingCeiling (tempo);
    const float reach = std::pow (t, 1.4f);

    float best = -1.0f;
    int chosenStep = -1, chosenMicro = 0;
    for (unsigned i = 0; i < kSteps; ++i)
    {
        if (live[i].trig == 0)
            continue;
        const float p = timingPermission (i);
        const float limit = p * reach * ceiling;
        if (limit < 1.0f)
            continue;
        float bias;
        if ((i + 1) % 4 == 0 && live[(i + 1) % 16].trig != 0)
            bias = -0.105f;
        else
            bias = i % 4 == 0 ? 0.0f : 0.075f;

        const float c = live[i].micro;
        const float target = ((draw::unit (draw::hash2 (seed + 17 * (std::uint64_t) i)) - 0.5f) * 1.8f * 0.9f + bias
                              + f * 0.55f)
                             * limit;
        const float v = std::clamp (c + (target - c) * 0.45f, -limit, limit);
        const int n = (int) std::lround (v);
        if (n == (int) live[i].micro)
            continue;
        const Step& prev = live[wrap ((int) i - 1)];
        const Step& next = live[wrap ((int) i + 1)];
        if (prev.trig != 0 && (float) (n - prev.micro + 128) < 12.8f)
            continue;
        if (next.trig != 0 && (float) (next.micro - n + 128) < 12.8f)
            continue;
        const float score = p * (draw::unit (draw::hash2 (seed + 23 * (std::uint64_t) i)) * 0.5f + 0.75f);
        if (score > best)
        {
            best = score;
            chosenStep = (int) i;
            chosenMicro = n;
        }
    }
    if (chosenStep < 0)
        return false;
    live[(unsigned) chosenStep].micro = (std::int8_t) std::clamp (chosenMicro, -64, 63);
    return true;
}

bool Pattern::apply (Operation op, std::uint64_t seed, const Controls& controls, float tempo,
                     const Occupancy* occupancy) noexcept
{
    switch (op)
    {
        case Operation::Birth: return birth (seed, 0.0f, controls.relate, occupancy);
        case Operation::Death: return death (seed, controls.mutate, controls.density);
        case Operation::Drift: return drift (seed, controls.mutate, controls.relate, occupancy);
        case Operation::PitchNudge: return pitchNudge (seed, controls.pitch);
        case Operation::TimingNudge: return timingNudge (seed, controls, tempo);
        case Operation::Split: return split (seed, 0.0f, occupancy, controls.relate);
        case Operation::Motif: return motif (seed, 0.0f, occupancy, controls.relate);
    }
    return false;
}
} // namespace evolution
} // namespace engine
