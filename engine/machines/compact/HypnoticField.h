#pragma once

// The "FIELD" voice.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/machines/compact/CompactVoice.h"
#include "engine/MachineFactory.h"

namespace engine
{
namespace hypnotic
{
class Field : public voice::CompactVoice
{
public:
    explicit Field (Flavour newFlavour);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    Flavour flavour;
    float sampleRate = 48000.0f;
};
} // namespace hypnotic
} // namespace engine
