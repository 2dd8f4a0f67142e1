#pragma once

// The hosted variant of the MIDI-out machine: it plays a hosted instrument, whose
// latency the track must make up for by sending the notes early. Plug-in hosting
// is off in this build, so nothing sets the latency yet.

#include "engine/machines/ensemble/MidiOut.h"

namespace engine
{
namespace midiout
{
class Hosted : public MidiOut
{
public:
    // Samples by which the notes must be sent early, at least 0.
    float sendAhead() const override;

    float latency = 0.0f; // samples, as the hosted instrument reports it
};
} // namespace midiout
} // namespace engine
