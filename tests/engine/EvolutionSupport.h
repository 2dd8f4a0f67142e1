#pragma once

// Small builders for the evolution tests: trig steps and patterns written from
// a list of (step, velocity) pairs.

#include "engine/evolution/Pattern.h"

#include <initializer_list>
#include <utility>

namespace evotest
{
inline engine::Step trig (int velocity = 100, int pitch = 0, int micro = 0)
{
    engine::Step s;
    s.trig = 1;
    s.velocity = (std::uint8_t) velocity;
    s.pitch = (std::int8_t) pitch;
    s.micro = (std::int8_t) micro;
    return s;
}

// A pattern whose baseline (and live steps) hold trigs at the given steps.
inline engine::evolution::Pattern written (std::initializer_list<std::pair<unsigned, int>> trigs)
{
    engine::evolution::Pattern p;
    for (const auto& [step, velocity] : trigs)
        p.write (step, trig (velocity));
    return p;
}

inline bool liveEqualsBaseline (const engine::evolution::Pattern& p)
{
    for (unsigned i = 0; i < engine::kPatternSteps; ++i)
        if (! (p.live[i] == p.dna[i]))
            return false;
    return true;
}

inline bool samePattern (const engine::evolution::Pattern& a, const engine::evolution::Pattern& b)
{
    return a.lastId == b.lastId && a.dna == b.dna && a.live == b.live && a.lineage == b.lineage;
}

inline unsigned liveTrigMask (const engine::evolution::Pattern& p)
{
    unsigned mask = 0;
    for (unsigned i = 0; i < engine::kPatternSteps; ++i)
        if (p.live[i].trig != 0)
            mask |= 1u << i;
    return mask;
}
} // namespace evotest
