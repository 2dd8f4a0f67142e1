#include "common/TestSupport.h"
#include "processor/PatternWorker.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/core_tuning.h"
#include "support/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
// A processor whose pattern worker is stopped: the tests run its passes themselves.
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;

    Fixture()
    {
        processor.patternWorker->stopAndReport();
        processor.patternWorker.reset();
        processor.questionLauncher = [] (const juce::String&, const juce::String&, const juce::StringArray&,
                                         std::function<void (int)>) {};
    }
    ~Fixture() { engine::tuning::set (nullptr); }

    std::unique_ptr<juce::XmlElement> document()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }
    void load (const juce::XmlElement& root)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    // The current slot filled and committed, as the worker leaves it after a create.
    void fillCurrentSlot()
    {
        processor.pressPattern (0, false);
        processor.patternWorkerPass();
    }
};

juce::String text (const juce::XmlElement& e) { return e.toString (juce::XmlElement::TextFormat().singleLine()); }

// Where two documents part, with a little of each around it (empty when they don't).
std::string firstDifference (const juce::String& first, const juce::String& second)
{
    const auto a = first.toStdString(), b = second.toStdString();
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return {};
    const auto from = i > 80 ? i - 80 : 0;
    return "\n  " + a.substr (from, 160) + "\n  " + b.substr (from, 160);
}

std::unique_ptr<juce::XmlElement> inflatedDocument (const juce::File& file)
{
    juce::MemoryBlock bytes, block;
    file.loadFileAsData (bytes);
    if (Processor::projectBlockOf (bytes, block).isNotEmpty())
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock gzipped (const juce::MemoryBlock& raw)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream gzip (out, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.write (raw.getData(), raw.getSize());
    }
    return out.getMemoryBlock();
}

const char* const kScale = "! test.scl\nQuarter tones\n 2\n!\n 150.0\n 2/1\n";

void setTrig (Processor& p, int track, int step, int on)
{
    const juce::ScopedLock hold (p.stateLock);
    p.graph->shell.tracks[static_cast<std::size_t> (track)].steps[static_cast<std::size_t> (step)].trig =
        static_cast<std::uint8_t> (on);
}

int trigOf (Processor& p, int track, int step)
{
    const juce::ScopedLock hold (p.stateLock);
    return p.graph->shell.tracks[static_cast<std::size_t> (track)].steps[static_cast<std::size_t> (step)].trig;
}
} // namespace

TEST (ProjectState, SaveLoadSaveThroughTheProcessorGivesTheSameDocument)
{
    kavrotest::ScratchFolder scratch;
    Fixture f;
    auto& p = f.processor;
    f.fillCurrentSlot();
    setTrig (p, 2, 5, 1);
    p.loopMute = 2;
    p.trackTune[3] = 12.5f;
    p.transposeFollow[1] = 2;
    p.conductSound[4] = 0.25f;
    p.patternOrder = "1,0,2";
    p.morphAnchors[0] = 0.0;
    p.shapeMacroTargets[1][2][3] = 0x80000000u | (1500u << 16) | 5u;
    p.scaleRoot = 4;
    {
        auto table = std::make_unique<engine::tuning::Table>();
        std::string error;
        ASSERT_TRUE (engine::tuning::fromScala (kScale, "", *table, error)) << error;
        engine::tuning::set (std::move (table));
    }

    const auto first = f.document();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getStringAttribute ("trackTune"), "0.00,0.00,0.00,12.50,0.00,0.00,0.00,0.00");
    EXPECT_EQ (first->getChildByName ("patterns")->getChildByName ("pattern")->getStringAttribute ("anchor"), "0.0");

    // Through the host state, into a fresh instrument and into the same one.
    {
        Fixture other;
        engine::tuning::set (nullptr);
        other.load (*first);
        const auto second = other.document();
        EXPECT_EQ (firstDifference (text (*second), text (*first)), "");
        EXPECT_EQ (trigOf (other.processor, 2, 5), 1);
        EXPECT_EQ (other.processor.scaleRoot, 4);
    }
    engine::tuning::set (nullptr);
    f.load (*first);
    EXPECT_EQ (firstDifference (text (*f.document()), text (*first)), "");
    ASSERT_NE (engine::tuning::currentTable(), nullptr);
    EXPECT_EQ (engine::tuning::currentTable()->scaleText, std::string (kScale));

    // Through a project file.
    const auto file = scratch.file ("song.kavro");
    ASSERT_TRUE (p.saveProject (file));
    const auto saved = inflatedDocument (file);
    ASSERT_NE (saved, nullptr);
    ASSERT_TRUE (p.loadProject (file));
    ASSERT_TRUE (p.saveProject (file));
    const auto again = inflatedDocument (file);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (firstDifference (text (*again), text (*saved)), "");
}

TEST (ProjectState, AProjectSaveLeavesOutTheFileAndTheUnsavedMarkThatTheHostStateCarries)
{
    kavrotest::ScratchFolder scratch;
    Fixture f;
    auto& p = f.processor;
    const auto file = scratch.file ("song.kavro");
    file.replaceWithText ("placeholder");
    p.projectFile = file;
    p.projectDirty = true;

    const auto host = f.document();
    EXPECT_EQ (host->getStringAttribute ("projectFile"), file.getFullPathName());
    EXPECT_EQ (host->getIntAttribute ("unsaved"), 1);

    ASSERT_TRUE (p.saveProject (file));
    const auto saved = inflatedDocument (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->hasAttribute ("projectFile"));
    EXPECT_FALSE (saved->hasAttribute ("unsaved"));
    EXPECT_FALSE (saved->hasAttribute ("migratedFrom"));
    EXPECT_EQ (saved->getIntAttribute ("version"), 45);

    // The save is gzip and leaves nothing but the project in the folder.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 2u);
    EXPECT_EQ (static_cast<std::uint8_t> (bytes[0]), 0x1F);
    EXPECT_EQ (static_cast<std::uint8_t> (bytes[1]), 0x8B);
    EXPECT_EQ (scratch.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A save that can't be written keeps the old file and reports.
    EXPECT_FALSE (p.saveProject (scratch.file ("missing folder/other.kavro")));
    EXPECT_EQ (scratch.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ProjectState, LoadedSettingsAreClampedOrReplacedByTheirDefaults)
{
    Fixture f;
    auto& p = f.processor;
    const auto base = f.document();

    struct Case
    {
        const char* attribute;
        const char* value;
        std::function<bool (Processor&)> holds;
    };
    const Case cases[] = {
        { "patternFade", "7", [] (Processor& q) { return q.patternFade == 3; } },
        { "patternFade", "1", [] (Processor& q) { return q.patternFade == 1; } },
        { "loopMute", "9", [] (Processor& q) { return q.loopMute == 6; } },
        { "loopMute", "-2", [] (Processor& q) { return q.loopMute == 0; } },
        { "patternMorph", "6", [] (Processor& q) { return q.patternMorphDuration == 0; } },
        { "globalTranspose", "30", [] (Processor& q) {
             return q.globalTranspose == 24 && q.parameters->getRawParameterValue ("globalTranspose")->load() == 24.0f;
         } },
        { "transposeFollow", "1,5", [] (Processor& q) {
             const int want[8] { 1, 2, 0, 0, 0, 0, 0, 0 };
             for (int t = 0; t < 8; ++t)
                 if (q.transposeFollow[(std::size_t) t].load() != want[t])
                     return false;
             return true;
         } },
        { "trackTune", "3.5,-250", [] (Processor& q) {
             const float want[8] { 3.5f, -100.0f, 0, 0, 0, 0, 0, 0 };
             for (int t = 0; t < 8; ++t)
                 if (q.trackTune[(std::size_t) t].load() != want[t])
                     return false;
             return true;
         } },
        { "conductDirections", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", [] (Processor& q) {
             return q.conductSteering.dirX[5].load() == 0.3f && q.conductSteering.dirY[5].load() == 0.45f;
         } },
        { "conductDirections", "-3 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5", [] (Processor& q) {
             return q.conductSteering.dirX[0].load() == -1.0f && q.conductSteering.dirY[0].load() == 1.0f
                 && q.conductSteering.dirY[7].load() == 0.5f;
         } },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement doc (*base);
        doc.setAttribute (c.attribute, c.value);
        f.load (doc);
        EXPECT_TRUE (c.holds (p)) << c.attribute << " = " << c.value;
    }
}

TEST (ProjectState, OlderStatesAreMigratedAndTheStepIsLogged)
{
    kavrotest::ScratchFolder scratch;
    report::setFoldersForTest (scratch.file ("logs"), scratch.file ("crashes"), "/home/ann");
    report::startSession ("Test", "");
    {
        Fixture f;
        const auto base = f.document();
        for (const char* version : { "44", "46", "" })
        {
            juce::XmlElement doc (*base);
            if (*version == 0)
                doc.removeAttribute ("version");
            else
                doc.setAttribute ("version", version);
            f.load (doc);
        }
    }
    report::endSession();
    juce::StringArray lines;
    lines.addLines (scratch.file ("logs/KAVRO.log").loadFileAsString());
    int migrated = 0;
    for (const auto& line : lines)
        if (line.contains ("state migrated from version"))
        {
            ++migrated;
            EXPECT_TRUE (line.endsWith ("state migrated from version 44 to 45")) << line;
            EXPECT_TRUE (line.contains ("project")) << line;
        }
    EXPECT_EQ (migrated, 1) << lines.joinIntoString ("\n");
}

TEST (ProjectState, ADamagedBlockIsReportedAndLeavesTheRunningProjectAsItWas)
{
    Fixture f;
    auto& p = f.processor;
    f.fillCurrentSlot();
    setTrig (p, 1, 3, 1);
    p.loopMute = 5;
    const auto before = text (*f.document());

    auto blockOf = [] (const juce::String& xml) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
        out << xml;
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        const char* report; // "" for a silent refusal
    };
    const Case cases[] = {
        { "broken XML", blockOf ("<KAVRO version=\"45\"><PARAMS>"), "Can't open the last session: damaged" },
        { "no magic", juce::MemoryBlock ("<KAVRO/>", 8), "Can't open the last session: damaged" },
        { "another root", blockOf ("<SONG/>"), "Can't open the last session: not an KAVRO state" },
        { "empty", juce::MemoryBlock(), "" },
    };
    for (const auto& c : cases)
    {
        p.lastOpenError = {};
        p.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));
        EXPECT_EQ (p.lastOpenError, juce::String (c.report)) << c.what;
        if (*c.report != 0)
            EXPECT_EQ (p.shownMessage().text, juce::String (c.report).toUpperCase()) << c.what;
        EXPECT_EQ (text (*f.document()), before) << c.what;
    }

    // From another thread the same block changes nothing and reports nothing.
    p.lastOpenError = {};
    const auto broken = cases[0].block;
    std::thread ([&] { p.setStateInformation (broken.getData(), static_cast<int> (broken.getSize())); }).join();
    EXPECT_TRUE (p.lastOpenError.isEmpty());
    EXPECT_EQ (text (*f.document()), before);
}

TEST (ProjectState, ABrokenOrOversizedProjectFileIsDamagedAndChangesNothing)
{
    kavrotest::ScratchFolder scratch;
    Fixture f;
    auto& p = f.processor;
    const auto good = scratch.file ("good.kavro");
    setTrig (p, 0, 0, 1);
    ASSERT_TRUE (p.saveProject (good));
    setTrig (p, 0, 0, 0);
    p.projectFile = juce::File();
    const auto before = text (*f.document());

    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    auto cut = bytes;
    cut.setSize (bytes.getSize() / 2);
    auto flipped = bytes;
    flipped[bytes.getSize() / 2] = static_cast<char> (flipped[bytes.getSize() / 2] ^ 0x55);
    juce::MemoryBlock tiny;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("K"), tiny);
    tiny.setSize (12);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = { { "cut short", cut }, { "a flipped byte", flipped }, { "inflates to 12 bytes", gzipped (tiny) } };
    for (const auto& c : cases)
    {
        const auto file = scratch.file ("bad.kavro");
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        p.lastOpenError = {};
        EXPECT_FALSE (p.loadProject (file)) << c.what;
        EXPECT_EQ (p.lastOpenError, "Can't open bad: damaged") << c.what;
        EXPECT_EQ (text (*f.document()), before) << c.what;
    }

    // Inflation stops at the limit instead of following the stream.
    juce::MemoryBlock zeros (1 << 20, true), block;
    EXPECT_EQ (Processor::projectBlockOf (gzipped (zeros), block, 1 << 19), "damaged");
    EXPECT_EQ (Processor::projectBlockOf (gzipped (zeros), block, 1 << 21), "");
    EXPECT_EQ (block.getSize(), zeros.getSize());

    // A missing file, and an uncompressed block that loads as it stands.
    EXPECT_FALSE (p.loadProject (scratch.file ("gone.kavro")));
    EXPECT_EQ (p.lastOpenError, "Can't open gone: not found");
    juce::MemoryBlock raw, rawFile;
    good.loadFileAsData (rawFile);
    ASSERT_EQ (Processor::projectBlockOf (rawFile, raw), "");
    const auto plain = scratch.file ("plain.kavro");
    plain.replaceWithData (raw.getData(), raw.getSize());
    EXPECT_TRUE (p.loadProject (plain));
    EXPECT_EQ (trigOf (p, 0, 0), 1);
}

TEST (ProjectState, OnlyTheHostSessionNamesTheOpenFileAndOnlyAnExistingProject)
{
    kavrotest::ScratchFolder scratch;
    Fixture f;
    auto& p = f.processor;
    const auto project = scratch.file ("live.kavro");
    const auto notes = scratch.file ("notes.txt");
    project.replaceWithText ("x");
    notes.replaceWithText ("x");
    const auto base = f.document();

    struct Case
    {
        juce::String named;
        bool taken;
    };
    const Case cases[] = {
        { project.getFullPathName(), true },
        { scratch.file ("gone.kavro").getFullPathName(), false },
        { notes.getFullPathName(), false },
        { "live.kavro", false },
    };
    for (const auto& c : cases)
    {
        p.projectFile = juce::File();
        juce::XmlElement doc (*base);
        doc.setAttribute ("projectFile", c.named);
        f.load (doc);
        EXPECT_EQ (p.projectFile == project, c.taken) << c.named;
        if (c.taken)
            EXPECT_EQ (p.projectName, "LIVE");
    }

    // A project file's own "projectFile" is ignored: the file opened becomes the open one.
    juce::XmlElement doc (*base);
    doc.setAttribute ("projectFile", project.getFullPathName());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (doc, block);
    const auto opened = scratch.file ("opened.kavro");
    opened.replaceWithData (block.getData(), block.getSize());
    ASSERT_TRUE (p.loadProject (opened));
    EXPECT_EQ (p.projectFile, opened);
    EXPECT_EQ (p.projectName, "OPENED");
    EXPECT_FALSE (p.projectDirty.load());
}

TEST (ProjectState, AProjectFilesArrangerFolderStaysInsideTheProjectsFolder)
{
    kavrotest::ScratchFolder scratch;
    const auto home = scratch.folder().getChildFile ("songs");
    const auto outside = scratch.folder().getChildFile ("elsewhere");
    home.getChildFile ("media").createDirectory();
    outside.createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (home.getChildFile ("link"), true));
    const auto project = home.getChildFile ("a.kavro");

    struct Case
    {
        juce::String given;
        juce::File expected;
    };
    const Case cases[] = {
        { home.getChildFile ("media").getFullPathName(), home.getChildFile ("media") },
        { "media", home.getChildFile ("media") },
        { home.getChildFile ("new").getFullPathName(), home.getChildFile ("new") },
        { "", {} },
        { outside.getFullPathName(), home },
        { "../elsewhere", home },
        { home.getChildFile ("media/../../elsewhere").getFullPathName(), home },
        { home.getChildFile ("link").getFullPathName(), home },
        { "/etc", home },
    };
    for (const auto& c : cases)
        EXPECT_EQ (juce::File (Processor::composeFolderFor (c.given, project)), c.expected) << c.given;
}

TEST (ProjectState, PatternSlotsComeBackAsTheDocumentHoldsThem)
{
    Fixture f;
    auto& p = f.processor;
    f.fillCurrentSlot();
    const auto base = f.document();
    const auto* first = base->getChildByName ("patterns")->getChildByName ("pattern");
    ASSERT_NE (first, nullptr);
    const auto working = *first->getChildByName ("working")->getFirstChildElement();

    juce::XmlElement doc (*base);
    doc.removeAttribute ("stripMorph");
    auto* patterns = doc.getChildByName ("patterns");
    patterns->setAttribute ("current", 3);
    auto add = [&] (const char* index, bool withWorking, const char* anchor) {
        auto* e = patterns->createNewChildElement ("pattern");
        if (*index != 0)
            e->setAttribute ("index", index);
        e->setAttribute ("anchor", anchor);
        e->createNewChildElement ("committed")->addChildElement (new juce::XmlElement (working));
        if (withWorking)
            e->createNewChildElement ("working")->addChildElement (new juce::XmlElement (working));
    };
    add ("3", true, "1.5");
    add ("5", false, "0.5");
    add ("8", true, "0.5");
    add ("", true, "0.5");
    f.load (doc);

    EXPECT_TRUE (p.patternOccupied (0));
    EXPECT_TRUE (p.patternOccupied (3));
    EXPECT_FALSE (p.patternOccupied (5)) << "only a committed document";
    EXPECT_EQ (p.morphAnchors[3].load(), 1.0f);
    EXPECT_EQ (p.morphAnchors[5].load(), -1.0f);
    EXPECT_EQ (p.currentSlot.load(), 3);
    EXPECT_TRUE (p.stripMorph) << "on by default once an anchor is set";

    // Without "patterns" the slots stay and the worker refills the current one from the running pattern.
    juce::XmlElement bare (*base);
    bare.removeChildElement (bare.getChildByName ("patterns"), true);
    f.load (bare);
    EXPECT_TRUE (p.patternOccupied (3));
    EXPECT_EQ (p.currentSlot.load(), 3);
    EXPECT_NE (p.createRequests.load() & (1u << 3), 0u);
}

TEST (ProjectState, ScaleTuningAndLanesReadLeniently)
{
    Fixture f;
    auto& p = f.processor;

    struct ScaleCase
    {
        const char* attribute;
        int value;
        std::function<int (const Processor&)> read;
        int expected;
    };
    const ScaleCase scales[] = {
        { "type", 20, [] (const Processor& q) { return q.scaleType; }, 2 },
        { "type", 13, [] (const Processor& q) { return q.scaleType; }, 13 },
        { "root", -3, [] (const Processor& q) { return q.scaleRoot; }, 0 },
        { "root", 15, [] (const Processor& q) { return q.scaleRoot; }, 11 },
        { "base", 200, [] (const Processor& q) { return static_cast<int> (q.scaleBase); }, 127 },
        { "sourceTrack", 9, [] (const Processor& q) { return q.scaleSourceTrack; }, 7 },
        { "source", 2, [] (const Processor& q) { return q.scaleFollowsTrack ? 1 : 0; }, 0 },
    };
    for (const auto& c : scales)
    {
        juce::XmlElement doc ("KAVRO");
        doc.createNewChildElement ("scale")->setAttribute (c.attribute, c.value);
        p.readScale (doc);
        EXPECT_EQ (c.read (p), c.expected) << c.attribute << " " << c.value;
    }
    p.scaleRoot = 5;
    p.readScale (juce::XmlElement ("KAVRO"));
    EXPECT_EQ (p.scaleRoot, 5) << "no scale element, no change";

    // Tuning: the two texts come back; a text the reader refuses gives equal temperament.
    juce::XmlElement scale ("scale");
    auto* tuning = scale.createNewChildElement ("tuning");
    tuning->setAttribute ("scl", kScale);
    tuning->setAttribute ("kbm", "");
    p.readTuning (scale);
    ASSERT_NE (engine::tuning::currentTable(), nullptr);
    juce::XmlElement written ("scale");
    p.writeTuning (written);
    ASSERT_NE (written.getChildByName ("tuning"), nullptr);
    EXPECT_EQ (written.getChildByName ("tuning")->getStringAttribute ("scl"), kScale);
    tuning->setAttribute ("scl", "not a scale");
    p.readTuning (scale);
    EXPECT_EQ (engine::tuning::currentTable(), nullptr);

    // A document without "scale" installs equal temperament too.
    tuning->setAttribute ("scl", kScale);
    p.readTuning (scale);
    auto doc = f.document();
    doc->removeChildElement (doc->getChildByName ("scale"), true);
    f.load (*doc);
    EXPECT_EQ (engine::tuning::currentTable(), nullptr);

    // Lanes.
    juce::XmlElement root ("KAVRO");
    auto* lanes = root.createNewChildElement ("lanes");
    lanes->setAttribute ("mode", 5);
    for (int slot : { 2, 9 })
    {
        auto* lane = lanes->createNewChildElement ("lane");
        lane->setAttribute ("pattern", slot);
        lane->createNewChildElement ("n")->setAttribute ("q", 1);
    }
    p.lanesLatched[4] = true;
    p.readLanes (root);
    EXPECT_EQ (p.laneMode, 2);
    EXPECT_NE (p.laneEvents[2], nullptr);
    EXPECT_FALSE (p.lanesLatched[4]);
    p.readLanes (juce::XmlElement ("KAVRO"));
    for (const auto& lane : p.laneEvents)
        EXPECT_EQ (lane, nullptr);
}

TEST (ProjectState, ALivePatternLandsInTheRunningGraphAndTheHoldIsLifted)
{
    Fixture f;
    auto& p = f.processor;
    setTrig (p, 4, 7, 1);
    p.scaleRoot = 9;
    const auto pattern = p.capturePattern (*p.graph, true);
    setTrig (p, 4, 7, 0);
    p.scaleRoot = 0;

    const int landings = p.landings.load();
    p.applyLivePattern (*pattern);
    EXPECT_EQ (trigOf (p, 4, 7), 1);
    EXPECT_EQ (p.scaleRoot, 9);
    EXPECT_FALSE (p.landingHold);
    EXPECT_FALSE (Processor::landingThread());
    EXPECT_EQ (p.landings.load(), landings);
}
