#include "ParamHost.h"
#include "processor/AbletonLink.h"
#include "processor/AbletonLinkTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Micros = std::chrono::microseconds;

double g_lastQuantum = 0.0;

// A session alone on the network: requested beats land where asked.
struct FakeLink
{
    struct Session
    {
        double bpm = 120.0;
        double beatAtZero = 0.0;
        bool playing = false;
        Micros playTime { 0 };

        double raw (Micros t) const { return beatAtZero + static_cast<double> (t.count()) * bpm / 60.0e6; }
        double tempo() const { return bpm; }
        void setTempo (double b, Micros t)
        {
            const double beat = raw (t);
            bpm = b;
            beatAtZero = beat - static_cast<double> (t.count()) * bpm / 60.0e6;
        }
        double beatAtTime (Micros t, double q)
        {
            g_lastQuantum = q;
            return raw (t);
        }
        Micros timeAtBeat (double beat, double q)
        {
            g_lastQuantum = q;
            return Micros { std::llround ((beat - beatAtZero) * 60.0e6 / bpm) };
        }
        void requestBeatAtTime (double beat, Micros t, double q)
        {
            g_lastQuantum = q;
            beatAtZero = beat - static_cast<double> (t.count()) * bpm / 60.0e6;
        }
        void setIsPlaying (bool on, Micros t)
        {
            playing = on;
            playTime = t;
        }
        bool isPlaying() const { return playing; }
        Micros timeForIsPlaying() const { return playTime; }
    };

    Session state;
    Session captureAudioSessionState() const { return state; }
    void commitAudioSessionState (const Session& s) { state = s; }
};

abletonlink::Block block (std::int64_t hostTime, bool running, double position = 0.0)
{
    abletonlink::Block b;
    b.hostTime = hostTime;
    b.frames = 512;
    b.sampleRate = 48000.0;
    b.playRequested = running;
    b.sequencerRunning = running;
    b.sequencerPosition = position;
    return b;
}

juce::AudioProcessorValueTreeState::ParameterLayout transportLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tempo", 1 }, "Tempo",
                                                             juce::NormalisableRange<float> (40.0f, 200.0f, 0.01f),
                                                             120.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "play", 1 }, "Play", false));
    return layout;
}

struct Wrapper
{
    juce::ScopedJuceInitialiser_GUI gui;
    kavrotest::ParamHost host { transportLayout() };
    std::vector<juce::String> shown;
    AbletonLink link { host.state, [this] (const juce::String& text) { shown.push_back (text); }, [] { return false; },
                       true };

    Wrapper()
    {
        link.tick(); // the first tick reads the preferences
        link.setEnabled (true);
    }
    ~Wrapper() { link.setEnabled (false); }
    float tempo() const { return host.state.getRawParameterValue ("tempo")->load(); }
};
} // namespace

TEST (AbletonLink, FoldKeepsTempoWithin40To200)
{
    struct Case
    {
        double tempo, fold;
    };
    for (const auto c : { Case { 70, 1 }, Case { 200, 1 }, Case { 300, 0.5 }, Case { 999, 0.125 }, Case { 30, 2 },
                          Case { 20, 2 }, Case { 9, 8 }, Case { 0, 1 }, Case { -5, 1 }, Case { NAN, 1 } })
        EXPECT_DOUBLE_EQ (abletonlink::fold (c.tempo), c.fold) << c.tempo;
}

TEST (AbletonLink, SessionTempoFoldsAndSetsTheBarQuantum)
{
    struct Case
    {
        double session, local, quantum;
    };
    for (const auto c : { Case { 70, 70, 4 }, Case { 300, 150, 8 }, Case { 30, 60, 2 } })
    {
        FakeLink link;
        link.state.bpm = c.session;
        abletonlink::Transport<FakeLink> transport;
        const auto plan = transport.process (link, block (1'000'000, false));
        EXPECT_DOUBLE_EQ (plan.tempo, c.local) << c.session;
        EXPECT_DOUBLE_EQ (g_lastQuantum, c.quantum) << c.session;
        EXPECT_DOUBLE_EQ (plan.ppqPerSample, c.local / 60.0 / 48000.0);
        EXPECT_FALSE (plan.playing);
    }
}

TEST (AbletonLink, FirstBlockKeepsTheRunningSequencersPosition)
{
    FakeLink link;
    abletonlink::Transport<FakeLink> transport;
    const auto plan = transport.process (link, block (5'000'000, true, 6.0));
    EXPECT_TRUE (link.state.playing);
    EXPECT_TRUE (plan.playing);
    EXPECT_EQ (plan.startIndex, -1);
    EXPECT_NEAR (plan.ppqAtBlockStart - plan.offsetPlaying, 6.0, 1e-9); // no jump
    EXPECT_EQ (plan.playRequest, 0);
}

TEST (AbletonLink, PeerStartStartsTheSequencerWhereBeatZeroFalls)
{
    struct Case
    {
        std::int64_t startAfter; // microseconds after the block's first sample
        int index;
    };
    for (const auto c : { Case { 1'000, 48 }, Case { -3'000, 0 } })
    {
        FakeLink link;
        abletonlink::Transport<FakeLink> transport;
        transport.process (link, block (1'000'000, false));
        link.state.setIsPlaying (true, Micros { 2'000'000 + c.startAfter });
        const auto plan = transport.process (link, block (2'000'000, false));
        EXPECT_EQ (plan.playRequest, 1) << c.startAfter;
        EXPECT_EQ (plan.startIndex, c.index) << c.startAfter;
        EXPECT_DOUBLE_EQ (plan.offsetAtStart, 0.0);
    }
    // A start beyond this block waits for its block.
    FakeLink link;
    abletonlink::Transport<FakeLink> transport;
    transport.process (link, block (1'000'000, false));
    link.state.setIsPlaying (true, Micros { 2'100'000 });
    EXPECT_EQ (transport.process (link, block (2'000'000, false)).startIndex, -1);
    // And a peer stopping switches "play" off.
    link.state.setIsPlaying (false, Micros { 2'200'000 });
    EXPECT_EQ (transport.process (link, block (2'200'000, true)).playRequest, -1);
}

TEST (AbletonLink, PhaseIsPulledInOrRealignedAtTheNextBar)
{
    FakeLink link;
    abletonlink::Transport<FakeLink> transport;
    auto first = transport.process (link, block (1'000'000, true, 0.0));
    const double beat = first.ppqAtBlockStart;

    // Link 1/32 note ahead: the sequencer speeds up, by at most 2 %.
    auto plan = transport.process (link, block (1'000'000, true, beat - 0.03));
    EXPECT_GT (plan.sequencerTempo, plan.tempo);
    EXPECT_LE (plan.sequencerTempo, plan.tempo * 1.02 + 1e-9);
    EXPECT_EQ (plan.startIndex, -1);
    plan = transport.process (link, block (1'000'000, true, beat + 0.03));
    EXPECT_LT (plan.sequencerTempo, plan.tempo);

    // A whole beat off: it restarts at the session's next bar, once it falls in a block.
    int restartAt = -1;
    for (std::int64_t t = 1'100'000; t < 3'100'000 && restartAt < 0; t += 10'667)
    {
        plan = transport.process (link, block (t, true, beat + 1.0));
        restartAt = plan.startIndex;
        if (restartAt >= 0)
        {
            EXPECT_TRUE (plan.restart);
            const double bar = plan.offsetAtStart;
            EXPECT_DOUBLE_EQ (std::fmod (bar, 4.0), 0.0);
            EXPECT_NEAR (plan.ppqAtBlockStart + restartAt * plan.ppqPerSample, bar, plan.ppqPerSample);
        }
    }
    EXPECT_GE (restartAt, 0);
}

// The only test that runs real Link sessions, so that no other test process joins them as a peer.
TEST (AbletonLink, WrapperFollowsTheSessionAndCountsPeersOnLoopback)
{
    Wrapper w;
    auto* engine = w.link.engineForTest();
    ASSERT_NE (engine, nullptr);
    EXPECT_EQ (w.link.status(), "Enabled, 0 peers");

    // "tempo" shows the session tempo folded into 40..200.
    struct Case
    {
        double session;
        float shown;
    };
    // Link's own threads take a change in a moment; a busy machine can delay it.
    const auto ticksUntil = [&] (auto condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        w.link.tick();
        while (! condition() && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            w.link.tick();
        }
    };
    for (const auto c : { Case { 70, 70 }, Case { 300, 150 }, Case { 30, 60 } })
    {
        engine->setSessionTempo (c.session);
        ticksUntil ([&] { return std::abs (w.tempo() - c.shown) < 0.01f; });
        EXPECT_NEAR (w.tempo(), c.shown, 0.01f) << c.session;
    }
    // The user's tempo goes into the session at the session's octave.
    engine->setSessionTempo (300.0);
    ticksUntil ([&] { return std::abs (w.tempo() - 150.0f) < 0.01f; });
    auto* parameter = w.host.state.getParameter ("tempo");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (160.0f));
    ticksUntil ([&] { return std::abs (engine->sessionTempo() - 320.0) < 0.01; });
    EXPECT_NEAR (engine->sessionTempo(), 320.0, 0.01);

    // A second Link instance in this process joins over loopback.
    abletonlink::Engine other (120.0);
    other.enable (true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (15);
    while (w.link.status() != "Enabled, 1 peer" && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        w.link.tick();
    }
    EXPECT_EQ (w.link.status(), "Enabled, 1 peer");
    ASSERT_FALSE (w.shown.empty());
    EXPECT_EQ (w.shown.back(), "ABLETON LINK  1 PEER");

    w.link.setEnabled (false);
    EXPECT_EQ (w.link.status(), "Disabled");
    EXPECT_EQ (w.shown.back(), "ABLETON LINK DISABLED");
    EXPECT_FALSE (w.link.isSettled());
}
