#include "engine/evolution/Pattern.h"

#include "engine/evolution/Draws.h"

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

// Weights of a step for activity and room (busier steps count more).
float activityWeight (unsigned step) noexcept
{
    if (step == 0)
        return 1.0f;
    if ((step & 1u) != 0)
        return 0.65f;
    if ((step & 3u) == 2)
        return 0.75f;
    return 0.9f;
}

Lineage nativeAtHome (std::uint32_t id, int step) noexcept
{
    Lineage l;
    l.id = id;
    l.origin = (std::int8_t) step;
    return l;
}
} // namespace

float Pattern::metricalWeight (unsigned step) noexcept
{
    step &= 15u;
    if (step == 0)
        return 1.0f;
    if ((step & 3u) == 0)
        return 0.8f;
    if ((step & 1u) == 0)
        return 0.5f;
    return 0.3f;
}

void Pattern::applyAnchorRule (unsigned i) noexcept
{
    Lineage& l = lineage[i];
    if (live[i].trig == 0)
    {
        l.anchor = 0;
        l.weight = 0.0f;
    }
    else if (l.dna == 1)
    {
        const float u = metricalWeight (i) * 0.65f + (float) live[i].velocity / 127.0f * 0.35f;
        l.anchor = u > 0.62f ? 1 : 0;
        l.weight = std::min (u * 0.5f + 0.5f, 1.0f);
    }
    else
    {
        l.anchor = 0;
        l.weight = 0.35f;
    }
}

void Pattern::refreshAnchors() noexcept
{
    for (unsigned i = 0; i < kSteps; ++i)
        applyAnchorRule (i);
}

void Pattern::write (unsigned step, const Step& s) noexcept
{
    if (step >= kSteps)
        return;
    dna[step] = s;
    live[step] = s;
    lineage[step] = nativeAtHome (s.trig != 0 ? ++lastId : 0u, (int) step);
    if (s.trig == 0 && dnaCount() == 0)
    {
        revert();
        return;
    }
    refreshAnchors();
}

void Pattern::setTrig (unsigned step, bool on) noexcept
{
    if (step >= kSteps)
        return;
    Step s = dna[step];
    s.trig = on ? 1 : 0;
    write (step, s);
}

void Pattern::revert() noexcept
{
    live = dna;
    for (unsigned i = 0; i < kSteps; ++i)
        lineage[i] = dna[i].trig != 0 ? nativeAtHome (++lastId, (int) i) : Lineage {};
    refreshAnchors();
}

void Pattern::rebase() noexcept
{
    dna = live;
    revert();
}

void Pattern::restoreLive (const Steps& steps, const Lineages& records) noexcept
{
    live = steps;
    lineage = records;
    for (unsigned i = 0; i < kSteps; ++i)
    {
        if (live[i].trig != 0)
            lineage[i].id = ++lastId;
        else
            lineage[i] = Lineage {};
    }
    refreshAnchors();
}

void Pattern::adopt (const Pattern& other) noexcept
{
    for (unsigned i = 0; i < kSteps; ++i)
    {
        if (dna[i] == other.dna[i])
        {
            live[i] = other.live[i];
            lineage[i] = other.lineage[i];
        }
    }
    lastId = std::max (lastId, other.lastId);
    refreshAnchors();
}

bool Pattern::diverged() const noexcept
{
    for (unsigned i = 0; i < kSteps; ++i)
    {
        const bool liveTrig = live[i].trig != 0;
        const bool dnaTrig = dna[i].trig != 0;
        if (liveTrig != dnaTrig)
            return true;
        if (liveTrig && (! (live[i] == dna[i]) || lineage[i].dna != 1 || lineage[i].origin != (int) i))
            return true;
    }
    return false;
}

int Pattern::dnaCount() const noexcept
{
    int n = 0;
    for (const Step& s : dna)
        n += s.trig != 0 ? 1 : 0;
    return n;
}

int Pattern::liveCount() const noexcept
{
    int n = 0;
    for (const Step& s : live)
        n += s.trig != 0 ? 1 : 0;
    return n;
}

float Pattern::distanceFromDna() const noexcept
{
    int born = 0, lost = 0, moved = 0;
    for (unsigned j = 0; j < kSteps; ++j)
    {
        const bool liveTrig = live[j].trig != 0;
        const bool dnaTrig = dna[j].trig != 0;
        born += (liveTrig && ! dnaTrig) ? 1 : 0;
        lost += (dnaTrig && ! liveTrig) ? 1 : 0;
        if (liveTrig && lineage[j].origin >= 0)
            moved += std::abs ((int) j - (int) lineage[j].origin);
    }
    return (float) born + 2.0f * (float) lost + 0.35f * (float) moved;
}

int Pattern::densityTarget (float density) const noexcept
{
    const float d = detail::clampf (density, -1.0f, 1.0f);
    const float n = (float) dnaCount();
    const float t = d >= 0.0f ? n + d * (16.0f - n) : (d + 1.0f) * n;
    return (int) std::lround (std::max (t, 0.0f));
}

Measure Pattern::measure() const noexcept
{
    Measure m;
    std::array<bool, kSteps> claimed {};
    for (unsigned j = 0; j < kSteps; ++j)
    {
        if (live[j].trig == 0)
            continue;
        const Lineage& l = lineage[j];
        const unsigned o = (std::uint8_t) l.origin; // -1 reads as 255: no home
        if (l.dna == 1 && o < kSteps && dna[o].trig != 0 && ! claimed[o])
        {
            claimed[o] = true;
            m.moved += (float) std::abs ((int) j - (int) o);
            m.pitch += (float) std::abs ((int) live[j].pitch - (int) dna[o].pitch);
            m.timing += (float) std::abs ((int) live[j].micro - (int) dna[o].micro) * 0.125f;
            Step rest = live[j];
            rest.pitch = dna[o].pitch;
            rest.micro = dna[o].micro;
            if (! (rest == dna[o]))
                m.changed += 1.0f;
        }
        else
        {
            m.structural += 1.0f;
            m.generations += (float) std::max<int> (l.gen, 1);
        }
    }
    for (unsigned i = 0; i < kSteps; ++i)
        if (dna[i].trig != 0 && ! claimed[i])
            m.structural += 2.0f;
    return m;
}

float Pattern::activity (bool fromDna) const noexcept
{
    const int n = dnaCount();
    if (n == 0)
        return 0.0f;
    const Steps& steps = fromDna ? dna : live;
    float sum = 0.0f;
    for (unsigned i = 0; i < kSteps; ++i)
        if (steps[i].trig != 0)
            sum += activityWeight (i);
    return sum / std::sqrt ((float) n);
}

float Pattern::room() const noexcept
{
    const int n = dnaCount();
    if (n == 0)
        return 0.0f;
    float sum = 0.0f;
    for (unsigned i = 0; i < kSteps; ++i)
        if (dna[i].trig == 0)
            sum += activityWeight (i);
    return sum / std::sqrt ((float) n);
}

void Pattern::contributeOccupancy (Occupancy& occupancy, float amount) const noexcept
{
    for (unsigned i = 0; i < kSteps; ++i)
        if (live[i].trig != 0)
            occupancy[i] += amount;
}

float distance (const Measure& m) noexcept
{
    return m.structural + 0.5f * m.moved + 0.2f * m.pitch + 0.5f * m.timing + 0.15f * m.generations
           + 0.1f * m.changed;
}

float distanceOf (const Pattern& pattern) noexcept
{
    return distance (pattern.measure());
}
} // namespace evolution
} // namespace engine
