#pragma once

// The "VEDIZARU" machine.
//
// For now a silent stand-in: it names itself, describes its knob panel and
// ignores trigs, so that tracks, presets and editors can already hold it while
// its sound is being built.

#include "engine/Machine.h"

namespace engine
{
namespace feedback
{
class Feedback : public Machine
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    // Sounds without trigs and may take audio from the other tracks.
    bool continuous() const override { return true; }
    // Nothing sounds yet, so the loop is always at rest.
    bool asleep() const override { return true; }
    float takesFromTrack (unsigned track) const override;
    void setExternalInput (const float* left, const float* right, unsigned frames) override;
    void setCrossInput (const float* left, const float* right, unsigned frames) override;

    // Audio handed over for the next rendered span.
    struct Input
    {
        const float* left = nullptr;
        const float* right = nullptr;
        unsigned frames = 0;
    };

    Input external;
    Input cross;
    float sampleRate = 48000.0f;
};
} // namespace feedback
} // namespace engine
