#include "engine/machines/ensemble/Sampler.h"

namespace engine
{
namespace sample
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "START", .help = "Start point in the sample", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LENGTH", .help = "Part of the sample that plays", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

const char* const g_modeNames[10] = { "FWD", "REV", "LOOP", "PONG", "SLICE", "CLOUD", "STRCH", "SCRUB", "SHMR", "SMEAR" };
} // namespace

const char* Sampler::modeName (Mode mode) noexcept
{
    return mode >= 0 && mode < 10 ? g_modeNames[mode] : "?";
}

const ParamInfo* Sampler::paramInfos() const
{
    return g_knobs;
}

void Sampler::trigger (const Knobs8&, float)
{
    // Without a pool, or with an empty one, nothing sounds.
    samplesSinceTrigger = 0;
}

void Sampler::render (float*, float*, unsigned frames)
{
    samplesSinceTrigger += frames;
}
} // namespace sample
} // namespace engine
