#include "engine/machines/texture/ResonanceField.h"

namespace engine
{
namespace resonancefield
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "DENSITY", .help = "How many partials or grains sound", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "Spread of the partials", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DAMP", .help = "Damping of the high partials", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Length of the sound", .unit = ParamUnit::Millis, .min = 10.0f, .max = 10000.0f, .curve = ParamCurve::Exponential },
    { .name = "MOTION", .help = "Amount of slow movement", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TONE", .help = "Brightness", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* ResonanceField::name() const
{
    return "RES FIELD";
}

const ParamInfo* ResonanceField::paramInfos() const
{
    return g_knobs;
}
} // namespace resonancefield
} // namespace engine
