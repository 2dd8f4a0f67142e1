#include "processor/MovementXml.h"
#include "processor/PatternText.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Graph = Processor::Graph;
namespace mv = engine::movement;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
};

std::unique_ptr<juce::XmlElement> written (const Processor& p, const Graph& g)
{
    auto root = std::make_unique<juce::XmlElement> ("KAVRO");
    root->setAttribute ("version", 45);
    p.writeGraphState (g, *root);
    return root;
}

std::unique_ptr<juce::XmlElement> parsed (const char* text)
{
    auto xml = juce::parseXML (juce::String (text));
    EXPECT_NE (xml, nullptr);
    return xml;
}

// A pattern that uses every record the document carries.
void fillFixture (Graph& g)
{
    auto& seq = g.shell.sequencer;
    seq.chanceHold = { 33, 1, 0xF000000000000123ull };
    seq.patternId = 987654321012345ull;
    g.soloSet = 0x24;

    auto& t0 = g.shell.tracks[0];
    t0.setMuted (true);
    t0.speed = 0;
    t0.length = 8;
    t0.start = 12;
    t0.transpose = -7;
    t0.fstart = 3;
    t0.flen = 9;
    t0.rotate = -5;
    t0.reverse = 1;
    t0.base = 48;
    t0.pitch = 0;
    t0.free = 40;
    t0.motion = -0.25f;
    for (int machine : { 1207, 2804 })
    {
        auto mem = std::make_shared<juce::XmlElement> ("mem");
        mem->setAttribute ("machine", machine);
        mem->setAttribute ("knobs", "1,2,3");
        g.machineMemory[0].push_back (mem);
    }
    t0.arpSettings.on = 1;
    t0.arpSettings.path = 3;
    t0.arpSettings.stride = -2;
    t0.arpSettings.gate = 0.75f;
    t0.density = 80;
    t0.arpDna[5] = { 70, 0x0F0F, -0.5f, 0.25f };
    t0.noteDefaults.length = 9;
    t0.noteDefaults.micro = static_cast<std::uint8_t> (-12);

    auto& s = t0.steps[2];
    s.trig = 1;
    s.velocity = 0;
    s.micro = -30;
    s.locks[0] = 5;
    s.locks[300] = 127;
    s.cond = { 3, 40, 6, 5 };
    s.ratchet = 4;
    s.rspan = 3;
    s.rspace = -9;
    s.rfall = 20;
    s.rcurve = 2;
    s.accent = 90;
    s.slide = 10;
    s.pitch = -100;
    s.len = 20;
    s.arp = 0;
    s.arpl[6] = 12;
    s.chord = { 4, -3, 0 };
    g.stepStageSlots[0][2][12].on = 1;
    g.stepStageSlots[0][2][12].value = 0.25f;
    g.stepStageSlots[0][2][506].on = 1;
    g.stepStageSlots[0][2][506].value = -3.5f;
    // Its note cycle: a pass with its own fields, chord, tail and locks, an empty
    // pass, a pass that keeps the step's note and has only a note stage lock, and
    // a pass whose own tail has no condition; five positions with a rest.
    s.rtail = { 5, 30, 8, 3 };
    s.rfrom = 3;
    namespace F = engine::notecycle::Field;
    auto& c = s.cycle;
    c.passes[0].note = 3;
    c.passes[0].flags = F::velocity | F::length | F::chord | F::ratchetTail;
    c.passes[0].velocity = 20;
    c.passes[0].length = 12;
    c.passes[0].chord = { 7, -5, 0 };
    c.passes[0].rtail = { 2, 60, 5, 2 };
    c.passes[0].rfrom = 4;
    c.passes[0].locks[5] = 60;
    c.passes[0].locks[320] = 0;
    c.passes[2].note = engine::notecycle::kStepNote;
    c.passes[3].note = -24;
    c.passes[3].flags = F::ratchet | F::ratchetSpan | F::ratchetTail;
    c.passes[3].ratchet = 6;
    c.passes[3].rspan = 3;
    c.order = { 1, 2, 0, 4, 5, 1, 1, 1 };
    c.count = 5;
    c.adv = 1;
    c.roll = 1;
    g.noteStageLocks[2 * 8 + 0][0][12] = 0.5f;
    g.noteStageLocks[2 * 8 + 0][0][506] = -2.0f;
    g.noteStageLocks[2 * 8 + 2][0][300] = -1.25f;
    g.shell.tracks[5].steps[15].trig = 1;
    g.shell.tracks[5].steps[15].cond = { 1, 99, 2, 1 };

    g.dormantMachines[3] = 1207;
    for (unsigned st = 0; st < 16; ++st)
    {
        std::fill_n (g.stepLocks[3][st], Graph::kWide, std::int16_t { -1 });
        for (auto& variant : g.voiceLocks[3][st])
            std::fill_n (variant, Graph::kWide, std::int16_t { -1 });
    }
    g.stepLocks[3][4][9] = 100;
    g.voiceLocks[3][4][1][2] = 7;

    seq.relations.next[1] = 4;
    seq.relations.bars[1] = 3;
    seq.chokeMask[6] = 0x81;
    seq.xposeBars[2] = { 0, 5, -24, 0, 0, 0, 0, 12 };
    seq.xposeMode[2] = 2;
    seq.xposeGlide[2] = 4;
    seq.xposeMode[7] = 1;

    g.shell.prepared.on[4] = 0;
    g.shell.prepared.spread[6] = 7;
    g.shell.prepared.setLock (1, 60, 3, 90);
    auto& key = g.shell.prepared.keyForWrite (2, 127);
    key.ratchet = 5;
    key.rspan = 2;
    key.rfall = 30;
    g.shell.prepared.recount();

    mv::Movement lfo;
    lfo.active = 1;
    lfo.amount = -0.5f;
    lfo.tilt = 0.25f;
    lfo.length = 5;
    lfo.shape = 0.5f;
    lfo.phase = 0.25f;
    g.shell.movements.setLfo (0, 10, 3, lfo);
    mv::Movement fast = lfo;
    fast.fast = 1;
    fast.rate = 2.0f + 61443.0f / 65535.0f;
    fast.length = 7;
    fast.shape = fast.phase = 0.0f;
    g.shell.movements.setLfo (4, 131, 7, fast);
    mv::Movement env;
    env.active = 1;
    env.kind = 1;
    env.amount = 0.75f;
    env.tilt = -1.0f;
    env.decay = 4.0f;
    env.trigger = 3;
    env.stopMuted = 1;
    g.shell.movements.setEnvelope (8, 0, 0, env);
    mv::Movement curve;
    curve.active = 1;
    curve.kind = 2;
    curve.amount = 0.5f;
    curve.curveMode = 1;
    curve.curveLoop = 1;
    curve.curvePhase = 5.0f / 64.0f;
    curve.curveLength = 17;
    mv::curve::Shape shape;
    shape.count = 3;
    shape.nodes[1] = { 0.5f, 0.75f, 0.25f, mv::curve::bent };
    shape.nodes[2] = { 1.0f, -1.0f, 0.0f, mv::curve::stepped };
    shape.loopEnd = 2;
    shape.releaseNode = 2;
    auto& bank = mv::curve::Bank::instance();
    curve.curveId = bank.replace (1000, shape);
    g.shell.movements.setCurve (2, 20, 1, curve);
    g.shell.movements.setMetaLfo (mv::Target::speed, 1, 7, 2, lfo);

    // Track 0 has evolved away from its steps: step 2 plays softer and step 7
    // holds a trig that evolution made.
    auto& evolved = g.evolutionPatterns[0];
    for (unsigned st = 0; st < 16; ++st)
    {
        evolved.dna[st] = t0.steps[st];
        evolved.lineage[st].origin = static_cast<std::int8_t> (st);
    }
    evolved.live = evolved.dna;
    evolved.live[2].velocity = 5;
    evolved.live[7].trig = 1;
    evolved.live[7].velocity = 64;
    evolved.live[7].chord = { 0, 5, 0 };
    evolved.live[7].locks[3] = 9;
    evolved.live[7].cycle.passes[1].note = 5;
    evolved.live[7].cycle.passes[1].flags = engine::notecycle::Field::micro;
    evolved.live[7].cycle.passes[1].micro = -3;
    evolved.live[7].cycle.order = { 3, 1, 1, 1, 1, 1, 1, 1 };
    evolved.live[7].cycle.count = 2;
    evolved.lineage[7].dna = 0;
    evolved.lineage[7].gen = 3;
    evolved.lineage[7].origin = 2;

    g.evolution.evolve = 0.5f;
    g.evolution.every = 1;
    g.evolution.depth[7] = 0.125f;
}
} // namespace

TEST (LockText, PositionalFormKeepsAtLeastEightValues)
{
    struct Case
    {
        int index, value;
        juce::String text;
    };
    const Case cases[] = {
        { -1, 0, "-1,-1,-1,-1,-1,-1,-1,-1" },
        { 3, 64, "-1,-1,-1,64,-1,-1,-1,-1" },
        { 0, 5, "5,-1,-1,-1,-1,-1,-1,-1" },
        { 9, 1, "-1,-1,-1,-1,-1,-1,-1,-1,-1,1" },
    };
    for (const auto& c : cases)
    {
        LockArray locks;
        locks.fill (-1);
        if (c.index >= 0)
            locks[static_cast<std::size_t> (c.index)] = static_cast<std::int16_t> (c.value);
        EXPECT_EQ (lockText (locks), c.text) << c.index;
    }
    LockArray far;
    far.fill (-1);
    far[300] = 1;
    EXPECT_EQ (juce::StringArray::fromTokens (lockText (far), ",", "").size(), 301);
    far[327] = 2;
    EXPECT_EQ (juce::StringArray::fromTokens (lockText (far), ",", "").size(), 328);

    std::int16_t read[328];
    std::fill_n (read, 328, std::int16_t { -1 });
    readLockText ("200,-7,,3", read);
    EXPECT_EQ (read[0], 127);
    EXPECT_EQ (read[1], -1);
    EXPECT_EQ (read[2], 0);
    EXPECT_EQ (read[3], 3);
    EXPECT_EQ (read[4], -1);
}

TEST (LockText, KeyedFormTakesOnlyIndicesAndValuesInRange)
{
    const auto locks = locksOf ("3=64,400=5,7=-2,9=200,-4=9,327=1,x=3,12");
    for (int i = 0; i < 328; ++i)
    {
        const int expected = i == 3 ? 64 : i == 9 ? 127 : i == 327 ? 1 : -1;
        EXPECT_EQ (locks[static_cast<std::size_t> (i)], expected) << i;
    }
}

TEST (PatternDocument, DefaultGraphWritesOnlyWhatDiffersFromDefaults)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    // The sequencer starts its tracks in jump mode; the document's reset mode is hold.
    g->shell.sequencer.xposeMode.fill (0);
    const auto root = written (f.processor, *g);

    auto* steps = root->getChildByName ("steps");
    ASSERT_NE (steps, nullptr);
    EXPECT_FALSE (steps->hasAttribute ("solo"));
    EXPECT_EQ (steps->getNumAttributes(), 4);
    EXPECT_EQ (steps->getNumChildElements(), 8);
    for (auto* track : steps->getChildIterator())
    {
        EXPECT_EQ (track->getNumAttributes(), 3) << track->toString();
        EXPECT_EQ (track->getStringAttribute ("pitch"), "tuned");
        auto* arp = track->getChildByName ("arp");
        ASSERT_NE (arp, nullptr);
        const auto genes = juce::StringArray::fromTokens (arp->getStringAttribute ("dna"), ",", "");
        ASSERT_EQ (genes.size(), 24);
        for (const auto& gene : genes)
            EXPECT_EQ (gene, "100:65535:0.0000:0.0000");
        EXPECT_EQ (track->getNumChildElements(), 17);
        for (auto* step : track->getChildWithTagNameIterator ("step"))
            EXPECT_EQ (step->getNumAttributes(), 4) << step->toString();
    }
    EXPECT_NE (root->getChildByName ("evolution"), nullptr);
    EXPECT_EQ (root->getChildByName ("relations"), nullptr);
    EXPECT_EQ (root->getChildByName ("xpose"), nullptr);
    ASSERT_NE (root->getChildByName ("prepared"), nullptr);
    EXPECT_EQ (root->getChildByName ("prepared")->getNumChildElements(), 0);
    auto* movement = root->getChildByName ("movement");
    ASSERT_NE (movement, nullptr);
    EXPECT_EQ (movement->getNumChildElements(), 9);
    EXPECT_EQ (movement->getChildElement (8)->getNumAttributes(), 1);
}

TEST (PatternDocument, WrittenPatternReadsBackToTheSamePattern)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    fillFixture (*g);
    const auto first = written (f.processor, *g);

    auto back = std::make_unique<Graph>();
    f.processor.readGraphState (*back, *first);
    const auto second = written (f.processor, *back);
    EXPECT_EQ (first->toString(), second->toString());

    const auto& t0 = back->shell.tracks[0];
    EXPECT_EQ (t0.muted, 1);
    EXPECT_EQ (back->muteMask & 1, 1);
    EXPECT_EQ (t0.length, 8u);
    EXPECT_EQ (t0.start, 12u);
    EXPECT_EQ (t0.pitch, 0);
    EXPECT_EQ (t0.motion, -0.25f);
    ASSERT_EQ (back->machineMemory[0].size(), 2u);
    EXPECT_TRUE (back->machineMemory[0][1]->isEquivalentTo (g->machineMemory[0][1].get(), false));
    EXPECT_EQ (t0.steps[2], g->shell.tracks[0].steps[2]);
    EXPECT_EQ (back->shell.tracks[5].steps[15].cond, g->shell.tracks[5].steps[15].cond);
    EXPECT_EQ (back->stepStageSlots[0][2][506].on, 1);
    EXPECT_FLOAT_EQ (back->stepStageSlots[0][2][506].value, -3.5f);
    EXPECT_EQ (back->shell.sequencer.chanceHold.seed, 0xF000000000000123ull);
    EXPECT_EQ (back->shell.sequencer.patternId, 987654321012345ull);
    EXPECT_EQ (back->soloSet, 0x24);
    EXPECT_EQ (back->dormantMachines[3], 1207);
    EXPECT_EQ (back->voiceLocks[3][4][1][2], 7);
    EXPECT_EQ (back->shell.sequencer.relations.next[1], 4);
    EXPECT_EQ (back->shell.sequencer.chokeMask[6], 0x81);
    EXPECT_EQ (back->shell.prepared.setCount, 2u);
    EXPECT_EQ (back->shell.movements.metaCount, 1u);
    EXPECT_FLOAT_EQ (back->evolution.depth[7], 0.125f);
    const auto& evolved = back->evolutionPatterns[0];
    EXPECT_TRUE (evolved.diverged());
    EXPECT_EQ (evolved.dna[2], g->shell.tracks[0].steps[2]);
    EXPECT_EQ (evolved.live[2].velocity, 5);
    EXPECT_EQ (evolved.live[7].chord, (std::array<std::int8_t, 3> { 0, 5, 0 }));
    EXPECT_EQ (evolved.live[7].locks[3], 9);
    EXPECT_EQ (evolved.lineage[7].gen, 3);
    EXPECT_EQ (evolved.lineage[7].origin, 2);
    EXPECT_EQ (evolved.lineage[7].dna, 0);
    EXPECT_EQ (evolved.live[7].cycle, g->evolutionPatterns[0].live[7].cycle);
    EXPECT_EQ (evolved.live[2].cycle, g->shell.tracks[0].steps[2].cycle);

    // The step's note cycle and its note stage locks (steps[2] above compares the cycle).
    EXPECT_EQ (back->noteStageLocks[2 * 8 + 0][0][12], 0.5f);
    EXPECT_EQ (back->noteStageLocks[2 * 8 + 0][0][506], -2.0f);
    EXPECT_EQ (back->noteStageLocks[2 * 8 + 2][0][300], -1.25f);
    EXPECT_TRUE (std::isnan (back->noteStageLocks[2 * 8 + 1][0][12]));
    EXPECT_TRUE (std::isnan (back->noteStageLocks[3 * 8 + 0][0][12]));
    auto* step2 = first->getChildByName ("steps")->getChildElement (0)->getChildByAttribute ("index", "2");
    ASSERT_NE (step2, nullptr);
    EXPECT_EQ (step2->getStringAttribute ("notes"), "-100,3,,=,-24");
    EXPECT_EQ (step2->getStringAttribute ("order"), "1,2,-,4,5");
    EXPECT_EQ (step2->getNumChildElements(), 3); // the empty pass and a bare pitch write no "v"
    EXPECT_EQ (step2->getChildElement (2)->getStringAttribute ("rtail"), "0");

    const auto fast = mv::Store::unpack (back->shell.movements.lfoWord (4, 131, 7));
    EXPECT_EQ (qv::plugin::ratioCodeOfRate (fast.rate), 61443);
    const auto curve = mv::Store::unpackCurve (back->shell.movements.curveWord (2, 20, 1));
    bool sameShape = false;
    mv::curve::Bank::instance().read (curve.curveId, [&sameShape] (const mv::curve::Shape& s) {
        sameShape = s.count == 3 && s.nodes[1].kind == mv::curve::bent && s.nodes[2].y == -1.0f && s.loopEnd == 2;
    });
    EXPECT_TRUE (sameShape);
}

TEST (PatternDocument, ReaderTakesDefaultsAndRepairsOutOfRangeValues)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    g->shell.sequencer.chanceHold.seed = 1;
    const auto doc = parsed (R"(<KAVRO version="45">
        <steps holdPercent="0" holdLength="7" solo="300">
          <track index="0" start="12" length="8"/>
          <track index="1" start="12" length="8" wraps="0" pitch="tuned"/>
          <track index="2" speed="12" transpose="-90" fstart="20" flen="0" rotate="99" base="200">
            <arp density="5" dna="150:70000:2:-3,50:255,1:2:0.5:0.5"/>
            <step index="0" trig="1" velocity="0" chord="0,4,0,7" arp="5" len="25" cond="17" condA="20"/>
            <step index="1" chord="3,5,7,9" arp="-3" len="-5" cond="2" condN="1" condK="9"/>
            <step index="2" chord="60" cond="2" condK="0" stageLocks=":0.5,600:1,12,12:abc,130:0.25"/>
            <step index="16" trig="1"/>
          </track>
          <track index="9" muted="1"/>
        </steps></KAVRO>)");
    f.processor.readGraphState (*g, *doc);

    const auto& seq = g->shell.sequencer;
    EXPECT_EQ (seq.chanceHold.percent, 1);
    EXPECT_EQ (seq.chanceHold.length, 2);
    EXPECT_EQ (seq.chanceHold.seed, 210833408u);
    EXPECT_EQ (g->soloSet, 255);
    EXPECT_EQ (g->shell.tracks[0].length, 4u);
    EXPECT_EQ (g->shell.tracks[0].pitch, 0); // no "pitch": speed mode
    EXPECT_EQ (g->shell.tracks[1].length, 8u);
    EXPECT_EQ (g->shell.tracks[1].pitch, 1);

    const auto& t2 = g->shell.tracks[2];
    EXPECT_EQ (t2.speed, 9u);
    EXPECT_EQ (t2.transpose, -48);
    EXPECT_EQ (t2.fstart, 15);
    EXPECT_EQ (t2.flen, 1);
    EXPECT_EQ (t2.rotate, 64);
    EXPECT_EQ (t2.base, 127);
    EXPECT_EQ (t2.density, 10);
    EXPECT_EQ (t2.arpDna[0].velocity, 100);
    EXPECT_EQ (t2.arpDna[0].cycleMask, 65535);
    EXPECT_EQ (t2.arpDna[0].accentAmount, 1.0f);
    EXPECT_EQ (t2.arpDna[0].timing, -1.0f);
    EXPECT_EQ (t2.arpDna[1].velocity, 100); // two fields: the gene keeps its values
    EXPECT_EQ (t2.arpDna[2].velocity, 1);

    const auto& s0 = t2.steps[0];
    EXPECT_EQ (s0.velocity, 0);
    EXPECT_EQ (s0.chord, (std::array<std::int8_t, 3> { 4, 7, 0 }));
    EXPECT_EQ (s0.arp, 1);
    EXPECT_EQ (s0.len, 20);
    EXPECT_EQ (s0.cond, (engine::condition::Condition { 0, 50, 4, 4 }));
    const auto& s1 = t2.steps[1];
    EXPECT_EQ (s1.chord, (std::array<std::int8_t, 3> { 3, 5, 7 }));
    EXPECT_EQ (s1.arp, -1);
    EXPECT_EQ (s1.len, 0xFF);
    EXPECT_EQ (s1.cond, (engine::condition::Condition { 2, 50, 2, 2 }));
    const auto& s2 = t2.steps[2];
    EXPECT_EQ (s2.chord[0], 48);
    EXPECT_EQ (s2.cond.k, 1);
    const auto* locks = g->stepStageSlots[2][2];
    int on = 0;
    for (unsigned j = 0; j < Graph::kStageParams; ++j)
        on += locks[j].on;
    EXPECT_EQ (on, 2);
    EXPECT_EQ (locks[12].value, 0.0f);
    EXPECT_EQ (locks[130].on, 1);
    EXPECT_EQ (g->shell.tracks[7].muted, 0);
}

TEST (PatternDocument, FinishStageLocksOfOldDocumentsAreSkipped)
{
    Fixture f;
    struct Case
    {
        const char* root;
        bool kept;
    };
    // A document the upgrade carried past version 10 already had its old finish
    // locks moved onto these numbers (MigratedVersionFiveDocumentKeepsItsMovedFinishLocks).
    const Case cases[] = { { R"(version="5")", false },
                           { R"(version="9" migratedFrom="5")", false },
                           { R"(version="45" migratedFrom="5")", true },
                           { R"(version="6")", true } };
    for (const auto& c : cases)
    {
        auto g = std::make_unique<Graph>();
        const auto text = juce::String ("<KAVRO ") + c.root
                          + R"(><steps><track index="0"><step index="0" stageLocks="130:0.25,12:0.25"/></track></steps></KAVRO>)";
        const auto doc = juce::parseXML (text);
        f.processor.readGraphState (*g, *doc);
        EXPECT_EQ (g->stepStageSlots[0][0][130].on != 0, c.kept) << c.root;
        EXPECT_EQ (g->stepStageSlots[0][0][12].on, 1) << c.root;
    }
}

TEST (PatternDocument, MigratedVersionFiveDocumentKeepsItsMovedFinishLocks)
{
    // Old finish locks of a version-5 step: the colour model (164) moves to the
    // front's third knob (130), the volume (179) to its eighth (135), and the old
    // 128 to 165. Reading the upgraded document keeps all of them, on the step and
    // on its note cycle's pass.
    Fixture f;
    auto doc = parsed (R"(<KAVRO version="5"><steps><track index="1">
        <step index="3" trig="1" stageLocks="164:0.4,179:0.5,128:0.3,12:0.25" notes="0,2">
          <v slot="2" stageLocks="164:0.4"/>
        </step>
      </track></steps></KAVRO>)");
    ASSERT_EQ (f.processor.migrateState (*doc), "");
    ASSERT_EQ (doc->getIntAttribute ("migratedFrom"), 5);

    auto g = std::make_unique<Graph>();
    f.processor.readGraphState (*g, *doc);
    const auto* locks = g->stepStageSlots[1][3];
    EXPECT_EQ (locks[130].on, 1);
    EXPECT_EQ (locks[135].on, 1);
    EXPECT_EQ (locks[165].on, 1);
    EXPECT_FLOAT_EQ (locks[165].value, 0.3f);
    EXPECT_EQ (locks[12].on, 1);
    EXPECT_EQ (locks[164].on, 0);
    EXPECT_EQ (locks[179].on, 0);
    EXPECT_FALSE (std::isnan (g->noteStageLocks[3 * 8 + 0][1][130]));
}

TEST (PatternDocument, StepCycleReaderHoldsValuesToTheirRanges)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    g->noteStageLocks[0 * 8 + 4][0][7] = 1.0f; // replaced: the step element is read
    const auto doc = parsed (R"(<KAVRO version="45"><steps><track index="0">
        <step index="0" pitch="30" notes="9,=,,40" order="1,x,10,-,3" adv="hit" roll="same"
              rtail="3" rtailN="1" rtailK="9" rfrom="40">
          <v slot="4" velocity="200" rspace="-90" chord="0,50,0,-2,3,4"/>
          <v slot="3" rtail="0" len="-7"/>
          <v slot="1" velocity="5"/><v slot="10" velocity="5"/>
          <v slot="2" locks="3,200" stageLocks="12:0.5,:1,700:1,9"/>
        </step>
        <step index="1" notes="0" order="">
          <v slot="9" rtail="17" rtailA="20"/>
        </step>
      </track></steps></KAVRO>)");
    f.processor.readGraphState (*g, *doc);

    namespace F = engine::notecycle::Field;
    const auto& s0 = g->shell.tracks[0].steps[0];
    EXPECT_EQ (s0.rtail, (engine::condition::Condition { 3, 50, 2, 2 }));
    EXPECT_EQ (s0.rfrom, 32);
    const auto& c = s0.cycle;
    EXPECT_EQ (c.passes[0].note, engine::notecycle::kStepNote);
    EXPECT_EQ (c.passes[0].locks[0], 3);
    EXPECT_EQ (c.passes[0].locks[1], 127);
    EXPECT_EQ (c.passes[0].locks[2], -1);
    EXPECT_EQ (c.passes[0].flags, 0);
    // "v" elements for empty passes make them at the step's pitch held to -24..24.
    EXPECT_EQ (c.passes[1].note, 24);
    EXPECT_EQ (c.passes[1].flags, F::length | F::ratchetTail);
    EXPECT_EQ (c.passes[1].length, -1);
    EXPECT_EQ (c.passes[1].rtail, (std::array<std::uint8_t, 4> { 0, 50, 4, 4 }));
    EXPECT_EQ (c.passes[2].note, 24);
    EXPECT_EQ (c.passes[2].flags, F::velocity | F::ratchetSpace | F::chord);
    EXPECT_EQ (c.passes[2].velocity, 127);
    EXPECT_EQ (c.passes[2].rspace, -64);
    EXPECT_EQ (c.passes[2].chord, (std::array<std::int8_t, 3> { 48, -2, 3 }));
    for (unsigned k = 3; k < 8; ++k)
        EXPECT_TRUE (c.passes[k].empty()) << k;
    EXPECT_EQ (c.count, 5);
    EXPECT_EQ ((std::array<std::uint8_t, 5> { c.order[0], c.order[1], c.order[2], c.order[3], c.order[4] }),
               (std::array<std::uint8_t, 5> { 1, 0, 0, 0, 3 }));
    EXPECT_EQ (c.adv, 1);
    EXPECT_EQ (c.roll, 0);
    EXPECT_EQ (g->noteStageLocks[0][0][12], 0.5f);
    int locked = 0;
    for (unsigned pass = 0; pass < 8; ++pass)
        for (unsigned j = 0; j < Graph::kStageParams; ++j)
            locked += std::isnan (g->noteStageLocks[pass][0][j]) ? 0 : 1;
    EXPECT_EQ (locked, 1);

    // An empty order keeps the single position; a tail kind out of range is no tail.
    const auto& c1 = g->shell.tracks[0].steps[1].cycle;
    EXPECT_EQ (c1.count, 1);
    EXPECT_EQ (c1.order[0], 1);
    EXPECT_EQ (c1.passes[7].note, 0);
    EXPECT_EQ (c1.passes[7].flags, F::ratchetTail);
    EXPECT_EQ (c1.passes[7].rtail[0], 0);
}

TEST (PatternDocument, StepCycleWriterLeavesOutWhatHoldsItsDefault)
{
    struct Case
    {
        const char* what;
        std::function<void (engine::Step&)> make;
        const char* attributes; // name=value pairs the cycle adds, in order
    };
    const Case cases[] = {
        { "empty", [] (engine::Step&) {}, "" },
        { "tail from 2", [] (engine::Step& s) { s.rtail = { 3, 40, 6, 2 }; }, "rtail=3 rtailA=40 rtailN=6 rtailK=2" },
        { "order of none", [] (engine::Step& s) { s.cycle.count = 0; }, "" },
        { "one other entry", [] (engine::Step& s) { s.cycle.order[0] = 2; }, "order=2" },
        { "entry above 9", [] (engine::Step& s) { s.cycle.count = 2; s.cycle.order[1] = 12; }, "order=1,1" },
        { "long order", [] (engine::Step& s) { s.cycle.count = 11; s.cycle.order[7] = 0; }, "order=1,1,1,1,1,1,1,-" },
        { "bare pitches", [] (engine::Step& s) { s.pitch = 2; s.cycle.passes[2].note = -4; }, "notes=2,,,-4" },
    };
    for (const auto& c : cases)
    {
        engine::Step step;
        c.make (step);
        juce::XmlElement e ("step");
        Processor::writeStepCycle (e, step, nullptr);
        juce::StringArray pairs;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            pairs.add (e.getAttributeName (i) + "=" + e.getAttributeValue (i));
        EXPECT_EQ (pairs.joinIntoString (" "), c.attributes) << c.what;
        EXPECT_EQ (e.getNumChildElements(), 0) << c.what;
    }

    // Note stage locks are written only when they are given.
    engine::Step step;
    step.cycle.passes[0].note = 1;
    Processor::StepNoteStage stage;
    for (auto& row : stage)
        std::fill (std::begin (row), std::end (row), std::nanf (""));
    stage[0][3] = 0.5f;
    stage[1][3] = 0.5f; // pass 2 is empty: nothing to carry it
    juce::XmlElement without ("step"), with ("step");
    Processor::writeStepCycle (without, step, nullptr);
    Processor::writeStepCycle (with, step, &stage);
    EXPECT_EQ (without.getNumChildElements(), 0);
    ASSERT_EQ (with.getNumChildElements(), 1);
    const auto* v = with.getChildElement (0);
    EXPECT_EQ (v->getNumAttributes(), 2);
    EXPECT_EQ (v->getStringAttribute ("slot"), "2");
    EXPECT_EQ (v->getStringAttribute ("stageLocks"), "3:0.500000");
}

TEST (PatternDocument, MachineMemoryHoldsTwelveMachinesEachOnce)
{
    Fixture f;
    juce::String mems = R"(<mem machine="0"/><mem machine="70000"/><mem machine="5" knobs="a"/><mem machine="5" knobs="b"/>)";
    for (int machine = 6; machine < 20; ++machine)
        mems << "<mem machine=\"" << machine << "\"/>";
    const auto doc = juce::parseXML (R"(<KAVRO><steps><track index="2" motion="-4"><memory>)" + mems
                                     + R"(</memory></track><track index="3"/></steps></KAVRO>)");
    auto g = std::make_unique<Graph>();
    g->machineMemory[3].push_back (std::make_shared<juce::XmlElement> ("mem"));
    g->shell.tracks[3].motion = 0.5f;
    f.processor.readGraphState (*g, *doc);

    const auto& memory = g->machineMemory[2];
    ASSERT_EQ (memory.size(), 12u);
    EXPECT_EQ (memory[0]->getStringAttribute ("knobs"), "a");
    EXPECT_EQ (memory[1]->getIntAttribute ("machine"), 6);
    EXPECT_EQ (memory[11]->getIntAttribute ("machine"), 16);
    EXPECT_EQ (g->shell.tracks[2].motion, -1.0f);
    // A track element without them clears the memory and the motion.
    EXPECT_TRUE (g->machineMemory[3].empty());
    EXPECT_EQ (g->shell.tracks[3].motion, 0.0f);
}

TEST (PatternDocument, RelationsDropSecondPredecessorsAndLoops)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    const auto doc = parsed (R"(<KAVRO><relations>
        <t i="0" next="1" bars="0" chokes="5"/><t i="2" next="1" bars="12"/>
        <t i="3" next="4" chokes="511"/><t i="4" next="3"/><t i="5" next="5"/><t i="8" next="0"/>
      </relations></KAVRO>)");
    f.processor.readGraphState (*g, *doc);
    const auto& r = g->shell.sequencer.relations;
    EXPECT_EQ (r.next[0], 1);
    EXPECT_EQ (r.next[2], -1);
    EXPECT_EQ (r.bars[0], 1);
    EXPECT_EQ (r.bars[2], 8);
    EXPECT_EQ (r.next[3], -1); // 3 -> 4 -> 3 is cut at the track that starts it
    EXPECT_EQ (r.next[4], 3);
    EXPECT_EQ (r.next[5], -1);
    EXPECT_EQ (g->shell.sequencer.chokeMask[0], 4);
    EXPECT_EQ (g->shell.sequencer.chokeMask[3], 0xF7);

    // Written back: "t" for every track in a chain; the last of a chain says -1.
    auto one = std::make_unique<Graph>();
    one->shell.sequencer.relations.next[1] = 4;
    const auto root = written (f.processor, *one);
    auto* relations = root->getChildByName ("relations");
    ASSERT_NE (relations, nullptr);
    ASSERT_EQ (relations->getNumChildElements(), 2);
    EXPECT_EQ (relations->getChildElement (1)->getIntAttribute ("i"), 4);
    EXPECT_EQ (relations->getChildElement (1)->getIntAttribute ("next"), 0 - 1);
}

TEST (PatternDocument, MissingElementsResetTheirRecords)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    fillFixture (*g);
    g->stageSlots[1][5].on = 1;
    f.processor.readGraphState (*g, *parsed ("<KAVRO/>"));
    EXPECT_EQ (g->stageSlots[1][5].on, 0);
    EXPECT_EQ (g->shell.prepared.setCount, 0u);
    EXPECT_EQ (g->shell.prepared.on[4], 1);
    EXPECT_EQ (g->shell.movements.activeCount, 0u);
    EXPECT_EQ (g->shell.sequencer.relations.next[1], -1);
    EXPECT_EQ (g->shell.sequencer.xposeMode[2], 0);
    EXPECT_EQ (g->evolution.evolve, 0.0f);
    // Without "steps" the chance hold and the steps keep what they had.
    EXPECT_EQ (g->shell.sequencer.chanceHold.percent, 33);
    EXPECT_EQ (g->shell.tracks[0].steps[2].trig, 1);
}

TEST (PatternDocument, EvolutionSettingsFromOlderPerTrackElements)
{
    Fixture f;
    auto g = std::make_unique<Graph>();
    f.processor.readGraphState (*g, *parsed (R"(<KAVRO><steps>
        <track index="1"><evolve mutate="0.5" density="0.2" feel="-0.4" relate="0.6" pitch="0.3" timing="0.1" every="1"/></track>
        <track index="3"><evolve mutate="0.25" density="0.4" feel="0" relate="0" pitch="0.1" timing="0.7" every="2"/></track>
      </steps></KAVRO>)"));
    const auto& s = g->evolution;
    EXPECT_EQ (s.evolve, 1.0f);
    EXPECT_EQ (s.mutate, 0.5f);
    EXPECT_EQ (s.depth[1], 1.0f);
    EXPECT_EQ (s.depth[3], 0.5f);
    EXPECT_EQ (s.depth[0], 0.0f);
    EXPECT_FLOAT_EQ (s.density, 0.3f);
    EXPECT_FLOAT_EQ (s.feel, -0.2f);
    EXPECT_FLOAT_EQ (s.relate, 0.3f);
    EXPECT_FLOAT_EQ (s.pitch, 0.3f);
    EXPECT_FLOAT_EQ (s.timing, 0.7f);
    EXPECT_EQ (s.every, 1);

    // Evolved steps count only while the pattern evolves and the track takes part.
    const char* const ignored[] = { R"(<evolution evolve="0"/>)", R"(<evolution evolve="1" depth="0"/>)" };
    for (const char* evolution : ignored)
    {
        auto e = std::make_unique<Graph>();
        e->evolutionPatterns[0].live[4].trig = 1;
        const auto text = juce::String ("<KAVRO>") + evolution
                          + R"(<steps><track index="0"><step index="1" trig="1"/><live><l index="9"/></live></track></steps></KAVRO>)";
        f.processor.readGraphState (*e, *juce::parseXML (text));
        EXPECT_FALSE (e->evolutionPatterns[0].diverged()) << evolution;
        EXPECT_EQ (e->evolutionPatterns[0].live[1].trig, 1) << evolution;
        EXPECT_EQ (e->evolutionPatterns[0].live[9].trig, 0) << evolution;
    }

    auto h = std::make_unique<Graph>();
    f.processor.readGraphState (*h, *parsed (R"(<KAVRO><evolution depth="0.5,2,-1" every="9"/></KAVRO>)"));
    EXPECT_EQ (h->evolution.depth[0], 0.5f);
    EXPECT_EQ (h->evolution.depth[1], 1.0f);
    EXPECT_EQ (h->evolution.depth[2], 0.0f);
    EXPECT_FLOAT_EQ (h->evolution.depth[3], 0.9f);
    EXPECT_EQ (h->evolution.every, 3);
}

TEST (PatternDocument, FreezingMakesTheEvolvedStepsTheWrittenOnes)
{
    auto doc = parsed (R"(<KAVRO>
        <evolution version="3" evolve="1" mutate="0.9"/>
        <steps><track index="0">
          <evolve mutate="1"/>
          <step index="0" trig="1" velocity="90" chord="5"/>
          <step index="1" trig="0" velocity="80"/>
          <step index="2" trig="1" velocity="70" pitch="3"/>
          <live>
            <l index="0" velocity="10" micro="0" pitch="0" ratchet="1" chord="0,0,0"/>
            <l index="1" micro="4" pitch="2" ratchet="3" chord="0,4,0,7"/>
            <l index="1" micro="5" pitch="0" ratchet="1" chord="-3,0"/>
          </live>
        </track>
        <track index="1"><evolve mutate="1"/><step index="0" trig="1" velocity="9"/></track>
        </steps></KAVRO>)");
    Processor::freezeEvolution (*doc);

    auto* evolution = doc->getChildByName ("evolution");
    ASSERT_NE (evolution, nullptr);
    EXPECT_EQ (evolution->getIntAttribute ("version"), 3);
    EXPECT_EQ (evolution->getDoubleAttribute ("mutate"), 0.25);
    EXPECT_EQ (evolution->getIntAttribute ("every"), 2);
    EXPECT_EQ (evolution->getStringAttribute ("depth"), "0.1000,0.4000,0.7500,0.9000,0.7000,0.8000,0.6000,0.8500");
    EXPECT_EQ (evolution->getStringAttribute ("pitchTrack"), "1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000");

    auto* t0 = doc->getChildByName ("steps")->getChildElement (0);
    EXPECT_EQ (t0->getChildByName ("live"), nullptr);
    EXPECT_EQ (t0->getChildByName ("evolve"), nullptr);
    auto* s0 = t0->getChildByAttribute ("index", "0");
    EXPECT_EQ (s0->getIntAttribute ("velocity"), 10);
    EXPECT_FALSE (s0->hasAttribute ("chord"));
    EXPECT_FALSE (s0->hasAttribute ("pitch"));
    EXPECT_FALSE (s0->hasAttribute ("ratchet"));
    auto* s1 = t0->getChildByAttribute ("index", "1");
    EXPECT_EQ (s1->getIntAttribute ("trig"), 1);
    EXPECT_FALSE (s1->hasAttribute ("velocity")); // the later "l" has none: removed, not kept
    EXPECT_EQ (s1->getStringAttribute ("chord"), "-3");
    EXPECT_EQ (s1->getIntAttribute ("micro"), 5);
    auto* s2 = t0->getChildByAttribute ("index", "2");
    EXPECT_EQ (s2->getIntAttribute ("trig"), 0);
    EXPECT_EQ (s2->getIntAttribute ("pitch"), 3);

    // A track with "evolve" but no "live" only loses the "evolve".
    auto* t1 = doc->getChildByName ("steps")->getChildElement (1);
    EXPECT_EQ (t1->getNumChildElements(), 1);
    EXPECT_EQ (t1->getChildElement (0)->getIntAttribute ("trig"), 1);
}

TEST (PatternDocument, FreezingCarriesTheEvolvedCycleAndKeepsNoteStageLocks)
{
    auto doc = parsed (R"(<KAVRO><steps><track index="0">
          <step index="0" trig="1" notes="0,4,5" order="2,3" rtail="2" roll="walk">
            <v slot="2" velocity="9" stageLocks="12:0.500000"/>
            <v slot="4" stageLocks="7:0.250000"/>
            <v slot="4" stageLocks="8:0.750000"/>
            <v slot="5" locks="1"/>
          </step>
          <live><l index="0" velocity="50" notes="0,=" adv="hit"><v slot="2" micro="3"/><v slot="3" accent="7"/></l></live>
        </track></steps></KAVRO>)");
    Processor::freezeEvolution (*doc);

    auto* step = doc->getChildByName ("steps")->getChildElement (0)->getChildByName ("step");
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->getStringAttribute ("notes"), "0,=");
    EXPECT_EQ (step->getStringAttribute ("adv"), "hit");
    for (const char* gone : { "order", "rtail", "roll" })
        EXPECT_FALSE (step->hasAttribute (gone)) << gone;

    // The evolved passes in their order, then the note stage locks the step held,
    // the later of two elements of one slot winning.
    juce::StringArray children;
    for (auto* v : step->getChildIterator())
    {
        juce::StringArray pairs;
        for (int i = 0; i < v->getNumAttributes(); ++i)
            pairs.add (v->getAttributeName (i) + "=" + v->getAttributeValue (i));
        children.add (pairs.joinIntoString (" "));
    }
    EXPECT_EQ (children.joinIntoString (" | "),
               "slot=2 micro=3 stageLocks=12:0.500000 | slot=3 accent=7 | slot=4 stageLocks=8:0.750000");

    // Read back, the step plays the evolved cycle with the kept note stage lock.
    Fixture f;
    auto g = std::make_unique<Graph>();
    f.processor.readGraphState (*g, *doc);
    const auto& c = g->shell.tracks[0].steps[0].cycle;
    EXPECT_EQ (c.passes[0].note, engine::notecycle::kStepNote);
    EXPECT_EQ (c.passes[0].micro, 3);
    EXPECT_EQ (c.adv, 1);
    EXPECT_EQ (g->noteStageLocks[0][0][12], 0.5f);
    EXPECT_EQ (g->noteStageLocks[2][0][8], 0.75f);
}
