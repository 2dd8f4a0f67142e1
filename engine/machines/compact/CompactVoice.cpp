#include "engine/machines/compact/CompactVoice.h"

#include "engine/machines/drums/DrumPresets.h"

namespace engine
{
namespace voice
{
unsigned DrumPresetVoice::factoryPresetCount() const
{
    return drumpresets::count (kind);
}

const char* DrumPresetVoice::factoryPresetName (unsigned index) const
{
    return drumpresets::name (kind, index);
}

Wide DrumPresetVoice::factoryPreset (unsigned index) const
{
    return drumpresets::preset (kind, index, wideDefaults());
}
} // namespace voice
} // namespace engine
