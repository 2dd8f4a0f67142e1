#pragma once

// What the machines whose sound is still being built share. Such a machine is a
// silent stand-in: it names itself, describes its knob panel and ignores trigs,
// so that tracks, presets and editors can already hold it. Each stand-in keeps
// its own class, name and constructor; the silent operations and the knob panels
// of the usual kinds of sound live here. A machine whose sound is built gets a
// panel of its own.

#include "engine/Machine.h"

namespace engine
{
namespace standin
{
extern const ParamInfo g_hitPanel[kKnobsPerPanel];       // a drum or percussion hit
extern const ParamInfo g_bassPanel[kKnobsPerPanel];      // a bass voice with filter envelope and glide
extern const ParamInfo g_synthPanel[kKnobsPerPanel];     // a synth voice with filter and envelope
extern const ParamInfo g_texturePanel[kKnobsPerPanel];   // a texture of partials or grains
extern const ParamInfo g_chordPanel[kKnobsPerPanel];     // a chord pad
extern const ParamInfo g_patternPanel[kKnobsPerPanel];   // a voice that plays its own rhythmic pattern
extern const ParamInfo g_wavetablePanel[kKnobsPerPanel]; // a wavetable synth voice

// The silent operations over a machine base (Machine or a family's voice base):
// describes `Panel`, keeps the sample rate it is given, ignores trigs and never
// sounds.
template <class Base, const ParamInfo* Panel>
class Silent : public Base
{
public:
    const ParamInfo* paramInfos() const override { return Panel; }
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    float sampleRate = 48000.0f;
};
} // namespace standin
} // namespace engine
