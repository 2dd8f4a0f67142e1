#include "engine/machines/wavetable/Wavetable.h"

namespace engine
{
namespace wavetable
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "POS", .help = "Position in the wavetable", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "UNISON", .help = "Number of unison voices", .unit = ParamUnit::Rounded, .min = 1.0f, .max = 8.0f, .curve = ParamCurve::Linear },
    { .name = "DETUNE", .help = "Detune of the unison voices", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ENV", .help = "Filter envelope depth", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace

const char* Wavetable::name() const
{
    return "VOLQ";
}

const ParamInfo* Wavetable::paramInfos() const
{
    return g_knobs;
}
} // namespace wavetable
} // namespace engine
