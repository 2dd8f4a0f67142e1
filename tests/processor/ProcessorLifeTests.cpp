#include "common/TestSupport.h"
#include "engine/RenderPool.h"
#include "engine/machines/ensemble/Zuradovura.h"
#include "fx/master/Chain.h"
#include "processor/PatternWorker.h"
#include "processor/ProcessorGraph.h"
#include "processor/PluginProcessor.h"
#include "support/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The processor is large and only ever made on the heap.
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
};

juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool waitFor (const std::function<bool()>& done, int ms = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace

TEST (Processor, StandAloneTakesUpToThirtyTwoInputChannels)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto before = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    {
        auto owned = std::make_unique<Processor>();
        auto& p = *owned;
        ASSERT_EQ (p.getBusCount (true), 1);
        EXPECT_EQ (p.getBus (true, 0)->getName(), juce::String ("Input"));
        EXPECT_FALSE (p.getBus (true, 0)->isEnabled());
        for (auto [channels, ok] : { std::pair { 32, true }, { 2, true }, { 34, false }, { 33, false } })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            EXPECT_EQ (p.isBusesLayoutSupported (layout), ok) << channels;
        }
    }
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = before;
}

TEST (Processor, KitSeedFollowsTheEnvironment)
{
    {
        kavrotest::ScopedEnv fixed ("KAVRO_FIXED_KIT", "");
        kavrotest::ScopedEnv seed ("KAVRO_KIT_SEED", "42");
        EXPECT_FALSE (Processor::constructionKitSeed().has_value()) << "an empty KAVRO_FIXED_KIT still fixes the kit";
        Fixture f;
        EXPECT_FALSE (f.processor.kitSeedAtConstruction.has_value());
    }
    kavrotest::ScopedEnv unfixed ("KAVRO_FIXED_KIT", nullptr);
    struct Case
    {
        const char* seed;
        int expected;
    };
    for (auto c : { Case { "42", 42 }, Case { "banana", 0 }, Case { "17x", 17 } })
    {
        kavrotest::ScopedEnv seed ("KAVRO_KIT_SEED", c.seed);
        EXPECT_EQ (Processor::constructionKitSeed(), std::optional<int> (c.expected)) << c.seed;
    }
    kavrotest::ScopedEnv noSeed ("KAVRO_KIT_SEED", nullptr);
    const auto clock = Processor::constructionKitSeed();
    ASSERT_TRUE (clock.has_value());
    EXPECT_GE (*clock, 0);
}

TEST (PatternWorker, ThrowingPassIsLoggedAndTheWorkerGoesOn)
{
    kavrotest::ScratchFolder scratch;
    report::setFoldersForTest (scratch.file ("logs"), scratch.file ("crashes"), "/home/ann");
    report::startSession ("Test", "");

    // Two failures, a good pass, then the same failure ten times over.
    std::atomic<int> passes { 0 };
    {
        PatternWorker worker ("kavro patterns", [&] {
            const int n = ++passes;
            if (n == 1)
                throw std::runtime_error ("slot 3 is broken");
            if (n == 2)
                throw 7;
            if (n >= 4 && n < 14)
                throw std::runtime_error ("slot 3 is broken");
        });
        worker.startThread();
        worker.notify();
        EXPECT_TRUE (waitFor ([&] { return passes.load() >= 16; })) << "the worker stopped after a throw";
        worker.stopAndReport();
        EXPECT_FALSE (worker.isThreadRunning());
    }
    report::endSession();

    const auto lines = linesOf (scratch.file ("logs/KAVRO.log"));
    int broken = 0, other = 0;
    for (const auto& line : lines)
    {
        if (line.contains ("error") && line.endsWith ("kavro patterns: slot 3 is broken"))
            ++broken;
        if (line.contains ("error") && line.endsWith ("kavro patterns: an exception that is not a std::exception"))
            ++other;
    }
    EXPECT_EQ (broken, 2) << "once, and once more after a good pass, not once per failing pass\n" << lines.joinIntoString ("\n");
    EXPECT_EQ (other, 1) << lines.joinIntoString ("\n");
}

TEST (PatternWorker, PassesRunWithoutWakingAndStopPromptly)
{
    std::atomic<int> passes { 0 };
    PatternWorker worker ("kavro lanes", [&] { ++passes; });
    worker.startThread (juce::Thread::Priority::low);
    EXPECT_TRUE (waitFor ([&] { return passes.load() >= 3; }));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    worker.stopAndReport();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

TEST (Processor, PrepareToPlayEdges)
{
    struct Case
    {
        double rate;
        int block;
        std::uint64_t frames;
        double graphRate, outputLatency;
        std::uint32_t periodMicros;
    };
    const auto unset = engine::RenderPool::defaultPeriodMicros;
    const Case cases[] = {
        { 44100.0, 0, 1, 44100.0, 0.0, unset },
        { 0.0, 512, 512, 48000.0, 0.25, unset },
        { 48000.0, 480, 480, 48000.0, 0.01, 10000 },
    };
    Fixture f;
    auto& p = f.processor;
    EXPECT_EQ (p.graphRate(), 48000.0) << "before any prepare";
    for (const auto& c : cases)
    {
        const auto generation = p.prepareGeneration.load();
        const auto edits = p.editCount.load();
        p.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p.bufferFrames, c.frames) << c.rate << " " << c.block;
        EXPECT_EQ (p.maxPieceFrames, c.frames);
        EXPECT_EQ (p.graphRate(), c.graphRate);
        EXPECT_NEAR (p.outputLatency, c.outputLatency, 1e-12);
        EXPECT_EQ (p.roundTripLatency, 0);
        EXPECT_EQ (p.prepareGeneration.load(), generation + 1);
        EXPECT_EQ (p.editCount.load(), edits + 1);
        EXPECT_TRUE (p.edited.load());

        ASSERT_EQ (p.machineOut.data.size(), 16 * c.frames);
        EXPECT_EQ (p.machineOut.right[7], p.machineOut.data.data() + 15 * c.frames);
        ASSERT_EQ (p.layerBuffers.data.size(), 20 * c.frames);
        EXPECT_EQ (p.layerBuffers.extra[3], p.layerBuffers.data.data() + 19 * c.frames);
        ASSERT_EQ (p.bleedLaneData.size(), 80 * c.frames);
        EXPECT_EQ (p.bleedLanes[7].bleedIn[1], p.bleedLaneData.data() + 79 * c.frames);
        EXPECT_EQ (p.fadeKeySumRight[7], p.fadeBuffers.data() + 31 * c.frames);
        EXPECT_FALSE (p.fadeFrontCopied);
        EXPECT_EQ (p.renderPool->periodMicros.load(), c.periodMicros);
        EXPECT_EQ (p.masterScratchLeft.size(), std::max<std::size_t> (8192, c.frames));
        EXPECT_EQ (p.tapBuffers[1].size(), std::max<std::size_t> (8192, c.frames));
        EXPECT_EQ (p.trackOutputs.data.size(), 16 * std::max<std::size_t> (8192, c.frames));
        EXPECT_EQ (p.masterChain->sampleRate, c.graphRate);
        EXPECT_FALSE (p.renderPool->isParallel());
    }
    p.releaseResources();
    EXPECT_TRUE (p.renderPool->threads.empty()) << "stopped audio renders on the calling thread alone";
}

namespace
{
struct Question
{
    juce::String title, message;
    juce::StringArray buttons;
    std::function<void (int)> answer;
};

struct SaveQuestionFixture : Fixture
{
    std::vector<Question> shown;
    int proceeded = 0, cancelled = 0;

    SaveQuestionFixture()
    {
        processor.questionLauncher = [this] (const juce::String& t, const juce::String& m, const juce::StringArray& b,
                                             std::function<void (int)> a) { shown.push_back ({ t, m, b, std::move (a) }); };
    }

    void ask()
    {
        processor.askBeforeReplacing ([this] { ++proceeded; }, [this] { ++cancelled; });
    }
};
} // namespace

TEST (Processor, SaveQuestionAnswers)
{
    struct Case
    {
        const char* what;
        int answer;
        std::optional<bool> saverResult; // none: no saver registered
        int proceeded, cancelled, saves;
    };
    const Case cases[] = {
        { "save succeeds", 1, true, 1, 0, 1 },
        { "save fails", 1, false, 0, 1, 1 },
        { "don't save", 2, true, 1, 0, 0 },
        { "cancel", 0, true, 0, 1, 0 },
        { "save without a saver keeps the project", 1, std::nullopt, 0, 1, 0 },
        { "don't save without a saver", 2, std::nullopt, 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SaveQuestionFixture f;
        int saves = 0;
        if (c.saverResult)
            f.processor.setProjectSaver (&f, [&] (std::function<void (bool)> done) {
                ++saves;
                done (*c.saverResult);
            });
        f.processor.projectDirty = true;
        f.ask();
        ASSERT_EQ (f.shown.size(), 1u) << c.what;
        EXPECT_EQ (f.shown[0].title, juce::String ("Unsaved changes"));
        EXPECT_EQ (f.shown[0].message, juce::String ("Save changes to UNTITLED?"));
        EXPECT_EQ (f.shown[0].buttons, juce::StringArray ({ "Save", "Don't Save", "Cancel" }));
        EXPECT_TRUE (f.processor.askingToReplace);
        f.shown[0].answer (c.answer);
        EXPECT_FALSE (f.processor.askingToReplace) << c.what;
        EXPECT_EQ (f.proceeded, c.proceeded) << c.what;
        EXPECT_EQ (f.cancelled, c.cancelled) << c.what;
        EXPECT_EQ (saves, c.saves) << c.what;
    }
}

TEST (Processor, NothingUnsavedProceedsWithoutAQuestion)
{
    SaveQuestionFixture f;
    f.processor.projectName = "GROOVE";
    f.ask();
    EXPECT_TRUE (f.shown.empty());
    EXPECT_EQ (f.proceeded, 1);

    f.processor.projectDirty = true;
    f.ask();
    ASSERT_EQ (f.shown.size(), 1u);
    EXPECT_EQ (f.shown[0].message, juce::String ("Save changes to GROOVE?"));
}

TEST (Processor, RequestDuringTheQuestionWaitsForItsTurn)
{
    SaveQuestionFixture f;
    f.processor.setProjectSaver (&f, [&] (std::function<void (bool)> done) {
        f.processor.projectDirty = false;
        done (true);
    });
    f.processor.projectDirty = true;
    f.ask();
    int secondProceeded = 0, secondCancelled = 0;
    f.processor.askBeforeReplacing ([&] { ++secondProceeded; }, [&] { ++secondCancelled; });
    ASSERT_EQ (f.shown.size(), 1u) << "the question is never shown twice at once";
    EXPECT_EQ (secondProceeded + secondCancelled, 0);

    f.shown[0].answer (1);
    EXPECT_EQ (f.proceeded, 1);
    EXPECT_EQ (secondProceeded, 1) << "after saving, the waiting request proceeds";
    EXPECT_EQ (f.shown.size(), 1u);

    // Still dirty after a cancel: the waiting request gets its own question.
    f.processor.projectDirty = true;
    f.ask();
    f.processor.askBeforeReplacing ([&] { ++secondProceeded; }, [&] { ++secondCancelled; });
    ASSERT_EQ (f.shown.size(), 2u);
    f.shown[1].answer (0);
    EXPECT_EQ (f.cancelled, 1);
    ASSERT_EQ (f.shown.size(), 3u);
    f.shown[2].answer (0);
    EXPECT_EQ (secondCancelled, 1);
}

TEST (Processor, SaverBelongsToItsOwner)
{
    SaveQuestionFixture f;
    int a = 0, b = 0;
    f.processor.setProjectSaver (&a, [&] (std::function<void (bool)> done) { ++a; done (true); });
    f.processor.clearProjectSaver (&b);
    EXPECT_TRUE (static_cast<bool> (f.processor.projectSaver)) << "only the owner clears the saver";
    f.processor.clearProjectSaver (&a);
    EXPECT_FALSE (static_cast<bool> (f.processor.projectSaver));
}

TEST (Processor, ProjectParameterIds)
{
    struct Case
    {
        const char* id;
        bool project;
    };
    const Case cases[] = {
        { "stutter_mix", false }, { "collapse_amount", false }, { "mst_eq_b", true }, { "master_fin_drive", true },
        { "master_finish_width", true }, { "midiMode", true }, { "tempo", true }, { "tempo2", false },
        { "t0_machine", false }, { "t3_cutoff", false }, { "mfx_gain", false },
    };
    for (auto c : cases)
        EXPECT_EQ (Processor::isProjectParameter (c.id), c.project) << c.id;
}

TEST (Processor, ProjectParameterChangesMarkTheProject)
{
    Fixture f;
    auto& p = f.processor;
    auto* tempo = new juce::AudioParameterFloat (juce::ParameterID ("tempo", 1), "Tempo", 20.0f, 300.0f, 120.0f);
    auto* stutter = new juce::AudioParameterFloat (juce::ParameterID ("stutter_mix", 1), "Stutter", 0.0f, 1.0f, 0.0f);
    p.addParameter (stutter);
    p.addParameter (tempo);
    p.watchProjectParameters();

    *tempo = 120.0f;
    EXPECT_FALSE (p.projectDirty.load()) << "the same value again";
    EXPECT_EQ (p.projectChanges.load(), 0u);

    *stutter = 0.7f;
    EXPECT_FALSE (p.projectDirty.load()) << "performance macros are not the project";

    *tempo = 128.0f;
    EXPECT_TRUE (p.projectDirty.load());
    EXPECT_EQ (p.projectChanges.load(), 1u);
    *tempo = 128.0f;
    EXPECT_EQ (p.projectChanges.load(), 1u);
}

TEST (Processor, TeardownFreesEveryGraphOnce)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto before = Processor::graphsFreed();
    {
        auto p = std::make_unique<Processor>();
        auto* fadingOut = new Processor::Graph();
        auto* retired = new Processor::Graph();
        auto* ready = new Processor::Graph();
        const juce::ScopedLock lock (p->stateLock);
        p->fadeRegistry.fading[0] = { fadingOut, {} };
        p->fadeRegistry.fadingCount = 1;
        p->slotGraphs[2] = fadingOut; // the same graph named twice
        p->fadeRegistry.retire (retired);
        p->fadeRegistry.ready = ready;
        p->fadeRegistry.hasReady = true;
    }
    EXPECT_EQ (Processor::graphsFreed() - before, 4) << "current, fading, retired and ready, each once";
}

TEST (Processor, PrepareRetiresOldGraphsAndTheWorkerFreesThem)
{
    Fixture f;
    auto& p = f.processor;
    const auto before = Processor::graphsFreed();
    {
        const juce::ScopedLock lock (p.stateLock);
        for (auto& slot : p.slotGraphs)
            slot = new Processor::Graph();
        p.fadeRegistry.ready = new Processor::Graph();
        p.fadeRegistry.hasReady = true;
    }
    auto* current = p.graph;
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.graph, current) << "the current graph stays";
    EXPECT_EQ (p.graph->processor, &p);
    for (auto* slot : p.slotGraphs)
        EXPECT_EQ (slot, nullptr);
    EXPECT_FALSE (p.fadeRegistry.hasReady);
    EXPECT_TRUE (waitFor ([&] { return Processor::graphsFreed() - before == 9; }, 10000))
        << Processor::graphsFreed() - before;
}

TEST (Processor, EmptyForNewProjectEndsFadesBeforeAndAfterPrepare)
{
    Fixture f;
    auto& p = f.processor;
    // The worker's pass would retire the planted slot graph as an unwanted morph graph.
    p.patternWorker->stopAndReport();
    for (double rate : { 0.0, 48000.0 })
    {
        if (rate > 0.0)
            p.prepareToPlay (rate, 128);
        {
            const juce::ScopedLock lock (p.stateLock);
            p.fadeRegistry.fading[0] = { new Processor::Graph(), {} };
            p.fadeRegistry.fadingCount = 1;
            p.slotGraphs[1] = new Processor::Graph();
        }
        p.graph->pushedParams[4].fill (255);
        p.emptyForNewProject();
        EXPECT_EQ (p.fadeRegistry.fadingCount, 0) << rate;
        EXPECT_NE (p.slotGraphs[1], nullptr) << "slot graphs are silenced, not dropped";
        EXPECT_EQ (p.graph->pushedParams[4][0] != 255, rate > 0.0) << "parameters are pushed again only once prepared";
    }
}

TEST (PatternWorker, OnlyASlowStopIsReportedOnStandardError)
{
    struct Case
    {
        int passMs;
        bool reported;
    };
    for (auto c : { Case { 1300, true }, Case { 300, false } })
    {
        std::atomic<bool> started { false };
        PatternWorker worker ("kavro preview", [&] {
            if (! started.exchange (true))
                std::this_thread::sleep_for (std::chrono::milliseconds (c.passMs));
        });
        worker.startThread();
        ASSERT_TRUE (waitFor ([&] { return started.load(); }));
        testing::internal::CaptureStderr();
        worker.stopAndReport();
        const auto err = juce::String (testing::internal::GetCapturedStderr());
        EXPECT_EQ (err.startsWith ("kavro preview took ") && err.endsWith (" ms to stop\n"), c.reported) << err;
        if (c.reported)
            EXPECT_GE (err.fromFirstOccurrenceOf ("took ", false, false).getIntValue(), 1000);
    }
}

TEST (Processor, PreviewConstructionIsSeenOnlyInsideTheGuardAndOnItsThread)
{
    EXPECT_FALSE (Processor::previewConstructionNow());
    {
        Processor::PreviewConstruction outer;
        {
            Processor::PreviewConstruction inner;
            EXPECT_TRUE (Processor::previewConstructionNow());
        }
        EXPECT_TRUE (Processor::previewConstructionNow()) << "guards nest";
        bool elsewhere = true;
        std::thread ([&] { elsewhere = Processor::previewConstructionNow(); }).join();
        EXPECT_FALSE (elsewhere);
    }
    EXPECT_FALSE (Processor::previewConstructionNow());
}

TEST (Processor, BackgroundInstanceStartsNoLogSession)
{
    kavrotest::ScratchFolder scratch;
    report::setFoldersForTest (scratch.file ("logs"), scratch.file ("crashes"), "/home/ann");
    engine::zuradovura::store().setDirectory ({});
    {
        Fixture f;
        f.processor.backgroundInstance = true;
        f.processor.prepareToPlay (48000.0, 256);
        EXPECT_FALSE (report::sessionActive());
        EXPECT_EQ (engine::zuradovura::store().directory(), std::string()) << "the live instance's folder";
    }
    {
        Fixture f;
        f.processor.prepareToPlay (48000.0, 256);
        f.processor.prepareToPlay (44100.0, 256);
        EXPECT_TRUE (report::sessionActive());
        EXPECT_TRUE (juce::String (engine::zuradovura::store().directory()).endsWith ("/KAVRO/Zuradovuras"));
    }
    EXPECT_FALSE (report::sessionActive()) << "the live instance ends its session";
    int audioLines = 0;
    for (const auto& line : linesOf (scratch.file ("logs/KAVRO.log")))
        audioLines += line.contains ("audio") && line.contains (" Hz, 256 frames per block") ? 1 : 0;
    EXPECT_EQ (audioLines, 2) << "each prepare of the live instance logs its audio setup";
}

TEST (Processor, HostParametersAreBoundAtConstruction)
{
    Fixture f;
    auto& p = f.processor;
    int missingFx = 0, missingKnobs = 0;
    for (std::size_t t = 0; t < 8; ++t)
    {
        for (std::size_t i = 0; i < 507; ++i)
        {
            auto* param = p.fxParams[t][i];
            auto* raw = p.fxValues[t][i];
            if (param == nullptr || raw == nullptr)
            {
                ++missingFx;
                continue;
            }
            EXPECT_EQ (raw, p.parameters->getRawParameterValue (param->getParameterID()));
            const bool stepped = dynamic_cast<juce::AudioParameterFloat*> (param) == nullptr;
            if (t == 0)
                EXPECT_EQ (p.fxStepped[i], stepped) << param->getParameterID();
        }
        for (std::size_t k = 0; k < 328; ++k)
            missingKnobs += (p.knobValues[t][k] == nullptr) + (p.lockValues[t][k] == nullptr);
        EXPECT_NE (p.machineValues[t], nullptr);
        EXPECT_NE (p.delaySendValues[t], nullptr);
        EXPECT_NE (p.reverbSendValues[t], nullptr);
        EXPECT_EQ (p.panelCounts[t].load(), 1);
    }
    EXPECT_EQ (missingFx, 0) << "every track has its copy of every effect parameter";
    EXPECT_EQ (missingKnobs, 0);
    for (auto* raw : { p.tempoValue, p.lockSendGateValue, p.playValue, p.midiModeValue, p.gainParam })
        EXPECT_NE (raw, nullptr);
    for (auto* raw : p.globalValues)
        EXPECT_NE (raw, nullptr);
    for (const auto& effect : p.macroValues)
        for (auto* raw : effect)
            EXPECT_NE (raw, nullptr);
    for (const auto& axes : p.axisValues)
        for (auto* raw : axes)
            EXPECT_NE (raw, nullptr);
    EXPECT_EQ (p.gainParam, p.parameters->getRawParameterValue ("gain")) << "the mix's master volume";

    // The processor hears each track's machine parameter itself.
    const auto edits = p.editCount.load();
    auto* machine = p.parameters->getParameter (Processor::machineParamId (5));
    machine->setValueNotifyingHost (machine->getValue() > 0.5f ? 0.1f : 0.9f);
    EXPECT_EQ (p.editCount.load(), edits + 1);
}

TEST (Processor, GraphsBeyondTheRetiredListAreStillFreedOnce)
{
    Fixture f;
    auto& p = f.processor;
    const auto before = Processor::graphsFreed();
    {
        // The worker is behind: the retired list is already full when prepare retires nine more.
        const juce::ScopedLock lock (p.stateLock);
        for (int i = 0; i < p.fadeRegistry.maxRetired; ++i)
            ASSERT_TRUE (p.fadeRegistry.retire (new Processor::Graph()));
        for (auto& slot : p.slotGraphs)
            slot = new Processor::Graph();
        p.fadeRegistry.ready = new Processor::Graph();
        p.fadeRegistry.hasReady = true;
        p.graph->pushedParams[3][5] = 64;
        p.graph->layerImages[7][327] = 1;
    }
    p.prepareToPlay (48000.0, 128);
    EXPECT_TRUE (waitFor ([&] { return Processor::graphsFreed() - before == 29; }, 10000))
        << Processor::graphsFreed() - before;
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    EXPECT_EQ (Processor::graphsFreed() - before, 29) << "each exactly once";
    EXPECT_EQ (p.fadeRegistry.retiredCount + p.fadeRegistry.overflowCount, 0);

    // The current graph pushes every machine and layer knob again after a prepare.
    for (const auto* images : { &p.graph->pushedParams, &p.graph->layerImages })
        for (const auto& track : *images)
            for (auto value : track)
                ASSERT_EQ (value, 255);
}

TEST (Processor, StartPatternDescribesTheInstrumentBeforeTheRandomKit)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::String plain;
    {
        kavrotest::ScopedEnv fixed ("KAVRO_FIXED_KIT", "");
        auto p = std::make_unique<Processor>();
        plain = p->machineIdsText();
        ASSERT_NE (p->startPattern, nullptr);
        EXPECT_EQ (p->startPattern->getStringAttribute ("machineIds"), plain);
    }
    kavrotest::ScopedEnv unfixed ("KAVRO_FIXED_KIT", nullptr);
    kavrotest::ScopedEnv seed ("KAVRO_KIT_SEED", "1234");
    auto p = std::make_unique<Processor>();
    ASSERT_NE (p->startPattern, nullptr);
    EXPECT_EQ (p->startPattern->getStringAttribute ("machineIds"), plain);
    EXPECT_NE (p->machineIdsText(), plain) << "the kit was drawn after the start pattern";
}
