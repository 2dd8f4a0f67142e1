#include "platform/MidiPorts.h"

#include <gtest/gtest.h>

namespace
{
struct Heard : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override { messages.push_back (m); }
    std::vector<juce::MidiMessage> messages;
};
} // namespace

TEST (MidiPorts, TheSystemBackendRunsWithoutASequencer)
{
    // Where the system has MIDI devices they are listed; where the sequencer cannot be
    // opened the lists are empty. Either way nothing unknown opens and nothing fails.
    auto& system = midiports::backend();
    (void) system.outputs();
    (void) system.inputs();
    Heard heard;
    EXPECT_EQ (system.openOutput ("no such port 4242"), nullptr);
    EXPECT_EQ (system.openOutput (""), nullptr);
    EXPECT_EQ (system.openInput ("no such port 4242", heard), nullptr);
    EXPECT_EQ (midiports::host(), nullptr);
}

TEST (MidiPorts, TheCaptureBackendRecordsWhatIsSentAndDeliversToStartedInputs)
{
    midiports::Capture capture;
    midiports::setBackend (&capture);
    capture.setOutputs ({ { "Synth A", "a" } });
    capture.setInputs ({ { "Synth A", "in-a" } });
    EXPECT_EQ (midiports::backend().outputs().size(), 1u);
    EXPECT_EQ (midiports::backend().openOutput ("b"), nullptr);
    auto out = midiports::backend().openOutput ("a");
    ASSERT_NE (out, nullptr);
    const std::uint8_t on[3] { 0x90, 60, 100 };
    out->send (on, 3);
    ASSERT_EQ (capture.sent().size(), 1u);
    EXPECT_EQ (capture.sent()[0].identifier, juce::String ("a"));
    EXPECT_EQ (capture.sent()[0].bytes, (std::vector<std::uint8_t> { 0x90, 60, 100 }));
    EXPECT_EQ (capture.opens(), 2);

    Heard heard;
    auto in = midiports::backend().openInput ("in-a", heard);
    ASSERT_NE (in, nullptr);
    capture.deliver ("in-a", juce::MidiMessage::controllerEvent (1, 7, 9));
    EXPECT_TRUE (heard.messages.empty()) << "not started";
    in->start();
    capture.deliver ("in-a", juce::MidiMessage::controllerEvent (1, 7, 9));
    EXPECT_EQ (heard.messages.size(), 1u);
    in.reset();
    capture.deliver ("in-a", juce::MidiMessage::controllerEvent (1, 7, 9));
    EXPECT_EQ (heard.messages.size(), 1u) << "a closed input hears nothing";
    midiports::setBackend (nullptr);
}
