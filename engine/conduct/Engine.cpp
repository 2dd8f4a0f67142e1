#include "engine/conduct/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine::conductpattern
{
namespace
{
    constexpr std::uint64_t kUnknown = ~std::uint64_t {};

    unsigned clampLength (unsigned length) noexcept { return std::clamp (length == 0 ? 1u : length, 1u, 16u); }

    void bumpUses (Motif& m) noexcept
    {
        if (m.uses < 255)
            ++m.uses;
    }

    // Removes mutation i; later ones shift down with their masks.
    void removeAt (Motif& m, unsigned i) noexcept
    {
        if (i >= m.count)
            return;
        for (unsigned k = i; k + 1 < m.count; ++k)
        {
            m.mutations[k] = m.mutations[k + 1];
            m.passes[k] = m.passes[k + 1];
        }
        m.count = static_cast<std::uint8_t> (m.count - 1);
        m.mutations[m.count] = Mutation {};
        m.passes[m.count] = 0;
    }
} // namespace

Engine::Engine() noexcept
{
    reset (0x9E3779B9u);
    conductor.reset (1);
    plan = Plan {};
}

void Engine::reset (std::uint32_t newSeed) noexcept
{
    seed = newSeed != 0 ? newSeed : 0x9E3779B9u;
    intelligence = PatternIntelligence {};
    patternHash = kUnknown;
    slots = {};
    kindFatigue = {};
    stepFatigue = {};
    output.reset();
    used = 0;
    driven = false;
    drive = 0.0f;
    motifs = {};
    letterMotif = { -1, -1, -1 };
    primeMotif = { -1, -1, -1 };
    previousMotif = { -1, -1, -1 };
    current = -1;
    source = Source::Home;
    nextId = 1;
    phrase = kUnknown;
    cycle = ~std::uint32_t {};
    freshStart = true;
    track = 0;
    lastPass = kUnknown;
    conductor.reset (newSeed * 0x9E3779B1u + 1u);
    plan = Plan {};
}

void Engine::clear() noexcept
{
    slots = {};
    output.reset();
    used = 0;
    current = -1;
    source = Source::Home;
}

unsigned Engine::liveCount() const noexcept
{
    unsigned n = 0;
    for (const auto& m : slots)
        if (m.kind != Kind::None)
            ++n;
    return n;
}

float Engine::random() noexcept
{
    std::uint32_t x = seed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    seed = x;
    return static_cast<float> (x >> 8) * (1.0f / 16777216.0f);
}

unsigned Engine::pick (unsigned n) noexcept
{
    if (n == 0)
        return 0;
    return std::min (n - 1, static_cast<unsigned> (static_cast<float> (n) * random()));
}

std::uint64_t Engine::hashPattern (const Line& events, unsigned length, Role role) noexcept
{
    std::uint64_t h = 0x14650FB0739D0383ull ^ (static_cast<std::uint64_t> (role) << 56)
                      ^ (static_cast<std::uint64_t> (length) << 40);
    for (const auto& e : events)
    {
        const std::uint64_t v = static_cast<std::uint64_t> (e.hit) + 2u * e.velocity
                                + (static_cast<std::uint64_t> (e.ratchet) << 9);
        h = (h ^ v) * 0x100000001B3ull;
    }
    return h;
}

const Output& Engine::pass (const Line& events, unsigned length, Role role, float depth, float energy,
                            std::uint64_t passNumber) noexcept
{
    // Phrases of about four bars of sixteenths: 4 passes of 16 steps, 8 of 8.
    const unsigned l = clampLength (length);
    const auto n = static_cast<std::uint32_t> (std::clamp (std::lround (64.0f / static_cast<float> (l)), 1l, 16l));
    const float magnitude = std::fabs (depth);
    plan = conductor.at (passNumber / n, static_cast<std::uint32_t> (passNumber % n), n, magnitude, 1);
    plan.lead = 0;
    driven = false;
    return run (events, length, role, std::min (1.0f, magnitude), depth >= 0.0f ? 1 : -1, energy, passNumber, plan, 0);
}

const Output& Engine::pass (const Line& events, unsigned length, Role role, float depth, float energy,
                            std::uint64_t passNumber, const Plan& shellPlan, unsigned trackIndex) noexcept
{
    driven = false;
    return run (events, length, role, std::min (1.0f, std::fabs (depth)), depth >= 0.0f ? 1 : -1, energy, passNumber,
                shellPlan, trackIndex);
}

const Output& Engine::pass (const Line& events, unsigned length, Role role, float depth, float energy,
                            std::uint64_t passNumber, const Plan& shellPlan, unsigned trackIndex,
                            float trackDrive) noexcept
{
    driven = true;
    drive = std::clamp (trackDrive, -1.0f, 1.0f);
    return run (events, length, role, std::min (1.0f, std::fabs (depth)), drive >= 0.0f ? 1 : -1, energy, passNumber,
                shellPlan, trackIndex);
}

const Output& Engine::run (const Line& events, unsigned length, Role role, float depth, int sign, float energy,
                           std::uint64_t passNumber, const Plan& p, unsigned trackIndex) noexcept
{
    track = trackIndex;
    energy = std::clamp (energy, -1.0f, 1.0f);
    const unsigned l = clampLength (length);

    if (const auto h = hashPattern (events, l, role); h != patternHash)
    {
        intelligence = analyse (events, l, role);
        patternHash = h;
    }

    const bool heldOut = trackIndex < 16 && ((p.held >> trackIndex) & 1u) != 0;
    const bool moveActs = p.move != Move::None && ! heldOut && intelligence.density > 0.0f;

    // The phrase starts afresh after an inactive stretch, otherwise on a new
    // phrase or cycle of the plan.
    const auto enterPhrase = [&] {
        if (freshStart)
        {
            freshStart = false;
            startPhrase (events, depth, sign, energy, p, trackIndex, true);
        }
        else if (p.phrase != phrase || p.cycle != cycle)
            startPhrase (events, depth, sign, energy, p, trackIndex, false);
    };

    if (! moveActs)
    {
        if (! (depth >= 0.03f) || intelligence.density <= 0.0f || ! p.active)
        {
            clear();
            freshStart = true;
        }
        else
        {
            enterPhrase();
            gather (events, p, depth);
            build (events);
        }
    }
    else
    {
        if (p.active)
            enterPhrase();
        freshStart = false;
        slots = {};
        used = 0;
        moveDevice (events, p);
        build (events);
    }
    lastPass = passNumber;
    return output;
}

bool Engine::usable (int slot) const noexcept
{
    return slot >= 0 && slot < static_cast<int> (kMotifSlots) && motifs[static_cast<unsigned> (slot)].id != 0
           && motifs[static_cast<unsigned> (slot)].hash == patternHash;
}

bool Engine::isLetterEntry (int slot) const noexcept
{
    for (unsigned i = 0; i < 3; ++i)
        if (letterMotif[i] == slot || primeMotif[i] == slot)
            return true;
    return false;
}

void Engine::startPhrase (const Line& events, float depth, int sign, float energy, const Plan& p, unsigned trackIndex,
                          bool restart) noexcept
{
    phrase = p.phrase;
    if (p.cycle != cycle)
    {
        cycle = p.cycle;
        previousMotif = letterMotif;
        letterMotif = { -1, -1, -1 };
        primeMotif = { -1, -1, -1 };
        ageOut();
        for (auto& m : previousMotif)
            if (m >= 0 && motifs[static_cast<unsigned> (m)].id == 0)
                m = -1;
    }
    if (p.letter == Letter::Home || static_cast<unsigned> (p.letter) > 3)
    {
        current = -1;
        source = Source::Home;
        return;
    }

    const bool isLead = p.lead < 0 || static_cast<int> (trackIndex) == p.lead;
    const bool changes = trackIndex < 16 && ((p.changers >> trackIndex) & 1u) != 0;
    if (! restart && ! isLead && ! changes)
    {
        // A track that does not follow the section change keeps its motif.
        if (current < 0)
        {
            source = Source::Home;
            return;
        }
        if (usable (current))
        {
            auto& m = motifs[static_cast<unsigned> (current)];
            m.lastUsed = phrase;
            bumpUses (m);
            source = Source::Held;
            return;
        }
    }

    const int li = std::min (2, static_cast<int> (p.letter) - 1);
    int m;
    if (p.fresh && isLead)
    {
        m = invent (events, depth, sign, energy, true, li);
        if (m >= 0)
        {
            source = Source::Fresh;
            letterMotif[static_cast<unsigned> (li)] = static_cast<std::int8_t> (m);
        }
    }
    else
        m = motifFor (events, li, p.prime, depth, sign, energy, isLead);

    if (m < 0)
    {
        current = -1;
        source = Source::Home;
        return;
    }
    current = m;
    auto& motif = motifs[static_cast<unsigned> (m)];
    motif.lastUsed = phrase;
    bumpUses (motif);
}

int Engine::motifFor (const Line& events, int li, bool prime, float depth, int sign, float energy, bool lead) noexcept
{
    const auto l = static_cast<unsigned> (li);
    if (prime && lead)
    {
        if (usable (primeMotif[l]))
        {
            source = Source::Restated;
            return primeMotif[l];
        }
        const int base = motifFor (events, li, false, depth, sign, energy, true);
        if (base < 0)
            return -1;
        const int v = vary (events, base, depth, sign, energy);
        primeMotif[l] = static_cast<std::int8_t> (v);
        source = v == base ? Source::Restated : Source::Varied;
        return v;
    }

    if (usable (letterMotif[l]))
    {
        source = Source::Restated;
        return letterMotif[l];
    }

    const float p = lead ? 0.6f * depth + 0.05f : 0.4f * depth + 0.03f;
    if (li > 0 && usable (letterMotif[0]) && random() < 0.45f)
    {
        const int m = develop (events, letterMotif[0], depth, sign, energy);
        source = Source::Developed;
        if (m >= 0)
        {
            letterMotif[l] = static_cast<std::int8_t> (m);
            return m;
        }
    }
    if (random() >= p)
    {
        const int m = restateCandidate (li, depth);
        source = Source::Restated;
        if (m >= 0)
        {
            letterMotif[l] = static_cast<std::int8_t> (m);
            return m;
        }
    }
    const int m = invent (events, depth, sign, energy, lead, li);
    source = m >= 0 ? Source::Fresh : Source::Home;
    letterMotif[l] = static_cast<std::int8_t> (m);
    return m;
}

int Engine::invent (const Line& events, float depth, int sign, float energy, bool lead, int li) noexcept
{
    for (auto& f : kindFatigue)
        f *= 0.6f;
    for (auto& f : stepFatigue)
        f *= 0.6f;

    Motif motif;
    std::uint16_t mask = 0;
    const float raw = (0.35f * energy + 1.0f) * (3.4f * std::pow (depth, 1.3f) + 0.6f) * (lead ? 1.0f : 0.6f);
    long n = std::clamp (std::lround (raw), 1l, 5l);
    if (depth >= 0.3f && li > 0)
        ++n;
    const long quarters = std::lround (4.0f * depth);
    const long c = std::min (5l, quarters) + 1;
    const int count = quarters < 0 ? 1 : static_cast<int> (std::min (n, c));

    choose (events, depth, sign, energy, count, false, motif, mask, -1);
    if (depth >= 0.2f && random() < 0.5f * depth + 0.35f)
        choose (events, depth, sign, energy, 1, true, motif, mask, 8);
    if (motif.count == 0)
        return -1;
    return store (motif);
}

std::uint16_t Engine::claimsOf (const Motif& motif) noexcept
{
    std::uint16_t mask = 0;
    for (unsigned i = 0; i < motif.count; ++i)
    {
        const auto& m = motif.mutations[i];
        if (m.to < 16)
            mask = static_cast<std::uint16_t> (mask | (1u << m.to));
        if (! addsHit (m.kind) && m.from < 16)
            mask = static_cast<std::uint16_t> (mask | (1u << m.from));
    }
    return mask;
}

int Engine::vary (const Line& events, int base, float depth, int sign, float energy) noexcept
{
    if (base < 0)
        return -1;
    Motif copy = motifs[static_cast<unsigned> (base)];
    std::uint16_t mask = claimsOf (copy);
    const unsigned l = intelligence.length;
    // A store that finds no free slot keeps the base motif.
    const auto keep = [&] {
        const int s = store (copy);
        return s >= 0 ? s : base;
    };
    const float u = random();

    if (u >= 0.4f && u < 0.7f)
    {
        if (copy.count == 0)
            return base;
        // Shift when the mutations apply by a quarter, and nudge one added hit.
        bool rotated = false;
        for (unsigned i = 0; i < copy.count; ++i)
        {
            const unsigned p = copy.passes[i];
            if (p == 8 || p == 15)
                continue;
            copy.passes[i] = static_cast<std::uint8_t> (((p << 1) | (p >> 3)) & 15u);
            rotated = true;
        }
        for (unsigned i = 0; i < copy.count; ++i)
        {
            auto& m = copy.mutations[i];
            if (m.kind != Kind::Ghost && m.kind != Kind::Double && m.kind != Kind::Anticipate)
                continue;
            const int delta = random() >= 0.5f ? 1 : -1;
            const unsigned t = static_cast<unsigned> ((static_cast<int> (m.to) + delta + static_cast<int> (l)) % static_cast<int> (l));
            if (events[t].hit == 0 && ((mask >> t) & 1u) == 0 && t != m.from)
            {
                m.to = static_cast<std::uint8_t> (t);
                return keep();
            }
        }
        if (rotated)
            return keep();
    }
    else if (u >= 0.7f && depth >= 0.2f)
    {
        // A new end-of-phrase figure in place of the old one.
        for (unsigned i = copy.count; i-- > 0;)
            if (copy.passes[i] == 8)
                removeAt (copy, i);
        mask = claimsOf (copy);
        const unsigned before = copy.count;
        choose (events, depth, sign, energy, 1, true, copy, mask, 8);
        if (copy.count > before)
            return keep();
        if (copy.count == 0)
            return base;
    }

    // Swap one mutation for a new one.
    unsigned candidates[kMotifMutations];
    unsigned n = 0;
    for (unsigned i = 0; i < copy.count; ++i)
        if (copy.passes[i] != 8)
            candidates[n++] = i;
    if (n == 0)
        for (unsigned i = 0; i < copy.count; ++i)
            candidates[n++] = i;
    if (n > 0)
        removeAt (copy, candidates[pick (n)]);
    mask = claimsOf (copy);
    choose (events, depth, sign, energy, 1, false, copy, mask, -1);
    if (copy.count == 0)
        return base;
    return keep();
}

int Engine::develop (const Line& events, int base, float depth, int sign, float energy) noexcept
{
    if (base < 0)
        return -1;
    Motif copy = motifs[static_cast<unsigned> (base)];
    std::uint16_t mask = claimsOf (copy);
    const long quarters = std::lround (4.0f * depth);
    const int c = quarters < 0 ? 2 : static_cast<int> (std::min (5l, quarters)) + 2;
    const float u = random();
    const int room = c - static_cast<int> (copy.count);
    if (room <= 0)
        return -1;
    const int n = u < 0.4f ? std::min (2, room) : 1;
    const unsigned before = copy.count;
    choose (events, depth, sign, energy, n, false, copy, mask, -2);
    if (copy.count > before)
        return store (copy);
    return -1;
}

int Engine::restateCandidate (int li, float depth) noexcept
{
    const int prev = previousMotif[static_cast<unsigned> (li)];
    if (usable (prev) && random() < 0.95f - 0.6f * depth && ! isLetterEntry (prev))
        return prev;

    // Otherwise a motif that was used often and lately, the previous one favoured.
    float weights[kMotifSlots] {};
    float total = 0.0f;
    for (unsigned k = 0; k < kMotifSlots; ++k)
    {
        const int slot = static_cast<int> (k);
        if (! usable (slot) || isLetterEntry (slot))
            continue;
        const auto& m = motifs[k];
        const float age = m.lastUsed < phrase ? 1.0f + 0.15f * static_cast<float> (phrase - m.lastUsed) : 1.0f;
        float w = (static_cast<float> (m.uses) + 1.0f) / age;
        if (slot == prev)
            w *= 4.0f;
        weights[k] = w;
        total += w;
    }
    if (! (total > 0.0f))
        return -1;
    float r = total * random();
    for (unsigned k = 0; k < kMotifSlots; ++k)
    {
        if (weights[k] <= 0.0f)
            continue;
        r -= weights[k];
        if (r <= 0.0f)
            return static_cast<int> (k);
    }
    return -1;
}

int Engine::store (const Motif& motif) noexcept
{
    int slot = -1;
    for (unsigned k = 0; k < kMotifSlots && slot < 0; ++k)
        if (motifs[k].id == 0)
            slot = static_cast<int> (k);
    if (slot < 0)
    {
        // The least recently used motif that nothing in this cycle points at.
        std::uint64_t oldest = kUnknown;
        for (unsigned k = 0; k < kMotifSlots; ++k)
        {
            const int s = static_cast<int> (k);
            if (s == current || isLetterEntry (s) || motifs[k].lastUsed == kUnknown)
                continue;
            if (slot < 0 || motifs[k].lastUsed < oldest)
            {
                slot = s;
                oldest = motifs[k].lastUsed;
            }
        }
        if (slot < 0)
            return -1;
    }
    auto& m = motifs[static_cast<unsigned> (slot)];
    m = motif;
    m.id = nextId;
    nextId = static_cast<std::uint16_t> (nextId + 1);
    if (nextId == 0)
        nextId = 1;
    m.madeAt = phrase;
    m.lastUsed = phrase;
    m.uses = 0;
    m.hash = patternHash;
    return slot;
}

void Engine::ageOut() noexcept
{
    for (auto& m : motifs)
    {
        if (m.id == 0)
            continue;
        const bool stale = m.hash != patternHash || (phrase != kUnknown && m.lastUsed + 20 < phrase);
        if (stale)
            m = Motif {};
    }
}
} // namespace engine::conductpattern
