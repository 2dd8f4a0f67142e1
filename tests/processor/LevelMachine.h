#pragma once

// A test machine that sounds a constant 0.25 from its trigger on, so a trig
// shows plainly in a track's output.

#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/ParamInfo.h"

#include <memory>

namespace kavrotest
{
inline const engine::ParamInfo g_levelInfos[8] = { { .name = "K0" }, { .name = "K1" }, { .name = "K2" }, { .name = "K3" },
                                                   { .name = "K4" }, { .name = "K5" }, { .name = "K6" }, { .name = "K7" } };

struct Level : engine::Machine
{
    const char* name() const override { return "LEVEL"; }
    const engine::ParamInfo* paramInfos() const override { return g_levelInfos; }
    void setSampleRate (float) override {}
    void trigger (const engine::Knobs8&, float) override { on = true; }
    bool audible() const override { return on; }
    void silence() override { on = false; }
    void render (float* left, float* right, unsigned frames) override
    {
        for (unsigned i = 0; i < frames && on; ++i)
        {
            left[i] += 0.25f;
            right[i] += 0.25f;
        }
    }
    bool on = false;
};

inline std::unique_ptr<engine::Machine> makeLevel (std::uint16_t, engine::Flavour) { return std::make_unique<Level>(); }
} // namespace kavrotest
