#pragma once

// The "VEDIZARU" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace feedback
{
class Feedback : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;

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
};
} // namespace feedback
} // namespace engine
