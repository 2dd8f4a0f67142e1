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

// Fills the head of a struck voice's view: whether it sounds, its note (also as
// the pitch), the velocity it was struck with and its age. Answers `sounding`.
inline bool viewHead (Machine::VoiceView& view, bool sounding, std::uint8_t note, float velocity,
                      std::uint64_t samplesSinceTrigger, float sampleRate) noexcept
{
    view.sounding = sounding ? 1u : 0u;
    view.note = note;
    view.velocity = velocity;
    view.age = (float) ((double) samplesSinceTrigger / sampleRate);
    view.pitch = (float) note;
    return sounding;
}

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
