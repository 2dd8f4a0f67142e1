#include "processor/MidiOutTestSupport.h"

using midiouttest::Fixture;

TEST (MidiOutText, EscapingKeepsSafeCharactersAndReadsPlusAsSpace)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        { "SYNTH A", "SYNTH%20A" },
        { "a_b-c.d~(e)", "a_b-c.d~(e)" },
        { "A:B|C", "A%3AB%7CC" },
        { "#=, %", "%23%3D%2C%20%25" },
        { "\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9" },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (midiouttext::escape (text), juce::String (c.escaped)) << c.text;
        EXPECT_EQ (midiouttext::unescape (c.escaped), text) << c.text;
    }
    EXPECT_EQ (midiouttext::unescape ("DRIVE+A"), juce::String ("DRIVE A"));
    EXPECT_EQ (midiouttext::unescape ("a%2bb%zz%4"), juce::String ("a+b%zz%4")) << "lower-case hex; a stray % stays";
}

TEST (MidiOutText, NumbersReadFromTheStart)
{
    struct Case
    {
        const char* text;
        int value;
    };
    for (auto c : { Case { " 74", 74 }, Case { "-1", -1 }, Case { "12ab", 12 }, Case { "x", 0 }, Case { "", 0 }, Case { "-", 0 } })
        EXPECT_EQ (midiouttext::number (c.text), c.value) << c.text;
    EXPECT_EQ (midiouttext::controller (127), 127);
    EXPECT_EQ (midiouttext::controller (128), 255);
    EXPECT_EQ (midiouttext::controller (-5), 255);
}

TEST (MidiOutText, TrackTextRoundTrips)
{
    Fixture f;
    auto& g = *f.processor.graph;
    EXPECT_EQ (Processor::midiOutTrackText (g, 2), juce::String()) << "defaults write nothing";

    auto& rec = f.record (2);
    rec.cc[7] = 255;
    rec.name[2] = "DRIVE A";
    rec.portId = "123456";
    rec.portName = "SYNTH A";
    const juce::String text = "cc=74,71,73,72,75,76,77,-1#name=2:DRIVE%20A#port=123456:SYNTH%20A";
    EXPECT_EQ (Processor::midiOutTrackText (g, 2), text);

    f.processor.readMidiOutTrackText (g, 5, text);
    const auto& back = f.record (5);
    EXPECT_EQ (back.cc, rec.cc);
    EXPECT_EQ (back.name, rec.name);
    EXPECT_EQ (back.portId, rec.portId);
    EXPECT_EQ (back.portName, rec.portName);

    // Reading empty text restores the defaults exactly.
    f.processor.readMidiOutTrackText (g, 5, {});
    EXPECT_EQ (Processor::midiOutTrackText (g, 5), juce::String());
    EXPECT_EQ (back.portSlot, 0);

    // Names with the separators survive; out-of-range numbers read as no controller; "+" reads as a space.
    rec.reset();
    rec.name[4] = "A:B|C";
    f.processor.readMidiOutTrackText (g, 6, Processor::midiOutTrackText (g, 2));
    EXPECT_EQ (f.record (6).name[4], juce::String ("A:B|C"));
    f.processor.readMidiOutTrackText (g, 6, "cc=128,-5,x,3#name=9:NO|1:TWO+WORDS#other=1#port=id+1:My+Port");
    const auto& r6 = f.record (6);
    EXPECT_EQ (r6.cc[0], 255);
    EXPECT_EQ (r6.cc[1], 255);
    EXPECT_EQ (r6.cc[2], 0) << "a malformed number reads as 0";
    EXPECT_EQ (r6.cc[3], 3);
    EXPECT_EQ (r6.cc[4], 75) << "knobs beyond the list keep their defaults";
    EXPECT_EQ (r6.name[1], juce::String ("TWO WORDS"));
    EXPECT_EQ (r6.portId, juce::String ("id 1"));
    EXPECT_EQ (r6.portName, juce::String ("My Port"));
}

TEST (MidiOutText, LegacyMapTextReadsEveryTrackAndSkipsBadTrackNumbers)
{
    Fixture f;
    f.processor.readMidiOutMapText ("cc=0:1,2,3|-1:9,9|8:9|3:200#name=0:1:CUT%20A|7:7:LAST|2:9:NO|bad#port=1:id%3A1:Synth+B|-1:x:y");
    EXPECT_EQ (f.record (0).cc[0], 1);
    EXPECT_EQ (f.record (0).cc[2], 3);
    EXPECT_EQ (f.record (0).cc[3], 72);
    EXPECT_EQ (f.record (3).cc[0], 255);
    EXPECT_EQ (f.record (0).name[1], juce::String ("CUT A"));
    EXPECT_EQ (f.record (7).name[7], juce::String ("LAST"));
    EXPECT_EQ (f.record (1).portId, juce::String ("id:1"));
    EXPECT_EQ (f.record (1).portName, juce::String ("Synth B"));
    for (int t : { 2, 4, 5, 6 })
        EXPECT_EQ (Processor::midiOutTrackText (*f.processor.graph, t), juce::String()) << t;
}

TEST (MidiOutSettings, ControllerTurnsStepAndClamp)
{
    Fixture f;
    f.makeMidiOut (0);
    f.track (0).params[engine::midiout::kMap] = 60; // CC MAP
    f.processor.selectedTrack = 0;
    struct Case
    {
        int from;
        float delta;
        int to;
        const char* message;
    };
    const Case cases[] = {
        { 255, 1.0f, 0, "CC 0" },
        { 0, -1.0f, 255, "NO CC" },
        { 120, 20.0f, 127, "CC 127" },
        { 74, 2.0f, 76, "CC 76" },
    };
    for (const auto& c : cases)
    {
        f.record (0).cc[3] = (std::uint8_t) c.from;
        f.processor.turnRemainder.fill (0.0f);
        EXPECT_TRUE (f.processor.midiOutMapTurn (3, c.delta));
        EXPECT_EQ (f.processor.midiOutCc (0, 3), c.to) << c.from;
        EXPECT_EQ (f.processor.midiOutSinks[0]->cc[3], c.to) << "the sink's copy follows";
        EXPECT_EQ (f.shown(), juce::String (c.message));
    }

    // Fractions add up; a turn consumed without a whole step changes nothing.
    f.record (0).cc[3] = 10;
    EXPECT_TRUE (f.processor.midiOutMapTurn (3, 0.6f));
    EXPECT_EQ (f.processor.midiOutCc (0, 3), 10);
    EXPECT_TRUE (f.processor.midiOutMapTurn (3, 0.6f));
    EXPECT_EQ (f.processor.midiOutCc (0, 3), 11);

    // Not in CC MAP mode, or not a MIDI OUT track: not consumed.
    f.track (0).params[engine::midiout::kMap] = 0;
    EXPECT_FALSE (f.processor.midiOutMapTurn (3, 1.0f));
    f.processor.selectedTrack = 1;
    EXPECT_FALSE (f.processor.midiOutMapTurn (3, 1.0f));
}

TEST (MidiOutSettings, KnobNamesComeFromTheUserTheChartOrTheConvention)
{
    Fixture f;
    f.makeMidiOut (1);
    EXPECT_EQ (f.processor.midiOutName (1, 0), juce::String ("CUTOFF"));
    f.processor.deviceProfile[1] = 1;
    EXPECT_EQ (f.processor.midiOutName (1, 0), juce::String ("CC 74"));
    EXPECT_EQ (f.processor.midiOutName (1, 1), juce::String ("FLT DECAY"));
    f.record (1).cc[2] = 255;
    EXPECT_EQ (f.processor.midiOutName (1, 2), juce::String ("--"));
    f.processor.setMidiOutName (1, 3, "  filter envelope amount ");
    EXPECT_EQ (f.processor.midiOutName (1, 3), juce::String ("FILTER ENVEL"));
    EXPECT_EQ (f.processor.midiOutName (9, 0), juce::String());
    EXPECT_EQ (f.processor.midiOutCc (1, 8), 255);
}

TEST (MidiOutSettings, MapsAreRememberedPerPortAndChannelAndRecalled)
{
    Fixture f;
    f.makeMidiOut (0);
    EXPECT_EQ (f.processor.midiOutMapKey (0), juce::String ("midiCcMap.SETTINGS.ch1"));

    f.record (0).portId = "77";
    f.record (0).portName = "Synth A";
    f.processor.setMidiOutCc (0, 0, 20);
    f.processor.setMidiOutName (0, 0, "cut");
    auto& prefs = instrumentPreferences();
    EXPECT_EQ (prefs.getValue ("midiCcMap.Synth A.ch1"), juce::String ("cc=20,71,73,72,75,76,77,1#name=0:CUT"));

    // Another map on the track, then a recall brings the remembered one back and keeps the port.
    f.processor.readMidiOutTrackText (*f.processor.graph, 0, "port=77:Synth%20A");
    f.processor.recallPending[0] = true;
    f.processor.serviceMidiOutInputs();
    EXPECT_EQ (f.processor.midiOutCc (0, 0), 20);
    EXPECT_EQ (f.record (0).name[0], juce::String ("CUT"));
    EXPECT_EQ (f.record (0).portId, juce::String ("77"));
    EXPECT_EQ (f.processor.midiOutSinks[0]->cc[0], 20);
    EXPECT_GT (f.processor.midiOutSinks[0]->heardAt[5], 0.0);
    EXPECT_EQ (f.shown(), juce::String ("CC MAP OF SYNTH A CH 1"));

    // A channel with no remembered map leaves the track as it is.
    f.track (0).params[engine::midiout::kChan] = 8;
    f.processor.recallMidiOutMap (0);
    EXPECT_EQ (f.processor.midiOutCc (0, 0), 20);

    // The settings reach the file.
    EXPECT_TRUE (instrumentPreferencesFile().loadFileAsString().contains ("midiCcMap.Synth A.ch1"));
}

TEST (MidiOutSettings, PortTurnsStepThroughTheListedPorts)
{
    Fixture f;
    f.ports.capture.setOutputs ({ { "Synth A", "a" }, { "Ableton Push 2", "push" }, { "Synth B", "b" } });
    f.makeMidiOut (2);
    f.processor.selectedTrack = 2;
    juce::StringArray names, ids;
    f.processor.midiOutPorts (names, ids);
    EXPECT_EQ (names, juce::StringArray ({ "SETTINGS", "Synth A", "Synth B" }));
    EXPECT_EQ (ids, juce::StringArray ({ "", "a", "b" }));

    f.processor.refreshPanelCounts();
    f.processor.setSynthPanel (2, 0); // the setup panel: column 7 shows PORT
    const int port = 7;
    EXPECT_FALSE (f.processor.midiOutPortTurn (port - 1, 4.0f)) << "another column";
    ASSERT_TRUE (f.processor.midiOutPortTurn (port, 4.0f));
    EXPECT_EQ (f.record (2).portId, juce::String ("a"));
    EXPECT_EQ (f.processor.midiOutPortName (2), juce::String ("Synth A"));
    EXPECT_EQ (f.shown(), juce::String ("PORT SYNTH A"));
    EXPECT_TRUE (f.processor.recallPending[2].load());
    f.processor.serviceTrackTitles();
    EXPECT_EQ (f.processor.trackTitle (2), juce::String ("Synth A"));

    ASSERT_TRUE (f.processor.midiOutPortTurn (port, 40.0f));
    EXPECT_EQ (f.record (2).portId, juce::String ("b"));
    f.processor.flashMessage ("X");
    ASSERT_TRUE (f.processor.midiOutPortTurn (port, 4.0f));
    EXPECT_EQ (f.record (2).portId, juce::String ("b")) << "the last entry stays";
    EXPECT_EQ (f.shown(), juce::String ("PORT SYNTH B")) << "but is applied again";
    EXPECT_EQ (f.processor.midiOutPortName (9), juce::String ("SETTINGS"));
}

TEST (MidiOutSettings, PresetsCarryControllersAndFindTheirDeviceUnderANewIdentifier)
{
    Fixture f;
    f.makeMidiOut (4);
    EXPECT_EQ (f.processor.captureMidiOutPreset (4), juce::String ("cc=74,71,73,72,75,76,77,1"));

    f.ports.capture.setOutputs ({ { "Synth A", "new-id" } });
    f.processor.applyMidiOutPreset (4, "cc=1,2,3,4,5,6,7,8#port=old-id:Synth%20A");
    EXPECT_EQ (f.record (4).portId, juce::String ("new-id"));
    EXPECT_EQ (f.record (4).cc[7], 8);
    EXPECT_TRUE (f.shown().isEmpty()) << "the same device, so no message";

    f.processor.applyMidiOutPreset (4, "port=gone:Synth%20Z");
    EXPECT_EQ (f.record (4).portId, juce::String ("gone")) << "the stored port is kept";
    EXPECT_EQ (f.shown(), juce::String ("PORT SYNTH Z NOT CONNECTED"));
    EXPECT_EQ (Processor::midiOutTitle ("x", "  Name "), juce::String ("Name"));
    EXPECT_EQ (Processor::midiOutTitle ("", "Name"), juce::String ("MIDI OUT"));
}
