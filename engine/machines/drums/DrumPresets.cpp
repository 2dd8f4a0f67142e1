#include "engine/machines/drums/DrumPresets.h"

#include <algorithm>
#include <iterator>

namespace engine
{
namespace drumpresets
{
namespace
{
struct Preset
{
    const char* name;
    Knobs8 knobs;
};

// VOD-CP: TONE, DECAY, HANDS, RATE, WIDTH, BITE, LEVEL, STEREO
const Preset g_clap[] = {
    { "BRIGHT CRACK CLAP", { 80, 12, 64, 55, 70, 40, 102, 30 } },
    { "SHARP ROOM CLAP", { 66, 112, 90, 80, 82, 32, 109, 100 } },
    { "HARD SNAP CLAP", { 28, 60, 110, 90, 110, 32, 127, 48 } },
    { "CRISP CRACK CLAP", { 112, 22, 0, 71, 25, 90, 92, 48 } },
    { "BRIGHT CLAP", { 73, 50, 40, 127, 82, 32, 53, 127 } },
    { "SHARP CLAP", { 85, 45, 64, 71, 60, 100, 96, 48 } },
    { "NOISY SNAP CLAP", { 52, 70, 80, 70, 95, 0, 127, 0 } },
    { "LOOSE ROOM CLAP", { 55, 95, 64, 71, 82, 32, 20, 80 } },
    { "SHORT CRACK CLAP", { 90, 30, 127, 0, 82, 32, 71, 48 } },
    { "SOFT ROOM CLAP", { 127, 127, 64, 71, 110, 32, 112, 110 } },
    { "TIGHT CLAP", { 30, 12, 50, 71, 120, 60, 127, 48 } },
    { "BRIGHT ROOM CLAP", { 62, 75, 80, 64, 90, 15, 40, 60 } },
};

// EFM-HH: PITCH, DECAY, RATIO, INDEX, IDXDEC, NOISE, DIRT, HOLD
const Preset g_fmHat[] = {
    { "CLOSED CHIRP HAT", { 64, 64, 64, 64, 64, 64, 64, 100 } },
    { "BRIGHT SIZZLE HAT", { 64, 70, 64, 64, 64, 90, 64, 64 } },
    { "TONAL HAT", { 64, 64, 64, 127, 127, 0, 64, 64 } },
    { "SHARP HAT", { 64, 64, 64, 10, 64, 127, 64, 64 } },
    { "HARD HAT", { 20, 50, 30, 64, 64, 64, 64, 64 } },
    { "BRIGHT HAT", { 64, 60, 64, 64, 64, 64, 127, 64 } },
    { "HOLLOW CRASH CYMBAL", { 64, 110, 10, 0, 127, 20, 64, 64 } },
    { "TIGHT TICK HAT", { 64, 8, 64, 0, 64, 127, 64, 40 } },
    { "SHARP SIZZLE HAT", { 40, 60, 64, 64, 64, 100, 64, 64 } },
    { "SHORT HAT", { 64, 64, 100, 127, 0, 64, 64, 64 } },
    { "OPEN HAT", { 70, 80, 64, 64, 64, 64, 64, 64 } },
    { "BRIGHT TONAL HAT", { 110, 68, 127, 127, 110, 20, 64, 64 } },
};

// METAL: TUNE, METAL, SPREAD, STRIKE, DECAY, COLOR, SIZZLE, DRIVE
const Preset g_metal[] = {
    { "GLASS SIZZLE HAT", { 64, 64, 64, 80, 60, 90, 64, 64 } },
    { "BRIGHT HARD HAT", { 64, 64, 64, 64, 90, 80, 64, 64 } },
    { "LONG CRASH CYMBAL", { 40, 40, 64, 64, 115, 60, 30, 30 } },
    { "OPEN TONAL HAT", { 50, 0, 0, 30, 90, 40, 0, 40 } },
    { "EVOLVING CYMBAL", { 0, 110, 64, 20, 127, 20, 10, 20 } },
    { "SHARP HARD HAT", { 64, 110, 64, 64, 70, 64, 100, 127 } },
    { "FALLING SPLASH CYMBAL", { 110, 90, 127, 20, 100, 110, 0, 64 } },
    { "CRISP HAT", { 64, 64, 64, 64, 48, 127, 127, 64 } },
    { "BRIGHT HAT 2", { 60, 127, 64, 110, 65, 60, 20, 64 } },
    { "LONG SPLASH CYMBAL", { 70, 30, 30, 30, 100, 50, 0, 10 } },
    { "EVOLVING CRASH CYMBAL", { 20, 100, 100, 64, 127, 40, 90, 64 } },
    { "OPEN HAT 2", { 90, 20, 64, 64, 90, 64, 0, 0 } },
};

// MEMBRANE: TUNE, TIGHT, BODY, STRIKE, BEND, DECAY, AIR, SHELL
const Preset g_membrane[] = {
    { "DARK RING TOM", { 64, 80, 48, 48, 40, 30, 32, 40 } },
    { "SOFT RING TOM", { 10, 64, 64, 48, 40, 100, 32, 90 } },
    { "LOOSE TONE TOM", { 90, 90, 48, 48, 40, 60, 32, 40 } },
    { "DULL TONE TOM", { 64, 64, 10, 10, 127, 80, 0, 0 } },
    { "DARK TOM", { 85, 110, 30, 90, 40, 35, 32, 60 } },
    { "BOOMY RING TOM", { 25, 20, 90, 20, 20, 127, 32, 20 } },
    { "LONG TOM", { 70, 64, 48, 110, 40, 79, 127, 40 } },
    { "DEEP TONE TOM", { 40, 30, 100, 40, 40, 60, 40, 0 } },
    { "DULL TOM", { 75, 127, 20, 100, 90, 50, 32, 40 } },
    { "SOFT TOM", { 0, 64, 48, 30, 100, 90, 32, 127 } },
    { "ROUND TOM", { 60, 64, 50, 0, 40, 50, 20, 40 } },
    { "LOOSE TOM", { 110, 100, 40, 110, 40, 70, 32, 40 } },
};

struct Set
{
    const Preset* presets;
    unsigned count;
};

Set setOf (std::uint16_t kind) noexcept
{
    switch (kind)
    {
        case 19: return { g_clap, (unsigned) std::size (g_clap) };
        case 38: return { g_fmHat, (unsigned) std::size (g_fmHat) };
        case 2003: return { g_metal, (unsigned) std::size (g_metal) };
        case 2008: return { g_membrane, (unsigned) std::size (g_membrane) };
        default: return { nullptr, 0 };
    }
}
} // namespace

unsigned count (std::uint16_t kind) noexcept
{
    return setOf (kind).count;
}

const char* name (std::uint16_t kind, unsigned index) noexcept
{
    const Set set = setOf (kind);
    return index < set.count ? set.presets[index].name : "";
}

Wide preset (std::uint16_t kind, unsigned index, const Wide& base) noexcept
{
    Wide wide = base;
    const Set set = setOf (kind);
    if (index < set.count)
        std::copy (set.presets[index].knobs.begin(), set.presets[index].knobs.end(), wide.begin());
    return wide;
}
} // namespace drumpresets
} // namespace engine
