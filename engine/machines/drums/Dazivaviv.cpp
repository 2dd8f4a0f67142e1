#include "engine/machines/drums/Dazivaviv.h"

namespace engine
{
namespace dazivaviv
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "DECAY", .help = "Length of the hit", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "TONE", .help = "Brightness of the body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SNAP", .help = "Sharpness of the attack", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "NOISE", .help = "Amount of noise in the hit", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SWEEP", .help = "Depth of the pitch drop", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 48.0f, .curve = ParamCurve::Linear, .step = 0.1f },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* Dazivaviv::name() const
{
    return "DAZIVAVIV";
}

const ParamInfo* Dazivaviv::paramInfos() const
{
    return g_knobs;
}
} // namespace dazivaviv
} // namespace engine
