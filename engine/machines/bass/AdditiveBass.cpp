#include "engine/machines/bass/AdditiveBass.h"

namespace engine
{
namespace additivebass
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ENV", .help = "Filter envelope depth", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "GLIDE", .help = "Time of a slide between notes", .unit = ParamUnit::Millis, .min = 0.0f, .max = 1000.0f, .curve = ParamCurve::Power, .exponent = 2.0f },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* AdditiveBass::name() const
{
    return "ADDITIVE BASS";
}

const ParamInfo* AdditiveBass::paramInfos() const
{
    return g_knobs;
}
} // namespace additivebass
} // namespace engine
