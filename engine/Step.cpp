#include "engine/Step.h"

#include <algorithm>

namespace engine
{
namespace condition
{
Condition clamped (Condition c) noexcept
{
    c.a = std::clamp<std::uint8_t> (c.a, 1, 99);
    c.n = std::clamp<std::uint8_t> (c.n, 2, 16);
    c.k = std::clamp<std::uint8_t> (c.k, 1, c.n);
    return c;
}
} // namespace condition

unsigned Step::lengthIndex (std::uint8_t trackDefault) const noexcept
{
    const unsigned index = (len & 0x80) != 0 ? trackDefault : len;
    return index > notelength::kTie ? notelength::kDefaultIndex : index;
}

namespace notelength
{
namespace
{
    constexpr double g_steps[kCount] = { 0.0625, 0.125, 0.25, 0.375, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0,
                                         6.0,    8.0,   10.0, 12.0,  14.0, 16.0, 24.0, 32.0, 64.0, -1.0 };
    constexpr const char* g_names[kCount] = { "1/16", "1/8", "1/4", "3/8", "1/2", "3/4", "1",  "1.5", "2",  "3",  "4",
                                              "6",    "8",   "10",  "12",  "14",  "16",  "24", "32",  "64", "TIE" };
} // namespace

double steps (std::uint8_t index) noexcept
{
    return g_steps[index < kCount ? index : kDefaultIndex];
}

const char* nameOf (std::uint8_t index) noexcept
{
    return g_names[index < kCount ? index : kDefaultIndex];
}
} // namespace notelength

namespace pattern
{
unsigned ticksPerStep (unsigned speedIndex) noexcept
{
    constexpr unsigned table[10] = { 3, 6, 12, 18, 24, 48, 2, 4, 8, 16 };
    return table[speedIndex <= 9 ? speedIndex : 1];
}

unsigned loopLength (const Loop& loop) noexcept
{
    const unsigned length = loop.lengthOverride > 0 ? (unsigned) loop.lengthOverride : loop.length;
    return std::clamp (length, 1u, kPatternSteps);
}

namespace
{
    // Rotation and direction of a loop position, then its step index.
    unsigned placeInLoop (const Loop& loop, unsigned lc, unsigned p) noexcept
    {
        const long long rotated = ((long long) p - (long long) loop.rotate) % (long long) lc;
        unsigned q = (unsigned) (rotated < 0 ? rotated + lc : rotated);
        if (loop.reverse)
            q = lc - 1 - q;
        return (loop.start + loop.phase + q) % kPatternSteps;
    }
} // namespace

unsigned stepOfPosition (const Loop& loop, unsigned position) noexcept
{
    const unsigned lc = loopLength (loop);
    return placeInLoop (loop, lc, position % lc);
}

unsigned stepAt (const Loop& loop, std::uint64_t counter) noexcept
{
    const unsigned lc = loopLength (loop);
    const unsigned b = (loop.start + loop.phase) % kPatternSteps;
    const unsigned p = (unsigned) ((counter % lc + lc - b % lc) % lc);
    return placeInLoop (loop, lc, p);
}
} // namespace pattern

namespace notecycle
{
Step played (const Step& step, int pass)
{
    if (pass < 1 || pass > (int) kPasses)
        return step;
    const Pass& p = step.cycle.passes[(std::size_t) pass - 1];
    if (p.empty())
        return step;

    Step out = step;
    if (p.note != kStepNote)
        out.pitch = p.note;
    out.micro = p.micro;
    if ((p.flags & kOwnVelocity) != 0)
        out.velocity = std::min<std::uint8_t> (p.velocity, 127);
    if ((p.flags & kOwnChord) != 0)
        out.chord = p.chord;
    if ((p.flags & Field::length) != 0)
        out.len = p.length < 0 ? 0xFF : (std::uint8_t) p.length;
    if ((p.flags & Field::accent) != 0)
        out.accent = p.accent;
    if ((p.flags & Field::slide) != 0)
        out.slide = p.slide;
    if ((p.flags & Field::ratchet) != 0)
        out.ratchet = p.ratchet;
    if ((p.flags & Field::ratchetSpan) != 0)
        out.rspan = p.rspan;
    if ((p.flags & Field::ratchetSpace) != 0)
        out.rspace = p.rspace;
    if ((p.flags & Field::ratchetFall) != 0)
        out.rfall = p.rfall;
    if ((p.flags & Field::ratchetCurve) != 0)
        out.rcurve = p.rcurve;
    if ((p.flags & Field::ratchetTail) != 0)
    {
        out.rtail = { p.rtail[0], p.rtail[1], p.rtail[2], p.rtail[3] };
        out.rfrom = p.rfrom;
    }
    for (unsigned i = 0; i < kLocks; ++i)
        if (p.locks[i] >= 0)
            out.locks[i] = p.locks[i];
    return out;
}

bool anyLocked (const Step& step)
{
    const auto locked = [] (const std::array<std::int16_t, kLocks>& locks) {
        return std::any_of (locks.begin(), locks.end(), [] (std::int16_t v) { return v >= 0; });
    };
    if (locked (step.locks))
        return true;
    for (const Pass& p : step.cycle.passes)
        if (! p.empty() && locked (p.locks))
            return true;
    return false;
}
} // namespace notecycle
} // namespace engine
