#pragma once

// The stand-alone application's MIDI host: what its audio and MIDI settings
// chose, told to the MIDI-out sender. It follows an AudioDeviceManager on the
// message thread (the chosen MIDI output, the device's buffer size and output
// latency) and opens its own copy of the chosen output through the MIDI-port
// backend on the thread that asks for it (the sender's), never on the audio
// thread. A failed open is retried at most once a second.

#include "platform/MidiPorts.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace midiports
{
class DeviceHost final : public Host, private juce::ChangeListener
{
public:
    // Message thread. Reads the manager's current choices at once.
    explicit DeviceHost (juce::AudioDeviceManager& manager);
    ~DeviceHost() override;

    // Message thread: stops following the manager (call before it goes).
    void detach();
    // Message thread: re-reads the manager's choices.
    void refresh();
    // The output to send to (empty identifier: none) and its shown name.
    void choose (const juce::String& identifier, const juce::String& name);
    void setDeviceDelay (int samples) noexcept { delay.store (samples); }

    // The sender's thread; the pointer stays valid until the next call.
    Output* defaultOutput() override;
    juce::String defaultOutputName() override;
    // Any thread, the audio thread included: a plain atomic read.
    int deviceDelaySamples() override { return delay.load(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }

    juce::AudioDeviceManager* manager = nullptr;
    std::mutex lock; // guards wantedId and wantedName
    juce::String wantedId, wantedName;
    std::atomic<int> delay { 0 };

    // Only the thread calling defaultOutput touches these.
    juce::String openId;
    std::unique_ptr<Output> open;
    double failedAt = -1e12;
};
} // namespace midiports
