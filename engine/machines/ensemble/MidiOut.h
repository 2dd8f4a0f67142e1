#pragma once

// The "MIDI OUT" machine: instead of sounding it plays its track's notes and knob
// values into a MIDI sink. Its knobs are controllers; like the wide machines it
// describes panel 0 and takes its eight knob defaults from its wide defaults.
//
// For now the sink carries nothing and the machine sends nothing; the track
// already wires it up (sink and owner) so that the output can be filled in.

#include "engine/Machine.h"

#include <cstdint>

namespace engine
{
class Track;

namespace midiout
{
// The default controller number of knob 0..7: 74, 71, 73, 72, 75, 76, 77, 1;
// 255 (none) for any other knob.
std::uint8_t defaultCc (unsigned knob);

// Where one MIDI-out track's messages go. A graph owns one per MIDI-out track.
class Sink
{
};

class MidiOut : public Machine
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override { return panelInfos (0); }
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8& knobs, float velocity) override;
    bool audible() const override { return false; }
    void silence() override {}
    Knobs8 defaults() const override;
    const ParamInfo* panelInfos (unsigned panel) const override;
    Wide wideDefaults() const override;
    void triggerWide (const Wide& wide, float velocity) override;

    // Sends the knob values as MIDI controllers; called by the trigger.
    virtual void sendControllers (const Wide& wide);

    // The track silences the machine before it hands over a new sink.
    void setSink (Sink* newSink, Track* newOwner)
    {
        sink = newSink;
        owner = newOwner;
    }

    Sink* sink = nullptr;
    Track* owner = nullptr;
    float sampleRate = 48000.0f;
};
} // namespace midiout
} // namespace engine
