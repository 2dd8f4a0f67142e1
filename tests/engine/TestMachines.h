#pragma once

// Small machines for the framework tests: one that implements only the six
// operations without a default, one made of named panels of described knobs.

#include "engine/Machine.h"

#include <array>
#include <string>
#include <vector>

namespace kavrotest
{
// Implements only what the interface requires and records what reaches it.
struct PlainVoice : engine::Machine
{
    const char* voiceName = "PLAIN";
    std::array<engine::ParamInfo, 8> infos {};
    bool sounding = false;
    int silences = 0;
    int triggers = 0;
    engine::Knobs8 lastKnobs {};
    float lastVelocity = 0.0f;

    const char* name() const override { return voiceName; }
    const engine::ParamInfo* paramInfos() const override { return infos.data(); }
    void setSampleRate (float) override {}
    void trigger (const engine::Knobs8& knobs, float velocity) override
    {
        ++triggers;
        lastKnobs = knobs;
        lastVelocity = velocity;
        sounding = true;
    }
    bool audible() const override { return sounding; }
    void silence() override
    {
        ++silences;
        sounding = false;
    }
};

// One knob description by name and unit.
inline engine::ParamInfo knob (const char* name, engine::ParamUnit unit = engine::ParamUnit::Percent,
                               float min = 0.0f, float max = 100.0f)
{
    engine::ParamInfo info;
    info.name = name;
    info.unit = unit;
    info.min = min;
    info.max = max;
    info.curve = engine::ParamCurve::Linear;
    return info;
}

struct Panel
{
    const char* name;
    std::array<engine::ParamInfo, 8> infos;
};

// A machine made of named panels; the panel count it reports may differ from
// the panels it holds.
struct PanelMachine : PlainVoice
{
    std::string machineName = "PANELS";
    std::vector<Panel> panels;
    unsigned reportedPanels = 0;
    engine::Knobs8 ownDefaults {};

    PanelMachine()
    {
        ownDefaults.fill (64);
    }

    void add (const char* panelName, std::array<engine::ParamInfo, 8> infos)
    {
        panels.push_back ({ panelName, infos });
        reportedPanels = (unsigned) panels.size();
    }

    const char* name() const override { return machineName.c_str(); }
    const engine::ParamInfo* paramInfos() const override { return panelInfos (0); }
    unsigned panelCount() const override { return reportedPanels; }
    const char* panelName (unsigned panel) const override
    {
        return panel < panels.size() ? panels[panel].name : "";
    }
    const engine::ParamInfo* panelInfos (unsigned panel) const override
    {
        return panels.empty() ? infos.data() : panels[panel < panels.size() ? panel : 0].infos.data();
    }
    engine::Knobs8 defaults() const override { return ownDefaults; }
};

// Eight knobs of one unit, named in order.
inline std::array<engine::ParamInfo, 8> knobs (std::array<const char*, 8> names,
                                               engine::ParamUnit unit = engine::ParamUnit::Percent)
{
    std::array<engine::ParamInfo, 8> infos {};
    for (size_t i = 0; i < names.size(); ++i)
        infos[i] = knob (names[i], unit);
    return infos;
}
} // namespace kavrotest
