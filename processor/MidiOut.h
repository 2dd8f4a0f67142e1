#pragma once

// MIDI-out tracks on the processor's side: the sender thread that plays the
// outgoing events at their wall-clock time on their ports, the listener for the
// instruments' own controller messages, the latency probe, and the text forms
// of a track's settings.

#include "engine/machines/ensemble/MidiOut.h"
#include "platform/MidiPorts.h"
#include "processor/PluginProcessor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace midiouttext
{
// Letters, digits and "_-.~()" of the UTF-8 bytes stay; every other byte becomes %XX.
juce::String escape (const juce::String& text);
// "+" reads as a space, then %XX (either case) as its byte; any other "%" stays.
juce::String unescape (const juce::String& text);
// A decimal integer from the start (white space skipped, optional minus); 0 without digits.
int number (const juce::String& text);
// A controller number as stored: outside 0..127 becomes 255.
std::uint8_t controller (int value);
// An encoder turn in whole steps; the fraction stays in remainder.
int steps (float& remainder, float delta);
// The "3rdwave" chart's name of a controller number, or nullptr.
const char* chartName (unsigned controller);
// Inputs a RETURN value needs (the larger input index + 1), 0 when off.
int returnInputsNeeded (std::uint8_t value);
} // namespace midiouttext

// Plays the stand-alone app's MIDI at its due time on its port.
struct Processor::MidiSender : public juce::Thread
{
    struct Timed
    {
        double dueMs = 0.0;
        std::uint8_t slot = 0;
        std::uint8_t size = 0;
        std::uint8_t bytes[3] {};
    };
    static constexpr int kQueue = 8192;
    static constexpr int kPorts = 31;

    MidiSender();
    ~MidiSender() override;

    // The slot of a port identifier: 0 for empty, 1..31 from the port table, 0 when full.
    int slotFor (const juce::String& identifier);
    juce::String identifierOf (int slot) const;
    // Audio thread: one event into the queue; false when full.
    bool post (const Timed& t) noexcept;
    void run() override;

    std::array<Timed, kQueue> queue {};
    juce::AbstractFifo fifo { kQueue };
    juce::WaitableEvent wake;
    std::function<midiports::Output*()> defaultOutput;
    mutable std::mutex portLock;
    std::vector<juce::String> portIds;

private:
    midiports::Output* outputFor (int slot, double now);
    void send (const Timed& t, double now);

    std::vector<Timed> waiting;
    std::array<std::unique_ptr<midiports::Output>, kPorts + 1> outputs;
    std::array<double, kPorts + 1> failedAt {};
};

// Controller messages heard from the instruments' inputs and from the main MIDI input.
struct Processor::CcIn
{
    using Heard = std::uint32_t; // source, status, controller, value from the low byte up
    static Heard pack (int source, int status, int controller, int value) noexcept
    {
        return (Heard) (source & 0xff) | ((Heard) (status & 0xff) << 8) | ((Heard) (controller & 0xff) << 16)
               | ((Heard) (value & 0xff) << 24);
    }

    struct Listener : public juce::MidiInputCallback
    {
        Listener (CcIn& o, int index) : owner (o), source (index) {}
        void handleIncomingMidiMessage (juce::MidiInput* input, const juce::MidiMessage& message) override;
        CcIn& owner;
        int source;
    };
    struct Open
    {
        std::unique_ptr<Listener> listener;
        std::unique_ptr<midiports::Input> input;
    };

    CcIn();
    ~CcIn();
    void refresh (const juce::StringArray& wanted, double nowMs);
    bool isOpen (int source) const { return opened.count (source) != 0; }

    std::array<Heard, 2048> heardQueue {};
    juce::AbstractFifo heardFifo { 2048 };
    juce::SpinLock listenLock;
    std::array<Heard, 1024> mainQueue {};
    juce::AbstractFifo mainFifo { 1024 };
    juce::StringArray names;
    std::map<int, Open> opened;
    std::map<juce::String, double> failed;
    double lastRefreshMs = -1e9;
};

struct Processor::LatencyProbe
{
    juce::String port;
    std::atomic<std::int32_t> track { -1 };
    std::atomic<std::int32_t> result { -2 };
    int state = 0;
    int slot = 0;
    int hits = 0;
    int inputCount = 1;
    std::array<int, 2> inputs {};
    int channel = 0;
    std::int64_t clock = 0;
    std::int64_t noteOnAt = 0, stateSince = 0, lastLoudAt = 0;
    float noiseFloor = 0.0f, envelope = 0.0f, levelAtNote = 0.0f;
    std::vector<float> capture;
    std::array<std::int64_t, 3> hitLatency {};
    double rate = 48000.0; // the rate the probe was started at (at least 8000)

    // One span of the return inputs (null: silent): advances the clock and the
    // measurement; MIDI to send goes to emit with its sample index in the span.
    using Emit = void (*) (void* context, std::uint32_t index, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    void run (const std::array<const float*, 2>& in, std::uint32_t count, Emit emit, void* context);

    // The refined onset of the first captured index k over the detection threshold.
    std::int64_t refineOnset (std::int64_t k) const;
};
