#include "engine/machines/drums/DrumPresets.h"

#include <algorithm>
#include <cstddef>

namespace engine
{
namespace drumpresets
{
namespace
{
struct Entry
{
    const char* name;
    std::uint8_t bytes[16]; // wide bytes 0..15; sets of eight leave the rest 0
};

// VOD-CP: 12 presets, 8 bytes each
const Entry g_presets19[] = {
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

// EFM-HH: 12 presets, 8 bytes each
const Entry g_presets38[] = {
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

// METAL: 12 presets, 8 bytes each
const Entry g_presets2003[] = {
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

// MEMBRANE: 12 presets, 8 bytes each
const Entry g_presets2008[] = {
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

// ULTRA HH: 13 presets, 16 bytes each
const Entry g_presets2806[] = {
    { "CLOSED HAT", { 21, 40, 64, 40, 64, 64, 64, 0, 90, 0, 64, 64, 0, 40, 0, 127 } },
    { "TIGHT HAT", { 21, 30, 64, 28, 70, 80, 64, 0, 80, 0, 64, 64, 0, 40, 0, 127 } },
    { "CRISP SIZZLE HAT", { 107, 74, 66, 56, 86, 64, 50, 0, 70, 40, 70, 64, 10, 50, 30, 127 } },
    { "GLASS HAT", { 21, 100, 70, 48, 80, 90, 100, 0, 64, 0, 64, 40, 0, 40, 0, 127 } },
    { "BRIGHT SHORT HAT", { 21, 52, 70, 30, 100, 64, 64, 0, 80, 0, 64, 64, 0, 40, 0, 127 } },
    { "SOFT CHIRP HAT", { 21, 20, 58, 44, 40, 40, 84, 0, 40, 0, 64, 80, 0, 40, 0, 127 } },
    { "CRISP SHORT HAT", { 64, 60, 64, 32, 90, 64, 64, 0, 64, 30, 64, 64, 16, 40, 0, 127 } },
    { "SOFT HAT", { 21, 44, 60, 50, 36, 30, 50, 0, 24, 0, 54, 64, 0, 40, 0, 127 } },
    { "BRIGHT TICK HAT", { 21, 56, 76, 20, 104, 64, 64, 0, 110, 0, 64, 64, 0, 40, 0, 127 } },
    { "BRIGHT CLOSED HAT", { 21, 66, 68, 36, 96, 72, 64, 0, 90, 0, 64, 64, 0, 40, 0, 127 } },
    { "STEEL SIZZLE HAT", { 64, 88, 64, 60, 80, 64, 96, 0, 64, 50, 64, 90, 20, 60, 40, 127 } },
    { "SHORT SIZZLE HAT", { 107, 70, 64, 34, 84, 50, 64, 0, 64, 30, 70, 64, 0, 40, 50, 127 } },
    { "OPEN SIZZLE HAT", { 21, 66, 64, 90, 50, 0, 64, 0, 0, 0, 0, 64, 0, 40, 0, 127 } },
};

// RES FIELD: 12 presets, 8 bytes each
const Entry g_presets2807[] = {
    { "DRY CLICK PERC", { 41, 102, 72, 40, 114, 43, 0, 0 } },
    { "DARK TONE PERC", { 41, 57, 72, 110, 114, 110, 75, 38 } },
    { "DEEP PERC", { 41, 52, 30, 76, 127, 59, 63, 38 } },
    { "SOFT SHAKER", { 41, 127, 72, 76, 127, 30, 63, 38 } },
    { "NOISY RATTLE PERC", { 41, 102, 72, 76, 10, 46, 63, 38 } },
    { "BRIGHT SHAKER", { 41, 110, 110, 127, 114, 59, 90, 38 } },
    { "DEEP CLANG PERC", { 10, 50, 0, 30, 114, 59, 63, 38 } },
    { "GLASS PERC", { 41, 102, 72, 76, 114, 80, 90, 127 } },
    { "ROUND PERC", { 90, 71, 100, 76, 114, 30, 60, 38 } },
    { "AIRY CLICK PERC", { 60, 102, 72, 60, 90, 59, 30, 38 } },
    { "FALLING PERC", { 41, 102, 72, 100, 64, 59, 10, 38 } },
    { "DARK THUD PERC", { 41, 64, 72, 76, 64, 59, 0, 0 } },
};

// MODAL: 14 presets, 16 bytes each
const Entry g_presets2808[] = {
    { "TONAL PERC", { 7, 64, 64, 64, 64, 64, 30, 32, 21, 0, 64, 90, 0, 64, 100, 40 } },
    { "WOOD TONE PERC", { 7, 64, 20, 60, 100, 64, 30, 53, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "PULSING TONE PERC", { 35, 90, 64, 64, 64, 64, 30, 74, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "DUSTY PERC", { 49, 40, 64, 64, 64, 64, 30, 53, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "DULL PERC", { 64, 64, 40, 64, 100, 64, 30, 53, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "WOOD PERC", { 78, 64, 64, 64, 64, 64, 30, 53, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "LONG PERC", { 92, 64, 64, 64, 64, 64, 30, 96, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "EVOLVING PERC", { 106, 64, 64, 100, 64, 64, 30, 74, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "SOFT PERC", { 120, 64, 100, 100, 33, 64, 30, 53, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "HOLLOW PERC", { 21, 80, 64, 64, 64, 64, 30, 32, 21, 0, 0, 90, 0, 64, 0, 40 } },
    { "LOOSE PERC", { 7, 64, 64, 64, 64, 64, 30, 53, 35, 64, 64, 90, 0, 64, 0, 40 } },
    { "PULSING PERC", { 7, 64, 64, 64, 64, 64, 30, 53, 21, 0, 64, 90, 80, 64, 0, 40 } },
    { "LONG TONE PERC", { 21, 64, 64, 64, 64, 64, 30, 117, 21, 0, 64, 90, 0, 64, 0, 40 } },
    { "DARK PERC", { 21, 64, 20, 64, 64, 100, 30, 10, 21, 0, 30, 90, 0, 64, 0, 40 } },
};

// ULTRA CLAP: 14 presets, 16 bytes each
const Entry g_presets2809[] = {
    { "HARD ROOM CLAP", { 8, 64, 64, 56, 64, 64, 90, 64, 0, 64, 64, 64, 0, 0, 0, 64 } },
    { "CRISP CLAP", { 24, 70, 60, 56, 56, 84, 60, 84, 10, 64, 56, 50, 0, 0, 0, 64 } },
    { "SHARP SNAP CLAP", { 72, 74, 56, 40, 50, 80, 56, 100, 8, 60, 50, 54, 10, 20, 0, 64 } },
    { "BRIGHT CLAP 2", { 8, 72, 64, 56, 64, 96, 64, 72, 0, 70, 60, 50, 0, 0, 0, 64 } },
    { "GLASS ROOM CLAP", { 88, 86, 70, 64, 72, 90, 92, 76, 20, 90, 40, 40, 0, 0, 20, 64 } },
    { "SNAPPY CRACK CLAP", { 24, 68, 52, 48, 48, 78, 50, 110, 10, 60, 60, 56, 20, 10, 0, 70 } },
    { "WIDE ROOM CLAP", { 88, 64, 74, 72, 76, 64, 96, 64, 30, 127, 60, 64, 0, 0, 24, 64 } },
    { "SOFT CRACK CLAP", { 56, 58, 64, 56, 60, 44, 60, 96, 30, 64, 70, 74, 0, 0, 10, 56 } },
    { "BRIGHT SNAP CLAP", { 72, 76, 58, 48, 52, 98, 56, 96, 10, 64, 50, 50, 0, 10, 0, 64 } },
    { "HARD CLAP", { 8, 60, 60, 64, 60, 64, 56, 84, 0, 64, 80, 64, 30, 0, 0, 80 } },
    { "NOISY CLAP", { 40, 64, 70, 64, 70, 84, 64, 50, 20, 70, 50, 56, 10, 0, 0, 64 } },
    { "AIRY CLAP", { 56, 70, 80, 64, 80, 90, 80, 40, 40, 96, 40, 50, 0, 0, 40, 64 } },
    { "TIGHT SNAP CLAP", { 104, 66, 40, 40, 36, 72, 40, 96, 0, 60, 60, 60, 0, 60, 0, 64 } },
    { "SOFT CLAP", { 56, 58, 70, 56, 70, 40, 64, 30, 30, 64, 70, 80, 0, 0, 16, 50 } },
};

// ULTRA CYMBAL: 19 presets, 16 bytes each
const Entry g_presets2810[] = {
    { "SLOW CRASH CYMBAL", { 3, 110, 64, 64, 64, 51, 64, 0, 94, 0, 64, 64, 64, 0, 89, 0 } },
    { "EVOLVING SIZZLE CYMBAL", { 33, 20, 64, 96, 38, 89, 64, 0, 64, 0, 80, 80, 64, 0, 100, 0 } },
    { "BRIGHT SIZZLE CYMBAL", { 3, 80, 64, 76, 58, 70, 64, 0, 64, 0, 64, 64, 64, 0, 100, 76 } },
    { "GLASS CRASH CYMBAL", { 9, 64, 64, 64, 64, 51, 64, 0, 89, 0, 64, 64, 64, 0, 60, 38 } },
    { "LONG CYMBAL", { 9, 64, 64, 64, 64, 51, 114, 0, 64, 0, 13, 64, 64, 0, 60, 38 } },
    { "SOFT CYMBAL", { 27, 64, 64, 64, 64, 51, 64, 89, 64, 0, 64, 64, 64, 0, 76, 30 } },
    { "BRIGHT CYMBAL", { 15, 64, 64, 64, 64, 51, 64, 76, 64, 0, 64, 64, 64, 32, 76, 0 } },
    { "SOFT SIZZLE HAT", { 21, 64, 64, 40, 56, 51, 64, 0, 64, 0, 64, 64, 64, 13, 76, 0 } },
    { "SLOW CYMBAL", { 39, 64, 64, 64, 64, 127, 64, 0, 64, 0, 64, 64, 64, 0, 89, 0 } },
    { "LONG SIZZLE CYMBAL", { 45, 64, 64, 64, 56, 51, 64, 0, 64, 0, 64, 64, 64, 0, 76, 0 } },
    { "BRIGHT SPLASH CYMBAL", { 51, 110, 64, 36, 80, 51, 64, 0, 64, 0, 64, 64, 64, 30, 76, 0 } },
    { "BRIGHT CRASH CYMBAL", { 45, 64, 64, 60, 70, 51, 64, 0, 64, 30, 64, 64, 64, 0, 76, 0 } },
    { "BRIGHT LONG SIZZLE CYMBAL", { 100, 10, 64, 48, 30, 51, 64, 60, 64, 0, 64, 64, 64, 60, 76, 0 } },
    { "OPEN HAT 3", { 64, 110, 64, 50, 82, 51, 64, 0, 64, 0, 64, 64, 64, 0, 76, 0 } },
    { "DRIFTING CYMBAL", { 51, 20, 52, 110, 0, 51, 64, 0, 64, 0, 64, 64, 64, 0, 76, 0 } },
    { "DRIFTING CRASH CYMBAL", { 27, 64, 64, 72, 100, 51, 64, 70, 64, 0, 64, 64, 64, 0, 76, 0 } },
    { "PULSING CYMBAL", { 94, 30, 64, 30, 36, 51, 64, 0, 64, 0, 64, 64, 64, 70, 76, 0 } },
    { "SLOW SIZZLE CYMBAL", { 88, 64, 64, 50, 64, 120, 64, 0, 64, 0, 64, 64, 64, 0, 76, 0 } },
    { "SLOW SPLASH CYMBAL", { 88, 64, 64, 15, 50, 51, 64, 0, 0, 40, 64, 64, 64, 0, 76, 0 } },
};

// ULTRA SNARE: 20 presets, 16 bytes each
const Entry g_presets2818[] = {
    { "BRIGHT CRACK SNARE", { 6, 53, 40, 77, 64, 64, 70, 32, 64, 38, 0, 0, 0, 64, 0, 64 } },
    { "AIRY RING SNARE", { 96, 64, 76, 72, 70, 56, 80, 70, 56, 30, 0, 0, 0, 80, 0, 64 } },
    { "WARM ROOM SNARE", { 96, 58, 70, 58, 58, 54, 50, 92, 56, 38, 10, 0, 10, 70, 0, 64 } },
    { "TONAL RING SNARE", { 108, 70, 80, 40, 84, 60, 60, 60, 64, 24, 0, 0, 0, 64, 0, 64 } },
    { "SHARP ROOM SNARE", { 6, 66, 56, 74, 76, 74, 78, 90, 84, 40, 0, 0, 0, 70, 0, 64 } },
    { "FALLING RATTLE SNARE", { 108, 56, 84, 70, 30, 40, 60, 64, 64, 38, 0, 0, 0, 70, 0, 64 } },
    { "BRIGHT RATTLE SNARE", { 19, 68, 66, 84, 70, 44, 86, 56, 70, 38, 0, 0, 0, 70, 0, 64 } },
    { "SHORT BODY SNARE", { 6, 60, 30, 44, 70, 72, 60, 40, 70, 30, 50, 0, 0, 60, 40, 64 } },
    { "LOOSE TONE SNARE", { 96, 54, 80, 50, 36, 40, 56, 60, 56, 34, 0, 0, 0, 64, 0, 64 } },
    { "BRIGHT BODY SNARE", { 96, 70, 56, 46, 80, 70, 84, 50, 76, 30, 10, 0, 0, 64, 0, 64 } },
    { "CRISP SNAP SNARE", { 57, 68, 44, 82, 76, 86, 80, 48, 80, 40, 0, 0, 0, 64, 0, 64 } },
    { "SHARP SNAP SNARE", { 57, 72, 40, 78, 84, 84, 88, 44, 96, 44, 10, 0, 0, 64, 0, 64 } },
    { "HARD RING SNARE", { 6, 62, 72, 60, 90, 64, 68, 64, 96, 56, 0, 0, 20, 64, 0, 72 } },
    { "WIDE SNAP SNARE", { 57, 64, 50, 76, 70, 76, 74, 70, 70, 40, 0, 0, 0, 127, 0, 64 } },
    { "LOOSE ROOM SNARE", { 96, 56, 78, 64, 36, 42, 58, 96, 56, 38, 0, 0, 0, 90, 0, 64 } },
    { "LONG TONE SNARE", { 108, 62, 100, 50, 60, 50, 60, 64, 60, 30, 0, 0, 0, 70, 0, 64 } },
    { "TONAL SNARE", { 19, 66, 60, 48, 74, 64, 64, 56, 64, 30, 0, 0, 0, 64, 0, 64 } },
    { "AIRY SNARE", { 19, 64, 64, 84, 64, 56, 90, 76, 50, 40, 0, 0, 0, 90, 0, 64 } },
    { "GLASS SNARE", { 6, 78, 50, 70, 96, 82, 96, 48, 84, 44, 0, 0, 0, 64, 0, 64 } },
    { "SOFT SNARE", { 121, 58, 64, 64, 50, 48, 40, 50, 20, 30, 20, 0, 0, 64, 0, 56 } },
};
struct Set
{
    std::uint16_t kind;
    std::uint32_t bytes; // leading wide bytes a preset fixes: 8 or 16
    const Entry* presets;
    std::uint32_t count;
};

template <std::size_t N>
constexpr Set set (std::uint16_t kind, std::uint32_t bytes, const Entry (&presets)[N])
{
    return { kind, bytes, presets, (std::uint32_t) N };
}

const Set g_sets[] = {
    set (19, 8, g_presets19),
    set (38, 8, g_presets38),
    set (2003, 8, g_presets2003),
    set (2008, 8, g_presets2008),
    set (2806, 16, g_presets2806),
    set (2807, 8, g_presets2807),
    set (2808, 16, g_presets2808),
    set (2809, 16, g_presets2809),
    set (2810, 16, g_presets2810),
    set (2818, 16, g_presets2818),
};

const Set* setOf (std::uint16_t kind) noexcept
{
    for (const Set& s : g_sets)
        if (s.kind == kind)
            return &s;
    return nullptr;
}
} // namespace

unsigned count (std::uint16_t kind) noexcept
{
    const Set* s = setOf (kind);
    return s != nullptr ? s->count : 0u;
}

const char* name (std::uint16_t kind, unsigned index) noexcept
{
    const Set* s = setOf (kind);
    if (s == nullptr || index >= s->count)
        return "";
    return s->presets[index].name;
}

std::array<std::uint8_t, 328> preset (std::uint16_t kind, unsigned index, const std::array<std::uint8_t, 328>& defaults) noexcept
{
    std::array<std::uint8_t, 328> wide = defaults;
    const Set* s = setOf (kind);
    if (s == nullptr || index >= s->count)
        return wide;
    const Entry& e = s->presets[index];
    std::copy_n (e.bytes, std::min<std::uint32_t> (s->bytes, 16u), wide.begin());
    return wide;
}
} // namespace drumpresets
} // namespace engine
