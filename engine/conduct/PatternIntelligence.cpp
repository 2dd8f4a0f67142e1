#include "engine/conduct/PatternIntelligence.h"

#include <algorithm>
#include <cstring>

namespace engine::conductpattern
{
namespace
{
    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

    float smoothstep (float x) noexcept
    {
        const float t = clamp01 (x);
        return t * t * (3.0f - 2.0f * t);
    }

    // How much a role's hits matter by default.
    float roleWeight (Role role) noexcept
    {
        switch (role)
        {
            case Role::Kick: return 1.0f;
            case Role::Snare: return 0.85f;
            case Role::Hat: return 0.35f;
            case Role::Perc: return 0.5f;
            case Role::Bass: return 0.9f;
            case Role::Melodic: return 0.7f;
            case Role::Texture: return 0.2f;
            default: return 0.5f;
        }
    }

    bool contains (const char* name, std::initializer_list<const char*> parts) noexcept
    {
        for (const char* part : parts)
            if (std::strstr (name, part) != nullptr)
                return true;
        return false;
    }
} // namespace

float gravity (unsigned step) noexcept
{
    if (step % 16 == 0)
        return 1.0f;
    if (step % 8 == 0)
        return 0.88f;
    if (step % 4 == 0)
        return 0.8f;
    return step % 2 == 0 ? 0.48f : 0.24f;
}

float suitability (Role role, Kind kind) noexcept
{
    // Rows KICK .. TEXTURE and a last row for every other role; columns ACCENT .. CLUSTER.
    static constexpr float table[8][10] = {
        { 0.8f, 0.5f, 0.9f, 1.0f, 0.6f, 0.35f, 0.2f, 0.15f, 0.8f, 0.3f },
        { 0.8f, 1.0f, 0.8f, 0.7f, 0.4f, 0.4f, 0.4f, 0.5f, 1.0f, 0.3f },
        { 1.0f, 0.5f, 0.8f, 0.3f, 1.0f, 0.5f, 0.6f, 1.0f, 0.6f, 0.5f },
        { 0.8f, 0.9f, 0.8f, 0.8f, 0.6f, 0.9f, 0.9f, 0.6f, 0.8f, 1.0f },
        { 0.7f, 0.4f, 0.6f, 1.0f, 0.6f, 0.6f, 0.5f, 0.2f, 0.7f, 0.6f },
        { 0.8f, 0.3f, 0.5f, 0.6f, 0.6f, 0.5f, 0.5f, 0.2f, 0.4f, 0.6f },
        { 0.9f, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f, 1.0f, 0.9f, 1.0f, 1.0f },
        { 0.8f, 0.7f, 0.8f, 0.8f, 0.6f, 0.6f, 0.6f, 0.5f, 0.8f, 0.6f },
    };
    const auto k = static_cast<unsigned> (kind);
    if (k == 0 || k >= kKinds)
        return 0.0f;
    const unsigned row = std::min (static_cast<unsigned> (role), 7u);
    return table[row][k - 1];
}

Role roleFromMachine (const char* name, bool pitched, std::uint8_t note) noexcept
{
    if (name == nullptr)
        return Role::Unknown;
    // Earlier rules win: a "BASS KICK" is a kick.
    if (contains (name, { "-BD", "-B2", "KICK" }))
        return Role::Kick;
    if (contains (name, { "-SD", "-CP", "SNARE", "CLAP", "SNARL" }))
        return Role::Snare;
    if (contains (name, { "-CH", "-OH", "-HH", "-CY", "HAT" }))
        return Role::Hat;
    if (contains (name, { "BASS", "ACID", "RUMBLE", "303" }))
        return Role::Bass;
    if (contains (name, { "VEDIZARU", "RURIVIZE", "FIELD", "VEIL", "SILT", "GURGLE", "ORGANISM", "SPECTRAL", "NOISE" }))
        return Role::Texture;
    if (contains (name, { "METAL", "MEMBRANE", "MODAL", "CHIRP", "-XT", "PERC", "TOM", "COIL", "KNOT" }))
        return Role::Perc;
    if (pitched)
        return note < 48 ? Role::Bass : Role::Melodic;
    return Role::Unknown;
}

PatternIntelligence analyse (const std::array<Event, 16>& steps, unsigned length, Role role) noexcept
{
    PatternIntelligence out;
    out.role = Role::Unknown;
    const unsigned n = std::clamp (length == 0 ? 1u : length, 1u, 16u);
    out.length = n;

    int h[16] {};
    unsigned total = 0;
    for (unsigned s = 0; s < n; ++s)
    {
        h[s] = steps[s].hit != 0 ? 1 : 0;
        total += static_cast<unsigned> (h[s]);
    }
    out.density = static_cast<float> (total) / static_cast<float> (n);
    if (total == 0)
    {
        out.role = role;
        return out;
    }
    const float totalF = static_cast<float> (total);
    const auto at = [&] (int s) { return h[((s % static_cast<int> (n)) + static_cast<int> (n)) % static_cast<int> (n)]; };

    // Self-similarity: the share of hits that sound again L steps later.
    const auto ratio = [&] (int lag) {
        int sum = 0;
        for (unsigned s = 0; s < n; ++s)
            if (h[s] != 0)
                sum += at (static_cast<int> (s) + lag);
        return static_cast<float> (sum) / totalF;
    };
    if (n >= 3)
    {
        float best = 0.0f;
        unsigned period = 0;
        if (const float r = ratio (2); r > 0.02f)
        {
            best = r;
            period = 2;
        }
        const struct
        {
            int lag;
            unsigned minLength;
        } lags[] = { { 3, 4 }, { 4, 5 }, { 6, 7 }, { 8, 9 } };
        for (const auto& l : lags)
        {
            if (n < l.minLength)
                continue;
            if (const float r = ratio (l.lag); r > best + 0.02f)
            {
                best = r;
                period = static_cast<unsigned> (l.lag);
            }
        }
        out.periodicity = best;
        out.period = best < 0.6f ? 0 : period;
    }

    // Anticipations: an off-beat hit leading into an empty, stronger step.
    unsigned syncopated = 0;
    for (unsigned s = 1; s < n; ++s)
    {
        if (h[s] == 0 || s % 4 == 0)
            continue;
        const unsigned next = (s + 1) % n;
        const float d = gravity (next) - gravity (s);
        if (d > 0.0f && h[next] == 0)
        {
            out.steps[s].push = std::min (1.0f, 1.4f * d);
            ++syncopated;
        }
    }
    out.syncopation = static_cast<float> (syncopated) / totalF;

    out.backbeat = (n >= 16 && h[4] != 0) ? static_cast<std::uint8_t> (h[12]) : 0;
    Role r = role;
    if (role == Role::Unknown)
    {
        if (out.density >= 0.5f)
            r = Role::Hat;
        else if (out.backbeat != 0 && h[0] == 0)
            r = Role::Snare;
        else if (h[0] == 0 || (out.period != 4 && out.period != 8))
            r = Role::Perc;
        else
            r = Role::Kick;
    }
    out.role = r;
    const float roleW = roleWeight (r);

    float anchorSum = 0.0f;
    unsigned anchors = 0;
    for (unsigned s = 0; s < n; ++s)
    {
        auto& reading = out.steps[s];
        const int si = static_cast<int> (s);
        reading.crowd = static_cast<float> (at (si - 2) + at (si - 1) + at (si + 1) + at (si + 2)) / 4.0f;
        if (h[s] == 0)
        {
            reading.weight = gravity (s);
            continue;
        }

        float j = gravity (s);
        if (r == Role::Hat)
            j = (s % 2 == 1) ? 0.45f : 0.6f;
        else if (r == Role::Snare && out.backbeat != 0)
            j = (s == 4 || s == 12) ? 1.0f : (s == 0 || s == 8) ? 0.6f : gravity (s);
        else if (r == Role::Kick)
            j = s == 0 ? 1.0f : (s % 4 == 0 ? std::max (0.9f, gravity (s)) : j);

        float k = 0.3f;
        if (out.period > 0)
        {
            int sum = 0;
            int count = 0;
            for (unsigned t = s % out.period; t < n; t += out.period)
            {
                sum += h[t];
                ++count;
            }
            k = static_cast<float> (sum) / static_cast<float> (count);
        }
        reading.support = k;
        if (r == Role::Perc || r == Role::Texture)
            j = (j + k) / 2.0f;
        if (r != Role::Hat && out.syncopation > 0.45f && s % 4 != 0)
            j = std::max (j, 0.7f);
        reading.weight = j;

        const float soft = steps[s].velocity < 60 ? 1.0f : 0.0f;
        float keep = clamp01 (0.3f * j + 0.3f * k + 0.2f * k * out.periodicity + 0.15f * roleW
                              + 0.05f * (1.0f - reading.crowd) - 0.25f * soft);
        if (total < 3)
            keep = clamp01 (keep + 0.2f);
        reading.keep = keep;
        reading.spare = clamp01 (0.3f * soft + 1.0f - keep);
        reading.hold = keep;
        reading.anchor = smoothstep (4.0f * (keep - 0.5f));
        reading.ornament = clamp01 ((0.45f - keep) / 0.3f);
        reading.body = clamp01 (1.0f - reading.anchor - reading.ornament);
        if (reading.anchor > 0.5f)
        {
            anchorSum += keep;
            ++anchors;
        }
    }
    out.anchorKeep = anchors > 0 ? anchorSum / static_cast<float> (anchors) : 0.0f;

    // A first hit that carries a kick, bass or periodic percussion line is protected.
    const bool downbeatRole = r == Role::Kick || r == Role::Bass || (r == Role::Perc && out.period != 0);
    if (h[0] != 0 && downbeatRole)
    {
        out.downbeat = out.steps[0].keep >= 0.55f;
        if (out.downbeat)
            out.steps[0].hold = std::max (out.steps[0].hold, 0.97f);
    }
    return out;
}
} // namespace engine::conductpattern
