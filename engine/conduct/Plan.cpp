#include "engine/conduct/Plan.h"

namespace engine::conductpattern
{
const char* roleName (Role role) noexcept
{
    constexpr const char* names[] = { "KICK", "SNARE", "HAT", "PERC", "BASS", "MELODIC", "TEXTURE" };
    const auto i = static_cast<unsigned> (role);
    return i < 7 ? names[i] : "UNKNOWN";
}

const char* kindName (Kind kind) noexcept
{
    constexpr const char* names[] = { "NONE",    "ACCENT", "GHOST",   "DOUBLE", "ANTICIPATE", "OMIT",
                                      "DISPLACE", "PUSH",  "RATCHET", "FILL",   "CLUSTER" };
    const auto i = static_cast<unsigned> (kind);
    return i < kKinds ? names[i] : "?";
}

const char* sourceName (Source source) noexcept
{
    constexpr const char* names[] = { "HOME", "RESTATED", "VARIED", "DEVELOPED", "FRESH", "HELD" };
    const auto i = static_cast<unsigned> (source);
    return i < 6 ? names[i] : "?";
}

const char* moveName (Move move) noexcept
{
    constexpr const char* names[] = { "", "TIDE", "SINK", "HOLLOW", "SCATTER", "TURN" };
    const auto i = static_cast<unsigned> (move);
    return i < 6 ? names[i] : "";
}

const char* movePhaseName (MovePhase phase) noexcept
{
    constexpr const char* names[] = { "", "WAITING", "APPROACH", "LANDING", "AFTER" };
    const auto i = static_cast<unsigned> (phase);
    return i < 5 ? names[i] : "";
}

const char* moveTagName (MoveTag tag) noexcept
{
    constexpr const char* names[] = { "",       "OUT",  "LAST BEAT OUT", "FILL",   "RATCHET",
                                      "FIELD UP", "ACCENT", "REST",       "HALF",   "PICKUP",
                                      "LEAD",   "HOME", "FRESH",         "FULL",   "DEVELOP" };
    const auto i = static_cast<unsigned> (tag);
    return i < 15 ? names[i] : "";
}

const char* letterName (Letter letter, bool prime) noexcept
{
    switch (letter)
    {
        case Letter::A: return prime ? "A'" : "A";
        case Letter::B: return prime ? "B'" : "B";
        case Letter::C: return prime ? "C'" : "C";
        default: return "H";
    }
}

MoveTag noteTag (std::uint16_t kinds, Role) noexcept
{
    const auto has = [kinds] (Kind k) { return ((kinds >> static_cast<unsigned> (k)) & 1u) != 0; };
    if (has (Kind::Omit))
        return MoveTag::Out;
    if (has (Kind::Ratchet))
        return MoveTag::Ratchet;
    if (has (Kind::Fill))
        return MoveTag::Fill;
    if (has (Kind::Anticipate))
        return MoveTag::Pickup;
    if (has (Kind::Accent))
        return MoveTag::Accent;
    return MoveTag::None;
}
} // namespace engine::conductpattern
