#include "AllocationCounter.h"
#include "common/TestSupport.h"
#include "controller/RemotePanelServer.h"
#include "engine/Machine.h"
#include "engine/ParamInfo.h"
#include "processor/FxParam.h"
#include "LevelMachine.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kavrotest::makeLevel;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    Fixture() { p.prepareToPlay (48000.0, 256); }
    ~Fixture() { p.releaseResources(); }

    const qv::remote::RemotePanelServer::Callbacks& panel() const { return p.panelServer->callbacks(); }

    // Blocks on the audio thread until the queued input is applied (a piece
    // that finds the state lock busy leaves it for the next), then the
    // message-thread pass.
    void run()
    {
        for (int i = 0; i < 50 && (i == 0 || p.panelFifo.getNumReady() > 0); ++i)
            p.processBlock (buffer, midi);
        EXPECT_EQ (p.panelFifo.getNumReady(), 0);
        p.handleAsyncUpdate();
    }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST (RemotePanel, OnlyTheLiveInstanceStartsOneServer)
{
    Fixture f;
    ASSERT_NE (f.p.panelServer, nullptr);
    EXPECT_EQ (f.p.panelServer->port(), 8820);
    auto* first = f.p.panelServer.get();
    f.p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (f.p.panelServer.get(), first) << "a later prepare keeps the running server";

    juce::ScopedJuceInitialiser_GUI gui;
    auto background = std::make_unique<Processor>();
    background->backgroundInstance = true;
    background->prepareToPlay (48000.0, 256);
    EXPECT_EQ (background->panelServer, nullptr);
}

TEST (RemotePanel, PadsPlayOnTheAudioThreadAndBadInputNeverGetsIn)
{
    Fixture f;
    {
        const juce::ScopedLock lock (f.p.stateLock);
        ASSERT_TRUE (f.p.graph->shell.tracks[2].setMachineFrom (900, 0, &makeLevel));
        f.p.graph->shell.tracks[2].setSampleRate (48000.0f);
    }
    auto& panel = f.panel();
    panel.padPress (2, kNaN);
    panel.padPress (2, kInf);
    panel.knob (0, -kInf);
    panel.padPress (8, 1.0f);
    panel.padPress (-1, 1.0f);
    panel.page (8);
    panel.stage (5, true);
    panel.padRelease (2);
    panel.button (3, true);
    EXPECT_EQ (f.p.panelFifo.getNumReady(), 0) << "refused at the door";

    panel.padPress (2, 0.8f);
    EXPECT_EQ (f.p.panelFifo.getNumReady(), 1);
    // Only blocks: the message pass would install the machine the track's host
    // parameter names in place of the test machine.
    for (int i = 0; i < 50 && f.p.panelFifo.getNumReady() > 0; ++i)
        f.p.processBlock (f.buffer, f.midi);
    EXPECT_EQ (f.p.panelFifo.getNumReady(), 0);
    for (int i = 0; i < 3; ++i)
        f.p.processBlock (f.buffer, f.midi);
    EXPECT_NEAR (f.p.trackPeakForTest (2), 0.25f, 0.005f) << "the pad played its track";
    EXPECT_EQ (f.p.trackPeakForTest (3), 0.0f);
    EXPECT_TRUE (kavrotest::allFinite (f.buffer));
}

TEST (RemotePanel, StageButtonsSwitchOnlyShapeFilterMotionAndFinish)
{
    Fixture f;
    f.p.selectedTrack = 3;
    auto stageParam = [&] (int fx) { return f.p.fxParams[3][static_cast<std::size_t> (fx)]; };
    const int shape = 145, filter = 146, motion = 144, finish = 147;
    for (int fx : { shape, filter, motion, finish })
    {
        ASSERT_NE (stageParam (fx), nullptr);
        stageParam (fx)->setValueNotifyingHost (1.0f);
    }
    auto* otherTrack = f.p.fxParams[2][static_cast<std::size_t> (filter)];
    otherTrack->setValueNotifyingHost (1.0f);
    struct Case
    {
        int stage;
        int changed; // -1: nothing
    };
    for (auto c : { Case { 0, -1 }, Case { 1, -1 }, Case { 5, -1 }, Case { 6, -1 }, Case { 8, -1 }, Case { 3, filter },
                    Case { 2, shape }, Case { 4, motion }, Case { 7, finish } })
    {
        f.panel().stage (c.stage, true);
        f.run();
        for (int fx : { shape, filter, motion, finish })
        {
            const bool off = stageParam (fx)->getValue() < 0.5f;
            const bool expectOff = fx == c.changed;
            EXPECT_EQ (off, expectOff) << "stage " << c.stage << " param " << fx;
        }
        stageParam (c.changed < 0 ? shape : c.changed)->setValueNotifyingHost (1.0f);
    }
    EXPECT_EQ (otherTrack->getValue(), 1.0f) << "another track's stage";
    stageParam (filter)->setValueNotifyingHost (0.0f);
    f.panel().stage (3, false);
    f.run();
    EXPECT_EQ (stageParam (filter)->getValue(), 1.0f) << "not bypassed puts the stage back";
}

TEST (RemotePanel, KnobsTurnTheShownEffectParameterWhileOneIsShown)
{
    Fixture f;
    f.p.selectedTrack = 1;
    f.p.surfaceStage = 0;
    ASSERT_EQ (f.p.surfaceFirstParam(), kFxNone) << "the machine's own knobs are shown";
    f.panel().knob (0, 0.3f);
    f.run();

    f.p.surfaceStage = 3;
    const FxParam shown = f.p.surfaceKnobParam (1);
    ASSERT_TRUE (fxValid (shown));
    auto* host = f.p.fxParams[1][static_cast<std::size_t> (fxIndex (shown))];
    ASSERT_NE (host, nullptr);
    auto* other = f.p.fxParams[0][static_cast<std::size_t> (fxIndex (shown))];
    host->setValueNotifyingHost (0.5f);
    const float before = other->getValue();

    // Two turns in one block both count.
    f.panel().knob (1, 0.1f);
    f.panel().knob (1, 0.1f);
    f.run();
    EXPECT_NEAR (host->getValue(), 0.7f, 0.02f) << "stepped parameters land on their nearest step";
    EXPECT_EQ (other->getValue(), before) << "only the selected track";
    f.panel().knob (1, 5.0f);
    f.run();
    EXPECT_EQ (host->getValue(), 1.0f);
    f.panel().knob (1, -5.0f);
    f.run();
    EXPECT_EQ (host->getValue(), 0.0f);
}

TEST (RemotePanel, AFloodOfEventsIsBoundedAndCostsTheAudioThreadNoAllocation)
{
    Fixture f;
    f.p.surfaceStage = 3; // knobs turn effect parameters
    f.p.processBlock (f.buffer, f.midi);
    using Kind = Processor::PanelEventKind;
    int accepted = 0, lastPage = -1;
    for (int i = 0; i < 1000; ++i)
    {
        const auto kind = static_cast<Kind> (1 + i % 3);
        const int index = kind == Kind::stage ? 3 : i % 8;
        if (f.p.queuePanelEvent (kind, index, kind == Kind::knob ? 0.001f : float (i % 2)))
        {
            ++accepted;
            lastPage = kind == Kind::page ? index : lastPage;
        }
    }
    EXPECT_EQ (accepted, Processor::panelQueueSize - 1) << "a full queue refuses instead of growing";
    EXPECT_GT (f.p.panelEventsDropped.load(), 0u);

    const auto before = kavrotest::allocations();
    for (int i = 0; i < 50 && f.p.panelFifo.getNumReady() > 0; ++i)
        f.p.processBlock (f.buffer, f.midi);
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_EQ (f.p.controllerPage.load(), lastPage) << "the last page queued wins";
    f.p.handleAsyncUpdate();

    const int next = (lastPage + 1) % 8;
    f.panel().page (next);
    EXPECT_EQ (f.p.controllerPage.load(), lastPage) << "not before the audio thread applies it";
    f.run();
    EXPECT_EQ (f.p.controllerPage.load(), next);
}
