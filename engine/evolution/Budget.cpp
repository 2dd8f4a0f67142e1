// How much an evolving pattern changes per epoch, which mutation is tried, one
// whole pass over a single pattern, and the way back home one change at a time.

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

bool homeless (const Lineage& l) noexcept
{
    return l.origin < 0 || l.origin >= (int) kSteps;
}

// A live trig that evolution made or that has no home.
bool strayTrig (const Step& s, const Lineage& l) noexcept
{
    return s.trig != 0 && (l.dna == 0 || homeless (l));
}

int halfTowards (int d, int wholeWithin) noexcept
{
    return std::abs (d) <= wholeWithin ? d : d / 2; // integer division rounds towards zero
}
} // namespace

unsigned Pattern::budget (float rate, std::uint64_t seed) noexcept
{
    const float v = 4.0f * std::pow (detail::clampf (rate, 0.0f, 1.0f), 1.35f);
    const float f = std::floor (v);
    const unsigned count = (unsigned) f + (v - f > draw::unit (draw::hash1 (seed)) ? 1u : 0u);
    return std::min (count, 4u);
}

bool Pattern::isEpoch (std::uint64_t iteration, Every every) noexcept
{
    static constexpr std::uint64_t masks[4] = { 0, 1, 3, 7 };
    const std::uint64_t mask = every < 4 ? masks[every] : 3;
    return (iteration & mask) == 0;
}

Pattern::Operation Pattern::chooseOperation (int deficit, const Controls& controls, std::uint64_t seed) const noexcept
{
    const float m = (float) std::min (std::abs (deficit), 3);
    float birthW, deathW, driftW, splitW = 0.0f, motifW = 0.0f;
    if (deficit > 0)
    {
        birthW = 1.0f + 1.2f * m;
        deathW = 0.15f;
        driftW = 2.0f;
        splitW = 1.0f + 2.2f * m;
        motifW = deficit == 1 ? m * 0.6f : m * 2.4f;
    }
    else if (deficit == 0)
    {
        birthW = 1.0f;
        deathW = 1.0f;
        driftW = 6.0f;
    }
    else
    {
        birthW = 0.15f;
        deathW = 3.0f * m + 1.0f;
        driftW = 2.0f;
    }
    const float k = deficit == 0 ? 2.5f : 0.8f;
    const float pitchW = controls.pitch > 0.0f ? 3.0f * controls.pitch * k : 0.0f;
    const float timingW = controls.timing > 0.0f ? 3.0f * controls.timing * k : 0.0f;

    struct Entry
    {
        Operation op;
        float weight;
    };
    const Entry entries[kOperations] = {
        { Operation::Birth, birthW },        { Operation::Death, deathW }, { Operation::Drift, driftW },
        { Operation::Split, splitW },        { Operation::Motif, motifW }, { Operation::PitchNudge, pitchW },
        { Operation::TimingNudge, timingW },
    };
    float sum = 0.0f;
    for (const Entry& e : entries)
        sum += e.weight;
    float r = draw::unit (draw::hash1 (seed)) * sum;
    for (const Entry& e : entries)
    {
        if (e.weight > r)
            return e.op;
        r -= e.weight;
    }
    return Operation::TimingNudge;
}

void Pattern::evolve (const Controls& controls, std::uint64_t a, std::uint64_t b, unsigned track,
                      std::uint64_t iteration, float tempo, const Occupancy* occupancy) noexcept
{
    using namespace draw;
    const std::uint64_t trackWord = (std::uint64_t) track << 32;
    const std::uint64_t c1 = combine (a, b);
    const std::uint64_t c2 = combine (c1, trackWord);
    const std::uint64_t c3 = combine (c2, iteration);
    const std::uint64_t s = hash1 (hash1 (hash1 (c3) ^ 0x742ED9D0FD3EE290ull) ^ kClose);

    const unsigned count = budget (controls.mutate, s);
    if (count == 0)
        return;
    const int target = densityTarget (controls.density);
    const float cap = 1.5f + 10.0f * detail::clampf (controls.mutate, 0.0f, 1.0f);

    for (unsigned j = 0; j < count; ++j)
    {
        const std::uint64_t seed
            = hash1 (hash1 (hash1 (combine (combine (c1, trackWord + j), iteration)) ^ 0x7E5A901BEA9F191Eull) ^ kClose);
        if (distanceFromDna() > cap)
        {
            bool pulled = false;
            if (target - liveCount() <= 0)
                pulled = death (seed, controls.mutate, controls.density);
            if (! pulled)
                pulled = drift (seed, controls.mutate, controls.relate, occupancy);
            if (pulled)
                continue;
        }
        if (! apply (chooseOperation (target - liveCount(), controls, seed), seed, controls, tempo, occupancy))
            drift (seed, controls.mutate, controls.relate, occupancy);
    }
}

void Pattern::clearToBaselineEmpty (unsigned step) noexcept
{
    live[step] = dna[step];
    live[step].trig = 0;
    lineage[step] = Lineage {};
}

bool Pattern::stepHome() noexcept
{
    // 1. Which native trig claims each home (the earliest wins).
    std::array<int, kSteps> claimer;
    claimer.fill (-1);
    for (unsigned j = 0; j < kSteps; ++j)
    {
        const Lineage& l = lineage[j];
        if (live[j].trig != 0 && l.dna == 1 && ! homeless (l) && claimer[(unsigned) l.origin] < 0)
            claimer[(unsigned) l.origin] = (int) j;
    }

    // 2. Drop the deepest copy (generation 2 and more).
    {
        int chosen = -1, deepest = 1;
        for (unsigned j = 0; j < kSteps; ++j)
        {
            if (strayTrig (live[j], lineage[j]) && (int) lineage[j].gen > deepest)
            {
                deepest = lineage[j].gen;
                chosen = (int) j;
            }
        }
        if (chosen >= 0)
        {
            clearToBaselineEmpty ((unsigned) chosen);
            refreshAnchors();
            return true;
        }
    }

    // 3. Restore the strongest lost baseline trig.
    {
        int chosen = -1;
        float best = -1.0f;
        for (unsigned i = 0; i < kSteps; ++i)
        {
            if (dna[i].trig == 0 || claimer[i] >= 0)
                continue;
            if (live[i].trig != 0 && ! strayTrig (live[i], lineage[i]))
                continue;
            const float score = metricalWeight (i) + (float) dna[i].velocity / 254.0f;
            if (score > best)
            {
                best = score;
                chosen = (int) i;
            }
        }
        if (chosen >= 0)
        {
            const unsigned i = (unsigned) chosen;
            live[i] = dna[i];
            Lineage l;
            l.id = ++lastId;
            l.origin = (std::int8_t) i;
            lineage[i] = l;
            refreshAnchors();
            return true;
        }
    }

    // 4. Bring the furthest trig home.
    {
        int home = -1, from = -1, furthest = 0;
        for (unsigned h = 0; h < kSteps; ++h)
        {
            const int c = claimer[h];
            if (c < 0 || c == (int) h)
                continue;
            if (live[h].trig != 0 && ! strayTrig (live[h], lineage[h]))
                continue;
            const int apart = std::abs ((int) h - c);
            if (apart > furthest)
            {
                furthest = apart;
                home = (int) h;
                from = c;
            }
        }
        if (home >= 0)
        {
            live[(unsigned) home] = live[(unsigned) from];
            lineage[(unsigned) home] = lineage[(unsigned) from];
            clearToBaselineEmpty ((unsigned) from);
            refreshAnchors();
            return true;
        }
    }

    // 5. and 6. Correct a pitch, then a timing, of a native trig at home.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (unsigned i = 0; i < kSteps; ++i)
        {
            const Lineage& l = lineage[i];
            if (live[i].trig == 0 || l.dna != 1 || l.origin != (int) i)
                continue;
            if (pass == 0 && live[i].pitch != dna[i].pitch)
            {
                live[i].pitch = (std::int8_t) (live[i].pitch + halfTowards (dna[i].pitch - live[i].pitch, 2));
                return true;
            }
            if (pass == 1 && live[i].micro != dna[i].micro)
            {
                live[i].micro = (std::int8_t) (live[i].micro + halfTowards (dna[i].micro - live[i].micro, 6));
                return true;
            }
        }
    }

    // 7. Drop the weakest trig that evolution made or that has no home.
    {
        int chosen = -1;
        float weakest = 0.0f;
        for (unsigned j = 0; j < kSteps; ++j)
        {
            if (strayTrig (live[j], lineage[j]) && (chosen < 0 || lineage[j].weight < weakest))
            {
                weakest = lineage[j].weight;
                chosen = (int) j;
            }
        }
        if (chosen >= 0)
        {
            clearToBaselineEmpty ((unsigned) chosen);
            refreshAnchors();
            return true;
        }
    }

    // 8. Restore the first step that still differs in anything.
    for (unsigned i = 0; i < kSteps; ++i)
    {
        if (live[i] == dna[i])
            continue;
        live[i] = dna[i];
        Lineage l;
        if (dna[i].trig != 0)
        {
            l.id = ++lastId;
            l.origin = (std::int8_t) i;
        }
        lineage[i] = l;
        refreshAnchors();
        return true;
    }
    return false;
}
} // namespace evolution
} // namespace engine
