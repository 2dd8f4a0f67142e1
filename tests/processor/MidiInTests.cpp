#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    Fixture() { p.prepareToPlay (48000.0, 512); }
    ~Fixture() { p.releaseResources(); }

    void mode (int m)
    {
        auto* parameter = p.parameters->getParameter ("midiMode");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (m)));
    }

    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        int at = 0;
        for (const auto& m : messages)
            buffer.addEvent (m, at++);
        const juce::ScopedLock lock (p.stateLock);
        p.handleMidi (buffer, 512);
    }

    std::vector<int> heldPads() const
    {
        std::vector<int> held;
        for (int pad = 0; pad < 152; ++pad)
            if (p.notePads[static_cast<std::size_t> (pad)].held)
                held.push_back (pad);
        return held;
    }

    std::vector<int> heldTrackPads() const
    {
        std::vector<int> held;
        for (int t = 0; t < 8; ++t)
            if (p.trackPadHeld[static_cast<std::size_t> (t)])
                held.push_back (t);
        return held;
    }
};

juce::MidiMessage on (int note, int channel = 1, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }
} // namespace

TEST (MidiInput, NoteMapsOfEachMode)
{
    struct Case
    {
        const char* what;
        int mode, note;
        std::vector<int> pads, trackPads;
    };
    const std::vector<Case> cases {
        { "keys: 60 is pad 84", 3, 60, { 84 }, {} },
        { "keys: 0 is pad 24", 3, 0, { 24 }, {} },
        { "kit+keys: 27 is track pad 4", 2, 27, {}, { 3 } },
        { "kit+keys: 48 is pad 72", 2, 48, { 72 }, {} },
        { "kit+keys: 23 is ignored", 2, 23, {}, {} },
        { "kit+keys: 32 is ignored", 2, 32, {}, {} },
        { "kit+keys: 47 is ignored", 2, 47, {}, {} },
        { "drum map: 44 maps to nothing", 0, 44, {}, {} },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.mode (c.mode);
        f.play ({ on (c.note) });
        EXPECT_EQ (f.heldPads(), c.pads) << c.what;
        EXPECT_EQ (f.heldTrackPads(), c.trackPads) << c.what;
    }
}

TEST (MidiInput, KeysReleaseAndAllNotesOff)
{
    Fixture f;
    f.mode (3);
    f.play ({ on (60), on (62) });
    EXPECT_EQ (f.heldPads(), (std::vector<int> { 84, 86 }));
    f.play ({ on (60, 1, 0) }); // a note-on of velocity 0 releases
    EXPECT_EQ (f.heldPads(), (std::vector<int> { 86 }));
    f.play ({ juce::MidiMessage::allNotesOff (1) });
    EXPECT_TRUE (f.heldPads().empty());
}

TEST (MidiInput, DrumMapSelectsTheTrackAndIgnoresNoteOffs)
{
    Fixture f;
    f.mode (0);
    f.play ({ on (38) });
    EXPECT_EQ (f.p.selectedTrack.load(), 2);
    f.play ({ on (44), off (38) });
    EXPECT_EQ (f.p.selectedTrack.load(), 2);
    f.play ({ on (43) });
    EXPECT_EQ (f.p.selectedTrack.load(), 7);
}

TEST (MidiInput, PerTrackChannelsKeepSixteenHeldKeys)
{
    Fixture f;
    f.mode (1);
    auto& track = f.p.graph->shell.tracks[2];
    for (int n = 40; n < 57; ++n) // seventeen notes on channel 3
        f.play ({ on (n, 3) });
    EXPECT_EQ (f.p.selectedTrack.load(), 2);
    ASSERT_EQ (track.keyCount, 16u);
    EXPECT_EQ (track.keyList[0], 41); // the oldest was dropped
    EXPECT_EQ (track.keyList[15], 56);

    // A note-off removes the most recent matching entry only.
    f.play ({ on (45, 3) });
    ASSERT_EQ (track.keyCount, 16u);
    f.play ({ off (45, 3) });
    ASSERT_EQ (track.keyCount, 15u);
    EXPECT_EQ (track.keyList[3], 45);
    EXPECT_EQ (track.keyList[14], 56);

    f.play ({ on (60, 9) }); // channels 9..16 play nothing
    EXPECT_EQ (track.keyCount, 15u);
    EXPECT_EQ (f.p.selectedTrack.load(), 2);

    f.play ({ juce::MidiMessage::allNotesOff (3) });
    EXPECT_EQ (track.keyCount, 0u);
}

TEST (MidiInput, ChannelSixteenFiresMetamorphOnlyWhenItWaitsForTriggers)
{
    struct Case
    {
        float module, knob4;
        bool fires;
    };
    for (const auto c : { Case { 3.0f, 1.0f, true }, Case { 2.0f, 1.0f, false }, Case { 3.0f, 0.0f, false } })
    {
        Fixture f;
        f.mode (3);
        f.p.graph->image.tracks[2][401] = c.module; // "motion_type": 3 is METAMORPH
        f.p.graph->image.tracks[2][405] = c.knob4;  // "motion_4"
        f.play ({ on (26, 16) });
        EXPECT_EQ (f.p.graph->metamorphFires[2], c.fires ? 1u : 0u) << c.module << " " << c.knob4;
        // Otherwise the note is played by the mode: pad 50 in "Keys".
        EXPECT_EQ (f.heldPads(), c.fires ? std::vector<int> {} : std::vector<int> { 50 });
    }
}
