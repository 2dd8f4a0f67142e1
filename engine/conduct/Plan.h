#pragma once

// The automatic conductor's shared vocabulary: the role of a track, the kinds of
// rewrite, the sections of a form, the director's moves and their display tags,
// the conductor's view of one step (Event) and the per-pass plan that every
// track's conduct engine follows. Plain data and pure functions only.

#include <array>
#include <cstdint>

namespace engine::conductpattern
{
// What a track plays, as the conductor treats it. 7 (and above) is unknown.
enum class Role : std::uint8_t
{
    Kick = 0,
    Snare = 1,
    Hat = 2,
    Perc = 3,
    Bass = 4,
    Melodic = 5,
    Texture = 6,
    Unknown = 7
};

// A kind of rewrite of one step (or of a step and its neighbour).
enum class Kind : std::uint8_t
{
    None = 0,
    Accent = 1,
    Ghost = 2,
    Double = 3,
    Anticipate = 4,
    Omit = 5,
    Displace = 6,
    Push = 7,
    Ratchet = 8,
    Fill = 9,
    Cluster = 10
};
constexpr unsigned kKinds = 11;

// Section of a form: H is the home phrase that closes every cycle.
enum class Letter : std::uint8_t
{
    Home = 0,
    A = 1,
    B = 2,
    C = 3
};

// Where the motif a track plays in a phrase came from.
enum class Source : std::uint8_t
{
    Home = 0,
    Restated = 1,
    Varied = 2,
    Developed = 3,
    Fresh = 4,
    Held = 5
};

// A move device of the director.
enum class Move : std::uint8_t
{
    None = 0,
    Tide = 1,
    Sink = 2,
    Hollow = 3,
    Scatter = 4,
    Turn = 5
};

enum class MovePhase : std::uint8_t
{
    None = 0,
    Waiting = 1,
    Approach = 2,
    Landing = 3,
    After = 4
};

// What a track shows on the displays while a move approaches or runs.
enum class MoveTag : std::uint8_t
{
    None = 0,
    Out = 1,
    LastBeatOut = 2,
    Fill = 3,
    Ratchet = 4,
    FieldUp = 5,
    Accent = 6,
    Rest = 7,
    Half = 8,
    Pickup = 9,
    Lead = 10,
    Home = 11,
    Fresh = 12,
    Full = 13,
    Develop = 14
};

// The conductor's view of one step; a pattern is an array of 16. Entries at
// and after the pattern length stay at the defaults.
struct Event
{
    std::uint8_t hit = 0;        // 1 when the step sounds
    std::uint8_t velocity = 100;
    std::uint8_t ratchet = 1;

    bool operator== (const Event&) const = default;
};

using Line = std::array<Event, 16>;

// The plan of one pass: which section of which form cycle the phrase is in,
// who leads, who follows a section change, and what the director adds. The
// defaults are those of a conductor that was just reset.
struct Plan
{
    std::uint64_t phrase = 0;
    std::uint32_t cycle = 0;          // serial number of the form cycle
    std::uint32_t passInPhrase = 0;   // 0 .. phraseLength - 1
    std::uint32_t phraseLength = 4;   // passes per phrase, at least 1
    Letter letter = Letter::A;
    bool prime = false;               // the variant form of the section (A', B', C')
    bool lastSection = false;         // the last lettered section of the form
    bool nextDiffers = false;         // the next section's code differs from this one
    std::uint8_t variant = 0;         // 0, 1 or 2, drawn once per cycle
    std::int8_t lead = -1;            // lead track of the cycle, -1 for none
    std::uint16_t changers = 0xFFFF;  // bit per track: follows the section change
    std::uint8_t position = 0;        // index of the current section in the cycle
    std::uint8_t cycleLength = 1;     // sections plus the closing home phrase
    std::array<std::uint8_t, 8> form {}; // section codes: letter * 2 + prime
    bool active = false;              // conducting runs in this pass
    float intensity = 1.0f;           // the director's level for the round
    bool peak = false;                // last round of the director's set
    Move move = Move::None;           // move device to apply on this pass
    bool fresh = false;               // tracks invent new material in this phrase
    std::uint16_t held = 0;           // bit per track: held out of conducting
};

const char* roleName (Role role) noexcept;
const char* kindName (Kind kind) noexcept;
const char* sourceName (Source source) noexcept;
const char* moveName (Move move) noexcept;
const char* movePhaseName (MovePhase phase) noexcept;
const char* moveTagName (MoveTag tag) noexcept;

// "A", "A'", "B", "B'", "C", "C'"; "H" for any other letter.
const char* letterName (Letter letter, bool prime) noexcept;

// The display tag of a track from the kinds live after its last move pass (bit k
// for kind k); first match wins: OMIT, RATCHET, FILL, ANTICIPATE, ACCENT.
MoveTag noteTag (std::uint16_t kinds, Role role) noexcept;

// The kinds that add a hit on an empty step and leave their source sounding.
constexpr bool addsHit (Kind kind) noexcept
{
    return kind == Kind::Ghost || kind == Kind::Double || kind == Kind::Anticipate || kind == Kind::Fill;
}
} // namespace engine::conductpattern
