#include "engine/machines/ensemble/MidiOut.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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

const ParamInfo g_setup[kKnobsPerPanel] = {
    { .name = "CHAN", .help = "MIDI channel the track plays on", .unit = ParamUnit::Count },
    { .name = "XPOSE", .help = "Transposition of the notes sent", .unit = ParamUnit::Count },
    { .name = "VEL", .help = "Velocity scale of the notes sent", .unit = ParamUnit::Count },
    { .name = "RETURN", .help = "Audio inputs that bring the instrument back", .unit = ParamUnit::Count },
    { .name = "LEVEL", .help = "Level of the audio return", .unit = ParamUnit::Count },
    { .name = "CLOCK", .help = "Send MIDI clock to the port", .unit = ParamUnit::Count },
    { .name = "MAP", .help = "Knobs play, map controllers or learn them", .unit = ParamUnit::Count },
    { .name = "PORT", .help = "MIDI port the track sends to", .unit = ParamUnit::Count },
};

constexpr std::uint8_t g_defaultCcs[kKnobsPerPanel] = { 74, 71, 73, 72, 75, 76, 77, 1 };

struct NamedCc
{
    std::uint8_t number;
    const char* name;
};

constexpr NamedCc g_standardNames[] = {
    { 1, "MOD WHEEL" }, { 2, "BREATH" },      { 4, "FOOT" },       { 5, "PORTA TIME" }, { 7, "VOLUME" },
    { 8, "BALANCE" },   { 10, "PAN" },        { 11, "EXPRESSION" }, { 64, "SUSTAIN" },  { 65, "PORTAMENTO" },
    { 68, "LEGATO" },   { 70, "VARIATION" },  { 71, "RESO" },       { 72, "RELEASE" },  { 73, "ATTACK" },
    { 74, "CUTOFF" },   { 75, "DECAY" },      { 76, "VIB RATE" },   { 77, "VIB DEPTH" }, { 78, "VIB DELAY" },
    { 84, "PORTA CTRL" }, { 91, "REVERB" },   { 92, "TREMOLO" },    { 93, "CHORUS" },   { 94, "DETUNE" },
    { 95, "PHASER" },
};

// Echo guard: a knob whose value just came from the instrument is not sent back.
constexpr double kHeardQuietMs = 300.0;
} // namespace

std::uint8_t defaultCc (unsigned knob)
{
    return knob < kKnobsPerPanel ? g_defaultCcs[knob] : std::uint8_t { 255 };
}

const char* standardName (unsigned controller)
{
    for (const auto& n : g_standardNames)
        if (n.number == controller)
            return n.name;
    return nullptr;
}

// --- Sink

Sink::Sink()
{
    for (unsigned k = 0; k < cc.size(); ++k)
        cc[k] = defaultCc (k);
    parameterMap.fill (-1);
}

double Sink::heardClockMs() noexcept
{
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}

bool Sink::push (std::int32_t offset, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t size) noexcept
{
    if (count >= kCapacity)
    {
        overflow = 1;
        return false;
    }
    SinkEvent& e = events[count++];
    e.offset = offset;
    e.size = std::min<std::uint8_t> (size, 3);
    e.bytes[0] = b0;
    e.bytes[1] = b1;
    e.bytes[2] = b2;
    return true;
}

// --- MidiOut

const char* MidiOut::name() const
{
    return "MIDI OUT";
}

const ParamInfo* MidiOut::panelInfos (unsigned panel) const
{
    return panel == 0 ? g_setup : g_knobs;
}

Wide MidiOut::wideDefaults() const
{
    Wide values;
    values.fill (64);
    values[kChan] = 4;
    values[kXpose] = 64;
    values[kVel] = 127;
    values[kReturn] = 1;
    values[kLevel] = 96;
    values[kClock] = 32;
    values[kMap] = 21;
    values[kPort] = 0;
    return values;
}

Knobs8 MidiOut::defaults() const
{
    const Wide values = wideDefaults();
    Knobs8 knobs;
    std::copy_n (values.begin(), knobs.size(), knobs.begin());
    return knobs;
}

unsigned MidiOut::channelOf (const Wide& wide) noexcept
{
    const unsigned v = wide[kChan];
    return v < 120 ? v / 8 : 15;
}

unsigned MidiOut::mapModeOf (const Wide& wide) noexcept
{
    const unsigned v = wide[kMap];
    return v < 86 ? v * 3 / 128 : 2;
}

bool MidiOut::returnInputsOf (std::uint8_t value, unsigned& first, unsigned& second) noexcept
{
    if (value <= 2)
        return false;
    const unsigned p = std::min<unsigned> (value * 49u / 128u, 48u);
    if (value <= 44)
    {
        first = 2 * p - 2;
        second = 2 * p - 1;
    }
    else
    {
        first = second = p - 17;
    }
    return true;
}

std::int32_t MidiOut::offsetNow() const noexcept
{
    if (sink == nullptr || sink->span != spanSeen)
        return 0;
    return (std::int32_t) frame;
}

void MidiOut::trigger (const Knobs8& knobs, float velocity)
{
    Wide values = haveCurrent ? current : wideDefaults();
    std::copy (knobs.begin(), knobs.end(), values.begin());
    triggerWide (values, velocity);
}

void MidiOut::triggerWide (const Wide& wide, float velocity)
{
    current = wide;
    haveCurrent = true;
    sendControllers (wide);
    if (sink == nullptr)
        return;

    const unsigned channel = channelOf (wide);
    const int sent = std::clamp ((int) note + (int) wide[kXpose] - 64, 0, 127);
    const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    const int vel = std::clamp ((int) std::lround (v * (float) wide[kVel]), 1, 127);

    // A note still sounding on this channel is ended first, so every note-on has its own note-off.
    if ((sounding[(unsigned) sent] >> channel) & 1u)
        noteOff ((std::uint8_t) sent, channel);
    if (! sink->push (offsetNow(), (std::uint8_t) (0x90 + channel), (std::uint8_t) sent, (std::uint8_t) vel))
        return;
    sounding[(unsigned) sent] |= (std::uint16_t) (1u << channel);
    sink->heldNotes[(unsigned) sent] |= (std::uint16_t) (1u << channel);
    channelsUsed |= (std::uint16_t) (1u << channel);
    lastSent = (std::int16_t) sent;
    lastChannel = (std::uint8_t) channel;
}

void MidiOut::noteOff (std::uint8_t sentNote, unsigned channel) noexcept
{
    if (sink == nullptr || ! sink->push (offsetNow(), (std::uint8_t) (0x80 + channel), sentNote, 0))
        return;
    sounding[sentNote] &= (std::uint16_t) ~(1u << channel);
    sink->heldNotes[sentNote] &= (std::uint16_t) ~(1u << channel);
}

void MidiOut::release()
{
    for (unsigned n = 0; n < 128; ++n)
        for (unsigned c = 0; c < 16 && sounding[n] != 0; ++c)
            if ((sounding[n] >> c) & 1u)
                noteOff ((std::uint8_t) n, c);
    lastSent = -1;
}

void MidiOut::releaseNote (std::uint8_t releasedNote)
{
    if (! haveCurrent)
        return;
    const int sent = std::clamp ((int) releasedNote + (int) current[kXpose] - 64, 0, 127);
    for (unsigned c = 0; c < 16; ++c)
        if ((sounding[(unsigned) sent] >> c) & 1u)
            noteOff ((std::uint8_t) sent, c);
}

void MidiOut::silence()
{
    if (sink != nullptr)
    {
        release();
        for (unsigned c = 0; c < 16; ++c)
            if ((channelsUsed >> c) & 1u)
                sink->push (offsetNow(), (std::uint8_t) (0xB0 + c), 123, 0);
    }
    sounding.fill (0);
    channelsUsed = 0;
    lastSent = -1;
}

void MidiOut::setParamsWhileSounding (const Knobs8& knobs)
{
    Wide values = haveCurrent ? current : wideDefaults();
    std::copy (knobs.begin(), knobs.end(), values.begin());
    setWideParamsWhileSounding (values);
}

void MidiOut::setWideParamsWhileSounding (const Wide& wide)
{
    current = wide;
    haveCurrent = true;
    sendControllers (wide);
}

void MidiOut::sendControllers (const Wide& wide)
{
    if (sink == nullptr)
        return;
    const unsigned channel = channelOf (wide);
    double now = -1.0;
    for (unsigned k = 0; k < kKnobsPerPanel; ++k)
    {
        const std::uint8_t number = sink->cc[k];
        const std::uint8_t value = std::min<std::uint8_t> (wide[k], 127);
        if (number > 127 || (value == lastValue[k] && number == lastCc[k]))
            continue;
        if (now < 0.0)
            now = Sink::heardClockMs();
        if (now - sink->heardAt[k] < kHeardQuietMs)
        {
            // The instrument set this value: take it as sent, so it is not echoed later.
            lastValue[k] = value;
            lastCc[k] = number;
            continue;
        }
        if (! sink->push (offsetNow(), (std::uint8_t) (0xB0 + channel), number, value))
            return;
        sink->sentAt[k] = now;
        lastValue[k] = value;
        lastCc[k] = number;
        channelsUsed |= (std::uint16_t) (1u << channel);
    }
}

void MidiOut::render (float* left, float* right, unsigned frames)
{
    if (sink == nullptr)
        return;
    if (sink->span != spanSeen)
    {
        spanSeen = sink->span;
        frame = 0;
    }
    const std::uint32_t start = frame;
    frame += frames;

    if (! haveCurrent)
        return;
    unsigned a = 0, b = 0;
    if (! returnInputsOf (current[kReturn], a, b) || start >= sink->returnLength)
        return;
    const float* inA = a < Sink::kReturnChannels ? sink->returnInputs[a] : nullptr;
    const float* inB = b < Sink::kReturnChannels ? sink->returnInputs[b] : nullptr;
    const float gain = (float) current[kLevel] / 96.0f;
    if (gain <= 0.0f)
        return;
    const unsigned n = std::min<unsigned> (frames, sink->returnLength - start);
    for (unsigned i = 0; i < n; ++i)
    {
        if (inA != nullptr)
            left[i] += gain * inA[start + i];
        if (inB != nullptr)
            right[i] += gain * inB[start + i];
    }
}
} // namespace midiout
} // namespace engine
