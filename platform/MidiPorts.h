#pragma once

// MIDI ports of the system: listing, opening outputs and inputs, and what the
// stand-alone host chose as its own MIDI output. The system backend speaks
// through JUCE's MidiOutput and MidiInput (the ALSA sequencer on Linux); where
// the sequencer cannot be opened it lists nothing and opens nothing, and the
// program runs on without MIDI ports. Tests install a Capture backend instead.
//
// Threads: listing and opening may block and belong on the message thread or
// the MIDI sender's thread, never on the audio thread.

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace midiports
{
struct Device
{
    juce::String name;
    juce::String identifier;
};

// An opened output; sending writes one message at once.
class Output
{
public:
    virtual ~Output() = default;
    virtual void send (const std::uint8_t* bytes, int size) = 0;
};

// An opened input, delivering to the callback it was opened with until it goes.
class Input
{
public:
    virtual ~Input() = default;
    virtual void start() = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual std::vector<Device> outputs() = 0;
    virtual std::vector<Device> inputs() = 0;
    // Null when the device is missing or cannot be opened.
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;
};

// What the stand-alone host chose in its audio and MIDI settings. The app sets
// it; a plug-in or a test without one sees no output, no name and no delay.
class Host
{
public:
    virtual ~Host() = default;
    // The host's own MIDI output, or null; the host keeps ownership.
    virtual Output* defaultOutput() = 0;
    virtual juce::String defaultOutputName() = 0;
    // The audio device's current buffer size plus its output latency, in samples; 0 without a device.
    virtual int deviceDelaySamples() = 0;
};

// The backend in use: the system's, unless a test installed another.
Backend& backend();
// Installs a backend (kept by the caller) or, with null, the system's again.
void setBackend (Backend* replacement);

// The host in use, or null.
Host* host();
void setHost (Host* replacement);

// A backend for tests: the devices it lists are set by hand, and everything sent
// to an output is recorded with the time it left (the high-resolution
// millisecond counter). Opening an unlisted device fails.
class Capture : public Backend
{
public:
    struct Sent
    {
        juce::String identifier;
        double atMs = 0.0;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<Device> outputs() override;
    std::vector<Device> inputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override;

    void setOutputs (std::vector<Device> devices);
    void setInputs (std::vector<Device> devices);
    std::vector<Sent> sent() const;
    int opens() const;
    // Delivers a message to every started input opened with this identifier.
    void deliver (const juce::String& identifier, const juce::MidiMessage& message);

private:
    friend class CaptureOutput;
    friend class CaptureInput;
    void record (const juce::String& identifier, const std::uint8_t* bytes, int size);

    mutable std::mutex lock;
    std::vector<Device> outs, ins;
    std::vector<Sent> log;
    int openCount = 0;
    struct Listening
    {
        juce::String identifier;
        juce::MidiInputCallback* callback = nullptr;
        bool started = false;
        const void* owner = nullptr;
    };
    std::vector<Listening> listening;
    void forget (const void* owner);
};
} // namespace midiports
