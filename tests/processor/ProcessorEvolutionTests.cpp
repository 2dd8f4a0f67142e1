#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "engine/Sequencer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    engine::Shell& shell() { return processor.graph->shell; }
    juce::String shown() { return processor.shownMessage().text; }
};

engine::Step trig (int velocity)
{
    engine::Step s;
    s.trig = 1;
    s.velocity = (std::uint8_t) velocity;
    return s;
}

TEST (ProcessorEvolution, EvolveNowExplainsWhyNothingHappens)
{
    struct Case
    {
        float depth, mutate, evolve;
        const char* message;
        bool asked;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, "EVOLVE NOW  EVERY DEPTH IS AT NOTHING", false },
        { 0.5f, 0.0f, 1.0f, "EVOLVE NOW  MUTATE IS AT NOTHING", false },
        { 0.5f, 1.0f, 0.0f, "EVOLVE NOW    INTO THE PATTERN", true },
        { 0.5f, 1.0f, 1.0f, "EVOLVE NOW  ", true },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        auto& s = f.shell().evolutionState;
        s.depth.fill (c.depth);
        s.mutate = c.mutate;
        s.evolve = c.evolve;
        f.processor.evolveNow();
        EXPECT_EQ (f.shown(), juce::String (c.message)) << c.message;
        EXPECT_EQ (f.shell().nowRequested != 0, c.asked) << c.message;
    }
}

TEST (ProcessorEvolution, HomeAndBaselineCommands)
{
    Fixture f;
    f.shell().evolutionState.evolve = 0.7f;
    EXPECT_EQ (f.processor.evolveBaseline(), 0);
    EXPECT_EQ (f.shown(), juce::String ("EVOLVE  NOTHING TO KEEP: IT IS AS WRITTEN"));

    auto& t = f.shell().tracks[2];
    t.steps[0] = trig (100);
    t.syncEvolutionDna();
    t.evolution.live[5] = trig (80);
    t.evolving = 1;
    EXPECT_TRUE (f.processor.evolvedAway());
    EXPECT_GT (f.processor.evolveDistance(), 0.0f);
    EXPECT_EQ (f.processor.evolveBaseline(), 1);
    EXPECT_EQ (f.shown(), juce::String ("NEW BASELINE  1 TRACK WRITTEN AS THEY PLAY.  HOME IS HERE NOW"));
    EXPECT_EQ (t.steps[5].trig, 1);

    f.processor.evolveHome();
    EXPECT_EQ (f.shell().evolutionState.evolve, 0.0f);
    EXPECT_EQ (f.shown(), juce::String ("EVOLVE  HOME"));
}

TEST (ProcessorEvolution, ThePatternWorkerRunsTheLiveGraphsPass)
{
    Fixture f;
    f.processor.prepareToPlay (48000.0, 512);
    auto& shell = f.shell();
    EXPECT_EQ (shell.evolveOnWorker, 1) << "a graph prepared for playing leaves its passes to the worker";
    for (unsigned n = 0; n < 8; ++n)
    {
        shell.tracks[n].steps[n] = trig (110);
        shell.tracks[n].steps[(n + 6) % 16] = trig (90);
    }
    shell.evolutionState.evolve = 0.0f;
    shell.evolutionState.mutate = 1.0f;
    f.processor.serviceEvolveHistory(); // the picture the next pass is measured against

    {
        const juce::ScopedLock lock (f.processor.stateLock);
        shell.evolveNow();
        shell.setTransport (0.0, 120.0, 4.0, false);
    }
    EXPECT_NE (shell.jobState.load(), engine::evolution::jobIdle) << "queued for the worker, not run inline";
    f.processor.patternWorkerPass();
    for (int i = 0; i < 500 && shell.jobState.load() != engine::evolution::jobDone; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    ASSERT_EQ (shell.jobState.load(), engine::evolution::jobDone);
    {
        const juce::ScopedLock lock (f.processor.stateLock);
        shell.setTransport (0.0, 120.0, 4.0, false);
    }
    EXPECT_EQ (shell.nowOutcomes.load(), 1u);
    f.processor.serviceEvolveHistory();
    EXPECT_TRUE (f.shown().startsWith ("EVOLVED ")) << f.shown();
    EXPECT_TRUE (f.shown().endsWith (" STEP") || f.shown().endsWith (" STEPS")) << f.shown();
    f.processor.releaseResources();
}

TEST (ProcessorConduct, SteeringHandsTheSettingsToTheDirector)
{
    Fixture f;
    auto& steer = f.processor.conductSteering;
    auto& seq = f.shell().sequencer;
    steer.dirX[0] = 0.25f;
    steer.dirY[0] = 0.5f;
    steer.dirX[5] = -0.75f;
    steer.more[2] = 1.0f;
    steer.less[3] = 0.5f;
    steer.lead = 4;
    steer.held = 0x06;
    steer.moves = 5;
    f.processor.setConductQ (3);

    // Off the V3 page: no moves, no lead, nothing held.
    f.processor.steerConduct (*f.processor.graph);
    EXPECT_EQ (seq.director.live.autoSteer, 0);
    EXPECT_EQ (seq.director.live.moves, 0);
    EXPECT_EQ (seq.director.live.lead, -1);
    EXPECT_EQ (seq.director.live.held, 0);
    EXPECT_FLOAT_EQ (seq.director.live.x, 0.25f);
    EXPECT_FLOAT_EQ (seq.director.live.y, 0.5f);
    EXPECT_FLOAT_EQ (seq.director.live.trackX[5], -0.75f);
    EXPECT_EQ (seq.director.live.landing, engine::conductpattern::Director::landOf (3));
    EXPECT_FLOAT_EQ (f.shell().tracks[2].conductReach, 0.5f);
    EXPECT_NEAR (f.shell().tracks[3].conductReach, -0.5f * std::pow (0.5f, 0.85f), 1e-6);

    // On the page, steering itself: moves clamped to 2, lead and holds as set.
    steer.v3Page = true;
    steer.selfSteer = true;
    f.processor.steerConduct (*f.processor.graph);
    EXPECT_EQ (seq.director.live.autoSteer, 1);
    EXPECT_EQ (seq.director.live.moves, 2);
    EXPECT_EQ (seq.director.live.lead, 4);
    EXPECT_EQ (seq.director.live.held, 0x06);

    // A queued move reaches the director; other move numbers are ignored.
    f.processor.conductMove (9, false);
    EXPECT_EQ (steer.queuedMove.load(), 0);
    f.processor.conductMove (2, true);
    f.processor.steerConduct (*f.processor.graph);
    EXPECT_EQ (seq.conductPublished().pending, engine::conductpattern::Move::Sink);
    EXPECT_EQ (steer.queuedMove.load(), 0);

    // Parked: everything held, no lead, no steering of its own.
    steer.parked = true;
    f.processor.steerConduct (*f.processor.graph);
    EXPECT_EQ (seq.director.live.autoSteer, 0);
    EXPECT_EQ (seq.director.live.lead, -1);
    EXPECT_EQ (seq.director.live.held, 0xFF);

    f.processor.setConductMotion (1, 3.0f);
    f.processor.setConductMotion (9, 0.5f);
    EXPECT_EQ (f.shell().tracks[1].motion, 1.0f);
}
} // namespace
