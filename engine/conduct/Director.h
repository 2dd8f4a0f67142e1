#pragma once

// Sits between conduct mode and the conductor. Once per bar it latches the
// user's conduct settings per phrase of four bars, decides which tracks take
// part and how deep, chooses a lead, grows an intensity over rounds of cycles,
// lands the moves the user asks for (TIDE, SINK, HOLLOW, SCATTER, TURN) on the
// landing grid and schedules moves of its own. Its outputs are the completed
// plan, one Drive per track and a move phase with a display tag per track.
// Every random decision is a hash of the seed, so a seed replays the same
// choices. Runs on the audio thread: no allocation, no locks.

#include "engine/conduct/Conductor.h"
#include "engine/conduct/Plan.h"

#include <array>
#include <cstdint>

namespace engine::conductpattern
{
// One track as the director sees it, filled by the sequencer each bar.
struct DirectorTrack
{
    float motion = 0.0f;        // -1..1: magnitude how far conducting may go, sign the direction
    std::uint8_t turn = 0;      // the track has a trig, is audible and may play this bar
    Role role = Role::Unknown;
};

// What a track's conduct pass follows this bar.
struct Drive
{
    std::uint8_t on = 0;        // 1: follow this drive; 0: conduct by the track's own settings
    float amount = 0.0f;        // conduct depth, 0..1
    float drive = 0.0f;         // -1..1, direction and strength of the driven pass
    std::uint8_t rest = 0;      // 1: the track's steps do not trigger
    std::uint8_t absolute = 0;  // 1: amount as it is; 0: the track adds its own reach

    bool operator== (const Drive&) const = default;
};

// The user's conduct settings, written by conduct mode.
struct DirectorSettings
{
    std::uint8_t autoSteer = 0;   // 1: the director chooses depth and tracks
    float x = 0.0f;               // direction axis, -1..1
    float y = 0.0f;               // energy axis, 0..1
    std::uint8_t perTrack = 0;    // use trackX / trackY instead of x / y
    std::array<float, 16> trackX {};
    std::array<float, 16> trackY {};
    std::uint8_t moves = 0;       // automatic moves: 0 none, 1 sparse, 2 frequent
    std::uint8_t landing = 4;     // landing grid in bars: 1, 2, 4, 8 or 16
    std::int8_t lead = -1;        // the user's lead track, -1 none
    std::uint16_t held = 0;       // tracks held out of conducting
};

class Director
{
public:
    Director() noexcept { reset (1); }

    void reset (std::uint32_t seed) noexcept;

    // The landing grid in bars for a grid setting n: 1, 2, 4, 8 or 16.
    static unsigned landOf (unsigned n) noexcept;
    // The bar a request at position t (bars) lands on, on grid n or at the next bar.
    static std::int64_t landingFor (double t, unsigned n, bool now) noexcept;

    // A move request at position t in bars; asking the pending move again cancels it.
    void ask (Move m, double t, bool now) noexcept;

    float formY (std::uint16_t mask) const noexcept;
    static float arcOf (const Plan& p) noexcept;
    static float autoDepth (float motion, float y, float arc) noexcept;
    void scheduleAutomatic (const Plan& p, std::uint64_t bar) noexcept;

    // Plans a bar. depth and mask are the sequencer's: the strongest conduct
    // depth and the taking-part tracks.
    const Plan& plan (Conductor& conductor, std::uint64_t bar, float depth, std::uint16_t mask,
                      const std::array<DirectorTrack, 16>& tracks) noexcept;

    std::uint32_t hash (std::uint64_t a, std::uint64_t b) const noexcept;
    static float unit (std::uint32_t h) noexcept;

    std::uint32_t seed = 1;
    DirectorSettings live {};
    DirectorSettings applied {};
    std::array<float, 16> motion {};      // latched per phrase
    Plan planned {};                      // the plan of the last bar (what `plan` returns)
    std::int64_t lastBar = -1;
    std::uint64_t lastPhrase = ~std::uint64_t {};
    std::uint32_t lastCycle = ~std::uint32_t {};
    std::uint32_t round = 0;
    std::uint32_t rounds = 3;
    std::uint32_t set = 0;
    float intensity = 0.8f;
    float arc = 0.0f;
    std::int8_t autoLead = -1;
    std::array<std::uint64_t, 16> ledAt {};
    std::uint16_t activeMask = 0;
    std::uint16_t mask = 0;
    Move pending = Move::None;
    std::int64_t landingBar = 0;
    double askedAt = 0.0;
    bool automatic = false;
    Move active = Move::None;
    std::int64_t moveStart = 0;
    std::int64_t moveEnd = 0;
    Move landed = Move::None;
    std::int64_t landedAt = -1;
    std::array<Drive, 16> drives {};
    MovePhase phase = MovePhase::None;
    std::array<MoveTag, 16> tags {};

private:
    bool isHeld (unsigned track) const noexcept { return ((applied.held >> track) & 1u) != 0; }
    void driveTracks (std::int64_t bar, const std::array<DirectorTrack, 16>& tracks) noexcept;
    void tagTracks (std::int64_t bar, const std::array<DirectorTrack, 16>& tracks) noexcept;
};
} // namespace engine::conductpattern
