// The arpeggiator (live, from held keys; and per step, as a figure of notes)
// and the measures of steps that the sequencer and editors use.

#include "engine/Track.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace arp
{
namespace
{
std::uint64_t splitmixFinal (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void appendOctaves (Pool& pool, const std::int16_t* notes, std::uint32_t n, unsigned octaves) noexcept
{
    for (unsigned o = 0; o < octaves; ++o)
        for (std::uint32_t i = 0; i < n && pool.count < kPoolSize; ++i)
        {
            const int v = notes[i] + 12 * (int) o;
            if (v <= 127)
                pool.notes[pool.count++] = (std::int16_t) v;
        }
}
} // namespace

Pool poolFrom (const std::int16_t* held, std::uint32_t count, std::uint8_t octaves, std::uint8_t path, std::uint64_t seed) noexcept
{
    Pool pool;
    const std::uint32_t n = std::min<std::uint32_t> (count, kPoolSize);
    if (held == nullptr || n == 0)
        return pool;
    const unsigned o = std::clamp<unsigned> (octaves == 0 ? 1u : octaves, 1u, 4u);

    std::array<std::int16_t, kPoolSize> sorted {};
    std::copy_n (held, n, sorted.begin());
    std::sort (sorted.begin(), sorted.begin() + n);

    if (path == played)
    {
        appendOctaves (pool, held, n, o);
        return pool;
    }
    appendOctaves (pool, sorted.data(), n, o);
    if (path == down)
    {
        std::reverse (pool.notes.begin(), pool.notes.begin() + pool.count);
    }
    else if (path == upDown)
    {
        const std::uint32_t top = pool.count;
        for (std::uint32_t i = top >= 2 ? top - 2 : 0; i >= 1 && i < top && pool.count < kPoolSize; --i)
            pool.notes[pool.count++] = pool.notes[i];
    }
    else if (path == random)
    {
        for (std::uint32_t m = pool.count; m >= 2; --m)
        {
            const std::uint64_t h = splitmixFinal (seed + m + 0x9E3779B97F4A7C14ull);
            std::swap (pool.notes[m - 1], pool.notes[(std::size_t) (h % m)]);
        }
    }
    return pool;
}
} // namespace arp

namespace
{
// Steps per tick of the rate index: 1/4, 1/8, 1/8T, 1/16, 1/16T, 1/32; one step beyond.
double tickSteps (std::uint8_t rate) noexcept
{
    constexpr double ticks[6] = { 4.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5 };
    return rate <= 5 ? ticks[rate] : 1.0;
}

std::uint64_t poolSeed (std::uint32_t index) noexcept
{
    return (std::uint64_t) index * 2654435769ull + 0x41525000ull;
}

// The DNA's timing offset in ticks and its velocity, both bounded.
float dnaTiming (const Track::ArpDna& d, float feel) noexcept
{
    const float t = d.timing * 0.25f - feel * 0.25f;
    return t > -0.45f ? std::min (t, 0.45f) : -0.45f;
}

float dnaVelocity (const Track::ArpDna& d, float accent) noexcept
{
    const float v = d.accentAmount * accent * 0.6f + 0.8f;
    return v > 0.05f ? std::min (v, 1.0f) : 0.05f;
}

std::uint32_t wrap (std::int64_t i, std::uint32_t n) noexcept
{
    const std::int64_t r = i % (std::int64_t) n;
    return (std::uint32_t) (r < 0 ? r + n : r);
}
} // namespace

void Track::arpNoteOn (std::int16_t note) noexcept
{
    if (arpPressed == 0 && arpSettings.latch != 0)
        arpHeldCount = 0; // a new chord replaces the latched one
    ++arpPressed;
    if (std::find (arpHeld, arpHeld + arpHeldCount, note) != arpHeld + arpHeldCount || arpHeldCount >= kArpHeld)
        return;
    arpHeld[arpHeldCount++] = note;
}

void Track::arpNoteOff (std::int16_t note) noexcept
{
    if (arpPressed > 0)
        --arpPressed;
    if (arpSettings.latch != 0)
        return;
    auto* end = arpHeld + arpHeldCount;
    auto* found = std::find (arpHeld, end, note);
    if (found == end)
        return;
    std::copy (found + 1, end, found);
    --arpHeldCount;
}

void Track::arpClear() noexcept
{
    arpHeldCount = 0;
    arpPressed = 0;
}

std::uint32_t Track::arpHeldNotes (std::int16_t* out, std::uint32_t max) const noexcept
{
    const std::uint32_t n = out != nullptr ? std::min (arpHeldCount, max) : 0u;
    std::copy_n (arpHeld, n, out);
    return n;
}

arp::Pool Track::arpPool() const noexcept
{
    return arp::poolFrom (arpHeld, arpHeldCount, arpSettings.octaves, arpSettings.path, poolSeed (index));
}

Track::ArpSettings Track::arpFor (const Step& step) const noexcept
{
    ArpSettings a = arpSettings;
    const auto use = [&] (unsigned i, auto&& apply) {
        if (step.arpl[i] >= 0)
            apply ((int) step.arpl[i]);
    };
    use (0, [&] (int v) { a.rate = (std::uint8_t) std::min (v, 5); });
    use (1, [&] (int v) { a.octaves = (std::uint8_t) std::clamp (v, 1, 4); });
    use (2, [&] (int v) { a.path = (std::uint8_t) std::min (v, 4); });
    use (3, [&] (int v) {
        constexpr std::int8_t strides[7] = { -3, -2, -1, 1, 1, 2, 3 };
        a.stride = strides[std::min (v, 6)];
    });
    use (4, [&] (int v) { a.gate = std::max ((float) v / 127.0f, 0.05f); });
    use (5, [&] (int v) { a.accent = (float) v / 127.0f; });
    use (6, [&] (int v) { a.feel = (float) v / 63.5f - 1.0f; });
    use (7, [&] (int v) { a.rotate = (std::uint8_t) std::min (v, 15); });
    return a;
}

std::uint32_t Track::arpFigure (const Step& step, double figureLength, std::int32_t octaveShift, ArpFigure& out) const noexcept
{
    const ArpSettings a = arpFor (step);
    const int root = (int) base + 12 * octaveShift + step.pitch;
    std::int16_t notes[4];
    std::uint32_t count = 0;
    notes[count++] = (std::int16_t) std::clamp (root, 0, 127);
    for (const std::int8_t c : step.chord)
        if (c != 0)
            notes[count++] = (std::int16_t) std::clamp (root + c, 0, 127);

    const arp::Pool pool = arp::poolFrom (notes, count, a.octaves, a.path, poolSeed (index));
    if (pool.count == 0)
        return 0;
    const double tick = tickSteps (a.rate);
    const std::int64_t stride = a.stride == 0 ? 1 : a.stride;
    std::uint32_t added = 0;
    for (std::int64_t k = 0; k < (std::int64_t) kArpFigure && (double) k * tick < figureLength - 0.000001; ++k)
    {
        const std::uint32_t i = wrap ((std::int64_t) a.rotate + k * stride, pool.count);
        const ArpDna& d = arpDna[std::min<std::uint32_t> (i, kArpHeld)];
        if (((d.cycleMask >> ((k / pool.count) % 16)) & 1u) == 0)
            continue;
        const float t = dnaTiming (d, a.feel);
        const float v = dnaVelocity (d, a.accent);
        out[added++] = ArpNote { ((double) k + t) * tick, a.gate * tick, pool.notes[i], std::min (v / 0.8f, 1.25f) };
    }
    return added;
}

void Track::runArp (double at, Callback<void (const arp::Tick&)> callback) noexcept
{
    if (arpSettings.on == 0 || arpHeldCount == 0)
    {
        arpLastPosition = at;
        return;
    }
    const arp::Pool pool = arpPool();
    if (pool.count == 0)
    {
        arpLastPosition = at;
        return;
    }
    const double tick = tickSteps (arpSettings.rate);
    const auto r = (std::int64_t) std::floor (at / tick);
    if (r < arpLastTick)
        arpLastTick = r - 1; // the transport went back
    if (r - arpLastTick > 64)
        arpLastTick = r - 64; // at most 64 ticks are caught up
    const std::int64_t stride = arpSettings.stride == 0 ? 1 : arpSettings.stride;
    while (arpLastTick < r)
    {
        const std::int64_t previous = arpLastTick;
        const std::int64_t w = ++arpLastTick;
        const std::int64_t g = previous < -1 ? 0 : w;
        const std::uint32_t i = wrap (stride * g + arpSettings.rotate, pool.count);
        const std::int64_t cycle = g / (std::int64_t) pool.count;
        const ArpDna& d = arpDna[std::min<std::uint32_t> (i, kArpHeld)];
        if (((d.cycleMask >> (std::uint32_t) (((cycle % 16) + 16) % 16)) & 1u) == 0)
            continue;
        arp::Tick t;
        t.plays = 1;
        t.note = pool.notes[i];
        t.velocity = dnaVelocity (d, arpSettings.accent);
        t.timing = dnaTiming (d, arpSettings.feel);
        t.position = i;
        callback (t);
    }
    arpLastPosition = at;
}

double Track::lengthOf (const Step& step, std::uint64_t at) noexcept
{
    const unsigned index = (step.len & 0x80) != 0 ? noteDefaults.length : step.len;
    if (index == notelength::kTie)
        return stepsToNextTrig (at);
    if (index < notelength::kTie)
        return notelength::steps ((std::uint8_t) index);
    return 1.0;
}

std::uint32_t Track::stepsToNextTrig (std::uint64_t at) noexcept
{
    const pattern::Loop l = loop();
    const unsigned n = pattern::loopLength (l);
    if (n < 2)
        return 1;
    for (unsigned k = 1; k < n; ++k)
        if (playedStep (pattern::stepAt (l, at + k)).trig != 0)
            return k;
    return n;
}

Step Track::placedStep() const noexcept
{
    Step s;
    s.trig = 1;
    s.velocity = noteDefaults.velocity;
    s.micro = (std::int8_t) noteDefaults.micro;
    s.accent = noteDefaults.accent;
    s.slide = noteDefaults.slide;
    s.pitch = (std::int8_t) noteDefaults.pitch;
    return s;
}

void Track::markTrigBoard (std::uint32_t offset) noexcept
{
    if (trigBoard == nullptr || index >= TrigBoard::kTracks)
        return;
    const double at = playing != 0 ? blockStart + offset * tempo / 60.0 / std::max ((double) sampleRate, 1.0) : blockStart;
    trigBoard->trigAt[index] = at;
    trigBoard->trigMarked[index] = 1;
}
} // namespace engine
