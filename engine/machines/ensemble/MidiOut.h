#pragma once

// The "MIDI OUT" machine: instead of sounding it plays its track's notes and knob
// values into a MIDI sink, which the processor empties after every render span.
// Its knobs 0..7 are controllers; wide parameters 8..15 set it up (channel,
// transpose, velocity, audio return, return level, clock, map mode, port).
//
// Real time: everything here runs on the audio thread or a render worker; the
// sink is a fixed-size queue and nothing allocates.

#include "engine/Machine.h"

#include <array>
#include <cstdint>

namespace engine
{
class Track;

namespace midiout
{
// The default controller number of knob 0..7: 74, 71, 73, 72, 75, 76, 77, 1;
// 255 (none) for any other knob.
std::uint8_t defaultCc (unsigned knob);

// The conventional name of a controller number ("CUTOFF" for 74), or nullptr
// for a number without one.
const char* standardName (unsigned controller);

// Setup knobs, as wide parameters.
enum SetupParam : unsigned
{
    kChan = 8,
    kXpose = 9,
    kVel = 10,
    kReturn = 11,
    kLevel = 12,
    kClock = 13,
    kMap = 14,
    kPort = 15
};

// One message in a sink: its sample offset from the start of the render span.
struct SinkEvent
{
    std::int32_t offset = 0;
    std::uint8_t size = 0; // at most 3
    std::uint8_t bytes[3] {};
};

// Where one MIDI-out track's messages go during a render span. The processor
// owns one per track, wires it before each span and drains it afterwards.
class Sink
{
public:
    static constexpr std::uint32_t kCapacity = 4096;
    static constexpr unsigned kReturnChannels = 32;

    Sink();

    // The steady clock's current time in milliseconds; heardAt and sentAt count in it.
    static double heardClockMs() noexcept;

    // Queues one message; a full queue sets overflow and drops it.
    bool push (std::int32_t offset, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t size = 3) noexcept;

    std::array<SinkEvent, kCapacity> events {};
    std::uint32_t count = 0;
    std::uint8_t overflow = 0;
    std::array<std::uint16_t, 128> heldNotes {}; // per note, one bit per channel sounding it
    std::array<std::uint8_t, 8> cc {};
    std::array<double, 8> heardAt {};
    std::array<double, 8> sentAt {};
    std::array<const float*, kReturnChannels> returnInputs {};
    std::uint32_t returnLength = 0;
    // Hosted-instrument fields; hosting is off in this build, so they stay as made.
    void* instrument = nullptr;
    Track* hostedTrack = nullptr;
    std::int32_t hostedA = 0;
    std::int32_t hostedB = 1;
    std::array<std::int32_t, 8> parameterMap {};

    // Raised by the processor before every span; the machine restarts its
    // position within the span when it sees a new value.
    std::uint32_t span = 0;
};

class MidiOut : public Machine
{
public:
    const char* name() const override;
    // The first panel holds the setup knobs (wide 8..15), the second the eight controller knobs (wide 0..7).
    const ParamInfo* paramInfos() const override { return panelInfos (0); }
    unsigned panelCount() const override { return 2; }
    const char* panelName (unsigned panel) const override { return panel == 0 ? "SETUP" : "CONTROLLERS"; }
    unsigned panelParam (unsigned panel, unsigned knob) const override { return panel == 0 ? kKnobsPerPanel + knob : knob; }
    void setSampleRate (float newSampleRate) override { sampleRate = newSampleRate; }
    void trigger (const Knobs8& knobs, float velocity) override;
    // While connected it renders every span: its events are stamped by the frames rendered,
    // gates reach it and the audio return plays.
    bool audible() const override { return sink != nullptr; }
    void silence() override;
    void kill() override { silence(); }
    void render (float* left, float* right, unsigned frames) override;
    void setNote (std::uint8_t newNote) override { note = newNote; }
    bool pitched() const override { return true; }
    bool sustains() const override { return true; }
    void release() override;
    void releaseNote (std::uint8_t releasedNote) override;
    void setParamsWhileSounding (const Knobs8& knobs) override;
    void setWideParamsWhileSounding (const Wide& wide) override;
    Knobs8 defaults() const override;
    const ParamInfo* panelInfos (unsigned panel) const override;
    Wide wideDefaults() const override;
    void triggerWide (const Wide& wide, float velocity) override;

    // Channel 0..15 from CHAN: value / 8 below 120, else 15.
    static unsigned channelOf (const Wide& wide) noexcept;
    // 0 PLAY, 1 CC MAP, 2 LEARN from MAP.
    static unsigned mapModeOf (const Wide& wide) noexcept;
    // The audio-return inputs of RETURN: false when off, else the two input indices
    // (equal for a single input).
    static bool returnInputsOf (std::uint8_t value, unsigned& first, unsigned& second) noexcept;

    // Sends each knob whose value or controller number changed; called by the
    // trigger and by parameter pushes while sounding.
    virtual void sendControllers (const Wide& wide);

    // The track silences the machine before it hands over a new sink.
    void setSink (Sink* newSink, Track* newOwner)
    {
        sink = newSink;
        owner = newOwner;
        spanSeen = newSink != nullptr ? newSink->span : 0;
        frame = 0;
    }

    Sink* sink = nullptr;
    Track* owner = nullptr;
    float sampleRate = 48000.0f;

private:
    std::int32_t offsetNow() const noexcept;
    void noteOff (std::uint8_t sentNote, unsigned channel) noexcept;

    Wide current {};
    bool haveCurrent = false;
    std::uint8_t note = 60;
    std::array<std::uint8_t, 8> lastValue { 255, 255, 255, 255, 255, 255, 255, 255 };
    std::array<std::uint8_t, 8> lastCc { 255, 255, 255, 255, 255, 255, 255, 255 };
    // Notes this machine has sounding, per note a bit per channel; channels used since the last silence.
    std::array<std::uint16_t, 128> sounding {};
    std::uint16_t channelsUsed = 0;
    std::int16_t lastSent = -1; // the note of the last note-on, -1 none
    std::uint8_t lastChannel = 0;
    std::uint32_t spanSeen = 0;
    std::uint32_t frame = 0;
};
} // namespace midiout
} // namespace engine
