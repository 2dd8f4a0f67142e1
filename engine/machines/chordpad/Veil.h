#pragma once

// The "VEIL" machine.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/Machine.h"

#include <memory>
#include <utility>

namespace engine
{
namespace sample
{
class SamplePool;
}

namespace veil
{
class Veil : public Machine
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    // The project's sample pool; given by the track off the audio thread.
    void setPool (std::shared_ptr<const sample::SamplePool> newPool) { pool = std::move (newPool); }

    std::shared_ptr<const sample::SamplePool> pool;
    float sampleRate = 48000.0f;
};
} // namespace veil
} // namespace engine
