#pragma once

// Track chains: tracks linked one after another take turns, each playing its
// own number of bars, so a chain of a 2-bar and a 1-bar track repeats every
// three bars. A track that neither links nor is linked always plays. Pure
// reads: the audio thread plans bars with them and the message thread previews.

#include <array>
#include <cstdint>

namespace engine
{
namespace relations
{
constexpr unsigned kTracks = 8;
constexpr unsigned kMaxBars = 8;

// Where a track's turn lies in its chain's cycle, in bars.
struct Slot
{
    std::uint32_t start = 0; // the bar its turn starts at
    std::uint32_t cycle = 0; // bars of the whole chain; 0 = no chain
    std::uint32_t bars = 0;  // its own bars
};

class Relations
{
public:
    // The track that follows each track in its chain; negative (or above 7) = none.
    std::array<std::int8_t, kTracks> next { -1, -1, -1, -1, -1, -1, -1, -1 };
    // Bars each track plays per turn; 0 counts as 1, at most 8.
    std::array<std::uint8_t, kTracks> bars { 1, 1, 1, 1, 1, 1, 1, 1 };
    // Read at a chain's head for the whole chain: 1 its tracks mute apart, 0 together.
    std::array<std::uint8_t, kTracks> unlinked {};

    // Whether the track links to another or another links to it.
    bool linked (unsigned track) const noexcept;
    // Whether any track links.
    bool anyLinked() const noexcept;
    // The first track of the track's chain, following links backwards at most eight
    // times; of links that close a ring, the lowest track of the ring.
    unsigned head (unsigned track) const noexcept;
    // The track's turn in its chain; all zero for a track above 7 or outside any chain.
    Slot slot (unsigned track) const noexcept;
    // Whether the track plays in that bar.
    bool turn (unsigned track, std::uint64_t bar) const noexcept;
    // The tracks (bit k = track k) muted with the track: none above 7; the track
    // alone outside a chain or when its chain mutes apart; else the whole chain.
    std::uint8_t muteGroup (unsigned track) const noexcept;
    // A track's bars per turn, 1..8.
    unsigned barsOf (unsigned track) const noexcept;

private:
    int follower (unsigned track) const noexcept;
};
} // namespace relations
} // namespace engine
