#pragma once

// The base of the compact eight-knob voices. A compact voice plays one sound
// from one panel of eight knobs (bytes 0..7 of the wide array; it never reads
// the others), renders in mono through the interface's stereo render, and keeps
// the interface's defaults for panels, presets and the wide array unless it says
// otherwise. Compact voices count as pitched and sustaining unless a voice says
// otherwise; the machine interface itself answers false to both.

#include "engine/Machine.h"

namespace engine
{
namespace voice
{
class CompactVoice : public Machine
{
public:
    bool pitched() const override { return true; }
    bool sustains() const override { return true; }
};

// A compact drum voice whose factory presets are its kind's short list of named
// drum sounds (drums/DrumPresets.h), laid over its wide defaults.
class DrumPresetVoice : public CompactVoice
{
public:
    unsigned factoryPresetCount() const override;
    const char* factoryPresetName (unsigned index) const override;
    Wide factoryPreset (unsigned index) const override;
};
} // namespace voice
} // namespace engine
