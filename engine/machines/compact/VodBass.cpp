#include "engine/machines/compact/VodBass.h"

namespace engine
{
namespace vod
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "ENV", .help = "Depth of the pitch envelope", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DROP", .help = "Time of the pitch drop", .unit = ParamUnit::Millis, .min = 1.0f, .max = 500.0f, .curve = ParamCurve::Exponential },
    { .name = "BODY", .help = "Length of the body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Tone filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "SNAP", .help = "Sharpness of the attack", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DIRT", .help = "Saturation", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TICK", .help = "Level of the click", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

Bass::Bass (bool isPitched) : pitchedVoice (isPitched)
{
    applyTuning();
}

const char* Bass::name() const
{
    return pitchedVoice ? "VOD-B2" : "VOD-BD";
}

const ParamInfo* Bass::paramInfos() const
{
    return g_knobs;
}
} // namespace vod
} // namespace engine
