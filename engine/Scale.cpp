#include "engine/Scale.h"

#include <algorithm>

namespace engine::scale
{
namespace
{
struct Row
{
    const char* name;
    std::uint8_t count;
    std::uint8_t steps[12];
};

constexpr Row rows[kTypes] = {
    { "CHROMATIC", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "MAJOR", 7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "MINOR", 7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "DORIAN", 7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "PHRYGIAN", 7, { 0, 1, 3, 5, 7, 8, 10 } },
    { "LYDIAN", 7, { 0, 2, 4, 6, 7, 9, 11 } },
    { "MIXOLYDIAN", 7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "LOCRIAN", 7, { 0, 1, 3, 5, 6, 8, 10 } },
    { "HARM MINOR", 7, { 0, 2, 3, 5, 7, 8, 11 } },
    { "MEL MINOR", 7, { 0, 2, 3, 5, 7, 9, 11 } },
    { "MAJ PENT", 5, { 0, 2, 4, 7, 9 } },
    { "MIN PENT", 5, { 0, 3, 5, 7, 10 } },
    { "WHOLE TONE", 6, { 0, 2, 4, 6, 8, 10 } },
    { "DIMINISHED", 8, { 0, 2, 3, 5, 6, 8, 9, 11 } },
};

const Row& rowOf (Type type) noexcept
{
    const int t = static_cast<int> (type);
    return rows[t >= 0 && t < kTypes ? t : 0];
}

// Floor division for the octave arithmetic (notes may go below 0 while fitting).
int floorDiv (int a, int b) noexcept
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Degrees of a pitch-class set counted from an octave base r: degree k is
// r + 12 x floor(k / n) + pc[k mod n], plus 12 for a class below the first.
struct Degrees
{
    const PitchClasses& classes;
    int n = 0;
    int first = 0;

    explicit Degrees (const PitchClasses& c) noexcept : classes (c), n (std::min<int> (c.count, 12)), first (c.classes[0] % 12) {}

    int noteOf (int r, int k) const noexcept
    {
        const int octave = floorDiv (k, n);
        const int pc = classes.classes[static_cast<std::size_t> (k - octave * n)] % 12;
        return r + 12 * octave + pc + (pc < first ? 12 : 0);
    }
    int octaveBaseOf (int s) const noexcept { return 12 * floorDiv (s, 12) - (((s % 12) + 12) % 12 < first ? 12 : 0); }
    // The first degree at or above s, as its octave base and degree index.
    void firstAtOrAbove (int s, int& r, int& k) const noexcept
    {
        r = octaveBaseOf (s);
        k = 0;
        while (noteOf (r, k) < s)
            ++k;
    }
};
} // namespace

PitchClasses intervalsOf (Type type) noexcept
{
    const Row& row = rowOf (type);
    PitchClasses out;
    out.count = row.count;
    for (int i = 0; i < row.count; ++i)
        out.classes[static_cast<std::size_t> (i)] = row.steps[i];
    return out;
}

const char* nameOf (Type type) noexcept
{
    return rowOf (type).name;
}

std::array<std::int16_t, 24> layoutFor (const PitchClasses& classes, int start) noexcept
{
    std::array<std::int16_t, 24> pads;
    pads.fill (-1);
    if (classes.count == 0)
        return pads;
    const Degrees degrees (classes);
    int s = start;
    int r = 0, k = 0;
    degrees.firstAtOrAbove (s, r, k);
    while (s > 0)
    {
        const int top = degrees.noteOf (r, k + 23);
        if (top >= 0 && top <= 127)
            break;
        s = s <= 12 ? 0 : s - 12;
        degrees.firstAtOrAbove (s, r, k);
    }
    for (int j = 0; j < 24; ++j)
    {
        const int note = degrees.noteOf (r, k + j);
        if (note >= 0 && note <= 127)
            pads[static_cast<std::size_t> (j)] = static_cast<std::int16_t> (note);
    }
    return pads;
}

int shiftStart (const PitchClasses& classes, int start, int degrees) noexcept
{
    if (classes.count == 0 || degrees == 0)
        return start;
    const Degrees set (classes);
    const int dir = degrees > 0 ? 1 : -1;
    int r = 0, k = 0;
    set.firstAtOrAbove (start, r, k);
    for (int i = 0; i < degrees * dir; ++i)
    {
        const int next = set.noteOf (r, k + dir);
        if (next < 0 || next > 127)
            break;
        if (dir > 0 && set.noteOf (r, k + dir + 23) > 127)
            break;
        k += dir;
        start = next;
    }
    return start;
}
} // namespace engine::scale
