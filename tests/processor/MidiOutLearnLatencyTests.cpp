#include "processor/MidiOutTestSupport.h"

#include <cmath>

using midiouttest::Fixture;

namespace
{
struct LearnFixture : Fixture
{
    LearnFixture()
    {
        makeMidiOut (1);
        processor.selectedTrack = 1;
    }
    void hear (int status, int controller, int value)
    {
        processor.heardController (status, controller, value);
        processor.serviceMidiOutInputs();
    }
};
} // namespace

TEST (MidiOutLearn, ATouchedKnobTakesTheControllerTheInstrumentSends)
{
    LearnFixture f;
    f.processor.setMidiOutLearnOn (1, true);
    EXPECT_EQ (f.shown(), juce::String ("LEARN: TOUCH A KNOB, THEN MOVE ONE ON THE SYNTH"));
    f.processor.midiOutTouch (3);
    EXPECT_EQ (f.processor.learnKnob.load(), 3);
    EXPECT_EQ (f.shown(), juce::String ("LEARN RELEASE: MOVE A KNOB ON THE SYNTH"));

    f.hear (0xB5, 21, 100); // any channel teaches
    EXPECT_EQ (f.processor.midiOutCc (1, 3), 21);
    EXPECT_EQ (f.shown(), juce::String ("LEARNT CC 21"));
    EXPECT_EQ (f.processor.learnKnob.load(), -1);
    EXPECT_EQ (f.processor.learnTrack.load(), 1) << "learning stays on for the next knob";

    // Learning a controller another knob sends swaps them: knob 0 (74) gives it to knob 2 (73, named).
    f.record (1).name[2] = "MINE";
    f.processor.midiOutTouch (2);
    f.hear (0xB0, 74, 5);
    EXPECT_EQ (f.processor.midiOutCc (1, 2), 74);
    EXPECT_EQ (f.processor.midiOutCc (1, 0), 73);
    EXPECT_EQ (f.record (1).name[0], juce::String ("MINE"));
    EXPECT_TRUE (f.record (1).name[2].isEmpty());
    EXPECT_EQ (f.shown(), juce::String ("LEARNT CC 74: CUTOFF"));

    // The same controller again only says so.
    f.processor.midiOutTouch (2);
    f.hear (0xB0, 74, 5);
    EXPECT_EQ (f.shown(), juce::String ("LEARNT CC 74"));

    // NRPN is not learnt.
    f.processor.midiOutTouch (4);
    f.hear (0xB0, 99, 1);
    EXPECT_EQ (f.shown(), juce::String ("THE SYNTH SENDS NRPN: SET IT TO SEND CC"));
    EXPECT_EQ (f.processor.midiOutCc (1, 4), 75);
    EXPECT_EQ (f.processor.learnKnob.load(), 4);

    // Focusing another track ends learning.
    f.processor.selectedTrack = 2;
    f.processor.serviceMidiOutInputs();
    EXPECT_EQ (f.processor.learnTrack.load(), -1);
    EXPECT_EQ (f.shown(), juce::String ("LEARN OFF"));
}

TEST (MidiOutLearn, TheMapKnobsLearnModeTakesOneControlFromTheMainInput)
{
    LearnFixture f;
    f.track (1).params[engine::midiout::kMap] = 90; // LEARN
    f.processor.midiOutTouch (6);
    EXPECT_EQ (f.shown(), juce::String ("LEARN: MOVE A CONTROL"));
    EXPECT_FALSE (f.processor.midiOutLearnController (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_TRUE (f.processor.midiOutLearnController (juce::MidiMessage::controllerEvent (3, 30, 5)));
    EXPECT_FALSE (f.processor.midiOutLearnController (juce::MidiMessage::controllerEvent (3, 31, 5))) << "one control only";
    f.processor.serviceMidiLearn();
    EXPECT_EQ (f.processor.midiOutCc (1, 6), 30);
    EXPECT_EQ (f.shown(), juce::String ("LEARNT CC 30"));
}

TEST (MidiOutLearn, TracksWithTheirOwnInputIgnoreTheMainInput)
{
    LearnFixture f;
    f.ports.capture.setInputs ({ { "SYNTH A MIDI IN", "in-a" } });
    f.record (1).portId = "a";
    f.record (1).portName = "SYNTH A";
    f.processor.ccIn->refresh ({ "SYNTH A" }, 0.0);
    ASSERT_TRUE (f.processor.ccIn->isOpen (0)) << "found by containment";
    EXPECT_EQ (f.processor.ccIn->names, juce::StringArray ({ "SYNTH A" }));

    // In a plug-in host no input is opened by the service pass, but one opened stays in use.
    f.processor.setMidiOutLearnOn (1, true);
    f.processor.midiOutTouch (0);
    f.hear (0xB0, 40, 1);
    EXPECT_EQ (f.processor.midiOutCc (1, 0), 74) << "the main input does not teach a track with its own input";
    f.ports.capture.deliver ("in-a", juce::MidiMessage::controllerEvent (1, 40, 1));
    f.processor.serviceMidiOutInputs();
    EXPECT_EQ (f.processor.midiOutCc (1, 0), 40);

    // Unwanted inputs close.
    f.processor.ccIn->refresh ({}, 10.0);
    EXPECT_FALSE (f.processor.ccIn->isOpen (0));
    // A missing input is retried only after five seconds.
    f.ports.capture.setInputs ({});
    f.processor.ccIn->refresh ({ "OTHER" }, 100.0);
    EXPECT_EQ (f.processor.ccIn->failed.at ("OTHER"), 100.0);
    f.processor.ccIn->refresh ({ "OTHER" }, 4000.0);
    EXPECT_EQ (f.processor.ccIn->failed.at ("OTHER"), 100.0);
}

// --- latency

namespace
{
// An instrument on the return: it answers each test note after `delays[i]` samples
// with a clean step to 0.5 and falls silent at the note-off.
struct Instrument
{
    std::vector<std::int64_t> delays;
    int notes = 0;
    std::int64_t soundFrom = -1, soundUntil = -1;
    std::vector<std::array<int, 3>> received;

    static void emit (void* context, std::uint32_t i, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
    {
        auto& self = *static_cast<Instrument*> (context);
        self.received.push_back ({ b0, b1, b2 });
        const std::int64_t now = self.spanStart + i;
        if ((b0 & 0xF0) == 0x90 && ! self.delays.empty())
        {
            self.soundFrom = now + self.delays[(std::size_t) std::min<int> (self.notes, (int) self.delays.size() - 1)];
            self.soundUntil = -1;
            ++self.notes;
        }
        else if ((b0 & 0xF0) == 0x80 && self.soundUntil < 0)
            self.soundUntil = now + 1;
    }

    void run (Processor::LatencyProbe& probe, int blocks, std::uint32_t block = 256)
    {
        std::vector<float> buffer (block);
        for (int b = 0; b < blocks && probe.track.load() >= 0; ++b)
        {
            spanStart = probe.clock;
            for (std::uint32_t i = 0; i < block; ++i)
            {
                const std::int64_t n = spanStart + i;
                const bool sounding = soundFrom >= 0 && n >= soundFrom && (soundUntil < 0 || n < soundUntil);
                buffer[i] = sounding ? 0.5f : 0.0f;
            }
            // A note sent inside this span starts sounding in a later one (delays exceed a block).
            probe.run ({ buffer.data(), buffer.data() }, block, &Instrument::emit, this);
        }
    }
    std::int64_t spanStart = 0;
};

struct LatencyFixture : Fixture
{
    LatencyFixture()
    {
        processor.sampleRate = 48000.0;
        makeMidiOut (2);
        track (2).params[engine::midiout::kReturn] = 3; // inputs 1-2
    }
};
} // namespace

TEST (MidiOutLatency, ThreeCleanAnswersAfter480SamplesStore10Ms)
{
    LatencyFixture f;
    ASSERT_TRUE (f.processor.measureMidiOutLatency (2));
    EXPECT_EQ (f.shown(), juce::String ("MEASURING LATENCY: T3, 3 TEST NOTES"));
    EXPECT_FALSE (f.processor.measureMidiOutLatency (2)) << "one probe at a time";
    Instrument synth { { 480 } };
    synth.run (*f.processor.latencyProbe, 2000);
    EXPECT_EQ (f.processor.latencyProbe->track.load(), -1);
    EXPECT_EQ (synth.notes, 3);
    f.processor.serviceMidiLatency();
    EXPECT_EQ (f.shown(), juce::String ("LATENCY 10.0 MS (10.0 10.0 10.0)"));
    EXPECT_DOUBLE_EQ (instrumentPreferences().getDoubleValue ("midiLatency.SETTINGS"), 10.0);
    EXPECT_DOUBLE_EQ (f.processor.midiOutLatencySamples[2], 480.0);
    EXPECT_FLOAT_EQ (f.processor.midiOutLatencyMs (2), 10.0f);
    // Each hit ends with a note-off and All Sound Off; the last one with a further note-off.
    ASSERT_GE (synth.received.size(), 2u);
    EXPECT_EQ (synth.received[0], (std::array<int, 3> { 0x90, 60, 127 }));
    EXPECT_EQ (synth.received[1], (std::array<int, 3> { 0x80, 60, 0 }));
    EXPECT_EQ (synth.received[2], (std::array<int, 3> { 0xB0, 120, 0 }));
    EXPECT_EQ (synth.received.back(), (std::array<int, 3> { 0x80, 60, 0 }));
}

TEST (MidiOutLatency, TheMedianOfThreeHitsIsStored)
{
    LatencyFixture f;
    f.record (2).portId = "dev-7";
    ASSERT_TRUE (f.processor.measureMidiOutLatency (2));
    Instrument synth { { 400, 520, 480 } };
    synth.run (*f.processor.latencyProbe, 2000);
    EXPECT_EQ (f.processor.latencyProbe->result.load(), 480);
    f.processor.serviceMidiLatency();
    EXPECT_EQ (f.shown(), juce::String ("LATENCY 10.0 MS (8.3 10.8 10.0)"));
    EXPECT_DOUBLE_EQ (instrumentPreferences().getDoubleValue ("midiLatency.dev-7"), 10.0);
}

TEST (MidiOutLatency, ASilentReturnReportsNoSoundAndStoresNothing)
{
    LatencyFixture f;
    ASSERT_TRUE (f.processor.measureMidiOutLatency (2));
    Instrument silent;
    silent.run (*f.processor.latencyProbe, 2000);
    EXPECT_EQ (f.processor.latencyProbe->track.load(), -1);
    // 0.2 s settling, 0.1 s quiet, then one second of listening.
    EXPECT_NEAR ((double) f.processor.latencyProbe->clock, 1.3 * 48000.0, 256.0);
    f.processor.midiLatencyPorts.add ("midiLatency.SETTINGS"); // no automatic probe after this one
    f.processor.serviceMidiLatency();
    EXPECT_EQ (f.shown(), juce::String ("NO SOUND CAME BACK ON RETURN"));
    EXPECT_FALSE (instrumentPreferences().containsKey ("midiLatency.SETTINGS"));
    EXPECT_EQ (silent.received.back(), (std::array<int, 3> { 0x80, 60, 0 }));
}

TEST (MidiOutLatency, ProbesRefuseWithoutReturnOrWhilePlaying)
{
    LatencyFixture f;
    f.track (2).params[engine::midiout::kReturn] = 2;
    EXPECT_FALSE (f.processor.measureMidiOutLatency (2));
    EXPECT_EQ (f.shown(), juce::String ("TURN RETURN ON TO MEASURE"));
    f.track (2).params[engine::midiout::kReturn] = 3;
    f.processor.transportPlaying = true;
    EXPECT_FALSE (f.processor.measureMidiOutLatency (2));
    EXPECT_EQ (f.shown(), juce::String ("STOP TO MEASURE LATENCY"));
    EXPECT_EQ (f.processor.latencyProbe->track.load(), -1);
    EXPECT_FALSE (f.processor.measureMidiOutLatency (5)) << "not a MIDI OUT track";
}

TEST (MidiOutLatency, StoredValuesBecomeCompensationAndMissingOnesAreProbedOncePerLife)
{
    LatencyFixture f;
    auto& p = f.processor;
    p.sampleRate = 44100.0;
    p.setMidiOutLatencyMs (2, 12.0f);
    EXPECT_NEAR (p.midiOutLatencySamples[2], 529.2, 1e-9);
    p.setMidiOutLatencyMs (2, 900.0f);
    EXPECT_FLOAT_EQ (p.midiOutLatencyMs (2), 500.0f) << "capped";

    // Removing the value starts an automatic probe at once (stopped, RETURN on, not yet probed).
    p.setMidiOutLatencyMs (2, -1.0f);
    EXPECT_FLOAT_EQ (p.midiOutLatencyMs (2), -1.0f);
    EXPECT_EQ (p.latencyProbe->track.load(), 2);
    EXPECT_EQ (p.midiOutLatencySamples[2], 0.0);

    // Once that probe is over, the same port is not probed again automatically.
    p.latencyProbe->track.store (-1);
    p.latencyProbe->state = 0;
    p.serviceMidiLatency();
    EXPECT_EQ (p.latencyProbe->track.load(), -1);
}

TEST (MidiOutLatency, OnsetRefinementFollowsTheRiseBackToTheQuiet)
{
    Processor::LatencyProbe probe;
    probe.rate = 48000.0; // window 288 samples
    probe.capture.assign (48001, 0.0f);
    // Quiet, then a ramp from index 1000 rising to a loud level at 2000.
    for (int i = 1000; i < 3000; ++i)
        probe.capture[(std::size_t) i] = std::min (1.0f, (float) (i - 1000) / 1000.0f);
    EXPECT_EQ (probe.refineOnset (2000), 1001) << "the first sample above the floor threshold";
    EXPECT_EQ (probe.refineOnset (100), 0) << "inside the first window";
}

TEST (MidiOutLearn, ThePortsNameChoosesTheControllerChart)
{
    LearnFixture f;
    f.record (1).portId = "x";
    f.record (1).portName = "My 3rd-Wave_Synth";
    f.processor.serviceMidiOutInputs();
    EXPECT_EQ (f.processor.deviceProfile[1], 1);
    EXPECT_EQ (f.processor.midiOutName (1, 0), juce::String ("CC 74"));
    EXPECT_TRUE (f.processor.midiOutCcCard (0));
    EXPECT_FALSE (f.processor.midiOutCcCard (8));
    f.record (1).portName = "Synth A";
    f.processor.serviceMidiOutInputs();
    EXPECT_EQ (f.processor.deviceProfile[1], 0);
    EXPECT_EQ (f.processor.midiOutName (1, 0), juce::String ("CUTOFF"));
    f.processor.selectedTrack = 3;
    EXPECT_FALSE (f.processor.midiOutCcCard (0)) << "not a MIDI OUT track";
}
