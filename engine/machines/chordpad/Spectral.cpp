#include "engine/machines/chordpad/Spectral.h"

namespace engine
{
namespace spectral2
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "CHORD", .help = "Chord shape", .unit = ParamUnit::Rounded, .min = 0.0f, .max = 15.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "Voicing width", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "ATTACK", .help = "Envelope attack", .unit = ParamUnit::Millis, .min = 0.5f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "RELEASE", .help = "Envelope release", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "MOTION", .help = "Amount of slow movement", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* Spectral::name() const
{
    return "SPECTRAL";
}

const ParamInfo* Spectral::paramInfos() const
{
    return g_knobs;
}
} // namespace spectral2
} // namespace engine
