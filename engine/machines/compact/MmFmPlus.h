#pragma once

// The "FM+" voice.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/MachineFactory.h"

#include <cstdint>

namespace engine
{
namespace mm
{
class FmPlus : public voice::CompactVoice
{
public:
    enum class Kind : std::uint8_t
    {
        Plus = 0
    };

    FmPlus (Kind newKind, Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    Kind voiceKind;
    Flavour flavour;
    float sampleRate = 48000.0f;
};
} // namespace mm
} // namespace engine
