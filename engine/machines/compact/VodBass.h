#pragma once

// The "VOD-BD" (unpitched) and "VOD-B2" (pitched) voices.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/machines/compact/CompactVoice.h"

namespace engine
{
namespace vod
{
class Bass : public voice::CompactVoice
{
public:
    explicit Bass (bool isPitched);

    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}
    bool pitched() const override { return pitchedVoice; }

    bool pitchedVoice;
    float sampleRate = 48000.0f;
};
} // namespace vod
} // namespace engine
