#include "engine/machines/rhythmic/Roller.h"

namespace engine
{
namespace roller
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "RATE", .help = "Speed of the pattern", .unit = ParamUnit::Hertz, .min = 0.25f, .max = 32.0f, .curve = ParamCurve::Exponential },
    { .name = "DENSITY", .help = "How many hits the pattern plays", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Length of each hit", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "TONE", .help = "Brightness of the hits", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ACCENT", .help = "Level difference between strong and weak hits", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* Roller::name() const
{
    return "ROLLER";
}

const ParamInfo* Roller::paramInfos() const
{
    return g_knobs;
}
} // namespace roller
} // namespace engine
