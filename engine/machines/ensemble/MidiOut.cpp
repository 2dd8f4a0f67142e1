#include "engine/machines/ensemble/MidiOut.h"

#include <algorithm>

namespace engine
{
namespace midiout
{
namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "CC 1", .help = "Controller value sent for knob 1", .unit = ParamUnit::Count },
    { .name = "CC 2", .help = "Controller value sent for knob 2", .unit = ParamUnit::Count },
    { .name = "CC 3", .help = "Controller value sent for knob 3", .unit = ParamUnit::Count },
    { .name = "CC 4", .help = "Controller value sent for knob 4", .unit = ParamUnit::Count },
    { .name = "CC 5", .help = "Controller value sent for knob 5", .unit = ParamUnit::Count },
    { .name = "CC 6", .help = "Controller value sent for knob 6", .unit = ParamUnit::Count },
    { .name = "CC 7", .help = "Controller value sent for knob 7", .unit = ParamUnit::Count },
    { .name = "CC 8", .help = "Controller value sent for knob 8", .unit = ParamUnit::Count },
};

constexpr std::uint8_t g_defaultCcs[kKnobsPerPanel] = { 74, 71, 73, 72, 75, 76, 77, 1 };
} // namespace

std::uint8_t defaultCc (unsigned knob)
{
    return knob < kKnobsPerPanel ? g_defaultCcs[knob] : std::uint8_t { 255 };
}

const char* MidiOut::name() const
{
    return "MIDI OUT";
}

const ParamInfo* MidiOut::panelInfos (unsigned) const
{
    return g_knobs;
}

Wide MidiOut::wideDefaults() const
{
    Wide values;
    values.fill (64);
    return values;
}

Knobs8 MidiOut::defaults() const
{
    const Wide values = wideDefaults();
    Knobs8 knobs;
    std::copy_n (values.begin(), knobs.size(), knobs.begin());
    return knobs;
}

void MidiOut::trigger (const Knobs8& knobs, float velocity)
{
    Wide values = wideDefaults();
    std::copy (knobs.begin(), knobs.end(), values.begin());
    triggerWide (values, velocity);
}

void MidiOut::triggerWide (const Wide& wide, float)
{
    sendControllers (wide);
}

void MidiOut::sendControllers (const Wide&)
{
    // The sink carries no messages yet: nothing to send.
}
} // namespace midiout
} // namespace engine
