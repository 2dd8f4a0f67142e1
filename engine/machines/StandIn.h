#pragma once

// What the machines whose sound is still being built share. Such a machine is a
// silent stand-in: it names itself, describes its knob panel and ignores trigs,
// so that tracks, presets and editors can already hold it. Each stand-in keeps
// its own class, name and constructor; only the silent operations live here.

#include "engine/Machine.h"

namespace engine
{
namespace standin
{
// The silent operations over a machine base (Machine or a family's voice base):
// keeps the sample rate it is given, ignores trigs and never sounds.
template <class Base>
class Silent : public Base
{
public:
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8&, float) override {}
    bool audible() const override { return false; }
    void silence() override {}

    float sampleRate = 48000.0f;
};
} // namespace standin
} // namespace engine
