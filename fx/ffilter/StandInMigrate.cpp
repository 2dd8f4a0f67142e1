// Stand-in conversions of the older filter models into the flagship's front
// values, until the flagship brings its own: the older knobs keep their places
// (they share the flagship's first slots) and the rest take the defaults.

#include "fx/ffilter/Flagship.h"

namespace qv::fx::ffilter
{
void fromDual (const std::array<float, 32>& knobs, std::array<float, kValues>& slots, std::array<bool, 4>& switches) noexcept
{
    for (unsigned i = 0; i < kValues; ++i)
        slots[i] = i < 32 ? knobs[i] : defaultSlot (i);
    switches = { true, true, true, true };
}

void fromFamily (unsigned machine, const std::array<float, 8>& knobs, std::array<float, kValues>& slots,
                 std::array<bool, 4>& switches) noexcept
{
    (void) machine;
    for (unsigned i = 0; i < kValues; ++i)
        slots[i] = i < 8 ? knobs[i] : defaultSlot (i);
    switches = { true, false, true, true };
}
} // namespace qv::fx::ffilter
