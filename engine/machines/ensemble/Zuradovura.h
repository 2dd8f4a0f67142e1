#pragma once

// The "ZURADOVURA" machine.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/Machine.h"

#include <array>
#include <memory>
#include <utility>

namespace engine
{
namespace zuradovura
{
// The rendered zuradovura a machine plays.
class Asset;

class Zuradovura : public Machine
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    // State that all zuradovura instances of one track share.
    struct Link
    {
        std::array<double, 4> values { 60.0, 0.0, 0.0, 0.0 };
    };

    // Given by the track off the audio thread.
    void setAsset (std::shared_ptr<const Asset> newAsset) { asset = std::move (newAsset); }
    void setLink (std::shared_ptr<Link> newLink) { link = std::move (newLink); }

    std::shared_ptr<const Asset> asset;
    std::shared_ptr<Link> link;
    float sampleRate = 48000.0f;
};
} // namespace zuradovura
} // namespace engine
