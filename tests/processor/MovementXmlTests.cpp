#include "processor/MovementXml.h"

#include <gtest/gtest.h>

namespace
{
namespace mv = engine::movement;
using qv::plugin::readEntry;
using qv::plugin::writeEntry;

std::unique_ptr<juce::XmlElement> parsed (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}
} // namespace

TEST (MovementXml, PlainLfoWritesOnlyItsAddressDepthAndLength)
{
    mv::Movement m;
    m.active = 1;
    m.amount = 0.5f;
    juce::XmlElement e ("m");
    writeEntry (e, 46, 6, m);
    EXPECT_EQ (attributeNames (e).joinIntoString (" "), "page param amount tilt length");
    EXPECT_EQ (e.getStringAttribute ("amount"), "0.50000");

    // A retriggered LFO writes its trigger even at 0; only owner 8 reads it.
    m.retrig = 1;
    juce::XmlElement r ("m");
    writeEntry (r, 0, 0, m);
    EXPECT_EQ (r.getStringAttribute ("trigger"), "0");
    EXPECT_EQ (r.getStringAttribute ("retrig"), "1");
    const auto track = readEntry (r, false);
    EXPECT_EQ (track.trigger, 0);
    EXPECT_EQ (track.retrig, 0);
    const auto owner8 = readEntry (r, true);
    EXPECT_EQ (owner8.trigger, 1);
    EXPECT_EQ (owner8.retrig, 1);
}

TEST (MovementXml, FastRatiosComeBackAsTheirCodes)
{
    struct Case
    {
        double ratio;
        int code;
    };
    const Case cases[] = { { 1.0 / 3.0, 61443 }, { 1.3334, 61445 }, { 1.5, 1500 }, { 12.0, 8000 }, { 0.01, 50 }, { 0.0625, 61440 } };
    for (const auto& c : cases)
    {
        const auto e = parsed ("<m page=\"0\" param=\"0\" fast=\"1\" length=\"2\" ratio=\"" + juce::String (c.ratio, 6) + "\"/>");
        const auto m = readEntry (*e, false);
        EXPECT_EQ (qv::plugin::ratioCodeOfRate (m.rate), c.code) << c.ratio;
        EXPECT_EQ (m.length, 7) << c.ratio;
    }

    mv::Movement third;
    third.active = 1;
    third.fast = 1;
    third.rate = 2.0f + 61443.0f / 65535.0f;
    juce::XmlElement e ("m");
    writeEntry (e, 1, 2, third);
    EXPECT_EQ (e.getStringAttribute ("ratio"), "0.333333");
    EXPECT_FALSE (e.hasAttribute ("shape"));
    EXPECT_EQ (qv::plugin::ratioCodeOfRate (readEntry (e, false).rate), 61443);
    third.rate = 2.0f + 1500.0f / 65535.0f;
    juce::XmlElement f ("m");
    writeEntry (f, 1, 2, third);
    EXPECT_EQ (f.getStringAttribute ("ratio"), "1.500000");
}

TEST (MovementXml, ReaderHoldsValuesToTheirRanges)
{
    struct Case
    {
        const char* attributes;
        float phase, tilt;
        int length;
        bool requireTrigger;
        int trigger;
    };
    const Case cases[] = {
        { R"(phase="1.25")", 0.25f, 0.0f, 3, false, 0 },
        { R"(phase="-0.25" tilt="1" length="9")", 0.75f, 0.95f, 3, false, 0 },
        { R"(kind="envelope" tilt="1" fast="1" phase="0.5")", 0.0f, 1.0f, 0, false, 0 }, // length from the rate
        { R"(kind="envelope" trigger="0")", 0.0f, 0.0f, 3, true, 1 },
        { R"(trigger="3")", 0.0f, 0.0f, 3, false, 0 },
        { R"(trigger="3")", 0.0f, 0.0f, 3, true, 3 },
        { R"(trigger="0")", 0.0f, 0.0f, 3, true, 1 },
        { R"(fast="1" rate="1" length="2")", 0.0f, 0.0f, 7, false, 0 },
        { R"(fast="1" rate="0.97")", 0.0f, 0.0f, 6, false, 0 },
        { R"(fast="1" rate="0.75")", 0.0f, 0.0f, 0, false, 0 },
        { R"(fast="1" rate="0.3")", 0.0f, 0.0f, 0, false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto e = parsed (juce::String ("<m page=\"0\" param=\"0\" ") + c.attributes + "/>");
        const auto m = readEntry (*e, c.requireTrigger);
        EXPECT_FLOAT_EQ (m.phase, c.phase) << c.attributes;
        EXPECT_FLOAT_EQ (m.tilt, c.tilt) << c.attributes;
        EXPECT_EQ (m.length, c.length) << c.attributes;
        EXPECT_EQ (m.trigger, c.trigger) << c.attributes;
    }
    const auto envelope = readEntry (*parsed (R"(<m kind="envelope" fast="1"/>)"), false);
    EXPECT_EQ (envelope.kind, 1);
    EXPECT_EQ (envelope.fast, 0);
}

TEST (MovementXml, CurveEntriesClampAndRegisterTheirShape)
{
    const auto e = parsed (R"(<c page="3" param="1" phase="70" length="30" loopEnd="2" nodes="0,0,0,0;0.5,1,0.2,1;1,-0.5,0,2"/>)");
    const auto m = qv::plugin::readCurveEntry (*e, false);
    EXPECT_FLOAT_EQ (m.curvePhase, 63.0f / 64.0f);
    EXPECT_EQ (m.curveLength, 21);
    EXPECT_EQ (m.trigger, 0);
    std::uint8_t count = 0, release = 0;
    EXPECT_TRUE (mv::curve::Bank::instance().read (m.curveId, [&] (const mv::curve::Shape& s) {
        count = s.count;
        release = s.releaseNode;
    }));
    EXPECT_EQ (count, 3);
    EXPECT_EQ (release, 2); // no "release": the loop end
    EXPECT_EQ (qv::plugin::readCurveEntry (*e, true).trigger, 1);

    // A handle that no longer names a shape writes the flat two-node shape.
    mv::Movement stale = m;
    stale.curveId = 0;
    juce::XmlElement out ("c");
    qv::plugin::writeCurveEntry (out, 3, 1, stale);
    EXPECT_EQ (out.getStringAttribute ("nodes"), "0,0,0,0;1,0,0,0");
    EXPECT_EQ (out.getStringAttribute ("phase"), "63");
    mv::curve::Bank::instance().letGo (m.curveId);
}

TEST (MovementXml, LayerTargetsRoundTrip)
{
    struct Case
    {
        std::uint8_t mask;
        const char* target;
        const char* targets;
        std::uint8_t readBack;
    };
    const Case cases[] = { { 0, "all", "", 255 }, { 255, "all", "", 255 }, { 4, "2", "", 4 }, { 5, "0", "5", 5 } };
    for (const auto& c : cases)
    {
        juce::XmlElement e ("lane");
        qv::plugin::writeLayerTarget (e, c.mask);
        EXPECT_EQ (e.getStringAttribute ("target"), c.target);
        EXPECT_EQ (e.getStringAttribute ("targets"), c.targets);
        EXPECT_EQ (qv::plugin::readLayerTarget (e), c.readBack);
    }
    EXPECT_EQ (qv::plugin::readLayerTarget (*parsed (R"(<lane target="all" targets="0"/>)")), 255);
    EXPECT_EQ (qv::plugin::readLayerTarget (*parsed (R"(<lane target="12"/>)")), 128);
}

TEST (MovementXml, StoreReaderMovesOldKnobPagesAndSkipsBadAddresses)
{
    auto store = std::make_unique<mv::Store>();
    const auto doc = parsed (R"(<movement>
        <track index="0" machine="12">
          <m page="46" param="6" amount="0.5"/>
          <c page="46" param="6" amount="0.5"/>
          <m page="132" param="0" amount="0.5"/>
          <m page="3" param="8" amount="0.5"/>
        </track>
        <track index="1" machine="9" fmKnobs="1"><m page="46" param="6" amount="0.5"/></track>
        <track index="8"><m page="0" param="0" amount="0.5"/>
          <mm target="speed" page="0" param="0" amount="0.25" fast="1"/></track>
        <track index="9"><m page="1" param="1" amount="0.5"/></track>
      </movement>)");
    qv::plugin::readMovement (*store, doc.get());
    EXPECT_EQ (store->lfoWord (0, 46, 6), 0u);
    EXPECT_NE (store->lfoWord (0, 47, 6), 0u);
    EXPECT_NE (store->curveWord (0, 46, 6), 0u);
    EXPECT_NE (store->lfoWord (1, 46, 6), 0u);
    EXPECT_EQ (store->machineKinds[0], 12);
    EXPECT_EQ (store->activeCount, 4u);
    EXPECT_EQ (store->metaCount, 1u);
    EXPECT_EQ (mv::Store::unpack (store->lfoWord (8, 0, 0)).trigger, 1);
    const auto meta = store->metaBoth (8, 0, 0, mv::Target::speed);
    EXPECT_EQ (meta.lfo.active, 1);
    EXPECT_EQ (meta.lfo.fast, 0);

    // An empty store writes nine bare tracks; owner 8 carries only its index.
    auto empty = std::make_unique<mv::Store>();
    juce::XmlElement container ("movement");
    const std::uint16_t machines[8] {};
    qv::plugin::writeMovement (*empty, machines, container);
    ASSERT_EQ (container.getNumChildElements(), 9);
    for (auto* t : container.getChildIterator())
        EXPECT_EQ (t->getNumChildElements(), 0);
    EXPECT_EQ (attributeNames (*container.getChildElement (0)).joinIntoString (" "), "index machine fmKnobs");
    EXPECT_EQ (container.getChildElement (8)->getNumAttributes(), 1);

    qv::plugin::readMovement (*store, nullptr);
    EXPECT_EQ (store->activeCount, 0u);
}
