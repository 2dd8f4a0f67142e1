#include "common/TestSupport.h"
#include "engine/MachineFactory.h"
#include "engine/Machine.h"
#include "processor/FxParam.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Fixture
{
    explicit Fixture (const char* fixedKit = "") : fixed ("KAVRO_FIXED_KIT", fixedKit) {}
    kavrotest::ScopedEnv fixed;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.parameters->getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
    void set (const juce::String& id, float plain)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }
    float raw (const juce::String& id) { return processor.parameters->getRawParameterValue (id)->load(); }
    std::uint16_t machineOf (int t) { return processor.graph->shell.tracks[static_cast<std::size_t> (t)].machineKind; }
};

std::vector<std::uint16_t> kitOf (Processor& p)
{
    std::vector<std::uint16_t> ids;
    for (auto& track : p.graph->shell.tracks)
        ids.push_back (track.machineKind);
    return ids;
}
} // namespace

TEST (MachineChanges, FixedKitPlaysTheLayoutsDefaultKit)
{
    Fixture f;
    EXPECT_EQ (kitOf (f.processor), (std::vector<std::uint16_t> { 2801, 2831, 2806, 2831, 2831, 2831, 2831, 2007 }));
    EXPECT_EQ (f.processor.machineIdsText(), juce::String ("2801,2831,2806,2831,2831,2831,2831,2007"));
    f.processor.checkpointWanted = false;
    f.processor.applyMachineChanges();
    EXPECT_FALSE (f.processor.checkpointWanted.load()) << "tracks already playing their machines change nothing";
}

TEST (MachineChanges, MachineParameterChangesTheTrackWhenApplied)
{
    Fixture f;
    f.set (Processor::machineParamId (3), static_cast<float> (Processor::machineIndexForId (2806)));
    EXPECT_EQ (f.machineOf (3), 2831) << "a request waits for its application";
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (3), 2806);
    EXPECT_TRUE (f.processor.checkpointWanted.load());

    // Held back while a launched graph is being handed back.
    f.processor.launchFollowUp = true;
    f.set (Processor::machineParamId (3), static_cast<float> (Processor::machineIndexForId (2801)));
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (3), 2806);
    f.processor.launchFollowUp = false;
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (3), 2801);
}

TEST (MachineChanges, ZuradovuraWithoutAnAssetSaysSoUnlessRestoring)
{
    Fixture f;
    const auto zuradovura = static_cast<float> (Processor::machineIndexForId (2601));
    f.processor.restoringParameters = true;
    f.set (Processor::machineParamId (5), zuradovura);
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (5), 2601) << "installed regardless";
    EXPECT_TRUE (f.processor.shownMessage().text.isEmpty());

    f.processor.restoringParameters = false;
    f.set (Processor::machineParamId (6), zuradovura);
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (6), 2601);
    EXPECT_EQ (f.processor.shownMessage().text, juce::String ("NO ZURADOVURAS  MAKE ONE FROM A STEP"));
}

TEST (MachineChanges, UnsetAcidKnobsAreSettledFromTheMachinesDefaults)
{
    auto acid = engine::createMachine (2804, 0);
    ASSERT_NE (acid, nullptr);
    const auto defaults = acid->wideDefaults();

    std::array<std::uint8_t, 328> image;
    image.fill (64);
    ASSERT_TRUE (settleAcidUnset (image));
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ (image[static_cast<std::size_t> (i)], defaults[static_cast<std::size_t> (i)]) << i;

    image.fill (64);
    image[24] = 10;
    image[27] = 0;
    image[31] = 0;
    ASSERT_TRUE (settleAcidUnset (image));
    EXPECT_EQ (image[16], defaults[16]);
    EXPECT_EQ (image[24], 10);
    EXPECT_EQ (image[27], defaults[27]);
    EXPECT_EQ (image[31], defaults[31]);

    image.fill (10);
    image[27] = 5;
    EXPECT_FALSE (settleAcidUnset (image));
    EXPECT_EQ (image[16], 10);
}

TEST (MachineChanges, AcidTrackGetsItsUnsetKnobsWrittenBack)
{
    Fixture f;
    auto acid = engine::createMachine (2804, 0);
    const auto defaults = acid->wideDefaults();
    f.set (Processor::machineParamId (2), static_cast<float> (Processor::machineIndexForId (2804)));
    f.processor.applyMachineChanges();
    EXPECT_EQ (f.machineOf (2), 2804);
    for (int m = 16; m < 32; ++m)
        EXPECT_EQ (static_cast<int> (f.raw (Processor::trackParamId (2, m))), static_cast<int> (defaults[static_cast<std::size_t> (m)]))
            << m;
}

TEST (MachineDefaults, ReadsTheStoredFileAndFillsWhatOlderFilesLack)
{
    kavrotest::ScratchFolder home;
    kavrotest::ScopedEnv envHome ("HOME", home.folder().getFullPathName().toRawUTF8());
    Fixture f;
    const auto file = f.processor.machineDefaultsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    juce::ValueTree root ("machineDefaults");
    juce::ValueTree revevide ("machine");
    revevide.setProperty ("machine", 2811, nullptr);
    revevide.setProperty ("p16", 90, nullptr);
    revevide.setProperty ("p40", 300, nullptr);
    revevide.setProperty ("p41", -3, nullptr);
    root.addChild (revevide, -1, nullptr);
    juce::ValueTree none ("machine");
    none.setProperty ("p0", 1, nullptr);
    root.addChild (none, -1, nullptr);
    ASSERT_TRUE (file.replaceWithText (root.toXmlString()));

    f.processor.readMachineDefaults();
    ASSERT_EQ (f.processor.machineDefaults.size(), 1u) << "a child without a machine id is skipped";
    const auto& bytes = f.processor.machineDefaults.at (2811);
    const auto fresh = engine::createMachine (2811, 0)->wideDefaults();
    EXPECT_EQ (bytes[24], 90);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ (bytes[static_cast<std::size_t> (i)], fresh[static_cast<std::size_t> (i)]) << i;
    EXPECT_EQ (bytes[40], 127);
    EXPECT_EQ (bytes[41], 0);
    EXPECT_EQ (bytes[100], 64) << "absent knobs read as 64";

    // Files of this program keep what they say.
    root.setProperty ("envelopePages", 1, nullptr);
    ASSERT_TRUE (file.replaceWithText (root.toXmlString()));
    f.processor.readMachineDefaults();
    EXPECT_EQ (f.processor.machineDefaults.at (2811)[16], 90);

    for (const char* bad : { "<other machine=\"1\"/>", "not xml at all <" })
    {
        ASSERT_TRUE (file.replaceWithText (bad));
        f.processor.readMachineDefaults();
        EXPECT_TRUE (f.processor.machineDefaults.empty()) << bad;
    }
}

TEST (PadLayout, FollowsTheSourceTracksPlayingNotes)
{
    Fixture f;
    auto& p = f.processor;
    auto& track = p.graph->shell.tracks[1];
    for (unsigned s = 0; s < 16; ++s)
        track.liveStep (s).trig = 0;
    p.scaleFollowsTrack = true;
    p.scaleSourceTrack = 1;
    p.scaleRoot = 4;
    p.rebuildPadLayout();
    EXPECT_EQ (p.projectScale.load(), 4095) << "no playing step: chromatic";
    EXPECT_EQ (p.padNotes[0], 48);
    EXPECT_EQ (p.padNotes[23], 71);

    track.base = 60;
    const int pitches[] = { 9, 2, 5 };
    for (unsigned s = 0; s < 3; ++s)
    {
        track.liveStep (s * 4).trig = 1;
        track.liveStep (s * 4).pitch = static_cast<std::int8_t> (pitches[s]);
    }
    p.rebuildPadLayout();
    EXPECT_EQ (p.projectScale.load(), 0x224);
    // Three classes: 24 pads span eight octaves, so the start drops by octaves until the top pad fits.
    const std::int16_t expected[] = { 26, 29, 33, 38, 41, 45 };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ (p.padNotes[i], expected[i]) << i;

    // A fixed scale: C minor from the root.
    p.scaleFollowsTrack = false;
    p.scaleRoot = 0;
    p.scaleType = 2;
    p.rebuildPadLayout();
    EXPECT_EQ (p.projectScale.load(), (1 << 0) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7) | (1 << 8) | (1 << 10));
    EXPECT_EQ (p.padNotes[0], 48);
    EXPECT_EQ (p.padNotes[1], 50);
}

TEST (Panels, SynthPanelsFollowTheCurrentMachines)
{
    Fixture f;
    auto& p = f.processor;
    p.refreshPanelCounts();
    EXPECT_EQ (p.panelMachineId (0), 2801);
    EXPECT_EQ (p.panelMachineId (9), 0);
    EXPECT_FALSE (p.wavetableTrack (0));

    f.set (Processor::machineParamId (4), static_cast<float> (Processor::machineIndexForId (2703)));
    p.applyMachineChanges();
    p.refreshPanelCounts();
    EXPECT_TRUE (p.wavetableTrack (4));
    const int panels = p.synthPanelCount (4);
    p.setSynthPanel (4, 99);
    EXPECT_EQ (p.synthPanel (4), panels - 1);
    EXPECT_EQ (p.synthPanelCount (9), 1);
    EXPECT_EQ (p.synthPanel (9), 0);
    EXPECT_EQ (p.synthPanelParam (9, 2, 3), 19);
    EXPECT_EQ (p.synthPanelParam (0, 41, 0), 328);
    const int index = Processor::machineIndexForId (2703);
    EXPECT_EQ (p.synthPanelParam (4, 1, 2), Processor::machinePanelParam (index, 1, 2));
}

TEST (Panels, MachinePagesTakeTheirMovementPageFromTheWideIndex)
{
    Fixture f;
    auto& p = f.processor;
    p.selectedTrack = 0;
    p.surfaceStage = 0;
    p.panelMachines[0] = -1; // the flat knob number is the wide index
    p.panelCounts[0] = 41;
    struct Case
    {
        int panel, column, page, slot;
    };
    for (const Case c : { Case { 15, 0, 106, 0 }, Case { 12, 4, 19, 4 }, Case { 0, 3, 0, 3 } })
    {
        p.setSynthPanel (0, c.panel);
        int page = -1, slot = -1;
        EXPECT_TRUE (p.surfaceMovementTarget (c.column, page, slot));
        EXPECT_EQ (page, c.page) << c.panel;
        EXPECT_EQ (slot, c.slot) << c.panel;
    }
}

TEST (Panels, FlagshipFilterIsAModelOfTenOrMore)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_FALSE (p.filterIsFlagship (9));
    p.selectedTrack = 0;
    p.graph->image.tracks[2][119] = 9.6f;
    EXPECT_TRUE (p.filterIsFlagship (2));
    p.graph->image.tracks[2][119] = 9.4f;
    EXPECT_FALSE (p.filterIsFlagship (2));
}

TEST (PatternCapture, WritesTheRootParametersAndScale)
{
    Fixture f;
    f.set ("tempo", 150.0f);
    f.set ("mst_eq_on", 1.0f);
    f.set (Processor::trackParamId (0, 3), 99.0f);
    f.processor.scaleRoot = 5;
    f.processor.scaleBase = 36;

    const auto xml = f.processor.capturePattern (*f.processor.graph, true);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KAVRO"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 45);
    EXPECT_EQ (xml->getStringAttribute ("machineIds"), juce::String ("2801,2831,2806,2831,2831,2831,2831,2007"));

    auto* params = xml->getFirstChildElement();
    ASSERT_NE (params, nullptr);
    EXPECT_TRUE (params->hasTagName ("PARAMS"));
    int skipped = 0;
    for (auto* param : params->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        bool global = juce::StringArray ({ "tempo", "play", "gain", "midiMode", "energy", "color", "envScale", "lfoScale",
                                           "globalTranspose" })
                          .contains (id);
        for (const char* prefix : { "mst_", "sphere_", "stutter_", "bend_", "throw_", "field_", "ghost_", "gravity_", "collapse_" })
            global = global || id.startsWith (prefix);
        EXPECT_EQ (param->getIntAttribute ("skip", 0), global ? 1 : 0) << id;
        EXPECT_TRUE (param->hasAttribute ("value")) << id;
        if (global)
        {
            EXPECT_EQ (param->getDoubleAttribute ("value", -1.0), 0.0) << id;
            ++skipped;
        }
        if (id == "t0_p3")
            EXPECT_NEAR (param->getDoubleAttribute ("value"), 99.0, 1.0e-4);
    }
    EXPECT_EQ (skipped, 9 + 69 + 76) << "globals, master and performance parameters";

    auto* scale = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (scale, nullptr);
    EXPECT_TRUE (scale->hasTagName ("scale"));
    EXPECT_EQ (scale->getIntAttribute ("root"), 5);
    EXPECT_EQ (scale->getIntAttribute ("base"), 36);
    EXPECT_EQ (scale->getIntAttribute ("type"), 2);
    EXPECT_EQ (scale->getIntAttribute ("source"), 0);
    EXPECT_EQ (scale->getIntAttribute ("sourceTrack"), 0);
}

TEST (RandomKit, SameSeedSameKitAndEveryTrackFitsItsRole)
{
    kavrotest::ScopedEnv unfixed ("KAVRO_FIXED_KIT", nullptr);
    kavrotest::ScopedEnv seed ("KAVRO_KIT_SEED", "42");
    juce::ScopedJuceInitialiser_GUI gui;
    auto first = std::make_unique<Processor>();
    auto second = std::make_unique<Processor>();
    ASSERT_EQ (first->kitSeedAtConstruction, std::optional<int> (42));

    const auto kit = kitOf (*first);
    EXPECT_EQ (kit, kitOf (*second));
    for (int t = 0; t < 8; ++t)
        for (int m = 0; m < 328; m += 41)
            EXPECT_EQ (first->parameters->getRawParameterValue (Processor::trackParamId (t, m))->load(),
                       second->parameters->getRawParameterValue (Processor::trackParamId (t, m))->load());

    EXPECT_EQ (std::set<std::uint16_t> (kit.begin(), kit.end()).size(), 8u) << "no machine twice";
    auto role = [] (std::uint16_t id) { return static_cast<int> (Processor::machineRole (Processor::machineIndexForId (id))); };
    auto hat = [] (std::uint16_t id) { return Processor::isHat (Processor::machineNames()[Processor::machineIndexForId (id)]); };
    EXPECT_EQ (role (kit[0]), 0);
    EXPECT_TRUE (role (kit[2]) == 3 || hat (kit[2]));
    // A bass voice when a machine reports one; otherwise any voice that is no hat or texture.
    EXPECT_TRUE (role (kit[1]) != 3 && role (kit[1]) != 8 && ! hat (kit[1]));
    for (std::size_t t = 0; t < 8; ++t)
    {
        EXPECT_NE (kit[t], 2301) << "no sample in the project";
        EXPECT_NE (kit[t], 2601) << "no zuradovura made";
        if (t >= 3)
            EXPECT_TRUE (role (kit[t]) != 0 && role (kit[t]) != 6 && role (kit[t]) != 3 && ! hat (kit[t])) << t;
    }

    // Another seed draws another kit (for this seed pair at least).
    first->randomKit (7);
    EXPECT_NE (kitOf (*first), kit);
}
