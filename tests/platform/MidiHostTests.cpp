#include "platform/MidiHost.h"

#include <gtest/gtest.h>

TEST (MidiHost, WithoutDevicesItListsNothingOpensNothingAndHasNoDelay)
{
    // The system backend on a machine with no sequencer or no ports, and a
    // device manager that never opened an audio device.
    juce::AudioDeviceManager manager;
    midiports::DeviceHost host (manager);
    EXPECT_EQ (host.defaultOutput(), nullptr);
    EXPECT_EQ (host.defaultOutputName(), juce::String());
    EXPECT_EQ (host.deviceDelaySamples(), 0);

    host.choose ("no such port 4242", "Gone");
    EXPECT_EQ (host.defaultOutput(), nullptr);
    EXPECT_EQ (host.defaultOutput(), nullptr) << "a failed open is not retried at once";

    host.refresh();
    EXPECT_EQ (host.defaultOutputName(), juce::String()) << "the manager chose no output";
    host.detach();
    host.refresh();
    EXPECT_EQ (host.defaultOutput(), nullptr);
}

TEST (MidiHost, OpensTheChosenOutputOnceAndFollowsANewChoice)
{
    midiports::Capture capture;
    midiports::setBackend (&capture);
    capture.setOutputs ({ { "Synth A", "a" } });
    {
        juce::AudioDeviceManager manager;
        midiports::DeviceHost host (manager);
        midiports::setHost (&host);

        host.choose ("a", "Synth A");
        EXPECT_EQ (midiports::host()->defaultOutputName(), juce::String ("Synth A"));
        auto* out = midiports::host()->defaultOutput();
        ASSERT_NE (out, nullptr);
        const std::uint8_t on[3] { 0x90, 60, 100 };
        out->send (on, 3);
        EXPECT_EQ (midiports::host()->defaultOutput(), out);
        EXPECT_EQ (capture.opens(), 1) << "an open output is kept";
        ASSERT_EQ (capture.sent().size(), 1u);
        EXPECT_EQ (capture.sent()[0].identifier, juce::String ("a"));

        // A port that cannot be opened: none now, and no second try within the second.
        host.choose ("b", "Synth B");
        EXPECT_EQ (host.defaultOutput(), nullptr);
        EXPECT_EQ (host.defaultOutput(), nullptr);
        EXPECT_EQ (capture.opens(), 2);

        // Choosing again opens at once; choosing nothing closes and names nothing.
        host.choose ("a", "Synth A");
        EXPECT_NE (host.defaultOutput(), nullptr);
        EXPECT_EQ (capture.opens(), 3);
        host.choose ("", "Synth A");
        EXPECT_EQ (host.defaultOutput(), nullptr);
        EXPECT_EQ (host.defaultOutputName(), juce::String());
        EXPECT_EQ (capture.opens(), 3);

        host.setDeviceDelay (512 + 64);
        EXPECT_EQ (midiports::host()->deviceDelaySamples(), 576);
        midiports::setHost (nullptr);
    }
    midiports::setBackend (nullptr);
}
