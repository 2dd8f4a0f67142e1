#include "common/TestSupport.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/Parameters.h"
#include "fx/delay/Time.h"
#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> fixture (const char* name)
{
    auto file = kavrotest::dataFolder().getChildFile ("migration").getChildFile (name);
    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr)
        ADD_FAILURE() << "fixture missing or unreadable: " << file.getFullPathName();
    return xml;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr)
        ADD_FAILURE() << "bad test document: " << text;
    return xml;
}

juce::XmlElement* param (juce::XmlElement& root, const juce::String& id)
{
    if (auto* params = root.getChildByName ("PARAMS"))
        for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return p;
    return nullptr;
}

double value (juce::XmlElement& root, const juce::String& id)
{
    auto* p = param (root, id);
    EXPECT_NE (p, nullptr) << id;
    return p != nullptr ? p->getDoubleAttribute ("value") : -999.0;
}

juce::String migrated (juce::XmlElement& root)
{
    return Processor::migrateState (root);
}
} // namespace

TEST (StateMigration, EveryOlderVersionEndsAtTheCurrentOneAndKeepsWhereItCameFrom)
{
    struct Case
    {
        const char* version; // nullptr: no attribute
        int endsAt;
        int migratedFrom; // -1: never written
    };
    const Case cases[] = {
        { nullptr, 45, 0 }, { "0", 45, 0 },   { "6", 45, 6 },   { "10", 45, 10 }, { "22", 45, 22 },
        { "25", 45, 25 },   { "44", 45, 44 }, { "45", 45, -1 }, { "50", 50, -1 },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement root ("KAVRO");
        if (c.version != nullptr)
            root.setAttribute ("version", c.version);
        EXPECT_EQ (migrated (root), "");
        const auto what = juce::String (c.version != nullptr ? c.version : "absent");
        EXPECT_EQ (root.getIntAttribute ("version"), c.endsAt) << what;
        if (c.migratedFrom < 0)
            EXPECT_FALSE (root.hasAttribute ("migratedFrom")) << what;
        else
            EXPECT_EQ (root.getIntAttribute ("migratedFrom", -1), c.migratedFrom) << what;
    }
}

TEST (StateMigration, VersionSixSendsAndRetiredKindsFollowTheCurrentLayout)
{
    auto doc = fixture ("version6.xml");
    ASSERT_NE (doc, nullptr);
    ASSERT_EQ (migrated (*doc), "");

    EXPECT_EQ (doc->getIntAttribute ("version"), 45);
    EXPECT_EQ (doc->getIntAttribute ("migratedFrom"), 6);
    // Track 0 plays delay model 9, whose first knob was never a send: it is not divided,
    // and when the model later becomes the flagship loop it takes the flagship's default.
    EXPECT_EQ (value (*doc, "t0_delay_type"), 16);
    EXPECT_NEAR (value (*doc, "t0_delay_send"), qv::fx::delay::knobDefault (qv::fx::delay::Model::DELAY, 0), 1e-6);
    EXPECT_NEAR (value (*doc, "t0_reverb_send"), 0.2, 1e-6);
    EXPECT_NEAR (value (*doc, "t1_delay_send"), 0.3, 1e-6);
    EXPECT_NEAR (value (*doc, "t1_reverb_send"), 1.0 / 3.0, 1e-6) << "clamped before dividing";
    // Locks are rescaled whatever the delay model; tokens of other parameters stay as written.
    EXPECT_EQ (doc->getChildByName ("clip")->getStringAttribute ("stageLocks"), "1:0.300000,5:0.2,10:0.200000");
    auto* step = doc->getChildByName ("steps")->getChildByName ("track")->getChildByName ("step");
    EXPECT_EQ (step->getStringAttribute ("stageLocks"), "1:0.300000");

    // Kind 2836 is replaced by a machine that depends on the track.
    struct Replacement
    {
        int track;
        std::uint16_t kind;
    };
    for (auto r : { Replacement { 0, 2801 }, Replacement { 2, 2806 }, Replacement { 5, 2831 }, Replacement { 7, 2007 },
                    Replacement { 1, 2801 } })
        EXPECT_EQ (value (*doc, Processor::machineParamId (r.track)), Processor::machineIndexForId (r.kind))
            << "track " << r.track;
}

TEST (StateMigration, CurrentDocumentOnlyHasItsMachineChoicesRepaired)
{
    auto doc = parse (R"(<KAVRO version="45" machineIds="2801,2801,2804,2801">
                           <PARAMS><PARAM id="t2_machine" value="0"/><PARAM id="t0_reverb_send" value="0.6"/></PARAMS>
                           <clip stageLocks="1:0.9,119:9"/></KAVRO>)");
    juce::XmlElement before (*doc);
    ASSERT_EQ (migrated (*doc), "");
    EXPECT_EQ (value (*doc, "t2_machine"), Processor::machineIndexForId (2804));
    param (*doc, "t2_machine")->setAttribute ("value", 0);
    EXPECT_TRUE (doc->isEquivalentTo (&before, false)) << "nothing but the machine choice changes";
}

TEST (StateMigration, LockListsAreRewrittenByTheStepsThatOwnThem)
{
    struct Case
    {
        const char* what;
        int version;
        const char* params; // inner XML of PARAMS, nullptr for none
        bool onTrack;       // the list sits under track 0, else outside any track
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        { "send rescale keeps other tokens as written", 6, nullptr, false, "1:0.9,5:0.2", "1:0.300000,5:0.2" },
        { "sample select dropped, list stays empty", 7, nullptr, false, "143:1", "" },
        { "token without a number survives early steps", 6, nullptr, false, "abc,10:0.3", "abc,10:0.100000" },
        { "combine balance lock on STACK takes the old offset", 24, nullptr, true, "21:0.3,23:0.7", "21:0.700000" },
        { "combine balance lock kept off STACK", 24, R"(<PARAM id="t0_mix_mode" value="1"/>)", true, "21:0.3,23:0.7",
          "21:0.300000" },
        { "narrow width centres both pans", 24, R"(<PARAM id="t0_mix_mode" value="1"/>)", true, "24:0.4",
          "23:0.500000,24:0.500000" },
        { "combine rewrite drops unnumbered tokens", 24, nullptr, true, "abc,5:0.5", "5:0.500000" },
        { "hidden filter model lock dropped", 42, nullptr, false, "119:9,3:0.5", "3:0.5" },
        { "current models untouched", 42, nullptr, false, "119:10,0:16,401:2", "119:10,0:16,401:2" },
        { "retired reverb model lock", 14, nullptr, false, "9:3,9:2", "9:1,9:2" },
    };
    for (const auto& c : cases)
    {
        juce::String text = "<KAVRO version=\"" + juce::String (c.version) + "\">";
        if (c.params != nullptr)
            text << "<PARAMS>" << c.params << "</PARAMS>";
        text << (c.onTrack ? "<steps><track index=\"0\"><step stageLocks=\"" : "<steps><step stageLocks=\"") << c.before
             << (c.onTrack ? "\"/></track></steps>" : "\"/></steps>") << "</KAVRO>";
        auto doc = parse (text);
        ASSERT_EQ (migrated (*doc), "") << c.what;
        auto* holder = doc->getChildByName ("steps")->getFirstChildElement();
        if (c.onTrack)
            holder = holder->getFirstChildElement();
        EXPECT_EQ (holder->getStringAttribute ("stageLocks"), c.after) << c.what;
    }
}

TEST (StateMigration, OldFinishLocksAllMoveToTheFrontPanelOnce)
{
    // Locks of old finish knobs from a version-5 file: each with a counterpart must
    // arrive on the front panel, even where the new number is itself an old one.
    auto doc = fixture ("version5-finish.xml");
    ASSERT_NE (doc, nullptr);
    ASSERT_EQ (migrated (*doc), "");
    const auto out = juce::StringArray::fromTokens (doc->getChildByName ("clip")->getStringAttribute ("stageLocks"), ",", "");
    EXPECT_EQ (out.size(), 9) << out.joinIntoString (",");
    for (const char* expected : { "165:0.300000", "134:0.450000", "166:0.700000", "167:0.960000", "168:0.600000",
                                  "164:0.200000", "7:0.25" })
        EXPECT_TRUE (out.contains (expected)) << expected << " in " << out.joinIntoString (",");
    // The colour model lock (old 164) lands on the front's third knob (130), the volume (old 179) on the eighth (135).
    EXPECT_TRUE (out[6].startsWith ("130:")) << out[6];
    EXPECT_TRUE (out[7].startsWith ("135:")) << out[7];
}

TEST (StateMigration, RevevideNotesMoveTwoOctavesDown)
{
    auto doc = fixture ("version27-revevide.xml");
    ASSERT_NE (doc, nullptr);
    ASSERT_EQ (migrated (*doc), "");
    struct Expect
    {
        int base, transpose;
    };
    const Expect expected[] = { { 6, 2 }, { 0, -7 }, { 30, 2 } };
    int i = 0;
    for (auto* t : doc->getChildByName ("steps")->getChildWithTagNameIterator ("track"))
    {
        EXPECT_EQ (t->getIntAttribute ("base"), expected[i].base) << "track " << i;
        EXPECT_EQ (t->getIntAttribute ("transpose"), expected[i].transpose) << "track " << i;
        ++i;
    }
    juce::StringArray notes;
    for (auto* n : doc->getChildByName ("prepared")->getChildWithTagNameIterator ("n"))
        notes.add (n->getStringAttribute ("track") + ":" + n->getStringAttribute ("note"));
    EXPECT_EQ (notes.joinIntoString (","), "1:16,2:20");
}

TEST (StateMigration, NestedDocumentsMigrateFromTheirOwnVersions)
{
    auto doc = fixture ("nested-project.xml");
    ASSERT_NE (doc, nullptr);
    ASSERT_EQ (migrated (*doc), "");
    auto slot = [&] (int i) { return doc->getChildByName ("slots")->getChildElement (i)->getChildByName ("KAVRO"); };

    EXPECT_EQ (doc->getChildByName ("clip")->getStringAttribute ("stageLocks"), "119:9,3:0.5") << "the project's own step 34 did not run";
    EXPECT_TRUE (doc->hasAttribute ("conductSound"));
    EXPECT_EQ (slot (0)->getIntAttribute ("version"), 45);
    EXPECT_EQ (slot (0)->getIntAttribute ("migratedFrom"), 29);
    EXPECT_FALSE (slot (0)->hasAttribute ("conductSound"));
    EXPECT_EQ (slot (0)->getChildByName ("clip")->getStringAttribute ("stageLocks"), "3:0.5");
    EXPECT_EQ (slot (1)->getChildByName ("clip")->getStringAttribute ("stageLocks"), "119:9,3:0.5");

    // A root of another name is not upgraded, its "KAVRO" children are.
    auto wrapper = parse (R"(<LIBRARY version="3"><KAVRO version="30" conductSound="1"/></LIBRARY>)");
    ASSERT_EQ (migrated (*wrapper), "");
    EXPECT_EQ (wrapper->getIntAttribute ("version"), 3);
    EXPECT_EQ (wrapper->getChildByName ("KAVRO")->getIntAttribute ("version"), 45);
    EXPECT_FALSE (wrapper->getChildByName ("KAVRO")->hasAttribute ("conductSound"));
}

TEST (StateMigration, DeeplyNestedFileIsRefusedAndLeftAsItWas)
{
    auto root = std::make_unique<juce::XmlElement> ("KAVRO");
    root->setAttribute ("version", 6);
    auto* e = root.get();
    for (int i = 0; i < 2000; ++i)
    {
        e = e->createNewChildElement (i % 2 == 0 ? "KAVRO" : "track");
        e->setAttribute ("version", 6);
        e->setAttribute ("stageLocks", "1:0.9");
    }
    const auto before = root->toString();
    const auto error = migrated (*root);
    EXPECT_TRUE (error.contains ("nested")) << error;
    EXPECT_EQ (root->toString(), before);
}

TEST (StateMigration, RetiredDrumKindsBecomeTheirSuccessors)
{
    // Kind 24 on track 5 with no knobs of its own: the choice and the id follow ULTRA CYMBAL,
    // the lock list of the track is re-expressed and only its first eight locks count.
    auto doc = parse (R"(<KAVRO version="16" machineIds="2801,2801,2801,2801,2801,24,22,2801">
        <PARAMS><PARAM id="t5_machine" value="0"/></PARAMS>
        <steps><track index="5"><step locks="-1,64,-1,-1,-1,-1,-1,-1,12,12"/>
                                <dormant machine="24" locks="1,2,3"/></track>
               <track index="1"><step locks="5,5"/></track></steps></KAVRO>)");
    ASSERT_EQ (migrated (*doc), "");
    const auto ids = juce::StringArray::fromTokens (doc->getStringAttribute ("machineIds"), ",", "");
    EXPECT_EQ (ids[5], "2810");
    EXPECT_EQ (ids[6], "2806");
    EXPECT_EQ (value (*doc, "t5_machine"), Processor::machineIndexForId (2810));
    auto* t5 = doc->getChildByName ("steps")->getChildElement (0);
    const auto locks = juce::StringArray::fromTokens (t5->getChildByName ("step")->getStringAttribute ("locks"), ",", "");
    EXPECT_EQ (locks.size(), 8) << "entries past the eighth are not carried over";
    EXPECT_EQ (std::count_if (locks.begin(), locks.end(), [] (const juce::String& v) { return v.getIntValue() >= 0; }), 1)
        << "only knob 1 was locked";
    EXPECT_EQ (t5->getChildByName ("dormant")->getStringAttribute ("locks"), "1,2,3");
    EXPECT_EQ (doc->getChildByName ("steps")->getChildElement (1)->getChildByName ("step")->getStringAttribute ("locks"), "5,5");
}

TEST (StateMigration, SecondFilterEnvelopeIsFilledOnlyOnOlderVolqTracks)
{
    const int volq = Processor::machineIndexForId (2703), kick = Processor::machineIndexForId (2801);
    auto make = [&] (int version) {
        juce::String text;
        text << "<KAVRO version=\"" << version << "\"><PARAMS>";
        for (int t = 0; t < 2; ++t)
        {
            text << "<PARAM id=\"t" << t << "_machine\" value=\"" << (t == 0 ? volq : kick) << "\"/>";
            for (int k = 56; k < 62; ++k)
                text << "<PARAM id=\"t" << t << "_p" << k << "\" value=\"" << (k - 40) << "\"/>";
            for (int k = 80; k < 88; ++k)
                text << "<PARAM id=\"t" << t << "_p" << k << "\" value=\"" << (k == 86 ? 9 : 0) << "\"/>";
        }
        text << "</PARAMS></KAVRO>";
        return parse (text);
    };

    auto older = make (44);
    EXPECT_TRUE (Processor::fillWavetableFilterEnv2 (*older));
    EXPECT_EQ (value (*older, "t0_p80"), 16);
    EXPECT_EQ (value (*older, "t0_p85"), 21);
    EXPECT_EQ (value (*older, "t0_p86"), 0);
    EXPECT_EQ (value (*older, "t1_p80"), 0) << "another machine's knobs 80..87 are its own";
    EXPECT_EQ (value (*older, "t1_p86"), 9);

    auto current = make (45);
    juce::XmlElement before (*current);
    EXPECT_FALSE (Processor::fillWavetableFilterEnv2 (*current));
    EXPECT_TRUE (current->isEquivalentTo (&before, false));
}

TEST (StateMigration, DelayTimeValuesMoveToTheNewScaleOnce)
{
    struct Case
    {
        const char* what;
        Processor::StageValues in;
        float time;
    };
    const Case cases[] = {
        { "time-based model converts", { { "delay_type", 2.0f }, { "delay_time", 0.7f } }, qv::fx::delay::timeFromV40 (0.7f) },
        { "reservoir time means something else", { { "delay_type", 9.0f }, { "delay_time", 0.7f } }, 0.7f },
        { "absent model converts", { { "delay_time", 0.7f } }, qv::fx::delay::timeFromV40 (0.7f) },
    };
    for (auto c : cases)
    {
        EXPECT_TRUE (Processor::migrateDelayTimeValues (c.in, "")) << c.what;
        EXPECT_FLOAT_EQ (c.in["delay_time"], c.time) << c.what;
        EXPECT_EQ (c.in.count ("delay_side"), 1u) << c.what;
        EXPECT_EQ (c.in["delay_side"], 0.0f) << c.what;
        const auto once = c.in;
        EXPECT_FALSE (Processor::migrateDelayTimeValues (c.in, "")) << c.what;
        EXPECT_EQ (c.in, once) << c.what;
    }
    Processor::StageValues rack { { "mfx_delay_time", 0.7f } };
    EXPECT_TRUE (Processor::migrateDelayTimeValues (rack, "mfx_"));
    EXPECT_EQ (rack.count ("mfx_delay_side"), 1u);
    Processor::StageValues none { { "reverb_size", 0.5f } };
    EXPECT_FALSE (Processor::migrateDelayTimeValues (none, ""));
}

TEST (StateMigration, CombineAndReverbValueRules)
{
    Processor::StageValues zeroPan { { "mix_pan", 0.0f }, { "mix_level", -3.0f } };
    EXPECT_FALSE (Processor::migrateCombineValues (zeroPan));
    EXPECT_EQ (zeroPan, (Processor::StageValues { { "mix_level", -3.0f } }));

    Processor::StageValues wide { { "mix_width", 1.0f } };
    EXPECT_TRUE (Processor::migrateCombineValues (wide));
    EXPECT_EQ (wide.count ("mix_width"), 0u);
    EXPECT_EQ (wide.count ("mix_sample") + wide.count ("mix_synth"), 0u) << "absent levels stay absent";
    EXPECT_GT (wide["mix_syn_pan"], 0.5f);
    EXPECT_LT (wide["mix_smp_pan"], 0.5f);

    Processor::StageValues quiet { { "mix_pan", 0.5f }, { "mix_level", -60.0f } };
    EXPECT_TRUE (Processor::migrateCombineValues (quiet));
    EXPECT_EQ (quiet["mix_level"], -60.0f);
    EXPECT_NEAR (quiet["mix_syn_pan"], 0.5f + 0.5f * 0.41f, 0.01f);
    Processor::StageValues loud { { "mix_pan", 0.5f }, { "mix_level", 0.0f } };
    Processor::migrateCombineValues (loud);
    EXPECT_NEAR (loud["mix_level"], -2.04f, 0.01f);

    Processor::StageValues rounds { { "reverb_type", 2.6f } }, even { { "reverb_type", 3.5f } };
    EXPECT_TRUE (Processor::migrateRetiredReverbValues (rounds));
    EXPECT_EQ (rounds["reverb_type"], 1.0f);
    EXPECT_EQ (rounds.size(), 9u);
    EXPECT_FALSE (Processor::migrateRetiredReverbValues (even)) << "3.5 rounds to 4";
}

TEST (StateMigration, LaterFinishKnobsAreThirtyFrontPositions)
{
    const auto& knobs = Processor::laterFinishKnobs();
    ASSERT_EQ (knobs.size(), 30u);
    EXPECT_EQ (knobs.front(), 16u);
    EXPECT_EQ (knobs.back(), 53u);
    for (unsigned gap : { 31u, 37u, 38u, 39u, 44u, 47u })
        EXPECT_EQ (std::count (knobs.begin(), knobs.end(), gap), 0) << gap;
}

TEST (StateMigration, HiddenModelsBecomeCurrentOnes)
{
    auto doc = parse (R"(<KAVRO version="42"><PARAMS>
        <PARAM id="t0_motion_type" value="6"/><PARAM id="t0_stage_motion" value="1"/>
        <PARAM id="t1_motion_type" value="5"/><PARAM id="t1_stage_motion" value="1"/>
        <PARAM id="t2_delay_type" value="3"/><PARAM id="t2_delay_send" value="0.11"/><PARAM id="t2_delay_5" value="0.99"/>
        <PARAM id="t3_delay_type" value="9"/><PARAM id="t3_delay_send" value="0.11"/>
        <PARAM id="t4_filter_model" value="0"/><PARAM id="t4_stage_filter" value="1"/>
        <PARAM id="t6_filter_model" value="9"/><PARAM id="t6_stage_filter" value="1"/>
        <PARAM id="t7_filter_model" value="9"/><PARAM id="t7_filter_d1" value="0.7840909"/>
        </PARAMS></KAVRO>)");
    ASSERT_EQ (migrated (*doc), "");
    EXPECT_EQ (value (*doc, "t0_motion_type"), 3);
    EXPECT_EQ (value (*doc, "t0_stage_motion"), 1) << "METAMORPH keeps the stage on";
    EXPECT_EQ (value (*doc, "t1_motion_type"), 0);
    EXPECT_EQ (value (*doc, "t1_stage_motion"), 0);
    EXPECT_EQ (value (*doc, "t1_motion_1"), 1);

    const float delay5 = qv::fx::delay::knobDefault (qv::fx::delay::Model::DELAY, 4);
    const float delay0 = qv::fx::delay::knobDefault (qv::fx::delay::Model::DELAY, 0);
    EXPECT_EQ (value (*doc, "t2_delay_type"), 16);
    EXPECT_NEAR (value (*doc, "t2_delay_send"), 0.11, 1e-6) << "SLITHER's first four knobs survive";
    EXPECT_NEAR (value (*doc, "t2_delay_5"), delay5, 1e-6);
    EXPECT_NEAR (value (*doc, "t3_delay_send"), delay0, 1e-6) << "RESERVOIR's knobs meant something else";

    EXPECT_EQ (value (*doc, "t4_filter_model"), 10);
    EXPECT_EQ (value (*doc, "t4_stage_filter"), 0);
    EXPECT_EQ (value (*doc, "t4_filter_on_f1"), 0);
    EXPECT_EQ (value (*doc, "t4_filter_on_env"), 1);
    EXPECT_EQ (param (*doc, "t5_filter_model"), nullptr) << "an absent model is the current one";
    EXPECT_EQ (value (*doc, "t6_filter_model"), 10);
    EXPECT_EQ (value (*doc, "t6_stage_filter"), 1) << "a DUAL switched on was played: converted, stage on";
    EXPECT_EQ (value (*doc, "t7_filter_model"), 10);
    EXPECT_EQ (value (*doc, "t7_stage_filter"), 0) << "an untouched DUAL becomes the empty flagship";
    EXPECT_EQ (value (*doc, "t7_filter_on_f1"), 0);

    Processor::StageValues preset { { "motion_type", 5.0f } }, current { { "filter_model", 10.0f } };
    EXPECT_TRUE (Processor::hiddenModelsToCurrent (preset));
    EXPECT_EQ (preset["motion_type"], 0.0f);
    EXPECT_FALSE (Processor::hiddenModelsToCurrent (current));
    EXPECT_EQ (current.size(), 1u);
}

TEST (StateMigration, ParameterStepsRewriteTheValuesTheyOwn)
{
    const int zuzaz = Processor::machineIndexForId (2804);
    const auto zuzazChoice = "<PARAM id=\"t0_machine\" value=\"" + juce::String (zuzaz) + "\"/>";
    struct Case
    {
        const char* what;
        int version;
        juce::String params;
        const char* id;
        double expected;
    };
    const Case cases[] = {
        { "levels from the fusion blend", 12, R"(<PARAM id="t1_fusion_blend" value="0.5"/>)", "t1_mix_synth",
          0.8 * std::sqrt (std::cos (juce::MathConstants<double>::pi / 4)) },
        { "no blend: synth only", 12, "", "t1_mix_sample", 0.0 },
        { "layer send from the layer amount", 31, R"(<PARAM id="t2_layer_mask" value="0.5"/>)", "t2_layer_send", 0.25 },
        { "layer send with no amount", 31, "", "t3_layer_send", 0.25 },
        { "colour cleared", 30, R"(<PARAM id="color" value="0.7"/>)", "color", 0.0 },
        { "two DUAL filters side by side", 21,
          R"(<PARAM id="t0_filter_model" value="10"/><PARAM id="t0_filter_1" value="0.5"/><PARAM id="t0_filter_tension" value="0.5"/><PARAM id="t0_filter_b1" value="0"/>)",
          "t0_filter_d8", 14.0 / 24.0 },
        { "one DUAL filter", 21, R"(<PARAM id="t0_filter_model" value="10"/><PARAM id="t0_filter_1" value="0.5"/>)",
          "t0_filter_d8", 0.75 },
        { "ZUZAZ UVAV knobs someone set stay", 41, zuzazChoice + R"(<PARAM id="t0_p24" value="64"/><PARAM id="t0_p25" value="70"/>)",
          "t0_p25", 70 },
    };
    for (const auto& c : cases)
    {
        auto doc = parse ("<KAVRO version=\"" + juce::String (c.version) + "\"><PARAMS>" + c.params + "</PARAMS></KAVRO>");
        ASSERT_EQ (migrated (*doc), "") << c.what;
        EXPECT_NEAR (value (*doc, c.id), c.expected, 1e-4) << c.what;
    }

    auto flagged = parse (R"(<KAVRO version="40" delayTimes41="1"><PARAMS><PARAM id="t0_delay_time" value="0.7"/></PARAMS></KAVRO>)");
    ASSERT_EQ (migrated (*flagged), "");
    EXPECT_NEAR (value (*flagged, "t0_delay_time"), 0.7, 1e-6);
    EXPECT_FALSE (flagged->hasAttribute ("delayTimes41"));
    auto unflagged = parse (R"(<KAVRO version="40"><PARAMS><PARAM id="t0_delay_time" value="0.7"/></PARAMS></KAVRO>)");
    ASSERT_EQ (migrated (*unflagged), "");
    EXPECT_NEAR (value (*unflagged, "t0_delay_time"), qv::fx::delay::timeFromV40 (0.7f), 1e-6);
}
