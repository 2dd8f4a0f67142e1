#include "engine/machines/wavetable/Builtin.h"

#include <algorithm>
#include <cstring>

namespace engine
{
namespace wavetable
{
namespace builtin
{
namespace
{
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list {};
    return list;
}
} // namespace

const Entry* entryFor (const char* presetName)
{
    if (presetName == nullptr)
        return nullptr;
    for (const Entry& entry : entries())
        if (entry.name != nullptr && std::strcmp (entry.name, presetName) == 0)
            return &entry;
    return nullptr;
}

unsigned coarseIndexFor (unsigned fineIndex)
{
    // The coarse byte sits right after its fine byte.
    return fineIndex + 1;
}

void place (const Entry& entry, const std::vector<std::uint32_t>& values, Wide& wide)
{
    const std::size_t count = std::min (entry.items.size(), values.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const unsigned fine = entry.items[i].index;
        const unsigned coarse = coarseIndexFor (fine);
        if (fine >= kWideParams || coarse >= kWideParams)
            continue;
        wide[fine] = (std::uint8_t) (values[i] % 128u);
        wide[coarse] = (std::uint8_t) std::min<std::uint32_t> (values[i] / 128u, 127u);
    }
}
} // namespace builtin

void applyPresetMotion (Wide&, const char*)
{
    // The machine has no motion parameters yet, so there is nothing to set.
}
} // namespace wavetable
} // namespace engine
