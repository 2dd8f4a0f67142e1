#include "engine/conduct/Conductor.h"

#include <algorithm>
#include <bit>

namespace engine::conductpattern
{
namespace
{
    std::uint64_t fmix64 (std::uint64_t x) noexcept
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        return x;
    }

    // First form index and number of forms per section count 1..7.
    constexpr unsigned g_firstForm[8] = { 0, 0, 1, 3, 6, 10, 13, 16 };
    constexpr unsigned g_formCount[8] = { 0, 1, 2, 3, 4, 3, 3, 2 };

    enum Salt : std::uint64_t
    {
        kSaltSections = 1,
        kSaltForm = 2,
        kSaltVariant = 3,
        kSaltLead = 4,
        kSaltChange = 100
    };
} // namespace

std::uint64_t Conductor::draw (std::uint64_t n, std::uint64_t salt) const noexcept
{
    const std::uint64_t base = (n * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t> (seed) << 32);
    return fmix64 (base ^ (salt * 0xBF58476D1CE4E5B9ull));
}

float Conductor::unit (std::uint64_t x) noexcept
{
    return static_cast<float> (static_cast<std::uint32_t> (x) >> 8) * (1.0f / 16777216.0f);
}

void Conductor::reset (std::uint32_t newSeed) noexcept
{
    seed = newSeed != 0 ? newSeed : 1;
    plan = Plan {};
    started = false;
    lastPhrase = ~std::uint64_t {};
    cycleCount = 0;
    formIndex = 0;
    lastMask = 0;
}

void Conductor::startCycle (std::uint64_t, float depth, std::uint16_t) noexcept
{
    cycleCount += 1;
    const std::uint64_t n = cycleCount;

    // Deeper conducting draws longer forms.
    const float u = unit (draw (n, kSaltSections));
    unsigned w;
    if (depth < 0.35f)
        w = u < 0.25f ? 1 : (u < 0.7f ? 2 : 3);
    else if (depth < 0.7f)
        w = u < 0.5f ? 2 : 3;
    else if (depth < 0.9f)
        w = u < 0.35f ? 3 : (u < 0.75f ? 4 : 5);
    else
        w = 4 + std::min (3u, static_cast<unsigned> (4.0f * u));

    const unsigned c = g_formCount[w];
    const unsigned j = std::min (c - 1, static_cast<unsigned> (static_cast<float> (c) * unit (draw (n, kSaltForm))));
    formIndex = static_cast<std::uint8_t> (g_firstForm[w] + j);

    plan.position = 0;
    plan.cycleLength = static_cast<std::uint8_t> (w + 1);
    plan.cycle = static_cast<std::uint32_t> (n);
    plan.variant = static_cast<std::uint8_t> (static_cast<std::uint32_t> (draw (n, kSaltVariant)) % 3u);
    plan.form = {};
    for (unsigned s = 0; s < w; ++s)
    {
        const std::uint8_t b = g_forms[formIndex][1 + s];
        plan.form[s] = static_cast<std::uint8_t> ((b & 7u) * 2u + ((b & kPrimed) != 0 ? 1u : 0u));
    }
    lastMask = 0;
    started = true;
}

void Conductor::setSection() noexcept
{
    const auto* form = g_forms[formIndex];
    const unsigned sections = form[0];
    const unsigned s = plan.position;
    if (s < sections)
    {
        plan.letter = static_cast<Letter> (form[1 + s] & 7u);
        plan.prime = (form[1 + s] & kPrimed) != 0;
    }
    else
    {
        plan.letter = Letter::Home;
        plan.prime = false;
    }
    plan.lastSection = s + 1 == sections;
    plan.nextDiffers = s + 1 < sections && form[1 + s + 1] != form[1 + s];
}

void Conductor::setChangers (std::uint64_t phrase) noexcept
{
    std::uint16_t changers = 0;
    for (unsigned i = 0; i < 16; ++i)
        if (unit (draw (phrase, kSaltChange + i)) < 0.5f)
            changers = static_cast<std::uint16_t> (changers | (1u << i));
    plan.changers = changers;
}

Plan& Conductor::at (std::uint64_t phrase, std::uint32_t passInPhrase, std::uint32_t phraseLength, float depth,
                     std::uint16_t mask) noexcept
{
    if (phraseLength == 0)
        phraseLength = 1;

    if (! (depth >= 0.03f) || mask == 0)
    {
        // Idle: the cycle stops and the next active call draws a new one.
        started = false;
        plan.active = false;
        plan.letter = Letter::Home;
        plan.prime = false;
        plan.lastSection = false;
        plan.phrase = phrase;
        plan.passInPhrase = passInPhrase;
        plan.phraseLength = phraseLength;
        lastPhrase = phrase;
        return plan;
    }

    bool fresh = ! started;
    if (! fresh && phrase != lastPhrase)
    {
        if (phrase != lastPhrase + 1)
            fresh = true; // a jump
        else
        {
            plan.position = static_cast<std::uint8_t> (plan.position + 1);
            fresh = plan.position >= plan.cycleLength;
        }
    }
    if (fresh)
        startCycle (phrase, depth, mask);
    lastPhrase = phrase;

    if (mask != lastMask)
    {
        lastMask = mask;
        const unsigned c = static_cast<unsigned> (std::popcount (mask));
        const unsigned i = std::min (c - 1, static_cast<unsigned> (static_cast<float> (c) * unit (draw (cycleCount, kSaltLead))));
        unsigned seen = 0;
        for (unsigned t = 0; t < 16; ++t)
        {
            if (((mask >> t) & 1u) == 0)
                continue;
            if (seen++ == i)
            {
                plan.lead = static_cast<std::int8_t> (t);
                break;
            }
        }
    }

    setSection();
    setChangers (phrase);
    plan.active = true;
    plan.phrase = phrase;
    plan.passInPhrase = passInPhrase;
    plan.phraseLength = phraseLength;
    return plan;
}

void Conductor::fill (std::uint64_t phrase) noexcept
{
    plan.phrase = phrase;
    setSection();
    setChangers (phrase);
}
} // namespace engine::conductpattern
