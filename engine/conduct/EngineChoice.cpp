// How the conduct engine invents material: every rewrite that the pattern and
// the depth allow is scored from the step readings, the role's suitability and
// the engine's fatigue, and one is drawn by weight. Runs on the audio thread:
// the candidates live in a fixed array on the stack.

#include "engine/conduct/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine::conductpattern
{
namespace
{
    constexpr unsigned kMaxCandidates = 128;

    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

    float smoothstep (float x) noexcept
    {
        const float t = clamp01 (x);
        return t * t * (3.0f - 2.0f * t);
    }

    struct Candidate
    {
        Kind kind;
        std::uint8_t from;
        std::uint8_t to;
        std::int8_t shift;
        float weight;
    };

    // The step a candidate's fatigue and claim count against.
    unsigned targetOf (Kind kind, unsigned from, unsigned to) noexcept
    {
        return (addsHit (kind) || kind == Kind::Displace) ? to : from;
    }

    // How well a displaced hit sits on its new step.
    float displaceWeight (Role role, unsigned t) noexcept
    {
        if (role == Role::Hat || role == Role::Texture)
            return 0.48f;
        if (t % 16 == 0)
            return 0.96f;
        if (t % 8 == 0)
            return 0.864f;
        if (t % 4 == 0)
            return 0.8f;
        return t % 2 == 0 ? 0.544f : 0.352f;
    }

    std::uint8_t velocityOf (float v, float lo, float hi) noexcept
    {
        return static_cast<std::uint8_t> (std::clamp (std::trunc (v), lo, hi));
    }
} // namespace

std::uint8_t Engine::barsFor (Kind kind, bool fillPhrase) noexcept
{
    if (fillPhrase || kind == Kind::Fill)
        return 8;
    if (kind == Kind::Ratchet)
        return random() >= 0.5f ? 10 : 8;
    const float u = random();
    if (u < 0.28f)
        return 15;
    if (u < 0.56f)
        return 10;
    if (u < 0.84f)
        return 14;
    return 12;
}

void Engine::choose (const Line& events, float depth, int sign, float energy, int count, bool fillPhrase,
                     Motif& motif, std::uint16_t& claimed, int passes) noexcept
{
    const float d = depth;
    const unsigned l = std::clamp (intelligence.length, 1u, 16u);
    const float rho = intelligence.density;
    const Role role = intelligence.role;

    const float boost = fillPhrase ? 1.6f : 1.0f;
    const int reach = d < 0.45f ? 1 : (d < 0.7f ? 2 : 3);
    const float strong = smoothstep ((d - 0.5f) / 0.45f);
    const float ghostRamp = smoothstep ((d - 0.02f) / 0.18f);
    const float doubleRamp = smoothstep ((d - 0.08f) / 0.22f);
    const float anticipateRamp = smoothstep ((d - 0.2f) / 0.25f);
    const float omitRamp = smoothstep ((d - 0.2f) / 0.3f);
    const float displaceRamp = smoothstep ((d - 0.3f) / 0.3f);
    const float pushRamp = smoothstep ((d - 0.35f) / 0.25f);
    const float clusterWeight = 0.7f * smoothstep ((d - 0.5f) / 0.3f);
    const float fillWeight = 1.2f * smoothstep ((d - 0.35f) / 0.35f) * (rho < 0.3f ? 1.3f : (rho > 0.6f ? 0.4f : 1.0f));
    const float ratchetWeight = (fillPhrase ? 0.96f : 0.42f) * (rho > 0.6f ? 0.7f : 1.0f);
    const bool fillRegion = d >= 0.35f && fillPhrase && l >= 8;
    const unsigned fillStart = l - l / 4;

    // Bias by direction, drive and energy.
    float fOmit = sign < 0 ? 1.5f : 1.0f;
    float fAdd = sign < 0 ? 0.6f : 1.2f;
    const bool gentleDrive = driven && std::fabs (drive) < 0.15f;
    const bool strongDrive = driven && std::fabs (drive) >= 0.15f;
    if (gentleDrive)
    {
        fOmit = 1.25f;
        fAdd = 0.9f;
    }
    if (rho > 0.6f)
        fAdd *= 0.25f;
    fAdd *= 0.3f * energy + 1.0f;

    const auto wrap = [l] (int s) { return static_cast<unsigned> (((s % static_cast<int> (l)) + static_cast<int> (l)) % static_cast<int> (l)); };

    for (int round = 0; round < count; ++round)
    {
        if (motif.count >= kMotifMutations)
            return;

        Candidate list[kMaxCandidates];
        unsigned n = 0;
        const auto isFree = [&] (unsigned t) { return ((claimed >> t) & 1u) == 0; };
        const auto isEmpty = [&] (unsigned t) { return events[t].hit == 0; };
        const auto offer = [&] (Kind kind, unsigned from, unsigned to, int shift, float base) {
            if (n >= kMaxCandidates || to >= 16)
                return;
            const unsigned target = targetOf (kind, from, to);
            float w = base * suitability (role, kind)
                      / (1.0f + kindFatigue[static_cast<unsigned> (kind)] + stepFatigue[target]);
            if (! (w > 0.0001f))
                return;
            if (addsHit (kind))
                w *= fAdd;
            else if (kind == Kind::Omit)
                w *= fOmit;
            if (strongDrive)
            {
                if (kind == Kind::Omit)
                    w *= 1.0f - drive;
                else if (kind == Kind::Accent || kind == Kind::Ratchet || addsHit (kind))
                    w *= 1.0f + drive;
            }
            if (driven && ! (w > 0.000001f))
                return;
            list[n++] = { kind, static_cast<std::uint8_t> (from), static_cast<std::uint8_t> (to),
                          static_cast<std::int8_t> (shift), w };
        };

        for (unsigned s = 0; s < l; ++s)
        {
            if (events[s].hit == 0)
                continue;
            const auto& r = intelligence.steps[s];
            const int si = static_cast<int> (s);
            const float orn = r.ornament;
            const float bo = r.body + r.ornament;
            const bool protectedDownbeat = s == 0 && intelligence.downbeat;
            float omitBase = (std::pow (1.0f - r.hold, 2.2f) * d * d + 0.35f * strong) * boost;
            if (protectedDownbeat)
                omitBase = d < 0.7f ? 0.0f : 0.04f * strong * boost;

            if (isFree (s))
                offer (Kind::Accent, s, s, 0, (0.4f * orn + 0.6f) * (1.2f - d));

            if (d >= 0.03f && ! fillPhrase)
                for (const int o : { -2, -1, 1, 2 })
                {
                    const unsigned t = wrap (si + o);
                    if (isEmpty (t) && isFree (t))
                        offer (Kind::Ghost, s, t, 0,
                               (1.0f - 0.8f * gravity (t)) * 0.9f * (1.0f - 0.7f * intelligence.steps[t].crowd)
                                   * ghostRamp * (std::abs (o) == 2 ? 0.7f : 1.0f));
                }

            if (d >= 0.08f)
                for (const int o : { 1, 2 })
                {
                    const unsigned t = wrap (si + o);
                    if (isEmpty (t) && isFree (t))
                        offer (Kind::Double, s, t, 0, (r.keep + 0.4f) * doubleRamp * (o == 1 ? 0.6f : 0.36f));
                }

            if (d >= 0.2f && r.anchor > 0.4f)
            {
                const unsigned t = wrap (si - 1);
                if (isEmpty (t) && isFree (t))
                    offer (Kind::Anticipate, s, t, 0, r.anchor * 0.9f * anticipateRamp * (s == 0 ? 1.4f : 1.0f));
            }

            if (d >= 0.2f && isFree (s) && ! fillPhrase)
            {
                float w = bo * omitRamp + 2.0f * omitBase;
                if (rho < 0.3f)
                    w *= d <= 0.7f ? 0.1f : 0.5f;
                if (rho > 0.6f)
                    w *= 1.8f;
                if (protectedDownbeat && d < 0.7f)
                    w = 0.0f;
                offer (Kind::Omit, s, s, 0, w);
            }

            if (d >= 0.3f && isFree (s) && ! fillPhrase)
                for (int o = -reach; o <= reach; ++o)
                {
                    if (o == 0)
                        continue;
                    const unsigned t = wrap (si + o);
                    if (isEmpty (t) && isFree (t))
                        offer (Kind::Displace, s, t, 0,
                               std::exp (-0.7f * static_cast<float> (std::abs (o) - 1)) * displaceWeight (role, t)
                                   * std::max (displaceRamp * bo, 3.0f * omitBase));
                }

            if (d >= 0.35f && isFree (s) && ! fillPhrase)
                offer (Kind::Push, s, s, 0, std::max (bo, 2.0f * omitBase) * 0.5f * pushRamp * (sign < 0 ? 1.3f : 1.0f));

            if (d >= (role == Role::Hat ? 0.15f : 0.4f) && isFree (s))
                offer (Kind::Ratchet, s, s, 0, (orn + 0.5f) * ratchetWeight);

            if (d >= 0.5f && intelligence.syncopation > 0.3f && r.push > 0.0f)
            {
                // The direction is drawn whether or not the step can take it.
                const int shift = random() < 0.5f ? -1 : 1;
                if (isFree (s) && ! fillPhrase)
                    offer (Kind::Cluster, s, s, shift, clusterWeight);
            }
        }

        if (fillRegion)
            for (unsigned t = fillStart; t < l; ++t)
            {
                if (! isEmpty (t) || ! isFree (t))
                    continue;
                for (unsigned k = 1; k <= l; ++k)
                {
                    const unsigned src = wrap (static_cast<int> (t) - static_cast<int> (k));
                    if (events[src].hit != 0)
                    {
                        offer (Kind::Fill, src, t, 0, fillWeight);
                        break;
                    }
                }
            }

        if (n == 0)
            return;

        // Draw by weight^1.5, walking the list in order.
        float sum = 0.0f;
        for (unsigned i = 0; i < n; ++i)
        {
            list[i].weight = std::pow (list[i].weight, 1.5f);
            sum += list[i].weight;
        }
        float r = random() * sum;
        unsigned chosen = n - 1;
        for (unsigned i = 0; i < n; ++i)
        {
            r -= list[i].weight;
            if (r <= 0.0f)
            {
                chosen = i;
                break;
            }
        }
        const Candidate& c = list[chosen];

        Mutation m;
        m.kind = c.kind;
        m.from = c.from;
        m.to = c.to;
        m.shift = c.shift;
        m.depth = d;
        const float v = events[c.from].velocity;
        switch (c.kind)
        {
            case Kind::Accent: m.velocity = velocityOf (v * (0.7f + 0.5f * random()), 20.0f, 127.0f); break;
            case Kind::Ghost: m.velocity = velocityOf (v * (0.3f + 0.2f * random()), 18.0f, 80.0f); break;
            case Kind::Double: m.velocity = velocityOf (v * (0.55f + 0.25f * random()), 25.0f, 110.0f); break;
            case Kind::Anticipate: m.velocity = velocityOf (v * (0.6f + 0.3f * random()), 30.0f, 120.0f); break;
            case Kind::Fill: m.velocity = velocityOf (v * (0.45f + 0.45f * random()), 25.0f, 120.0f); break;
            case Kind::Push:
                m.micro = static_cast<std::uint8_t> (14 + std::min (15, static_cast<int> (16.0f * random())));
                break;
            case Kind::Ratchet:
            {
                const int cap = d > 0.7f ? 2 : 1;
                const float span = d > 0.7f ? 3.0f : 2.0f;
                m.ratchet = static_cast<std::uint8_t> (2 + std::min (cap, static_cast<int> (random() * span)));
                break;
            }
            default: break; // OMIT, DISPLACE and CLUSTER draw nothing
        }

        const unsigned i = motif.count;
        motif.mutations[i] = m;
        if (passes >= 0)
            motif.passes[i] = static_cast<std::uint8_t> (passes);
        else if (passes == -2)
            motif.passes[i] = random() >= 0.5f ? 14 : 12;
        else
            motif.passes[i] = barsFor (c.kind, fillPhrase);
        motif.count = static_cast<std::uint8_t> (i + 1);

        const unsigned target = targetOf (c.kind, c.from, c.to);
        claimed = static_cast<std::uint16_t> (claimed | (1u << target));
        if (! addsHit (c.kind))
            claimed = static_cast<std::uint16_t> (claimed | (1u << c.from));
        kindFatigue[static_cast<unsigned> (c.kind)] += 1.0f;
        stepFatigue[target] += 1.0f;
    }
}
} // namespace engine::conductpattern
