#include "AllocationCounter.h"
#include "processor/PatternWorker.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
    // The tests run the worker's passes themselves.
    Fixture()
    {
        processor.patternWorker->stopAndReport();
        processor.patternWorker.reset();
    }

    juce::String message() const { return processor.shownMessage().text; }
    // One worker pass run here, so the test sees its result at once.
    void pass() { processor.patternWorkerPass(); }
    int trigAt (int slot, int track, int step) const
    {
        auto doc = processor.patternStateForTest (slot);
        if (doc == nullptr)
            return -1;
        auto* t = doc->getChildByName ("steps")->getChildByAttribute ("index", juce::String (track));
        return t->getChildByAttribute ("index", juce::String (step))->getIntAttribute ("trig");
    }
};

juce::String paramValue (const juce::XmlElement& doc, const juce::String& id)
{
    auto* params = doc.getChildByName ("PARAMS");
    auto* p = params != nullptr ? params->getChildByAttribute ("id", id) : nullptr;
    return p != nullptr ? p->getStringAttribute ("value") : juce::String ("absent");
}
} // namespace

TEST (PatternSlots, PressingASlotCreatesQueuesOrExplains)
{
    Fixture f;
    auto& p = f.processor;
    p.graph->shell.tracks[1].steps[5].trig = 1;

    p.pressPattern (2, true);
    EXPECT_EQ (f.message(), "P3  EMPTY");
    EXPECT_EQ (p.createRequests.load(), 0u);

    p.pressPattern (2, false);
    EXPECT_EQ (f.message(), "P3  CREATED");
    f.pass();
    EXPECT_TRUE (p.patternOccupied (2));
    EXPECT_EQ (f.trigAt (2, 1, 5), 1); // a copy of the playing pattern
    const auto peek = p.peekPattern (2);
    EXPECT_EQ (peek.trigs[1], 1u << 5);
    EXPECT_EQ (peek.trigs[0], 0u);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (peek.machineNames[static_cast<std::size_t> (t)], p.trackMachineName (t)) << t;

    p.pressPattern (2, false);
    EXPECT_EQ (f.message(), "P3  QUEUED");
    EXPECT_EQ (p.queuedSlot.load(), 2);

    p.queuedSlot = -1;
    p.pressPattern (2, true);
    EXPECT_EQ (f.message(), "P3  SAVES ITSELF");
    EXPECT_EQ (p.queuedSlot.load(), -1);

    // Indices past the last slot do nothing at all.
    p.pressPattern (8, false);
    EXPECT_EQ (p.createRequests.load(), 0u);
    EXPECT_FALSE (p.patternOccupied (8));
    EXPECT_FALSE (p.peekPattern (9).occupied);
}

TEST (PatternSlots, PadPressesAllocateNothing)
{
    // The controller presses pads on the audio thread.
    Fixture f;
    auto& p = f.processor;
    p.pressPattern (3, false);
    f.pass();
    const auto before = kavrotest::allocations();
    p.pressPattern (3, false);
    p.pressPattern (3, true);
    p.pressPattern (6, true);
    p.pressPattern (6, false);
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_EQ (f.message(), "P7  CREATED");
}

TEST (PatternSlots, SaveAndReloadWorkOnTheCommittedCopy)
{
    Fixture f;
    auto& p = f.processor;
    p.reloadPattern (1);
    EXPECT_EQ (f.message(), "P2  EMPTY");
    p.pressPattern (1, false);
    f.pass();

    p.currentSlot = 1;
    p.graph->shell.tracks[0].steps[0].trig = 1;
    p.savePattern (1);
    EXPECT_EQ (f.message(), "P2  SAVED");
    f.pass();

    p.graph->shell.tracks[0].steps[0].trig = 0;
    p.currentSlot = -1;
    {
        // The working copy drifts away from what was saved.
        const std::lock_guard<std::mutex> hold (p.slotMutex);
        p.patternSlots[1].working = p.capturePattern (*p.graph, true);
    }
    EXPECT_EQ (f.trigAt (1, 0, 0), 0);
    p.reloadPattern (1);
    EXPECT_EQ (f.message(), "P2  BACK TO SAVED");
    f.pass();
    EXPECT_EQ (f.trigAt (1, 0, 0), 1);
    EXPECT_FALSE (p.patternDirty (1));

    p.launchPatternNow (1);
    EXPECT_EQ (f.message(), "P2  NOW");
    EXPECT_TRUE (p.launchNowRequested.load());
}

TEST (PatternSlots, ThePlayingPatternKeepsSavingItselfAfterEdits)
{
    Fixture f;
    auto& p = f.processor;
    p.pressPattern (0, false);
    f.pass();
    p.currentSlot = 0;

    p.graph->shell.tracks[2].steps[3].trig = 1;
    p.noteEdit();
    p.autosaveCurrentSlot (1000.0);
    p.currentSlot = -1; // read the stored copy, not a fresh capture
    EXPECT_EQ (f.trigAt (0, 2, 3), 1);
    {
        const std::lock_guard<std::mutex> hold (p.slotMutex);
        EXPECT_TRUE (p.patternSlots[0].committed->isEquivalentTo (p.patternSlots[0].working.get(), false));
    }

    // Within 0.3 s of the last capture, or without a new edit, nothing is captured.
    p.currentSlot = 0;
    const auto revision = p.patternSlots[0].revision.load();
    p.graph->shell.tracks[2].steps[4].trig = 1;
    p.autosaveCurrentSlot (1400.0);
    EXPECT_EQ (p.patternSlots[0].revision.load(), revision);
    p.noteEdit();
    p.autosaveCurrentSlot (1200.0);
    EXPECT_EQ (p.patternSlots[0].revision.load(), revision);
    p.autosaveCurrentSlot (1400.0);
    EXPECT_EQ (p.patternSlots[0].revision.load(), revision + 1);
}

TEST (PatternSlots, CopyingFillsTheTargetAndRefusesItsOwnSlot)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_FALSE (p.copyPatternTo (0, 4)); // an empty source
    p.pressPattern (0, false);
    f.pass();
    p.currentSlot = 0;
    p.graph->shell.tracks[3].steps[9].trig = 1;

    const auto editsBefore = p.editCount.load();
    {
        // The worker is busy: the copy still happens, only without baking.
        const std::lock_guard<std::mutex> busy (p.workerMutex);
        EXPECT_TRUE (p.copyPatternTo (0, 4));
    }
    EXPECT_EQ (f.message(), "P1  COPIED TO  P5");
    EXPECT_TRUE (p.patternOccupied (4));
    EXPECT_EQ (f.trigAt (4, 3, 9), 1); // a fresh capture of the live graph
    EXPECT_GT (p.editCount.load(), editsBefore);

    p.flashMessage ("");
    EXPECT_FALSE (p.copyPatternTo (4, 4));
    EXPECT_FALSE (p.copyPatternTo (0, 8));
    EXPECT_TRUE (f.message().isEmpty());
}

TEST (PatternSlots, CopyFromTheAudioThreadIsCarriedOutByTheWorker)
{
    Fixture f;
    auto& p = f.processor;
    p.pressPattern (5, false);
    f.pass();
    p.flashMessage ("");

    bool answered = false;
    std::thread audio ([&] {
        p.audioThread = juce::Thread::getCurrentThreadId();
        answered = p.copyPatternTo (5, 6);
    });
    audio.join();
    p.audioThread = nullptr;
    EXPECT_TRUE (answered);
    f.pass(); // waits for a pass the woken worker may have begun, or runs one
    EXPECT_EQ (p.copyRequest.load(), 0u);
    EXPECT_TRUE (p.patternOccupied (6));
    EXPECT_EQ (f.message(), "P6  COPIED TO  P7");
}

TEST (PatternKits, KitParamIdsAreTrackNumberThenUnderscore)
{
    struct Case
    {
        const char* id;
        bool kit;
    };
    const Case cases[] = { { "t0_p3", true }, { "t7_machine", true }, { "t12_x", true }, { "tempo", false },
                           { "t7", false },   { "t_p3", false },      { "t7a_p3", false }, { "t0", false },
                           { "x0_p3", false } };
    for (const auto& c : cases)
        EXPECT_EQ (Processor::isKitParam (c.id), c.kit) << c.id;
}

TEST (PatternKits, PutKitTakesTrackSoundsAndLeavesGlobalsAndSteps)
{
    Fixture f;
    const auto source = juce::parseXML (R"(<KAVRO version="44" machineIds="1,2,3,4,5,6,7,8">
        <PARAMS><PARAM id="t0_p3" value="0.25"/><PARAM id="t7_machine" value="4"/><PARAM id="tempo" value="90"/></PARAMS>
        <steps><track index="0" midiOut="ch=2"/><track index="1" macro="00000000000000ab"/></steps></KAVRO>)");
    const auto target = juce::parseXML (R"(<KAVRO version="45" machineIds="0,0,0,0,0,0,0,0">
        <PARAMS><PARAM id="t0_p3" value="0.9"/><PARAM id="tempo" value="120"/></PARAMS>
        <steps><track index="0" macro="00000000000000cd"><step index="0" trig="1"/></track></steps></KAVRO>)");
    f.processor.putKit (*target, *source);
    EXPECT_EQ (target->getStringAttribute ("machineIds"), "1,2,3,4,5,6,7,8");
    EXPECT_EQ (target->getIntAttribute ("version"), 44);
    EXPECT_EQ (paramValue (*target, "t0_p3"), "0.25");
    EXPECT_EQ (paramValue (*target, "t7_machine"), "4");
    EXPECT_EQ (paramValue (*target, "tempo"), "120");
    auto* steps = target->getChildByName ("steps");
    auto* t0 = steps->getChildByAttribute ("index", "0");
    EXPECT_FALSE (t0->hasAttribute ("macro")); // the source track has none
    EXPECT_EQ (t0->getStringAttribute ("midiOut"), "ch=2");
    EXPECT_EQ (t0->getChildElement (0)->getIntAttribute ("trig"), 1);
    EXPECT_EQ (steps->getChildByAttribute ("index", "1")->getStringAttribute ("macro"), "00000000000000ab");
    EXPECT_EQ (steps->getNumChildElements(), 8);

    // Without a parameter element only the ids and the version move.
    const auto bare = juce::parseXML (R"(<KAVRO machineIds="9"><steps><track index="0"/></steps></KAVRO>)");
    const auto kept = juce::parseXML (R"(<KAVRO><steps><track index="0" midiOut="x"/></steps></KAVRO>)");
    f.processor.putKit (*kept, *bare);
    EXPECT_EQ (kept->getIntAttribute ("version"), 45);
    EXPECT_EQ (kept->getChildByName ("steps")->getChildElement (0)->getStringAttribute ("midiOut"), "x");

    const auto empty = f.processor.emptyPatternWithKit (*source);
    EXPECT_EQ (paramValue (*empty, "tempo"), "90"); // the whole parameter element
    EXPECT_NE (empty->getChildByName ("movement"), nullptr);
    EXPECT_EQ (empty->getChildByName ("steps")->getChildByAttribute ("index", "1")->getStringAttribute ("macro"),
               "00000000000000ab");
}

TEST (PatternKits, KitCopyReachesEmptyAndFilledSlotsOnce)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_FALSE (p.copyKitToPattern (1)); // no current slot yet

    p.pressPattern (0, false);
    p.pressPattern (4, false);
    f.pass();
    p.currentSlot = 0;
    {
        // P5 holds a pattern of its own with other sounds.
        const std::lock_guard<std::mutex> hold (p.slotMutex);
        auto& working = p.patternSlots[4].working;
        working->getChildByName ("steps")->getChildElement (2)->getChildByAttribute ("index", "5")->setAttribute ("trig", 1);
        if (auto* param = working->getChildByName ("PARAMS")->getChildByAttribute ("id", "t2_p0"))
            param->setAttribute ("value", 77.0);
    }
    const auto playing = p.capturePattern (*p.graph, true);
    p.historyReady = true; // the copy names its undo entry only while the history is open

    EXPECT_TRUE (p.copyKitToPattern (1));
    EXPECT_TRUE (p.copyKitToPattern (4));
    f.pass();
    EXPECT_EQ (f.message(), "KIT  TO  P2 P5");
    EXPECT_EQ (p.historyLabel, "P2 P5 KIT");
    EXPECT_TRUE (p.patternOccupied (1));
    const auto p5 = p.patternStateForTest (4);
    EXPECT_EQ (paramValue (*p5, "t2_p0"), paramValue (*playing, "t2_p0"));
    EXPECT_EQ (p5->getChildByName ("steps")->getChildElement (2)->getChildByAttribute ("index", "5")->getIntAttribute ("trig"), 1);

    // The same kit again changes nothing and says nothing.
    p.flashMessage ("");
    p.historyLabel = {};
    EXPECT_TRUE (p.copyKitToPattern (4));
    f.pass();
    EXPECT_TRUE (f.message().isEmpty());
    EXPECT_TRUE (p.historyLabel.isEmpty());

    // The current slot is saved instead of taking its own kit.
    EXPECT_TRUE (p.copyKitToPattern (0));
    EXPECT_EQ (p.kitCopyRequests.load(), 0u);
    EXPECT_EQ (f.message(), "P1  SAVED");
}

TEST (PatternKits, AnOlderSlotIsMigratedBeforeTheKitGoesIn)
{
    Fixture f;
    auto& p = f.processor;
    p.pressPattern (0, false);
    p.pressPattern (3, false);
    f.pass();
    p.currentSlot = 0;
    {
        const std::lock_guard<std::mutex> hold (p.slotMutex);
        p.patternSlots[3].working->setAttribute ("version", 44);
    }
    EXPECT_TRUE (p.copyKitToPattern (3));
    f.pass();
    const auto p4 = p.patternStateForTest (3);
    ASSERT_NE (p4, nullptr);
    EXPECT_EQ (p4->getIntAttribute ("version"), 45);
    EXPECT_EQ (p4->getIntAttribute ("migratedFrom"), 44);
}
