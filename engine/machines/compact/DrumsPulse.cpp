#include "engine/machines/compact/DrumsPulse.h"

namespace engine
{
namespace drums
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "SHAPE", .help = "Pulse shape", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LOGIC", .help = "Mix of the logic combinations", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DIVIDE", .help = "Divider of the second pulse", .unit = ParamUnit::Rounded, .min = 1.0f, .max = 16.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Length of the hit", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "COLOR", .help = "Brightness", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

Pulse::Pulse (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Pulse::name() const
{
    return "PULSE";
}

const ParamInfo* Pulse::paramInfos() const
{
    return g_knobs;
}
} // namespace drums
} // namespace engine
