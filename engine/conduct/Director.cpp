#include "engine/conduct/Director.h"

#include <algorithm>
#include <cmath>

namespace engine::conductpattern
{
namespace
{
    constexpr std::uint64_t kSaltRounds = 0x5EA5;
    constexpr std::uint64_t kSaltMoveChance = 0xA070;
    constexpr std::uint64_t kSaltMovePick = 0xA071;

    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }
    bool kickOrBass (Role role) noexcept { return role == Role::Kick || role == Role::Bass; }
    bool bit (std::uint16_t mask, unsigned i) noexcept { return ((mask >> i) & 1u) != 0; }

    // How many phrases since the track last led (0 when it leads later).
    float ageOf (std::uint64_t phrase, std::uint64_t ledAt) noexcept
    {
        return ledAt <= phrase ? static_cast<float> (phrase - ledAt) : 0.0f;
    }

    // What a move does on the bar before it lands.
    Move approachOf (Move m) noexcept
    {
        switch (m)
        {
            case Move::Tide: return Move::Tide;
            case Move::Sink: return Move::Hollow;
            case Move::Hollow: return Move::Sink;
            case Move::Scatter: return Move::Tide;
            case Move::Turn: return Move::Sink;
            default: return Move::None;
        }
    }
} // namespace

std::uint32_t Director::hash (std::uint64_t a, std::uint64_t b) const noexcept
{
    std::uint64_t x = (static_cast<std::uint64_t> (seed) * 0x9E3779B97F4A7C15ull) ^ (a * 0xBF58476D1CE4E5B9ull)
                      ^ (b * 0x94D049BB133111EBull);
    x ^= x >> 31;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    return static_cast<std::uint32_t> (x ^ (x >> 32));
}

float Director::unit (std::uint32_t h) noexcept
{
    return static_cast<float> (h >> 8) * (1.0f / 16777216.0f);
}

void Director::reset (std::uint32_t newSeed) noexcept
{
    seed = newSeed != 0 ? newSeed : 1;
    applied = live;
    motion = {};
    planned = Plan {};
    lastBar = -1;
    lastPhrase = ~std::uint64_t {};
    lastCycle = ~std::uint32_t {};
    round = 0;
    set = 0;
    rounds = 3 + hash (kSaltRounds, 0) % 3;
    intensity = 0.8f;
    arc = 0.0f;
    autoLead = -1;
    ledAt = {};
    activeMask = 0;
    mask = 0;
    pending = Move::None;
    landingBar = 0;
    askedAt = 0.0;
    automatic = false;
    active = Move::None;
    moveStart = 0;
    moveEnd = 0;
    landed = Move::None;
    landedAt = -1;
    drives = {};
    phase = MovePhase::None;
    tags = {};
}

unsigned Director::landOf (unsigned n) noexcept
{
    if (n <= 1)
        return 1;
    if (n == 2)
        return 2;
    if (n <= 5)
        return 4;
    if (n <= 11)
        return 8;
    return 16;
}

std::int64_t Director::landingFor (double t, unsigned n, bool now) noexcept
{
    const double at = std::max (0.0, t);
    if (now)
        return static_cast<std::int64_t> (std::floor (at)) + 1;
    const double grid = landOf (n);
    // The first grid line at least one bar ahead; the tiny bias keeps exact lines.
    return static_cast<std::int64_t> (std::ceil ((at + 1.0) / grid - 0.000000001) * grid);
}

void Director::ask (Move m, double t, bool now) noexcept
{
    const auto value = static_cast<unsigned> (m);
    if (value < 1 || value > 5)
        return;
    const double at = std::max (0.0, t);
    if (pending != Move::None && m == pending)
    {
        pending = Move::None;
        automatic = false;
        return;
    }
    if (m == Move::Hollow && pending == Move::None && active == Move::Hollow
        && static_cast<std::int64_t> (std::floor (at)) < moveEnd)
    {
        moveEnd += 4; // asking again keeps the hollow open longer
        return;
    }
    const std::int64_t bar = landingFor (at, live.landing, now);
    if (pending == Move::None)
        landingBar = bar;
    pending = m;
    askedAt = t;
    automatic = false;
}

float Director::formY (std::uint16_t tracks) const noexcept
{
    if (applied.perTrack == 0)
        return applied.y;
    float y = 0.0f;
    for (unsigned i = 0; i < 16; ++i)
        if (tracks == 0 || bit (tracks, i))
            y = std::max (y, applied.trackY[i]);
    return y;
}

float Director::arcOf (const Plan& p) noexcept
{
    if (! p.active || p.letter == Letter::Home || p.cycleLength <= 1)
        return 0.0f;
    const float span = std::max (1.0f, static_cast<float> (p.cycleLength) - 2.0f);
    const float x = std::min (1.0f, static_cast<float> (p.position) / span);
    return 0.45f + 0.55f * std::pow (x, 1.5f);
}

float Director::autoDepth (float trackMotion, float y, float arcLevel) noexcept
{
    const float g = y < 0.0f ? 0.25f : 0.75f * std::min (1.0f, y) + 0.25f;
    return clamp01 (std::fabs (trackMotion) * g * arcLevel);
}

void Director::scheduleAutomatic (const Plan& p, std::uint64_t bar) noexcept
{
    if (applied.moves == 0 || pending != Move::None || active != Move::None || ! p.active || p.cycleLength < 3)
        return;
    const float chance = applied.moves == 1 ? 0.3f : 0.7f;
    if (! (unit (hash (p.cycle, kSaltMoveChance)) < chance))
        return;

    Move candidates[5] = { Move::Tide, Move::Sink, Move::Scatter, Move::None, Move::None };
    unsigned count = 3;
    if (applied.moves >= 2 && formY (mask) > 0.6f)
    {
        candidates[count++] = Move::Hollow;
        candidates[count++] = Move::Turn;
    }
    const Move move = candidates[hash (p.cycle, kSaltMovePick) % count];

    // Aim at the peak's last section, else at the first change of letter.
    const unsigned sections = static_cast<unsigned> (p.cycleLength) - 1;
    int target = -1;
    if (p.peak)
        target = static_cast<int> (sections) - 1;
    else
        for (unsigned j = 1; j < sections && j < p.form.size(); ++j)
            if (p.form[j] / 2 != p.form[j - 1] / 2)
            {
                target = static_cast<int> (j);
                break;
            }
    if (target < 0)
        return;

    const auto b = static_cast<std::int64_t> (bar);
    const std::int64_t phraseStart = b / 4 * 4;
    const unsigned grid = landOf (applied.landing);
    std::int64_t first = -1;
    for (int j = target; j < static_cast<int> (sections); ++j)
    {
        const std::int64_t at = phraseStart + 4 * (j - static_cast<int> (p.position));
        if (grid < 8 || at % grid == 0)
        {
            first = at;
            break;
        }
    }
    if (first < 0 || first <= b)
        return;
    pending = move;
    landingBar = first;
    askedAt = static_cast<double> (bar);
    automatic = true;
}

const Plan& Director::plan (Conductor& conductor, std::uint64_t bar, float depth, std::uint16_t takingPart,
                            const std::array<DirectorTrack, 16>& tracks) noexcept
{
    const std::uint64_t phrase = bar / 4;
    const auto b = static_cast<std::int64_t> (bar);
    const bool newBar = b != lastBar;

    if (phrase == lastPhrase)
    {
        if (newBar)
        {
            // Within a phrase energy may only drop; holds, grid and moves follow at once.
            applied.y = std::min (applied.y, live.y);
            for (unsigned i = 0; i < 16; ++i)
                applied.trackY[i] = std::min (applied.trackY[i], live.trackY[i]);
            applied.perTrack = live.perTrack;
            applied.autoSteer = live.autoSteer;
            applied.moves = live.moves;
            applied.landing = live.landing;
            applied.held = static_cast<std::uint16_t> (applied.held | live.held);
            for (unsigned i = 0; i < 16; ++i)
            {
                const float m = tracks[i].motion;
                if (m * motion[i] < 0.0f)
                    motion[i] = 0.0f;
                else if (std::fabs (m) < std::fabs (motion[i]))
                    motion[i] = m;
            }
        }
    }
    else
    {
        activeMask = 0;
        for (unsigned i = 0; i < 16; ++i)
        {
            const float reach = drives[i].on != 0 ? drives[i].amount : std::fabs (motion[i]);
            if (reach >= 0.03f)
                activeMask = static_cast<std::uint16_t> (activeMask | (1u << i));
        }
        applied = live;
        for (unsigned i = 0; i < 16; ++i)
            motion[i] = tracks[i].motion;
    }

    if (newBar)
    {
        if (pending != Move::None && landingBar <= b)
        {
            active = pending;
            moveStart = landingBar;
            moveEnd = landingBar + 4;
            landed = pending;
            landedAt = landingBar;
            pending = Move::None;
            automatic = false;
        }
        if (active != Move::None && moveEnd <= b)
            active = Move::None;
        lastBar = b;
        lastPhrase = phrase;
    }

    std::uint16_t useMask = takingPart;
    float useDepth = depth;
    if (applied.autoSteer != 0)
    {
        useMask = 0;
        for (unsigned i = 0; i < 16; ++i)
            if (tracks[i].turn != 0 && std::fabs (motion[i]) >= 0.03f && ! isHeld (i))
                useMask = static_cast<std::uint16_t> (useMask | (1u << i));
        useDepth = useMask == 0 ? 0.0f : std::max (0.03f, formY (useMask));
    }
    mask = useMask;
    planned = conductor.at (phrase, static_cast<std::uint32_t> (bar % 4), 4, useDepth, useMask);
    planned.move = Move::None;
    planned.fresh = false;

    // Rounds of cycles make a set; the intensity climbs over the set.
    bool newCycle = false;
    if (planned.active && planned.cycle != lastCycle)
    {
        if (lastCycle != ~std::uint32_t {})
        {
            ++round;
            if (round >= rounds)
            {
                ++set;
                round = 0;
                rounds = 3 + hash (kSaltRounds, set) % 3;
            }
        }
        lastCycle = planned.cycle;
        intensity = 0.8f + 0.35f * static_cast<float> (round) / static_cast<float> (std::max (1u, rounds - 1));
        newCycle = true;
    }
    planned.intensity = intensity;
    planned.peak = round + 1 >= rounds;
    planned.held = applied.held;

    // Lead: the user's, else one the director picks per cycle.
    if (applied.lead >= 0 && applied.lead < 16 && ! isHeld (static_cast<unsigned> (applied.lead)))
        planned.lead = applied.lead;
    else if (applied.autoSteer != 0 && planned.active)
    {
        const bool redraw = newCycle || autoLead < 0 || ! bit (mask, static_cast<unsigned> (autoLead))
                            || isHeld (static_cast<unsigned> (autoLead));
        if (redraw)
        {
            int best = -1;
            float bestScore = 0.0f;
            for (unsigned i = 0; i < 16; ++i)
            {
                if (! bit (mask, i) || isHeld (i))
                    continue;
                const float score = (0.25f * ageOf (phrase, ledAt[i]) + 1.0f) * std::fabs (motion[i])
                                    + 0.001f * unit (hash (planned.cycle, i));
                if (best < 0 || score > bestScore)
                {
                    best = static_cast<int> (i);
                    bestScore = score;
                }
            }
            autoLead = static_cast<std::int8_t> (best);
            if (best >= 0)
                ledAt[static_cast<unsigned> (best)] = phrase;
        }
        if (autoLead >= 0)
            planned.lead = autoLead;
    }

    if (newCycle && planned.position == 0)
        scheduleAutomatic (planned, bar);

    // Move effects on the plan.
    const bool inWindow = active != Move::None && moveStart <= b && b < moveEnd;
    if (newBar && active == Move::Turn && b == moveStart)
    {
        // A turn hands the lead to the track that has waited longest.
        int best = -1;
        float bestScore = 0.0f;
        for (unsigned i = 0; i < 16; ++i)
        {
            if (tracks[i].turn == 0 || std::fabs (motion[i]) < 0.03f || isHeld (i) || static_cast<int> (i) == planned.lead)
                continue;
            const float score = ageOf (phrase, ledAt[i]) + 0.001f * unit (hash (phrase, i));
            if (best < 0 || score > bestScore)
            {
                best = static_cast<int> (i);
                bestScore = score;
            }
        }
        if (best >= 0)
        {
            autoLead = static_cast<std::int8_t> (best);
            ledAt[static_cast<unsigned> (best)] = phrase;
        }
    }
    if (inWindow && active == Move::Turn && autoLead >= 0)
        planned.lead = autoLead;
    if (pending != Move::None && b + 1 == landingBar)
        planned.move = approachOf (pending);
    if (inWindow && b == moveStart)
    {
        if (active == Move::Sink)
            planned.move = Move::Turn;
        else if (active == Move::Scatter)
            planned.move = Move::Scatter;
    }
    if (inWindow && (active == Move::Tide || active == Move::Turn))
        planned.fresh = moveStart % 4 == 0 && static_cast<std::uint64_t> (moveStart / 4) == phrase;
    if (inWindow && active == Move::Hollow && b == moveEnd - 1)
        planned.move = Move::Sink;

    arc = arcOf (planned) * intensity;
    driveTracks (b, tracks);
    tagTracks (b, tracks);
    return planned;
}

void Director::driveTracks (std::int64_t b, const std::array<DirectorTrack, 16>& tracks) noexcept
{
    const bool inWindow = active != Move::None && moveStart <= b && b < moveEnd;
    for (unsigned i = 0; i < 16; ++i)
    {
        const float m = motion[i];
        const float reach = std::fabs (m);
        const float s = m < 0.0f ? -1.0f : 1.0f;
        const float x = std::clamp (applied.perTrack != 0 ? applied.trackX[i] : applied.x, -1.0f, 1.0f);
        const float y = clamp01 (applied.perTrack != 0 ? applied.trackY[i] : applied.y);
        const float g = 0.75f * y + 0.25f;
        const bool held = isHeld (i);
        auto& d = drives[i];

        if (held)
            d = { 1, 0.0f, 0.0f, 0, 1 };
        else if (pending == Move::Tide)
            d = { 1, std::min (1.0f, reach), 1.0f, 0, 0 };
        else if (applied.autoSteer != 0)
            d = { 1, clamp01 (reach * g * arc), x * s, 0, 0 };
        else
            d = {};

        if (! inWindow)
            continue;
        const float dir = s * (applied.autoSteer != 0 ? x : 1.0f);
        const bool isLead = static_cast<int> (i) == planned.lead;
        switch (active)
        {
            case Move::Turn:
                if (held)
                    break;
                if (isLead)
                    d = { 1, std::min (1.0f, reach), dir, 0, 0 };
                else if (bit (activeMask, i))
                    d = { 1, 0.0f, dir, 0, 1 };
                else if (reach >= 0.03f)
                    d = { 1, clamp01 (reach * g), dir, 0, 0 };
                break;
            case Move::Sink:
                if (! held && isLead)
                    d = { 1, std::min (1.0f, reach), dir, 0, 0 };
                break;
            case Move::Hollow:
                // Only the melodic and textural tracks keep playing, at half depth.
                if (tracks[i].role == Role::Melodic || tracks[i].role == Role::Texture)
                {
                    if (held)
                        break;
                    if (d.on != 0)
                        d.amount *= 0.5f;
                    else
                        d = { 1, clamp01 (0.5f * reach), dir, 0, 0 };
                }
                else
                    d.rest = 1;
                break;
            default: break;
        }
    }
}

void Director::tagTracks (std::int64_t b, const std::array<DirectorTrack, 16>& tracks) noexcept
{
    phase = MovePhase::None;
    tags = {};
    const bool inWindow = active != Move::None && moveStart <= b && b < moveEnd;

    if (pending == Move::None)
    {
        if (! inWindow)
            return;
        phase = b == moveStart ? MovePhase::Landing : MovePhase::After;
        for (unsigned i = 0; i < 16; ++i)
        {
            const bool turn = tracks[i].turn != 0;
            const bool held = isHeld (i);
            const bool isLead = static_cast<int> (i) == planned.lead;
            const bool moving = std::fabs (motion[i]) >= 0.03f;
            auto& tag = tags[i];
            switch (active)
            {
                case Move::Tide:
                    if (turn && isLead && b == moveStart && planned.fresh)
                        tag = MoveTag::Fresh;
                    break;
                case Move::Sink:
                    if (turn && ! held && isLead)
                        tag = MoveTag::Full;
                    break;
                case Move::Hollow:
                    if (drives[i].rest != 0)
                        tag = MoveTag::Rest;
                    else if (! held)
                        tag = MoveTag::Half;
                    break;
                case Move::Turn:
                    if (! turn || held)
                        break;
                    if (isLead)
                        tag = MoveTag::Lead;
                    else if (drives[i].absolute != 0)
                        tag = MoveTag::Home;
                    else if (moving)
                        tag = MoveTag::Develop;
                    break;
                default: break;
            }
        }
        return;
    }

    if (b + 1 < landingBar && pending != Move::Tide)
    {
        phase = MovePhase::Waiting;
        return;
    }
    phase = MovePhase::Approach;
    for (unsigned i = 0; i < 16; ++i)
    {
        if (tracks[i].turn == 0 || isHeld (i))
            continue;
        if (pending == Move::Tide && std::fabs (motion[i]) >= 0.03f)
            tags[i] = MoveTag::Full;
        else if (pending == Move::Sink)
            tags[i] = kickOrBass (tracks[i].role) ? MoveTag::Out : MoveTag::FieldUp;
    }
}
} // namespace engine::conductpattern
