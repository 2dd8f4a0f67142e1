#include "engine/machines/StandIn.h"

namespace engine
{
namespace standin
{
// A drum or percussion hit.
const ParamInfo g_hitPanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "DECAY", .help = "Length of the hit", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "TONE", .help = "Brightness of the body", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SNAP", .help = "Sharpness of the attack", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "NOISE", .help = "Amount of noise in the hit", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SWEEP", .help = "Depth of the pitch drop", .unit = ParamUnit::Semitones, .min = 0.0f, .max = 48.0f, .curve = ParamCurve::Linear, .step = 0.1f },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A bass voice with filter envelope and glide.
const ParamInfo g_bassPanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ENV", .help = "Filter envelope depth", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "GLIDE", .help = "Time of a slide between notes", .unit = ParamUnit::Millis, .min = 0.0f, .max = 1000.0f, .curve = ParamCurve::Power, .exponent = 2.0f },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A synth voice with filter and envelope.
const ParamInfo g_synthPanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "TIMBRE", .help = "Harmonic content of the oscillators", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ATTACK", .help = "Envelope attack", .unit = ParamUnit::Millis, .min = 0.5f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "RELEASE", .help = "Envelope release", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A texture of partials or grains.
const ParamInfo g_texturePanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "DENSITY", .help = "How many partials or grains sound", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "Spread of the partials", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DAMP", .help = "Damping of the high partials", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Length of the sound", .unit = ParamUnit::Millis, .min = 10.0f, .max = 10000.0f, .curve = ParamCurve::Exponential },
    { .name = "MOTION", .help = "Amount of slow movement", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "TONE", .help = "Brightness", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A chord pad.
const ParamInfo g_chordPanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "CHORD", .help = "Chord shape", .unit = ParamUnit::Rounded, .min = 0.0f, .max = 15.0f, .curve = ParamCurve::Linear },
    { .name = "SPREAD", .help = "Voicing width", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "ATTACK", .help = "Envelope attack", .unit = ParamUnit::Millis, .min = 0.5f, .max = 5000.0f, .curve = ParamCurve::Exponential },
    { .name = "RELEASE", .help = "Envelope release", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "MOTION", .help = "Amount of slow movement", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A voice that plays its own rhythmic pattern.
const ParamInfo g_patternPanel[kKnobsPerPanel] = {
    { .name = "TUNE", .help = "Pitch offset of the voice", .unit = ParamUnit::Semitones, .curve = ParamCurve::Linear, .points = deep::g_bipolarTwoOctaves, .pointCount = 3, .step = 0.1f },
    { .name = "RATE", .help = "Speed of the pattern", .unit = ParamUnit::Hertz, .min = 0.25f, .max = 32.0f, .curve = ParamCurve::Exponential },
    { .name = "DENSITY", .help = "How many hits the pattern plays", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Length of each hit", .unit = ParamUnit::Millis, .min = 5.0f, .max = 4000.0f, .curve = ParamCurve::Exponential },
    { .name = "TONE", .help = "Brightness of the hits", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ACCENT", .help = "Level difference between strong and weak hits", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DRIVE", .help = "Saturation of the output", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};

// A wavetable synth voice.
const ParamInfo g_wavetablePanel[kKnobsPerPanel] = {
    { .name = "POS", .help = "Position in the wavetable", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "UNISON", .help = "Number of unison voices", .unit = ParamUnit::Rounded, .min = 1.0f, .max = 8.0f, .curve = ParamCurve::Linear },
    { .name = "DETUNE", .help = "Detune of the unison voices", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "CUTOFF", .help = "Filter cutoff", .unit = ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f, .curve = ParamCurve::Exponential },
    { .name = "RESO", .help = "Filter resonance", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "ENV", .help = "Filter envelope depth", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "DECAY", .help = "Envelope decay", .unit = ParamUnit::Millis, .min = 5.0f, .max = 8000.0f, .curve = ParamCurve::Exponential },
    { .name = "LEVEL", .help = "Output level", .unit = ParamUnit::Decibels, .min = -40.0f, .max = 6.0f, .curve = ParamCurve::Power, .exponent = 0.5f },
};
} // namespace standin
} // namespace engine
