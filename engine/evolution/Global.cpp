#include "engine/evolution/Global.h"

#include "engine/evolution/Draws.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace evolution
{
namespace
{
using Operation = Pattern::Operation;

constexpr float kSlack = 0.0001f;

struct Candidate
{
    unsigned track = 0;
    Operation op = Operation::Birth;
    std::uint64_t seed = 0;
    float weight = 0.0f;
    float gain = 0.0f;
};

// The controls one track's mutations run with, scaled by its depth d (0..1].
Controls trackControls (const GlobalState& s, unsigned t, float d) noexcept
{
    Controls c;
    c.density = s.density;
    c.mutate = s.mutate * (0.65f * d + 0.35f);
    c.pitch = s.pitch * d * detail::clampf (s.pitchTrack[t], 0.0f, 1.0f);
    c.timing = s.timing * d;
    c.feel = s.feel;
    c.every = s.every;
    c.relate = s.relate;
    return c;
}
} // namespace

float allowedDistance (const GlobalState& s) noexcept
{
    const float e = s.evolve > 0.0f ? std::min (s.evolve, 1.0f) : 0.0f;
    const float m = detail::clampf (s.mutate, 0.0f, 1.0f);
    return e * e * (8.0f * m + 2.0f) * 8.0f;
}

float trackAllowance (const GlobalState& s, unsigned track) noexcept
{
    const float depth = s.depth[track % kTracks];
    const float d = depth > 0.0f ? std::min (depth, 1.0f) : 0.0f;
    return 0.5f * d * allowedDistance (s);
}

float distanceOf (const Patterns& patterns) noexcept
{
    float sum = 0.0f;
    for (const Pattern& p : patterns)
        sum += distanceOf (p);
    return sum;
}

unsigned globalBudget (float rate, std::uint64_t seed) noexcept
{
    const float v = 9.5f * std::pow (detail::clampf (rate, 0.0f, 1.0f), 1.6f);
    const float f = std::floor (v);
    const unsigned count = (unsigned) f + (v - f > draw::unit (draw::hash1 (seed)) ? 1u : 0u);
    return std::min (count, 10u);
}

float activityTarget (const Patterns& patterns, const GlobalState& s) noexcept
{
    float baseline = 0.0f, room = 0.0f;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        baseline += patterns[t].activity (true);
        if (s.depth[t] > 0.0f)
            room += patterns[t].room();
    }
    const float dn = detail::clampf (s.density, -1.0f, 1.0f);
    return dn >= 0.0f ? baseline + dn * 0.5f * room : baseline * (1.0f + 0.8f * dn);
}

Outcome evolveGlobal (Patterns& patterns, const GlobalState& s, const Context& context, Memory& memory) noexcept
{
    using namespace draw;
    Outcome outcome;

    // Homing: the track furthest over its allowance first; when every track is
    // within its own but the total is too high, shallow tracks come home first.
    std::array<float, kTracks> dist {}, allowance {};
    float total = 0.0f;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        dist[t] = distanceOf (patterns[t]);
        allowance[t] = trackAllowance (s, t);
        total += dist[t];
    }
    const float allowed = allowedDistance (s);
    outcome.before = total;
    outcome.allowed = allowed;

    std::array<bool, kTracks> stuck {};
    const unsigned attempts = context.atEpoch != 0 ? 16 : 8;
    for (unsigned attempt = 0; attempt < attempts; ++attempt)
    {
        int pick = -1;
        float worst = 0.0f;
        for (unsigned t = 0; t < kTracks; ++t)
        {
            const float excess = dist[t] - allowance[t];
            if (! stuck[t] && excess > kSlack && (pick < 0 || excess > worst))
            {
                pick = (int) t;
                worst = excess;
            }
        }
        if (pick < 0)
        {
            if (total <= allowed + kSlack)
                break;
            for (unsigned t = 0; t < kTracks; ++t)
            {
                if (stuck[t] || ! (dist[t] > 0.0f))
                    continue;
                const float urge = dist[t] * (1.5f - std::min (s.depth[t], 1.0f));
                if (pick < 0 || urge > worst)
                {
                    pick = (int) t;
                    worst = urge;
                }
            }
            if (pick < 0)
                break;
        }
        const unsigned t = (unsigned) pick;
        if (patterns[t].stepHome())
        {
            const float now = distanceOf (patterns[t]);
            total += now - dist[t];
            dist[t] = now;
            ++outcome.homed;
        }
        else
        {
            stuck[t] = true;
        }
    }

    // Growth, only at an epoch and only when nothing needed homing.
    if (outcome.homed == 0 && s.mutate > 0.0f && s.evolve > 0.0f && context.atEpoch != 0)
    {
        const std::uint64_t c1 = combine (context.seedA, context.seedB);
        const std::uint64_t s1 = hash1 (c1) ^ 0x5DEFCF747B5A008ull;
        const std::uint64_t c2 = combine (s1, context.epoch);
        const std::uint64_t seedS = hash1 (hash1 (hash1 (c2) ^ 0xDE8DB8FD50513DF5ull) ^ kClose);
        const unsigned units = globalBudget (s.mutate, seedS);

        const float target = activityTarget (patterns, s);
        float current = 0.0f;
        for (const Pattern& p : patterns)
            current += p.activity (false);

        Pattern scratch;
        for (unsigned u = 0; u < units; ++u)
        {
            std::array<Pattern::Occupancy, kTracks> occupancy {};
            {
                Pattern::Occupancy everyone {};
                for (const Pattern& p : patterns)
                    p.contributeOccupancy (everyone, 0.5f);
                for (unsigned t = 0; t < kTracks; ++t)
                {
                    occupancy[t] = everyone;
                    for (unsigned i = 0; i < kPatternSteps; ++i)
                        if (patterns[t].live[i].trig != 0)
                            occupancy[t][i] -= 0.5f;
                }
            }

            const float dev = target - current;
            const float z = dev / 0.3f;
            const float m = std::min (std::abs (z), 3.0f);
            const bool fuller = z > 0.5f, thinner = z < -0.5f, steady = ! fuller && ! thinner;
            std::array<float, Pattern::kOperations> opWeight {};
            opWeight[(unsigned) Operation::Birth] = fuller ? 1.0f + 1.2f * m : (thinner ? 0.15f : 1.0f);
            opWeight[(unsigned) Operation::Death] = fuller ? 0.15f : (thinner ? 3.0f * m + 1.0f : 1.0f);
            opWeight[(unsigned) Operation::Drift] = steady ? 6.0f : 2.0f;
            opWeight[(unsigned) Operation::Split] = fuller ? 2.2f * m : 0.0f;
            opWeight[(unsigned) Operation::Motif] = fuller ? m * (z >= 2.0f ? 2.4f : 0.6f) : 0.0f;
            const float k = steady ? 2.5f : 0.8f;

            std::array<Candidate, kTracks * Pattern::kOperations> candidates {};
            unsigned count = 0;
            float sum = 0.0f;
            for (unsigned t = 0; t < kTracks; ++t)
            {
                const float d = detail::clampf (s.depth[t], 0.0f, 1.0f);
                if (! (d > 0.0f) || patterns[t].dnaCount() == 0)
                    continue;
                const Controls controls = trackControls (s, t, d);
                opWeight[(unsigned) Operation::PitchNudge] = controls.pitch > 0.0f ? 3.0f * controls.pitch * k : 0.0f;
                opWeight[(unsigned) Operation::TimingNudge] = controls.timing > 0.0f ? 3.0f * controls.timing * k : 0.0f;
                const float liveActivity = patterns[t].activity (false);
                const float depthWeight = std::pow (d, 1.5f) / (memory.recent[t] + 1.0f);

                for (unsigned op = 0; op < Pattern::kOperations; ++op)
                {
                    if (! (opWeight[op] > 0.0f))
                        continue;
                    const std::uint64_t seed = hash1 (
                        hash1 (combine (combine (combine (c1, ((std::uint64_t) t << 32) + u), context.epoch),
                                        0x6F703300ull + op))
                        ^ kClose);
                    scratch = patterns[t];
                    if (! scratch.apply ((Operation) op, seed, controls, context.tempo, &occupancy[t]))
                        continue;
                    const float after = distanceOf (scratch);
                    const float diff = after - dist[t];
                    if (diff > 0.0f && (total + diff > allowed || after > allowance[t]))
                        continue;
                    const float gain = scratch.activity (false) - liveActivity;
                    const float fit
                        = detail::clampf (std::exp ((std::abs (dev) - std::abs (dev - gain)) / 0.3f), 0.2f, 5.0f);
                    float weight = opWeight[op] * depthWeight * fit;
                    if (diff > 0.0f)
                        weight *= std::exp (-0.25f * diff);
                    if (count < candidates.size())
                    {
                        candidates[count++] = { t, (Operation) op, seed, weight, gain };
                        sum += weight;
                    }
                }
            }
            if (count == 0 || ! (sum > 0.0f))
                break;

            const std::uint64_t d2 = combine (c1, (std::uint64_t) u + (254ull << 32));
            const std::uint64_t d3 = combine (d2, context.epoch);
            float r = unit (hash1 (hash1 (hash1 (hash1 (d3) ^ 0xA555B10F192987F4ull) ^ kClose))) * sum;
            unsigned chosen = count - 1;
            for (unsigned n = 0; n < count; ++n)
            {
                if (candidates[n].weight > r)
                {
                    chosen = n;
                    break;
                }
                r -= candidates[n].weight;
            }

            const Candidate& c = candidates[chosen];
            const float d = detail::clampf (s.depth[c.track], 0.0f, 1.0f);
            Pattern& real = patterns[c.track];
            if (real.apply (c.op, c.seed, trackControls (s, c.track, d), context.tempo, &occupancy[c.track]))
            {
                const float now = distanceOf (real);
                total += now - dist[c.track];
                dist[c.track] = now;
                current += c.gain;
                memory.recent[c.track] += 1.0f;
                ++outcome.grown;
                if (outcome.perTrack[c.track] < 255)
                    ++outcome.perTrack[c.track];
            }
        }
    }

    if (context.atEpoch != 0)
        for (float& r : memory.recent)
            r *= 0.6f;
    outcome.after = total;
    return outcome;
}
} // namespace evolution
} // namespace engine
