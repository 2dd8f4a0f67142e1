#include "engine/Prepared.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::prepared
{
namespace
{
std::uint8_t toByte (double v) noexcept
{
    // Nearest integer with halves away from zero, inside 0..127.
    return (std::uint8_t) std::lround (std::clamp (v, 0.0, 127.0));
}

bool inRange (unsigned track, int note) noexcept
{
    return track < kTracks && note >= 0 && note < (int) kKeys;
}
} // namespace

bool PreparedKey::holdsSomething() const noexcept
{
    return ratchet >= 2 || std::any_of (locks.begin(), locks.end(), [] (std::int16_t v) { return v >= 0; });
}

Store::Store() = default;

const PreparedKey& Store::key (unsigned track, int note) const noexcept
{
    return inRange (track, note) ? keys[track][(unsigned) note] : outside;
}

PreparedKey& Store::keyForWrite (unsigned track, int note) noexcept
{
    return inRange (track, note) ? keys[track][(unsigned) note] : scratch;
}

void Store::setLock (unsigned track, int note, unsigned parameter, int value) noexcept
{
    if (! inRange (track, note) || parameter >= kWideParams)
        return;
    PreparedKey& k = keys[track][(unsigned) note];
    k.locks[parameter] = (std::int16_t) (value < 0 ? -1 : std::min (value, 127));
    const std::uint8_t was = k.set;
    k.set = k.holdsSomething() ? 1 : 0;
    if (was != k.set)
        setCount = k.set != 0 ? setCount + 1 : (setCount > 0 ? setCount - 1 : 0);
}

void Store::recount() noexcept
{
    std::uint32_t count = 0;
    for (auto& track : keys)
        for (PreparedKey& k : track)
        {
            k.set = k.holdsSomething() ? 1 : 0;
            count += k.set;
        }
    setCount = count;
}

void blendLocks (Wide& values, const Locks& targets, float lockWeight) noexcept
{
    for (unsigned c = 0; c < kWideParams; ++c)
    {
        if (targets[c] < 0)
            continue;
        const double target = std::min<int> (targets[c], 127);
        values[c] = toByte (values[c] + (target - values[c]) * (double) lockWeight);
    }
}

Wide resolve (const Wide& base, const Store& store, unsigned track, std::int16_t key, const Locks& targets, bool locksActive,
              float lockWeight) noexcept
{
    const bool usable = track < kTracks && store.on[track] == 1;
    const PreparedKey& own = usable ? store.key (track, (int) (std::uint16_t) key) : store.outside;

    Wide result = base;
    bool borrowed = false;
    if (usable && store.spread[track] > 0 && store.setCount > 0)
    {
        const unsigned spread = store.spread[track];
        const double n = spread + 1.0;
        std::array<std::int16_t, kWideParams> neighbour;
        neighbour.fill (-1);
        std::array<float, kWideParams> weight {};
        for (unsigned d = 1; d <= spread; ++d)
        {
            const double c = std::cos ((double) d * std::numbers::pi / 2.0 / n);
            const auto w = (float) (c * c);
            // The lower key first, so that it wins at equal distance.
            for (const int side : { -1, 1 })
            {
                const auto other = (std::uint16_t) (key + side * (int) d);
                const PreparedKey& k = store.key (track, other <= 127 ? (int) other : -1);
                if (k.set != 1)
                    continue;
                for (unsigned p = 0; p < kWideParams; ++p)
                    if (neighbour[p] < 0 && k.locks[p] >= 0)
                    {
                        neighbour[p] = k.locks[p];
                        weight[p] = w;
                        borrowed = true;
                    }
            }
        }
        if (borrowed)
        {
            for (unsigned p = 0; p < kWideParams; ++p)
            {
                if (own.set != 0 && own.locks[p] >= 0)
                    result[p] = (std::uint8_t) std::min<int> (own.locks[p], 127);
                else if (neighbour[p] >= 0)
                {
                    const double v = std::min<int> (neighbour[p], 127);
                    result[p] = toByte (base[p] + (v - base[p]) * (double) weight[p]);
                }
            }
        }
    }
    if (! borrowed && own.set == 1)
    {
        for (unsigned p = 0; p < kWideParams; ++p)
            if (own.locks[p] >= 0)
                result[p] = (std::uint8_t) std::min<int> (own.locks[p], 127);
    }
    if (locksActive)
        blendLocks (result, targets, lockWeight);
    return result;
}
} // namespace engine::prepared
