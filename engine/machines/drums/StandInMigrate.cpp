// Stand-in legacy conversions of the drum machines that replaced older kinds,
// until the machines bring their own: the old eight knobs keep their values.

#include "engine/Machine.h"

#include <cstdint>

namespace engine::dazivaviv
{
int modelOfLegacy (unsigned id) noexcept;

Wide fromLegacy (unsigned kind, const Knobs8& knobs) noexcept
{
    Wide w;
    w.fill (64);
    // Wide 0 selects the model: a value v plays model v x 6 / 128 below 107, model 5 from 107 up.
    static constexpr std::uint8_t kModelValue[6] = { 0, 22, 43, 64, 86, 107 };
    const int model = modelOfLegacy (kind);
    w[0] = kModelValue[model < 0 ? 0 : model];
    for (unsigned i = 0; i < 8; ++i)
        w[1 + i] = knobs[i];
    return w;
}

bool legacyKnob (unsigned kind, unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept
{
    if (knob > 7 || modelOfLegacy (kind) < 0)
        return false;
    wide = 1 + knob;
    out = value;
    return true;
}
} // namespace engine::dazivaviv

namespace engine::ultracymbal
{
Wide fromLegacy (const Knobs8& knobs) noexcept
{
    Wide w;
    w.fill (64);
    for (unsigned i = 0; i < 8; ++i)
        w[i] = knobs[i];
    return w;
}

bool legacyKnob (unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept
{
    if (knob > 7)
        return false;
    wide = knob;
    out = value;
    return true;
}
} // namespace engine::ultracymbal

namespace engine::ultrahat
{
Wide fromLegacy (unsigned, const Knobs8& knobs) noexcept
{
    return ultracymbal::fromLegacy (knobs);
}

bool legacyKnob (unsigned kind, unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept
{
    return (kind == 22 || kind == 23) && ultracymbal::legacyKnob (knob, value, wide, out);
}
} // namespace engine::ultrahat
