#pragma once

// Scala tuning: a scale (.scl) and an optional keyboard mapping (.kbm) turned
// into one offset in cents per MIDI note. One table is current for the whole
// program; machines read it on the audio and render threads without locking.

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace engine::tuning
{
// The largest note count a scale may give.
constexpr int kMaxNotes = 1024;

// The largest keyboard-mapping size accepted. The size is read from the file, and
// the entries are held in memory, so a larger map is refused instead of allocated.
constexpr int kMaxMapSize = 1024;

struct Table
{
    // For MIDI note n, the offset in cents of its frequency from twelve-tone equal
    // temperament with A4 (note 69) = 440 Hz; 0 for keys the mapping leaves
    // unmapped or outside its note range.
    std::array<float, 128> cents {};
    std::string description;  // the scale file's description line
    std::string scaleText;    // the whole .scl text, unchanged
    std::string mappingText;  // the whole .kbm text, unchanged (empty when none)

    // True when every offset is within 0.0001 cents of equal temperament.
    bool equal() const noexcept;
};

// Parses a scale text and a mapping text (which may be empty) into `table`.
// On failure returns false with a message in `error` and leaves `table` as it was.
bool fromScala (const std::string& scale, const std::string& mapping, Table& table, std::string& error);

// Installs a table as the current tuning, taking ownership. A null or equal table
// makes the tuning equal temperament (no current table). Message thread only.
void set (std::unique_ptr<Table> table);

// The current table with its texts, or null for equal temperament. Tables stay
// valid until the program ends, so the pointer may be kept.
const Table* currentTable() noexcept;

// A further offset in cents that the engine sets on a render thread while it
// renders a track; every lookup adds it. 0 on threads that render no track.
inline thread_local float t_trackCents = 0.0f;

namespace detail
{
    inline std::atomic<const Table*> g_current { nullptr };
}

// The current table's 128 offsets in cents, or null for equal temperament.
// Wait-free: one atomic load.
inline const float* current() noexcept
{
    const Table* t = detail::g_current.load (std::memory_order_acquire);
    return t != nullptr ? t->cents.data() : nullptr;
}

// The offset in cents for a fractional note: the current table interpolated
// linearly between neighbouring notes, plus the track offset. The note is clamped
// to 0..127 (a NaN reads note 0), so nothing outside the table is read.
inline float centsAt (float note) noexcept
{
    const float* t = current();
    if (t == nullptr)
        return t_trackCents;

    const float b = note >= 0.0f ? (note < 127.0f ? note : 127.0f) : 0.0f;
    const int i = static_cast<int> (b);
    const int j = (i < 126 ? i : 126) + 1;
    return t[i] + (t[j] - t[i]) * (b - static_cast<float> (i)) + t_trackCents;
}
} // namespace engine::tuning
