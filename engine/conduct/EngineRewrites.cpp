// The conduct engine's rewrites of one pass: which of the current motif's
// mutations apply now, the turnaround at the end of a form, the rewrites of a
// director move, and the output that the track copies onto its steps. Runs on
// the audio thread; allocates nothing.

#include "engine/conduct/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine::conductpattern
{
namespace
{
    unsigned budgetFor (float depth) noexcept
    {
        const float b = std::trunc (8.0f * depth + 1.5f);
        return b > 0.0f ? static_cast<unsigned> (b) : 0u;
    }

    bool kickOrBass (Role role) noexcept { return role == Role::Kick || role == Role::Bass; }

    Mutation rewrite (Kind kind, unsigned from, unsigned to, unsigned velocity, unsigned ratchet = 1) noexcept
    {
        Mutation m;
        m.kind = kind;
        m.from = static_cast<std::uint8_t> (from);
        m.to = static_cast<std::uint8_t> (to);
        m.velocity = static_cast<std::uint8_t> (std::min (velocity, 127u));
        m.ratchet = static_cast<std::uint8_t> (ratchet);
        return m;
    }
} // namespace

bool Engine::fits (const Line& events, const Mutation& m, std::uint16_t claimed) const noexcept
{
    const unsigned l = intelligence.length;
    const auto kind = static_cast<unsigned> (m.kind);
    if (kind == 0 || kind >= kKinds || m.from >= l || m.to >= l || m.from >= 16 || m.to >= 16)
        return false;
    if (m.kind != Kind::Fill && events[m.from].hit == 0)
        return false;
    if ((addsHit (m.kind) || m.kind == Kind::Displace) && events[m.to].hit != 0)
        return false;
    if (((claimed >> m.to) & 1u) != 0)
        return false;
    if (m.to != m.from && ! addsHit (m.kind) && ((claimed >> m.from) & 1u) != 0)
        return false;
    return true;
}

bool Engine::add (const Mutation& m) noexcept
{
    for (auto& slot : slots)
    {
        if (slot.kind != Kind::None)
            continue;
        slot = m;
        if (m.to < 16)
            used = static_cast<std::uint16_t> (used | (1u << m.to));
        if (! addsHit (m.kind) && m.from < 16)
            used = static_cast<std::uint16_t> (used | (1u << m.from));
        return true;
    }
    return false;
}

bool Engine::tryAdd (const Line& events, const Mutation& m) noexcept
{
    return fits (events, m, used) && add (m);
}

void Engine::gather (const Line& events, const Plan& p, float depth) noexcept
{
    slots = {};
    used = 0;

    const bool lastPass = p.passInPhrase + 1 >= p.phraseLength;
    if (p.lastSection && lastPass)
    {
        device (events, p, depth);
        return;
    }
    if (current < 0 || current >= static_cast<int> (kMotifSlots))
        return;

    const unsigned quarter = p.phraseLength <= 1 ? 3u : std::min (3u, 4u * p.passInPhrase / p.phraseLength);
    unsigned budget = budgetFor (depth);
    const auto& motif = motifs[static_cast<unsigned> (current)];
    const unsigned l = intelligence.length;

    for (unsigned i = 0; i < motif.count && i < kMotifMutations; ++i)
    {
        const auto& m = motif.mutations[i];
        const unsigned mask = motif.passes[i];
        if (((mask >> quarter) & 1u) == 0)
            continue;
        // A last-pass-only figure leads into a different section.
        if (mask == 8 && ! (lastPass && p.nextDiffers))
            continue;

        float gate = 0.0f;
        switch (m.kind)
        {
            case Kind::Accent: gate = 0.0f; break;
            case Kind::Ghost: gate = 0.03f; break;
            case Kind::Double: gate = 0.08f; break;
            case Kind::Anticipate:
            case Kind::Omit: gate = 0.2f; break;
            case Kind::Displace: gate = 0.3f; break;
            case Kind::Push:
            case Kind::Fill: gate = 0.35f; break;
            case Kind::Ratchet: gate = intelligence.role == Role::Hat ? 0.15f : 0.4f; break;
            case Kind::Cluster: gate = 0.5f; break;
            default: continue;
        }
        if (depth < gate)
            continue;

        // The downbeat moves only late in a phrase and only at great depth.
        const bool movesDownbeat = m.from == 0
                                   && (m.kind == Kind::Omit || m.kind == Kind::Displace || m.kind == Kind::Push
                                       || m.kind == Kind::Cluster);
        if (movesDownbeat && (quarter == 0 || (intelligence.downbeat && depth < 0.9f)))
            continue;

        unsigned cost = 1;
        if (m.kind == Kind::Accent)
            cost = 0;
        else if (m.kind == Kind::Displace)
            cost = 2;
        else if (m.kind == Kind::Cluster)
        {
            cost = 0;
            for (unsigned k = 0; k < 4; ++k)
            {
                const unsigned c = (m.from + k) % l;
                if (events[c].hit != 0 && intelligence.steps[c].anchor < 0.6f)
                    cost += 2;
            }
        }
        if (cost > budget)
            continue;
        if (tryAdd (events, m))
            budget -= cost;
    }
}

void Engine::device (const Line& events, const Plan& p, float depth) noexcept
{
    turnaround (events, p, depth, p.variant);
}

void Engine::turnaround (const Line& events, const Plan& p, float depth, unsigned variant) noexcept
{
    const unsigned l = intelligence.length;
    int last = -1;
    for (unsigned s = l; s-- > 0;)
        if (events[s].hit != 0)
        {
            last = static_cast<int> (s);
            break;
        }
    if (last < 0)
        return;
    const auto lastStep = static_cast<unsigned> (last);
    const unsigned v = events[lastStep].velocity;
    unsigned budget = budgetFor (depth);
    const Role role = intelligence.role;
    const unsigned final = l - 1;

    const auto accentLast = [&] { tryAdd (events, rewrite (Kind::Accent, lastStep, lastStep, std::min (v, 105u) + 22u)); };

    if (depth < 0.2f)
    {
        accentLast();
        if (budget > 0 && events[final].hit == 0)
        {
            const unsigned ghost = static_cast<unsigned> (std::clamp (std::trunc (0.4f * static_cast<float> (v)), 18.0f, 60.0f));
            tryAdd (events, rewrite (Kind::Ghost, lastStep, final, ghost));
        }
        return;
    }

    const bool isLead = p.lead == -1 || p.lead == static_cast<int> (track);
    if (variant == 1)
        variant = role == Role::Hat ? 2 : ((depth >= 0.45f && kickOrBass (role)) ? 1 : 0);
    unsigned style = variant;
    if (kickOrBass (role) && ! isLead && variant == 0)
        style = 2;
    if (driven)
    {
        if (drive <= -0.15f)
            style = 1;
        else if (drive >= 0.15f && style == 1)
            style = 0;
    }

    if (style == 0)
    {
        const unsigned quarterLength = l / 4;
        if (role == Role::Hat || intelligence.density > 0.6f)
        {
            // A roll into the next form: the last two hits of the last quarter.
            unsigned made = 0;
            for (unsigned s = l; s-- > l - quarterLength && made < 2 && budget > 0;)
            {
                if (events[s].hit == 0)
                    continue;
                if (tryAdd (events, rewrite (Kind::Ratchet, s, s, 0, made == 0 ? 3u : 2u)))
                    --budget;
                ++made;
            }
        }
        else
        {
            // A fill run that swells over the last quarter.
            for (unsigned i = 0; i < quarterLength && budget > 0; ++i)
            {
                const unsigned t = l - quarterLength + i;
                if (events[t].hit != 0)
                    continue;
                int src = -1;
                for (unsigned k = 1; k <= l; ++k)
                {
                    const unsigned s = (t + l - k) % l;
                    if (events[s].hit != 0)
                    {
                        src = static_cast<int> (s);
                        break;
                    }
                }
                if (src < 0)
                    break;
                const float vs = events[static_cast<unsigned> (src)].velocity;
                const float scale = 0.5f * static_cast<float> (i + 1) / static_cast<float> (quarterLength) + 0.45f;
                const auto vel = static_cast<unsigned> (std::clamp (std::trunc (vs * scale), 25.0f, 120.0f));
                if (tryAdd (events, rewrite (Kind::Fill, static_cast<unsigned> (src), t, vel)))
                    --budget;
            }
        }
    }
    else if (style == 1)
    {
        // Drop out from the end; the first step always stays.
        for (unsigned s = final; s >= 1 && budget > 0; --s)
            if (events[s].hit != 0 && tryAdd (events, rewrite (Kind::Omit, s, s, 0)))
                --budget;
    }
    else
    {
        accentLast();
        if (events[final].hit == 0 && budget > 0)
        {
            const unsigned src = events[0].hit != 0 ? 0u : lastStep;
            tryAdd (events, rewrite (Kind::Anticipate, src, final, std::min (120u, 3u * events[src].velocity / 4u)));
        }
    }
}

void Engine::moveDevice (const Line& events, const Plan& p) noexcept
{
    const unsigned l = intelligence.length;
    const Role role = intelligence.role;
    switch (p.move)
    {
        case Move::Tide: turnaround (events, p, 1.0f, 0); break;
        case Move::Sink: turnaround (events, p, 1.0f, 2); break;
        case Move::Hollow:
            if (kickOrBass (role))
                for (unsigned s = l / 2; s < l; ++s)
                    if (events[s].hit != 0)
                        tryAdd (events, rewrite (Kind::Omit, s, s, 0));
            break;
        case Move::Turn:
            if (! kickOrBass (role))
                break;
            [[fallthrough]];
        case Move::Scatter:
            if (events[0].hit != 0)
                tryAdd (events, rewrite (Kind::Accent, 0, 0, std::min<unsigned> (events[0].velocity, 100u) + 27u));
            break;
        default: break;
    }
}

void Engine::build (const Line& events) noexcept
{
    output.reset();
    const unsigned l = intelligence.length;
    // The first write of a step starts from the pattern.
    const auto touch = [&] (unsigned s) -> OutStep& {
        auto& o = output.steps[s];
        if (((output.touched >> s) & 1u) == 0)
        {
            o = OutStep { events[s].hit, events[s].velocity, events[s].ratchet, 0, 0xFF, 0 };
            output.touched = static_cast<std::uint16_t> (output.touched | (1u << s));
        }
        return o;
    };
    const auto isTouched = [&] (unsigned s) { return ((output.touched >> s) & 1u) != 0; };

    for (const auto& m : slots)
    {
        if (m.kind == Kind::None || m.from >= l || m.to >= l)
            continue;
        switch (m.kind)
        {
            case Kind::Accent: touch (m.from).velocity = m.velocity; break;
            case Kind::Ghost:
            case Kind::Double:
            case Kind::Anticipate:
            case Kind::Fill:
            {
                auto& o = touch (m.to);
                o.hit = 1;
                o.velocity = m.velocity;
                o.ratchet = 1;
                o.origin = m.from;
                break;
            }
            case Kind::Omit: touch (m.from).hit = 0; break;
            case Kind::Displace:
            {
                touch (m.from).hit = 0;
                auto& o = touch (m.to);
                o.hit = 1;
                o.velocity = events[m.from].velocity;
                o.ratchet = events[m.from].ratchet;
                o.origin = m.from;
                break;
            }
            case Kind::Push:
            {
                auto& o = touch (m.from);
                o.micro = m.micro;
                o.pushed = 1;
                break;
            }
            case Kind::Ratchet: touch (m.from).ratchet = m.ratchet; break;
            case Kind::Cluster:
                // Loose hits of the group slide one step together.
                for (unsigned k = 0; k < 4; ++k)
                {
                    const unsigned c = (m.from + k) % l;
                    if (events[c].hit == 0 || intelligence.steps[c].anchor >= 0.6f || isTouched (c))
                        continue;
                    const unsigned t = static_cast<unsigned> ((static_cast<int> (c) + m.shift + static_cast<int> (l)) % static_cast<int> (l));
                    if (events[t].hit != 0 || isTouched (t))
                        continue;
                    touch (c).hit = 0;
                    auto& o = touch (t);
                    o.hit = 1;
                    o.velocity = events[c].velocity;
                    o.ratchet = events[c].ratchet;
                    o.origin = static_cast<std::uint8_t> (c);
                }
                break;
            default: break;
        }
    }
}
} // namespace engine::conductpattern
