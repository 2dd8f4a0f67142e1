#include "engine/NoteCycleEdit.h"

#include <algorithm>

namespace engine
{
bool Step::toggleChordNote (int rel) noexcept
{
    const int d = rel - pitch;
    if (d == 0)
        return true;
    for (auto& interval : chord)
        if (interval == d)
        {
            interval = 0;
            return true;
        }
    if (d < -127 || d > 127)
        return false;
    for (auto& interval : chord)
        if (interval == 0)
        {
            interval = (std::int8_t) d;
            return true;
        }
    return false;
}

namespace notecycle
{
Pass& makePass (Step& step, int pass) noexcept
{
    Pass& p = step.cycle.passes[(std::size_t) std::clamp (pass, 1, (int) kPasses) - 1];
    if (p.empty())
    {
        p = Pass {};
        p.note = (std::int8_t) std::clamp<int> (step.pitch, -24, 24);
        p.flags = 0;
    }
    return p;
}

void setPitch (Step& step, int pass, int rel) noexcept
{
    if (isPass (pass))
        makePass (step, pass).note = (std::int8_t) std::clamp (rel, -24, 24);
    else
        step.pitch = (std::int8_t) std::clamp (rel, -127, 127);
}

void setChord (Step& step, int pass, const std::array<std::int8_t, 3>& chord) noexcept
{
    if (! isPass (pass))
    {
        step.chord = chord;
        return;
    }
    Pass& p = makePass (step, pass);
    p.flags = (std::uint16_t) (p.flags | Field::chord);
    p.chord = chord;
}

namespace
{
    template <typename T>
    T narrow (int value) noexcept
    {
        return (T) value;
    }

    void store (Step& s, std::uint16_t bit, int v) noexcept
    {
        switch (bit)
        {
            case Field::velocity: s.velocity = narrow<std::uint8_t> (v); break;
            case Field::micro: s.micro = narrow<std::int8_t> (v); break;
            case Field::length: s.len = v < 0 ? (std::uint8_t) 0xFF : narrow<std::uint8_t> (v); break;
            case Field::accent: s.accent = narrow<std::uint8_t> (v); break;
            case Field::slide: s.slide = narrow<std::uint8_t> (v); break;
            case Field::ratchet: s.ratchet = narrow<std::uint8_t> (v); break;
            case Field::ratchetSpan: s.rspan = narrow<std::uint8_t> (v); break;
            case Field::ratchetSpace: s.rspace = narrow<std::int8_t> (v); break;
            case Field::ratchetFall: s.rfall = narrow<std::uint8_t> (v); break;
            case Field::ratchetCurve: s.rcurve = narrow<std::uint8_t> (v); break;
            default: break;
        }
    }

    void store (Pass& p, std::uint16_t bit, int v) noexcept
    {
        switch (bit)
        {
            case Field::velocity: p.velocity = narrow<std::uint8_t> (v); break;
            case Field::micro: p.micro = narrow<std::int8_t> (v); break;
            case Field::length: p.length = narrow<std::int8_t> (v); break;
            case Field::accent: p.accent = narrow<std::uint8_t> (v); break;
            case Field::slide: p.slide = narrow<std::uint8_t> (v); break;
            case Field::ratchet: p.ratchet = narrow<std::uint8_t> (v); break;
            case Field::ratchetSpan: p.rspan = narrow<std::uint8_t> (v); break;
            case Field::ratchetSpace: p.rspace = narrow<std::int8_t> (v); break;
            case Field::ratchetFall: p.rfall = narrow<std::uint8_t> (v); break;
            case Field::ratchetCurve: p.rcurve = narrow<std::uint8_t> (v); break;
            default: return;
        }
        p.flags = (std::uint16_t) (p.flags | bit);
    }

    // The length as an edit sees it: the index, or -1 for the track's.
    int lengthOf (const Step& s) noexcept { return (s.len & 0x80) != 0 ? -1 : s.len; }
} // namespace

void setValue (Step& step, int pass, std::uint16_t bit, int value) noexcept
{
    if (isPass (pass))
        store (makePass (step, pass), bit, value);
    else
        store (step, bit, value);
}

int noteCount (const std::array<std::int8_t, 3>& chord) noexcept
{
    return 1 + (int) std::count_if (chord.begin(), chord.end(), [] (std::int8_t i) { return i != 0; });
}

Edit::Edit (Step& s, int p) : step (s), pass (isPass (p) ? p : 0)
{
    if (pass != 0)
    {
        working = played (step, pass);
        before = working;
    }
}

void Edit::commit() noexcept
{
    if (pass == 0)
        return;
    const Step& w = working;
    const Step& b = before;

    if (w.pitch != b.pitch)
        makePass (step, pass).note = (std::int8_t) std::clamp<int> (w.pitch, -24, 24);

    struct Value
    {
        std::uint16_t bit;
        int now, was;
    };
    const Value values[] = {
        { Field::velocity, w.velocity, b.velocity },   { Field::micro, w.micro, b.micro },
        { Field::length, lengthOf (w), lengthOf (b) }, { Field::accent, w.accent, b.accent },
        { Field::slide, w.slide, b.slide },            { Field::ratchet, w.ratchet, b.ratchet },
        { Field::ratchetSpan, w.rspan, b.rspan },      { Field::ratchetSpace, w.rspace, b.rspace },
        { Field::ratchetFall, w.rfall, b.rfall },      { Field::ratchetCurve, w.rcurve, b.rcurve },
    };
    for (const auto& v : values)
        if (v.now != v.was)
            setValue (step, pass, v.bit, v.now);

    if (w.chord != b.chord)
        setChord (step, pass, w.chord);

    if (w.rtail != b.rtail || w.rfrom != b.rfrom)
    {
        Pass& p = makePass (step, pass);
        p.flags = (std::uint16_t) (p.flags | Field::ratchetTail);
        p.rtail = { w.rtail.kind, w.rtail.a, w.rtail.n, w.rtail.k };
        p.rfrom = w.rfrom;
    }

    for (unsigned i = 0; i < kLocks; ++i)
        if (w.locks[i] != b.locks[i])
            makePass (step, pass).locks[i] = (std::int16_t) std::clamp<int> (w.locks[i], -1, 127);

    step.trig = w.trig;
    step.cond = w.cond;
    step.arp = w.arp;
    step.arpl = w.arpl;

    before = working;
}
} // namespace notecycle
} // namespace engine
