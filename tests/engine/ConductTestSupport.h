#pragma once

// Small builders for the conductor tests: a pattern line from the steps that
// sound, and a plan for a given section.

#include "engine/conduct/Plan.h"

#include <cstdint>
#include <initializer_list>

namespace conducttest
{
using engine::conductpattern::Event;
using engine::conductpattern::Line;

inline Line lineOf (std::initializer_list<unsigned> hits, std::uint8_t velocity = 100)
{
    Line line {};
    for (unsigned s : hits)
        line[s] = Event { 1, velocity, 1 };
    return line;
}

inline const Line& fourOnTheFloor()
{
    static const Line line = lineOf ({ 0, 4, 8, 12 });
    return line;
}

// An active plan in section `letter`, at pass `passInPhrase` of four.
inline engine::conductpattern::Plan planAt (engine::conductpattern::Letter letter, std::uint64_t phrase,
                                            std::uint32_t passInPhrase = 0, std::uint32_t cycle = 1)
{
    engine::conductpattern::Plan p;
    p.active = true;
    p.letter = letter;
    p.phrase = phrase;
    p.passInPhrase = passInPhrase;
    p.phraseLength = 4;
    p.cycle = cycle;
    p.cycleLength = 4;
    return p;
}
} // namespace conducttest
