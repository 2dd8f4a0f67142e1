#include "processor/MidiOutTestSupport.h"

#include <thread>

using midiouttest::Fixture;

namespace
{
struct Out
{
    int offset, slot;
    std::vector<int> bytes;
    bool operator== (const Out&) const = default;
};

std::ostream& operator<< (std::ostream& os, const Out& o)
{
    os << "{" << o.offset << " @" << o.slot << ":";
    for (int b : o.bytes)
        os << " " << std::hex << b << std::dec;
    return os << "}";
}

std::vector<Out> outgoing (Processor& p)
{
    std::vector<Out> out;
    for (int i = 0; i < p.outgoingCount; ++i)
    {
        const auto& e = (*p.outgoingMidi)[(std::size_t) i];
        out.push_back ({ e.sampleOffset, e.slot, std::vector<int> (e.bytes, e.bytes + e.size) });
    }
    p.outgoingCount = 0;
    return out;
}

struct ClockFixture : Fixture
{
    ClockFixture()
    {
        processor.sampleRate = 48000.0;
        processor.transportTempo = 120.0f;
        makeMidiOut (0);
        track (0).params[engine::midiout::kClock] = 64;
        record (0).portSlot = 3;
    }
};

struct TestHost : midiports::Host
{
    midiports::Output* defaultOutput() override { return nullptr; }
    juce::String defaultOutputName() override { return {}; }
    int deviceDelaySamples() override { return delay; }
    int delay = 0;
};

// Makes the next processors think they run in the stand-alone app.
struct ScopedStandalone
{
    ScopedStandalone()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    }
    ~ScopedStandalone()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }
};

bool waitFor (const std::function<bool()>& done, int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

TEST (MidiClock, StartingAnnouncesTheSongPositionThenTicksEveryThousandSamplesAt120)
{
    ClockFixture f;
    auto& p = f.processor;
    p.transportPlaying = true;
    p.transportPpq = 8.0;
    p.pieceOffset = 16;
    p.midiClock (4800);
    const std::vector<Out> expected = {
        { 16, 3, { 0xF2, 32, 0 } }, { 16, 3, { 0xFB } },   { 16, 3, { 0xF8 } },  { 1016, 3, { 0xF8 } },
        { 2016, 3, { 0xF8 } },      { 3016, 3, { 0xF8 } }, { 4016, 3, { 0xF8 } },
    };
    EXPECT_EQ (outgoing (p), expected);
    EXPECT_TRUE (p.clockRunning);

    // The next piece goes on ticking without a new start; a tick falls on the first sample at or after its time.
    p.transportPpq = 8.2;
    p.pieceOffset = 0;
    p.midiClock (1500);
    EXPECT_EQ (outgoing (p), (std::vector<Out> { { 200, 3, { 0xF8 } }, { 1200, 3, { 0xF8 } } }));

    // Stopping sends one Stop and no more clocks.
    p.transportPlaying = false;
    p.midiClock (4800);
    p.midiClock (4800);
    EXPECT_EQ (outgoing (p), (std::vector<Out> { { 0, 3, { 0xFC } } }));
    EXPECT_FALSE (p.clockRunning);

    // From the top: position 0 and Start.
    p.transportPlaying = true;
    p.transportPpq = 0.0;
    p.midiClock (10);
    EXPECT_EQ (outgoing (p), (std::vector<Out> { { 0, 3, { 0xF2, 0, 0 } }, { 0, 3, { 0xFA } }, { 0, 3, { 0xF8 } } }));
}

TEST (MidiClock, OneStreamPerPortWhateverTheTracksSharingIt)
{
    ClockFixture f;
    auto& p = f.processor;
    f.makeMidiOut (1);
    f.track (1).params[engine::midiout::kClock] = 127;
    f.record (1).portSlot = 3;
    f.makeMidiOut (2);
    f.track (2).params[engine::midiout::kClock] = 63; // off
    f.record (2).portSlot = 5;
    p.transportPlaying = true;
    p.transportPpq = 1.0 / 24.0 * 0.5; // half a tick in: the first tick is the next one
    p.midiClock (600);
    auto out = outgoing (p);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (out[2], (Out { 500, 3, { 0xF8 } }));

    f.track (2).params[engine::midiout::kClock] = 64;
    p.clockRunning = false;
    p.midiClock (600);
    out = outgoing (p);
    ASSERT_EQ (out.size(), 6u);
    EXPECT_EQ (out[0].slot, 3);
    EXPECT_EQ (out[1].slot, 5);
    EXPECT_EQ (out[4], (Out { 500, 3, { 0xF8 } }));
    EXPECT_EQ (out[5], (Out { 500, 5, { 0xF8 } }));
}

TEST (MidiOutGathering, SpansCollectIntoTheBlockAndALeftGraphReleasesItsNotes)
{
    Fixture f;
    auto& p = f.processor;
    f.makeMidiOut (2);
    f.record (2).portSlot = 4;
    f.record (2).cc[0] = 20;
    auto& g = *p.graph;

    p.pieceOffset = 100;
    p.prepareMidiOut (g, 32, 64);
    auto& sink = *p.midiOutSinks[2];
    EXPECT_EQ (sink.cc[0], 20) << "the record's map is copied in";
    EXPECT_EQ (sink.returnLength, 64u);
    sink.push (5, 0x90, 60, 100);
    sink.heldNotes[60] = 1;
    p.collectMidiOut (g, 32);
    EXPECT_EQ (outgoing (p), (std::vector<Out> { { 137, 4, { 0x90, 60, 100 } } }));
    EXPECT_EQ (sink.count, 0u);

    // Another graph plays next: the held note ends at the start of its first span.
    auto other = std::make_unique<Processor::Graph>();
    p.pieceOffset = 0;
    p.prepareMidiOut (*other, 0, 64);
    EXPECT_EQ (sink.count, 1u);
    EXPECT_EQ (sink.events[0].bytes[0], 0x80);
    EXPECT_EQ (sink.heldNotes[60], 0);
    p.collectMidiOut (*other, 0);
    p.prepareMidiOut (*p.graph, 0, 64); // back, before `other` goes
    p.collectMidiOut (*p.graph, 0);
    other.reset();

    // The outgoing list holds 8192 events and drops the rest.
    p.outgoingCount = 0;
    const std::uint8_t tick[1] { 0xF8 };
    for (int i = 0; i < Processor::kOutgoingMidi + 10; ++i)
        p.addMidiOut (i, 0, tick, 1);
    EXPECT_EQ (p.outgoingCount, Processor::kOutgoingMidi);
    p.outgoingCount = 0;
}

TEST (MidiOutGathering, LatencyCompensationAndTheQueuedLaunchReachTheEngineBeforeASpan)
{
    Fixture f;
    auto& p = f.processor;
    f.makeMidiOut (3);
    auto& g = *p.graph;
    p.midiOutLatencySamples[3] = 441.0;
    p.midiOutLatencySamples[5] = -20.0;
    p.queuedSlot.store (2);
    p.prepareMidiOut (g, 0, 64);
    EXPECT_DOUBLE_EQ (g.shell.midiLatency[3], 441.0);
    EXPECT_DOUBLE_EQ (g.shell.midiLatency[5], 0.0) << "floored at 0";
    EXPECT_EQ (g.shell.launchQueued, 1);
    p.queuedSlot.store (-1);
    p.prepareMidiOut (g, 0, 64);
    EXPECT_EQ (g.shell.launchQueued, 0);

    // The sequencer sends that track's notes that much earlier.
    std::vector<float> data (16 * 64);
    std::array<float*, 8> left {}, right {};
    for (int t = 0; t < 8; ++t)
    {
        left[(std::size_t) t] = data.data() + t * 64;
        right[(std::size_t) t] = data.data() + (8 + t) * 64;
    }
    {
        const juce::ScopedLock hold (p.stateLock);
        g.shell.processTracks (left.data(), right.data(), 64);
    }
    EXPECT_DOUBLE_EQ (g.shell.sequencer.sendAhead[3], 441.0);
}

TEST (MidiOutGathering, AHostGetsTheEventsInsideItsBlock)
{
    Fixture f;
    auto& p = f.processor;
    const std::uint8_t on[3] { 0x90, 60, 100 }, tick[1] { 0xF8 };
    p.addMidiOut (0, 2, on, 3);
    p.addMidiOut (255, 0, tick, 1);
    p.addMidiOut (256, 0, tick, 1); // past the block
    juce::MidiBuffer host;
    p.flushMidiOut (host, 256);
    EXPECT_EQ (host.getNumEvents(), 2);
    EXPECT_EQ (p.pendingMidi.getNumEvents(), 3);
    EXPECT_EQ (p.outgoingCount, 0);
    EXPECT_EQ (host.getFirstEventTime(), 0);
    EXPECT_EQ (host.getLastEventTime(), 255);
}

TEST (MidiSender, PortSlotsAreStableAndThe32ndPortPlaysThroughTheHostsOutput)
{
    Processor::MidiSender sender;
    EXPECT_EQ (sender.slotFor (""), 0);
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ (sender.slotFor ("port " + juce::String (i)), i + 1);
    EXPECT_EQ (sender.slotFor ("port 7"), 8);
    EXPECT_EQ (sender.slotFor ("one too many"), 0);
    EXPECT_EQ (sender.identifierOf (31), juce::String ("port 30"));
}

TEST (MidiSender, TheStandaloneAppSendsEachEventOnItsPortAtItsTime)
{
    ScopedStandalone standalone;
    Fixture f;
    TestHost host;
    host.delay = 512 + 64; // buffer and output latency
    midiports::setHost (&host);
    f.ports.capture.setOutputs ({ { "Synth A", "a" }, { "Synth B", "b" } });
    auto& p = f.processor;
    p.sampleRate = 48000.0;
    p.transportTempo = 120.0f;
    f.makeMidiOut (0);
    f.record (0).portId = "a";
    f.makeMidiOut (1);
    f.record (1).portId = "b";
    f.track (1).params[engine::midiout::kClock] = 64;
    p.startMidiSender();
    ASSERT_NE (p.midiSender, nullptr);
    EXPECT_EQ (f.record (0).portSlot, 1);
    EXPECT_EQ (f.record (1).portSlot, 2);

    // One block: a note on port a at offset 0, clock on port b from position 8 over 2400 samples.
    p.transportPlaying = true;
    p.transportPpq = 8.0;
    p.midiClock (2400);
    const std::uint8_t on[3] { 0x90, 60, 100 };
    p.addMidiOut (0, 1, on, 3);
    juce::MidiBuffer none;
    const double flushedAt = juce::Time::getMillisecondCounterHiRes();
    p.flushMidiOut (none, 2400);
    EXPECT_EQ (none.getNumEvents(), 0);

    ASSERT_TRUE (waitFor ([&] { return f.ports.capture.sent().size() >= 6; }, 3000));
    const auto sent = f.ports.capture.sent();
    ASSERT_EQ (sent.size(), 6u);
    std::vector<std::pair<juce::String, std::vector<std::uint8_t>>> order;
    for (const auto& s : sent)
        order.push_back ({ s.identifier, s.bytes });
    // Due in time order; events due together keep the block's order.
    const decltype (order) expected = {
        { "b", { 0xF2, 32, 0 } }, { "b", { 0xFB } }, { "b", { 0xF8 } }, { "a", { 0x90, 60, 100 } }, { "b", { 0xF8 } }, { "b", { 0xF8 } },
    };
    EXPECT_EQ (order, expected);
    // Offset 0 is due 576 / 48000 s = 12 ms after the flush; the clocks follow 1000 samples (20.8 ms) apart.
    EXPECT_GE (sent[3].atMs - flushedAt, 12.0 - 0.3);
    EXPECT_LT (sent[3].atMs - flushedAt, 12.0 + 15.0);
    EXPECT_NEAR (sent[5].atMs - sent[4].atMs, 1000.0 / 48.0, 8.0);
    EXPECT_GE (sent[5].atMs - flushedAt, 12.0 + 2000.0 / 48.0 - 0.3);
    midiports::setHost (nullptr);
}

TEST (MidiSender, APortThatCannotOpenGetsNothingAndIsTriedAgainWithinASecond)
{
    ScopedStandalone standalone;
    Fixture f;
    auto& p = f.processor;
    p.sampleRate = 48000.0;
    p.startMidiSender();
    ASSERT_NE (p.midiSender, nullptr);
    const int slot = p.midiSender->slotFor ("late");
    const std::uint8_t on[3] { 0x90, 60, 100 };
    juce::MidiBuffer none;
    p.addMidiOut (0, (std::uint8_t) slot, on, 3);
    p.flushMidiOut (none, 64);
    ASSERT_TRUE (waitFor ([&] { return f.ports.capture.opens() >= 1; }, 2000));
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (f.ports.capture.sent().empty());

    f.ports.capture.setOutputs ({ { "Late synth", "late" } });
    const double present = juce::Time::getMillisecondCounterHiRes();
    bool arrived = false;
    while (! arrived && juce::Time::getMillisecondCounterHiRes() - present < 1500.0)
    {
        p.addMidiOut (0, (std::uint8_t) slot, on, 3);
        p.flushMidiOut (none, 64);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        arrived = ! f.ports.capture.sent().empty();
    }
    EXPECT_TRUE (arrived);
    EXPECT_LT (f.ports.capture.sent().front().atMs - present, 1100.0);
    EXPECT_LE (f.ports.capture.opens(), 3) << "at most one open a second";
}

TEST (MidiOutReturn, InputsNeededFollowTheReturnSettings)
{
    struct Case
    {
        std::uint8_t value;
        int needed;
    };
    for (auto c : { Case { 2, 0 }, Case { 3, 2 }, Case { 44, 32 }, Case { 45, 1 }, Case { 127, 32 } })
        EXPECT_EQ (midiouttext::returnInputsNeeded (c.value), c.needed) << int (c.value);

    Fixture f;
    EXPECT_FALSE (f.processor.midiReturnWanted());
    f.makeMidiOut (3);
    f.track (3).params[engine::midiout::kReturn] = 7; // inputs 3-4
    f.makeMidiOut (4);
    f.track (4).params[engine::midiout::kReturn] = 45;
    EXPECT_EQ (f.processor.midiReturnInputsNeeded(), 4);
    EXPECT_TRUE (f.processor.midiReturnWanted());
}
