#include "engine/core_tuning.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine::tuning
{
namespace
{
// ---------------------------------------------------------------------------
// Reading the texts

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kWordGaps = " \t\r\n\v\f";

std::string_view trim (std::string_view s)
{
    const auto first = s.find_first_not_of (kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of (kBlanks);
    return s.substr (first, last - first + 1);
}

// Lines end at "\n"; a line whose first character is "!" is a comment. The rest
// are trimmed; empty ones are kept only when asked (a scale's description may be
// empty). An empty remainder after the last line end is no line.
std::vector<std::string_view> splitLines (std::string_view text, bool keepEmpty)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto raw = text.substr (start, end - start);
        start = end + 1;

        if (! raw.empty() && raw.front() == '!')
            continue;
        const auto line = trim (raw);
        if (line.empty() && ! keepEmpty)
            continue;
        lines.push_back (line);
    }
    return lines;
}

// A decimal integer at the start of `s` (blanks and a "+" allowed before it);
// anything after the number is ignored. False when there is no number or it does
// not fit the type.
template <typename Int>
bool readLeadingInt (std::string_view s, Int& out)
{
    s = trim (s);
    if (! s.empty() && s.front() == '+')
        s.remove_prefix (1);
    Int value {};
    const auto [ptr, ec] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (ec != std::errc())
        return false;
    out = value;
    return true;
}

// A finite decimal number at the start of `s`, anything after it ignored; with
// `whole` the number must take up all of `s`.
bool readDecimal (std::string_view s, double& out, bool whole)
{
    s = trim (s);
    if (! s.empty() && s.front() == '+')
        s.remove_prefix (1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ! std::isfinite (value))
        return false;
    if (whole && ptr != s.data() + s.size())
        return false;
    out = value;
    return true;
}

std::string_view firstWord (std::string_view line)
{
    const auto start = line.find_first_not_of (kWordGaps);
    if (start == std::string_view::npos)
        return {};
    const auto end = line.find_first_of (kWordGaps, start);
    return line.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// One pitch in cents from the first word of a scale line: a value in cents when
// the word holds a ".", otherwise a ratio p/q or a whole number p, both above 0.
std::optional<double> readPitch (std::string_view line)
{
    const auto word = firstWord (line);
    if (word.empty())
        return std::nullopt;

    if (word.find ('.') != std::string_view::npos)
    {
        double cents = 0.0;
        if (! readDecimal (word, cents, true))
            return std::nullopt;
        return cents;
    }

    const auto slash = word.find ('/');
    const auto readPart = [] (std::string_view part, long long& out)
    {
        const auto [ptr, ec] = std::from_chars (part.data(), part.data() + part.size(), out);
        return ec == std::errc() && ptr == part.data() + part.size();
    };

    long long p = 0, q = 1;
    if (! readPart (word.substr (0, slash), p))
        return std::nullopt;
    if (slash != std::string_view::npos && ! readPart (word.substr (slash + 1), q))
        return std::nullopt;
    if (p <= 0 || q <= 0)
        return std::nullopt;
    return 1200.0 * std::log2 (static_cast<double> (p) / static_cast<double> (q));
}

long long floorDiv (long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// ---------------------------------------------------------------------------
// The keep list

// Why installed tables are never freed: a machine takes the pointer from
// current() and reads the table for a whole control block or longer, on any
// render thread, without telling anyone. No moment exists at which the message
// thread could know that a replaced table is unused, short of hazard marks in
// every machine, and freeing it at a guessed moment would be a use-after-free
// on the audio thread. So readers do one acquire load and nothing else (no lock,
// no allocation, no counter), and every installed table lives until the program
// ends. What that costs stays small: a table is a few hundred bytes and its two
// texts, and installing a tuning that is already kept publishes the kept table
// again instead of adding a copy, so the list grows only with the number of
// different tunings used in one run. The lock only serialises writers.
std::mutex g_keepLock;

struct KeepList
{
    std::vector<std::unique_ptr<const Table>> tables;

    ~KeepList()
    {
        // Static clean-up: nothing may find a freed table through the pointer.
        detail::g_current.store (nullptr, std::memory_order_release);
    }
};

KeepList& keepList()
{
    static KeepList list;
    return list;
}

bool sameTuning (const Table& a, const Table& b)
{
    return a.cents == b.cents && a.description == b.description && a.scaleText == b.scaleText
           && a.mappingText == b.mappingText;
}
} // namespace

bool Table::equal() const noexcept
{
    for (const float c : cents)
        if (! (std::fabs (c) <= 0.0001f))
            return false;
    return true;
}

bool fromScala (const std::string& scale, const std::string& mapping, Table& table, std::string& error)
{
    const auto fail = [&error] (std::string message)
    {
        error = std::move (message);
        return false;
    };

    // The scale: description, note count, pitches.
    const auto lines = splitLines (scale, true);
    if (lines.empty())
        return fail ("the scale file is empty");

    std::size_t at = 1;
    while (at < lines.size() && lines[at].empty())
        ++at;
    if (at >= lines.size())
        return fail ("the scale has no note count");

    long long count = 0;
    if (! readLeadingInt (lines[at], count) || count < 1 || count > kMaxNotes)
        return fail ("the scale's note count is not a number of notes");
    ++at;

    std::vector<double> pitches;
    pitches.reserve (static_cast<std::size_t> (count) + 1);
    pitches.push_back (0.0);
    for (; at < lines.size() && static_cast<long long> (pitches.size()) <= count; ++at)
    {
        if (lines[at].empty())
            continue;
        const auto pitch = readPitch (lines[at]);
        if (! pitch)
            return fail ("a pitch line cannot be read: " + std::string (lines[at]));
        pitches.push_back (*pitch);
    }
    if (static_cast<long long> (pitches.size()) <= count)
        return fail ("the scale has fewer pitches than it says");
    const double period = pitches.back();

    // The keyboard mapping, or the linear defaults.
    long long mapSize = 0;
    int firstNote = 0, lastNote = 127, middleNote = 60, referenceNote = 69, octaveDegree = 0;
    double referenceHz = 440.0;
    std::vector<int> entries;

    if (! mapping.empty())
    {
        const auto mapLines = splitLines (mapping, false);
        if (mapLines.size() < 7)
            return fail ("the keyboard mapping is too short");
        if (! readLeadingInt (mapLines[0], mapSize) || ! readLeadingInt (mapLines[1], firstNote)
            || ! readLeadingInt (mapLines[2], lastNote) || ! readLeadingInt (mapLines[3], middleNote)
            || ! readLeadingInt (mapLines[4], referenceNote) || ! readDecimal (mapLines[5], referenceHz, false)
            || ! readLeadingInt (mapLines[6], octaveDegree))
            return fail ("the keyboard mapping's numbers cannot be read");
        if (mapSize > kMaxMapSize)
            return fail ("the keyboard mapping has more than " + std::to_string (kMaxMapSize) + " keys");
        if (referenceHz <= 0.0)
            referenceHz = 440.0;

        if (mapSize >= 1)
        {
            entries.assign (static_cast<std::size_t> (mapSize), -1);
            for (std::size_t i = 0; i < entries.size() && 7 + i < mapLines.size(); ++i)
            {
                const auto line = mapLines[7 + i];
                int degree = -1;
                if (line != "x" && line != "X" && readLeadingInt (line, degree))
                    entries[i] = degree;
            }
        }
    }

    const double formalOctave = (mapSize < 1 || octaveDegree < 1 || octaveDegree > count)
                                    ? period
                                    : pitches[static_cast<std::size_t> (octaveDegree)];

    // The pitch in cents of a key, relative to the middle note; none when unmapped.
    const auto pitchOf = [&] (long long key) -> std::optional<double>
    {
        const long long d = key - middleNote;
        if (mapSize < 1)
        {
            const long long k = floorDiv (d, count);
            return static_cast<double> (k) * period + pitches[static_cast<std::size_t> (d - k * count)];
        }
        const long long k = floorDiv (d, mapSize);
        const int m = entries[static_cast<std::size_t> (d - k * mapSize)];
        if (m < 0 || m > count)
            return std::nullopt;
        return static_cast<double> (m / count) * period + static_cast<double> (k) * formalOctave
               + pitches[static_cast<std::size_t> (m % count)];
    };

    Table result;
    if (const auto referencePitch = pitchOf (referenceNote))
    {
        const double referenceCents = 1200.0 * std::log2 (referenceHz / 440.0);
        for (int n = 0; n < 128; ++n)
        {
            if (n < firstNote || n > lastNote)
                continue;
            const auto pitch = pitchOf (n);
            if (! pitch)
                continue;
            // 1200 x log2 (frequency / equal-tempered frequency), taken apart so that
            // no power is formed that could overflow on the way.
            const auto cents = static_cast<float> (referenceCents + (*pitch - *referencePitch)
                                                   - 100.0 * static_cast<double> (n - 69));
            // Only reachable with absurd values; an infinite or NaN offset would
            // silence or blow up every voice that plays the note.
            if (! std::isfinite (cents))
                return fail ("a pitch of the tuning is out of range");
            result.cents[static_cast<std::size_t> (n)] = cents;
        }
    }

    result.description = std::string (lines[0]);
    result.scaleText = scale;
    result.mappingText = mapping;
    table = std::move (result);
    return true;
}

void set (std::unique_ptr<Table> table)
{
    if (table == nullptr || table->equal())
    {
        detail::g_current.store (nullptr, std::memory_order_release);
        return;
    }

    const std::scoped_lock lock (g_keepLock);
    auto& kept = keepList().tables;
    for (const auto& t : kept)
    {
        if (sameTuning (*t, *table))
        {
            detail::g_current.store (t.get(), std::memory_order_release);
            return;
        }
    }
    kept.push_back (std::move (table));
    detail::g_current.store (kept.back().get(), std::memory_order_release);
}

const Table* currentTable() noexcept
{
    return detail::g_current.load (std::memory_order_acquire);
}
} // namespace engine::tuning
