#include "common/TestSupport.h"
#include "engine/History.h"
#include "engine/machines/ensemble/Zuradovura.h"
#include "processor/PatternWorker.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorEdit.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

namespace
{
using Parts = Processor::ProjectParts;

// A processor whose worker the test drives: slot 1 is playing, the history
// lives in a scratch folder and the clock is the test's.
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    kavrotest::ScratchFolder scratch;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;
    double clock = 10.0;

    Fixture()
    {
        p.patternWorker->stopAndReport();
        p.patternWorker.reset();
        p.sampleRate = 48000.0;
        p.historyRoot = scratch.folder().getChildFile ("History");
        p.pressPattern (0, false);
        p.slotRequestsPass();
        p.currentSlot.store (0);
        pass();
    }

    void pass (double seconds = 0.0)
    {
        clock += seconds;
        p.historyPass (clock);
    }
    // An edit that ends its decision at once, committed by the next pass.
    void decide (const std::function<void()>& edit)
    {
        edit();
        p.endDecision();
        pass();
    }
    juce::String message() const { return p.shownMessage().text; }
    juce::String undoLabel() const { return juce::String (p.history->undoLabel()); }
    // Moves a knob to another value than the one it has.
    void bump (const juce::String& id)
    {
        auto* param = p.parameters->getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        const float now = param->convertFrom0to1 (param->getValue());
        param->setValueNotifyingHost (param->convertTo0to1 (now < 60.0f ? now + 7.0f : now - 7.0f));
    }
    // What the project holds that undo covers here: every slot's pattern
    // document (parameters included) and the pattern settings.
    juce::String document() const
    {
        juce::String all;
        for (int slot = 0; slot < 8; ++slot)
        {
            auto doc = p.patternStateForTest (slot);
            all << slot << ":" << (doc != nullptr ? doc->toString (juce::XmlElement::TextFormat().singleLine()) : "-")
                << "\n";
        }
        return all + p.patternSettingsText();
    }
};

Parts captured (Processor& p)
{
    Parts parts;
    p.captureParts (parts);
    return parts;
}
} // namespace

TEST (ProcessorHistory, EachKindOfChangeGetsItsName)
{
    Fixture f;
    auto& p = f.p;
    struct Case
    {
        const char* expected;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "P4 COPY", [&] { p.copyPatternTo (0, 3); } },
        { "P4 MORPH PATH", [&] { p.morphAnchors[3].store (0.25f); } },
        { "PATTERN FADE", [&] { p.setPatternFade (1); } },
        { "PATTERN FADE", [&] { p.mutedKeys.store (false); } },
        { "PATTERN FADE", [&] { p.trackTune[2].store (-1.5f); } },
        { "PATTERN FADE", [&] { p.transposeFollow[5].store (1); } },
        { "2 PARAMETERS", [&] { f.bump (Processor::trackParamId (1, 0)); f.bump (Processor::trackParamId (1, 1)); } },
        { "STEP", [&] { p.setStepTrig (0, 3, true); } },
        { "LENGTH", [&] { p.setTrackLength (1, 8); } },
        { "EDIT", [&] { p.patternOrder = "1;1,0,2,3,4,5,6,7"; } },
    };
    for (const auto& c : cases)
    {
        const auto before = captured (p);
        c.edit();
        EXPECT_EQ (p.describeChange (before, captured (p)), c.expected);
    }

    // One knob is named by its parameter, in capitals.
    {
        const auto before = captured (p);
        f.bump (Processor::trackParamId (2, 0));
        const auto expected = p.parameters->getParameter (Processor::trackParamId (2, 0))->getName (40).toUpperCase();
        EXPECT_EQ (p.describeChange (before, captured (p)), expected);
    }
    // Twelve cleared steps of one track.
    for (int s = 0; s < 12; ++s)
        p.setStepTrig (4, s, true);
    {
        const auto before = captured (p);
        for (int s = 0; s < 12; ++s)
            p.setStepTrig (4, s, false);
        EXPECT_EQ (p.describeChange (before, captured (p)), "12 STEPS");
    }
    // A track whose steps are the same but whose "arp" child came or went.
    {
        auto before = captured (p), after = before;
        auto doc = juce::parseXML (after.texts[0]);
        doc->getChildByName ("steps")->getChildElement (0)->createNewChildElement ("arp")->setAttribute ("on", 1);
        after.texts[0] = doc->toString (juce::XmlElement::TextFormat().singleLine());
        EXPECT_EQ (p.describeChange (before, after), "EVOLUTION");
        after.texts[0] = "not a pattern";
        EXPECT_EQ (p.describeChange (before, after), "P1 EDIT") << "a text that does not parse";
    }
}

TEST (ProcessorHistory, SettingsTextAndHashFollowTheirForms)
{
    Fixture f;
    auto& p = f.p;
    p.patternFade.store (3);
    p.patternMorphDuration.store (0);
    p.loopMute.store (2);
    p.mutedKeys.store (true);
    p.trackTune[2].store (-0.0f);
    EXPECT_EQ (p.patternSettingsText(), "fade=3;morph=0;loopmute=2;mutedkeys=1") << "a negative zero tune counts as zero";
    p.trackTune[1].store (-1.5f);
    EXPECT_EQ (p.patternSettingsText(), "fade=3;morph=0;loopmute=2;mutedkeys=1;tune=0.00,-1.50,0.00,0.00,0.00,0.00,0.00,0.00");

    auto parts = captured (p);
    ASSERT_TRUE (parts.texts[25].isEmpty() && parts.texts[26].isEmpty());
    juce::String joined;
    for (int k = 0; k < 25; ++k)
        joined << parts.texts[static_cast<std::size_t> (k)] << "|";
    const char* utf8 = joined.toRawUTF8();
    EXPECT_EQ (Processor::hashOf (parts), engine::history::History::hash (utf8, std::strlen (utf8)));
    parts.texts[26] = "0;0,1,2,3,4,5,6,7";
    EXPECT_NE (Processor::hashOf (parts), engine::history::History::hash (utf8, std::strlen (utf8)));

    // Stored parts are zlib streams; an empty text still makes one.
    const auto empty = Processor::compressPart ({});
    ASSERT_NE (empty, nullptr);
    EXPECT_GE (empty->size(), 2u);
    EXPECT_EQ ((*empty)[0], 0x78);
    EXPECT_EQ (Processor::expandPart (Processor::compressPart (parts.texts[0])), parts.texts[0]);
}

TEST (ProcessorHistory, DecisionsQueueOneCutPerEditCount)
{
    Fixture f;
    auto& p = f.p;
    p.endDecision(); // the first call after start always queues
    p.endDecision();
    EXPECT_EQ (p.historyCuts.size(), 1u);
    p.setStepTrig (0, 1, true);
    p.endDecision();
    p.endDecision();
    EXPECT_EQ (p.historyCuts.size(), 2u);
    EXPECT_TRUE (p.historyCutsQueued.load());
    f.pass();
    EXPECT_TRUE (p.historyCuts.empty());
    EXPECT_EQ (p.history->entryCount(), 1u) << "the first cut had nothing new";
    EXPECT_EQ (f.undoLabel(), "STEP");
}

TEST (ProcessorHistory, ABurstIsCommittedAfterAQuietSpellAndHeldEditsWaitForAnUndo)
{
    Fixture f;
    auto& p = f.p;
    for (int i = 0; i < 5; ++i)
    {
        p.setStepTrig (1, i, true);
        f.pass (0.2);
    }
    f.pass (0.4);
    EXPECT_EQ (p.history->entryCount(), 0u) << "0.4 s after the last edit";
    f.pass (0.1);
    EXPECT_EQ (p.history->entryCount(), 1u);
    EXPECT_EQ (f.undoLabel(), "5 STEPS");
    EXPECT_EQ (p.historyCount.load(), 1u);

    // A held step keeps the edit pending however long; an undo commits it first.
    p.edits().heldStep.store (3);
    p.setTrackLength (2, 4);
    f.pass();
    f.pass (5.0);
    EXPECT_EQ (p.history->entryCount(), 1u);
    p.requestUndo();
    f.pass();
    EXPECT_EQ (p.history->entryCount(), 2u);
    EXPECT_EQ (f.message(), "UNDO  LENGTH");
    EXPECT_EQ (p.graph->shell.tracks[2].length, 16u);
    p.edits().heldStep.store (-1);
}

TEST (ProcessorHistory, UndoAndRedoTellWhenTheyRunOut)
{
    Fixture f;
    auto& p = f.p;
    f.decide ([&] { p.setStepTrig (0, 0, true); });
    f.decide ([&] { p.setStepTrig (0, 1, true); });
    ASSERT_EQ (p.history->entryCount(), 2u);

    p.requestUndo();
    p.requestUndo();
    p.requestUndo();
    f.pass();
    EXPECT_EQ (f.message(), "NOTHING TO UNDO");
    EXPECT_EQ (p.history->headPosition(), 0u);
    EXPECT_EQ (p.graph->shell.tracks[0].steps[0].trig, 0);

    p.requestRedo();
    p.requestRedo();
    p.requestRedo();
    f.pass();
    EXPECT_EQ (f.message(), "NOTHING TO REDO");
    EXPECT_EQ (p.graph->shell.tracks[0].steps[1].trig, 1);

    // An entry whose file is gone: the log reopened from disk can't go past it,
    // and a redo in the same pass still runs.
    p.reopenHistory.store (true);
    f.pass();
    ASSERT_EQ (p.history->entryCount(), 2u) << "same state, same history";
    ASSERT_TRUE (juce::File (p.history->entryPath (0)).deleteFile());
    p.requestUndo();
    p.requestUndo();
    p.requestRedo();
    f.pass();
    EXPECT_EQ (f.message(), "REDO  STEP");
    EXPECT_EQ (p.history->headPosition(), 2u);
    p.requestUndo();
    p.requestUndo();
    f.pass();
    EXPECT_EQ (f.message(), "HISTORY ENDS HERE");
    EXPECT_EQ (p.history->headPosition(), 1u);
}

TEST (ProcessorHistory, UndoingEverythingAndRedoingItGivesBackEachDocument)
{
    Fixture f;
    auto& p = f.p;
    std::vector<juce::String> documents { f.document() };
    const std::vector<std::function<void()>> edits {
        [&] { p.setStepTrig (0, 2, true); },
        [&] { f.bump (Processor::trackParamId (0, 3)); p.noteEdit(); },
        [&] { p.setTrackLength (3, 5); },
        [&] { p.setPatternFade (0); },
        [&] { p.copyPatternTo (0, 5); },
        [&] { p.setStepTrig (6, 9, true); p.setStepTrig (6, 10, true); },
    };
    for (const auto& edit : edits)
    {
        f.decide (edit);
        documents.push_back (f.document());
        EXPECT_NE (documents.back(), documents[documents.size() - 2]) << "edit " << documents.size() - 1 << " " << f.undoLabel();
    }
    ASSERT_EQ (p.history->entryCount(), edits.size());

    for (std::size_t i = edits.size(); i > 0; --i)
    {
        p.requestUndo();
        f.pass();
        EXPECT_EQ (f.document(), documents[i - 1]) << "after undoing edit " << i;
    }
    for (std::size_t i = 1; i <= edits.size(); ++i)
    {
        p.requestRedo();
        f.pass();
        EXPECT_EQ (f.document(), documents[i]) << "after redoing edit " << i;
    }
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_FALSE (p.patternDirty (slot));
}

TEST (ProcessorHistory, AHistoryWrittenForAnotherStateStartsOver)
{
    Fixture f;
    auto& p = f.p;
    f.decide ([&] { p.setStepTrig (0, 0, true); });
    f.decide ([&] { p.setStepTrig (0, 1, true); });
    ASSERT_EQ (p.history->entryCount(), 2u);
    // The project changes behind the history's back, then is opened again.
    {
        const juce::ScopedLock hold (p.stateLock);
        p.graph->shell.tracks[7].steps[7].trig = 1;
    }
    p.reopenHistory.store (true);
    f.pass();
    EXPECT_EQ (p.history->entryCount(), 0u);
    EXPECT_FALSE (juce::File (p.history->entryPath (0)).exists());
    p.requestUndo();
    f.pass();
    EXPECT_EQ (f.message(), "NOTHING TO UNDO");
}

TEST (ProcessorHistory, TheHistoryFolderStaysInsideTheRoot)
{
    struct Case
    {
        juce::String id;
        bool plain;
    };
    const Case cases[] = {
        { "Abc-12_x", true },
        { "../../outside", false },
        { "/tmp/elsewhere", false },
        { "", false },
        { juce::String::repeatedString ("a", 65), false },
    };
    for (const auto& c : cases)
    {
        const auto name = Processor::historyFolderName (c.id);
        EXPECT_EQ (name == c.id, c.plain) << c.id;
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-")) << c.id;
        EXPECT_LE (name.length(), 64) << c.id;
    }
    EXPECT_EQ (Processor::historyFolderName ("../x"), Processor::historyFolderName ("../x"));
    EXPECT_NE (Processor::historyFolderName ("../x"), Processor::historyFolderName ("../y"));

    Fixture f;
    f.p.projectId = "../../escaped";
    f.p.reopenHistory.store (true);
    f.pass();
    const auto root = f.p.historyRoot;
    EXPECT_EQ (juce::File (juce::String (f.p.history->folderPath())).getParentDirectory(), root);
    EXPECT_FALSE (root.getParentDirectory().getParentDirectory().getChildFile ("escaped").exists());
}

TEST (ProcessorHistory, AppliedPartsHoldTheirValuesInRange)
{
    Fixture f;
    auto& p = f.p;
    p.loopMute.store (2);
    p.mutedKeys.store (false);
    p.trackTune[4].store (3.0f);
    p.applyPart (24, Processor::compressPart ("fade=9;morph=-3"));
    EXPECT_EQ (p.patternFade.load(), 4u);
    EXPECT_EQ (p.patternMorphDuration.load(), 0u);
    EXPECT_EQ (p.loopMute.load(), 2u);
    EXPECT_FALSE (p.mutedKeys.load());
    EXPECT_EQ (p.trackTune[4].load(), 0.0f);

    p.applyPart (24, Processor::compressPart ("fade=1;morph=2;loopmute=3;mutedkeys=1;tune=12.50,-250;follow=1,9"));
    EXPECT_EQ (p.trackTune[0].load(), 12.5f);
    EXPECT_EQ (p.trackTune[1].load(), -100.0f);
    EXPECT_EQ (p.trackTune[2].load(), 0.0f);
    EXPECT_EQ (p.transposeFollow[1].load(), 2);
    EXPECT_TRUE (p.mutedKeys.load());

    p.applyPart (18, Processor::compressPart ("1;0.500000"));
    EXPECT_TRUE (p.patternOccupied (2));
    EXPECT_EQ (p.morphAnchors[2].load(), 0.5f);

    // A stored pattern that does not parse leaves the slot's document alone;
    // an absent one (undoing the pattern's creation) clears it.
    p.copyPatternTo (0, 4);
    const auto kept = p.patternStateForTest (4);
    ASSERT_NE (kept, nullptr);
    const auto revision = p.patternSlots[4].revision.load();
    p.applyPart (4, Processor::compressPart ("not a pattern"));
    ASSERT_NE (p.patternStateForTest (4), nullptr);
    EXPECT_TRUE (p.patternStateForTest (4)->isEquivalentTo (kept.get(), false));
    p.applyPart (4, nullptr);
    EXPECT_EQ (p.patternSlots[4].working, nullptr);
    EXPECT_EQ (p.patternSlots[4].revision.load(), revision + 1);
}

namespace
{
std::shared_ptr<const engine::zuradovura::Asset> madeAsset (std::uint64_t id)
{
    auto a = std::make_shared<engine::zuradovura::Asset>();
    a->id = id;
    a->generation = 1;
    return a;
}
} // namespace

TEST (ProcessorHistory, AResampledStepLandsAsItsOwnUndoEntry)
{
    Fixture f;
    auto& p = f.p;
    int renders = 0;
    engine::zuradovura::RenderRequest seen;
    p.zuradovuraRender = [&] (const engine::zuradovura::RenderRequest& r) {
        ++renders;
        seen = r;
        return madeAsset (500 + static_cast<std::uint64_t> (renders));
    };
    p.setStepTrig (2, 4, true);
    f.pass(); // the edit is pending, not yet committed
    ASSERT_TRUE (p.changePending);

    p.requestZuradovura (2, 7);
    p.requestZuradovura (2, 4); // replaces the one not yet taken
    p.zuradovuraPass();
    EXPECT_EQ (renders, 1);
    EXPECT_EQ (seen.name.substr (seen.name.size() - 6), " T3 S5");
    EXPECT_EQ (f.message(), "ZURADOVURA LAYER  GEN 1");
    ASSERT_EQ (p.history->entryCount(), 2u) << "the pending edit first, then the landing";
    EXPECT_EQ (f.undoLabel(), "RESAMPLE TO ZURADOVURA");
    EXPECT_EQ (p.history->readEntry (0) == nullptr ? std::string() : p.history->readEntry (0)->label, "STEP");
    f.pass (1.0);
    EXPECT_EQ (p.history->entryCount(), 2u) << "the landing is not committed twice";
}

TEST (ProcessorHistory, AResampleThatFailsOrMissesItsTargetChangesNothing)
{
    Fixture f;
    auto& p = f.p;
    p.setStepTrig (1, 2, true);
    p.endDecision();
    f.pass();
    const auto entries = p.history->entryCount();

    p.zuradovuraRender = [] (const engine::zuradovura::RenderRequest&) { return nullptr; };
    p.requestZuradovura (1, 2);
    p.zuradovuraPass();
    EXPECT_EQ (f.message(), "ZURADOVURA FAILED  NOTHING CHANGED");

    // The step is edited while it renders: the asset is kept, nothing else moves.
    auto asset = madeAsset (900);
    p.zuradovuraRender = [&] (const engine::zuradovura::RenderRequest&) {
        p.setStepVelocity (1, 2, 30);
        return asset;
    };
    p.requestZuradovura (1, 2);
    p.zuradovuraPass();
    EXPECT_EQ (f.message(), "ZURADOVURA KEPT  TARGET CHANGED");
    EXPECT_EQ (engine::zuradovura::store().mostRecent(), asset);
    EXPECT_EQ (p.history->entryCount(), entries);
    EXPECT_EQ (p.trackZuradovura (1), 0u);
    EXPECT_EQ (p.trackZuradovura (8), 0u);

    // A step without a trig, a request out of range, and one held back by a
    // pending swap.
    p.flashMessage ("");
    int renders = 0;
    p.zuradovuraRender = [&] (const engine::zuradovura::RenderRequest&) {
        ++renders;
        return nullptr;
    };
    p.requestZuradovura (1, 3);
    p.zuradovuraPass();
    p.zuradovuraRequest.store (16);
    p.zuradovuraPass();
    EXPECT_EQ (renders, 0);
    EXPECT_EQ (f.message(), "");
    EXPECT_EQ (p.zuradovuraRequest.load(), -1);
    p.swapPending.store (true);
    p.requestZuradovura (1, 2);
    p.zuradovuraPass();
    EXPECT_EQ (p.zuradovuraRequest.load(), 1 * 256 + 2);
    p.swapPending.store (false);
    p.zuradovuraPass();
    EXPECT_EQ (renders, 1);
}

TEST (ProcessorHistory, ClearedStepsComeBackWithOneUndo)
{
    Fixture f;
    auto& p = f.p;
    f.decide ([&] {
        p.setStepTrig (2, 3, true);
        p.setStepTrig (2, 7, true);
    });
    const auto before = f.document();
    f.decide ([&] { p.clearTrackSteps (2); });
    EXPECT_EQ (p.graph->shell.tracks[2].steps[3].trig, 0);
    EXPECT_NE (f.document(), before);

    p.requestUndo();
    f.pass();
    EXPECT_EQ (f.document(), before);
    EXPECT_EQ (p.graph->shell.tracks[2].steps[3].trig, 1);
    EXPECT_EQ (p.graph->shell.tracks[2].steps[7].trig, 1);
}

TEST (ProcessorHistory, AnUndoRightAfterATempoChangeTakesTheTempoBackFirst)
{
    Fixture f;
    auto& p = f.p;
    f.decide ([&] { p.setStepTrig (1, 0, true); });
    static double now = 100.0;
    p.tempoClock = [] { return now; };
    auto* tempo = dynamic_cast<juce::RangedAudioParameter*> (p.parameters->getParameter ("tempo"));
    ASSERT_NE (tempo, nullptr);
    tempo->setValueNotifyingHost (tempo->convertTo0to1 (120.0f));
    p.serviceTempoUndo();
    now += 1.0;
    tempo->setValueNotifyingHost (tempo->convertTo0to1 (128.0f));
    p.serviceTempoUndo();

    p.requestUndo(); // the tempo, not the step
    f.pass();
    EXPECT_EQ (f.message(), juce::String ("TEMPO BACK TO 120 AT THE BAR"));
    EXPECT_EQ (p.graph->shell.tracks[1].steps[0].trig, 1);

    p.requestUndo(); // now the history
    f.pass();
    EXPECT_EQ (p.graph->shell.tracks[1].steps[0].trig, 0);
}
