#include "engine/machines/compact/MmFmPlus.h"

#include <iterator>

namespace engine
{
namespace mm
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "TIMBRE", .help = "Harmonic content of the oscillators", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ATTACK", .help = "Envelope attack", .unit = ParamUnit::Millis, .min = 0.5f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "RELEASE", .help = "Envelope release", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

const char* const g_names[] = { "FM+" };
} // namespace

FmPlus::FmPlus (Kind newKind, Flavour newFlavour) : voiceKind (newKind), flavour (newFlavour)
{
    applyTuning();
}

const char* FmPlus::name() const
{
    const auto index = static_cast<std::size_t> (voiceKind);
    return index < std::size (g_names) ? g_names[index] : g_names[0];
}

const ParamInfo* FmPlus::paramInfos() const
{
    return g_knobs;
}
} // namespace mm
} // namespace engine
