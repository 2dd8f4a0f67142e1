// The finish front panel: what engineOf makes of it, its value texts, the
// section mixes and the neutral test.

#include "fx/finish/Parameters.h"

#include "fx/live/Space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qv::fx::finish;

namespace
{
Front with (std::initializer_list<std::pair<unsigned, float>> values)
{
    Front f = defaultFront();
    for (const auto& [index, value] : values)
        f[index] = value;
    return f;
}

bool finiteRecord (const Parameters& p)
{
    bool ok = std::isfinite (p.hpfHz) && std::isfinite (p.sweep) && std::isfinite (p.transient)
              && std::isfinite (p.sustain) && std::isfinite (p.volumeDb) && std::isfinite (p.spaceDepth)
              && std::isfinite (p.width.width) && std::isfinite (p.width.monoHz) && std::isfinite (p.duck.depthDb)
              && std::isfinite (p.gain.inDb) && std::isfinite (p.gain.speedSeconds);
    for (float k : p.knobs)
        ok = ok && std::isfinite (k);
    return ok;
}
} // namespace

TEST (FinishFront, DefaultFrontIsNeutralAndMakesTheDocumentedRecord)
{
    const Parameters p = engineOf (defaultFront());
    EXPECT_TRUE (p.fromFront);
    EXPECT_TRUE (p.sweepOn);
    EXPECT_EQ (p.hpfHz, 0.0f);
    EXPECT_EQ (p.knobs[14], 0.0f) << "colour MIX: drive 0 keeps DRIVE out";
    EXPECT_NEAR (p.sweep, 0.98f, 1e-6f);
    EXPECT_EQ (frontValueText (defaultFront(), 2), "TAPE");
    EXPECT_EQ (p.knobs[18], 0.5f);
    EXPECT_EQ (p.knobs[1], 0.0f);
    EXPECT_EQ (choiceOf (p.knobs[0], 8), 0u) << "GLUE";
    EXPECT_EQ (p.volumeDb, 0.0f);
    EXPECT_FALSE (p.muted);
    EXPECT_EQ (p.width.width, 1.0f);
    EXPECT_EQ (p.width.monoHz, 0.0f);
    EXPECT_EQ (p.secondBand.gainDb, 0.0f);
    EXPECT_EQ (p.thirdBand.gainDb, 0.0f);
    EXPECT_EQ (p.thirdBand.type, BandType::HIGH_SHELF);
    EXPECT_EQ (p.duck.depthDb, 0.0f);
    EXPECT_EQ (p.gain.inDb, 0.0f);
    EXPECT_NEAR (p.gain.targetDb, -18.0f, 1e-5f);
    EXPECT_NEAR (p.gain.speedSeconds, 1.2f, 1e-3f);
    EXPECT_NEAR (p.gain.floorDb, -60.0f, 1e-5f);
    EXPECT_NEAR (p.gain.ceilingDb, -1.0f, 1e-3f);
    EXPECT_EQ (choiceOf (p.knobs[6], 9), 0u) << "SC OFF";
    EXPECT_TRUE (frontNeutral (defaultFront()));

    EXPECT_FALSE (frontNeutral (composeFront()));
    EXPECT_EQ (frontValueText (composeFront(), 11), "AUTO");
    EXPECT_TRUE (engineOf (composeFront()).autoRelease);
}

TEST (FinishFront, SpaceTypeReplacesTheCompressor)
{
    for (float type : { 7.5f, 8.0f, 12.0f })
    {
        SCOPED_TRACE (type);
        const Front f = with ({ { 9, type }, { 6, 0.7f }, { 10, 0.0f }, { 11, 0.2f }, { 12, 0.4f } });
        const Parameters p = engineOf (f);
        EXPECT_TRUE (p.spaceOn);
        EXPECT_EQ (p.knobs[0], 0.0625f);
        EXPECT_EQ (p.knobs[1], 0.0f);
        EXPECT_NEAR (p.spaceDepth, 0.7f, 1e-6f);
        EXPECT_NEAR (p.spaceAttackMs, 0.5f, 1e-5f);
        EXPECT_NEAR (p.spaceReleaseMs, qv::fx::live::Space::releaseMsOf (0.2f, false), 1e-4f);
        EXPECT_NEAR (p.spaceKeep, 0.4f, 1e-6f);
    }
    const Parameters pump = engineOf (with ({ { 9, 7.49f }, { 6, 0.7f } }));
    EXPECT_FALSE (pump.spaceOn);
    EXPECT_EQ (choiceOf (pump.knobs[0], 8), 7u);
    EXPECT_NEAR (pump.knobs[1], 0.7f, 1e-6f);
    EXPECT_EQ (engineOf (with ({ { 9, 8.0f }, { 11, 0.97f } })).spaceReleaseMs, 250.0f);
}

TEST (FinishFront, ValueTexts)
{
    struct Case
    {
        std::initializer_list<std::pair<unsigned, float>> front;
        unsigned index;
        const char* text;
    };
    const Case cases[] = {
        { { { 9, 7.5f } }, 9, "SPACE" },
        { { { 9, 8.0f } }, 9, "SPACE" },
        { { { 9, 7.49f } }, 9, "PUMP" },
        { { { 9, 0.0f } }, 9, "GLUE" },
        { { { 9, 6.0f } }, 9, "MB" },
        { { { 9, 8.0f }, { 12, 0.25f } }, 12, "KEEP 25%" },
        { { { 9, 8.0f }, { 12, 1.0f } }, 12, "KEEP 100%" },
        { { { 9, 0.0f }, { 12, 0.25f } }, 12, "25%" },
        { { { 9, 8.0f }, { 10, 0.0f } }, 10, "0.5 ms" },
        { { { 9, 8.0f }, { 10, 1.0f } }, 10, "100.0 ms" },
        { { { 9, 0.0f }, { 10, 0.723f } }, 10, "72%" },
        { { { 11, 0.97f } }, 11, "AUTO" },
        { { { 11, 1.0f }, { 9, 8.0f } }, 11, "AUTO" },
        { { { 11, 0.0f }, { 9, 8.0f } }, 11, "20 ms" },
        { { { 11, 0.436f } }, 11, "44%" },
        { { { 11, 0.0f }, { 9, 7.0f }, { 8, 1.0f } }, 11, "1/16" },
        { { { 11, 0.0f }, { 9, 7.0f }, { 8, 0.0f } }, 11, "0%" },
        { { { 2, 0.5f } }, 2, "DESK>IRON" },
        { { { 2, 3.0f / 7.0f } }, 2, "DESK" },
        { { { 2, 0.0f } }, 2, "SILK" },
        { { { 2, 1.0f } }, 2, "CLIP" },
        { { { 3, 0.51f } }, 3, "0.0 DB" },
        { { { 3, 0.0f } }, 3, "-15.0 DB" },
        { { { 3, 1.0f } }, 3, "+15.0 DB" },
        { { { 7, 0.8f } }, 7, "0.0 DB" },
        { { { 7, 1.0f } }, 7, "+6.0 DB" },
        { { { 7, 0.004f } }, 7, "OFF" },
        { { { 7, 0.0f } }, 7, "OFF" },
        { { { 8, 0.0f } }, 8, "OFF" },
        { { { 8, 3.0f } }, 8, "T3" },
        { { { 8, 200.0f } }, 8, "T8" },
        { { { 0, 0.0f } }, 0, "OFF" },
        { { { 0, 0.02f } }, 0, "20 HZ" },
        { { { 0, 1.0f } }, 0, "1.00 KHZ" },
        { { { 4, 1.0f } }, 4, "16.0 KHZ" },
        { { { 4, 0.0f } }, 4, "30 HZ" },
        { { { 6, 0.0f } }, 6, "OFF" },
        { { { 6, 0.3f } }, 6, "30%" },
        { { { 14, 1.0f } }, 14, "+12.0 DB" },
        { { { 16, 0.25f } }, 16, "0.0 DB" },
        { { { 16, 1.0f } }, 16, "+36.0 DB" },
        { { { 17, 0.0f } }, 17, "OFF" },
        { { { 19, 0.0f } }, 19, "50 MS" },
        { { { 19, 1.0f } }, 19, "10.00 S" },
        { { { 20, 0.5f } }, 20, "OFF" },
        { { { 20, 1.0f } }, 20, "UP 1:4.0" },
        { { { 20, 0.0f } }, 20, "EXP 3.0:1" },
        { { { 24, 0.51f } }, 24, "100%" },
        { { { 24, 1.0f } }, 24, "200%" },
        { { { 25, 0.0f } }, 25, "OFF" },
        { { { 25, 1.0f } }, 25, "500 HZ" },
        { { { 29, 1.0f } }, 29, "LO SHLF" },
        { { { 30, 2.0f } }, 30, "48 DB" },
        { { { 32, 9.0f } }, 32, "1/1" },
        { { { 32, 2.0f } }, 32, "1/8D" },
        { { { 33, 0.0f } }, 33, "OFF" },
        { { { 33, 1.0f } }, 33, "-30.0 DB" },
        { { { 34, 0.6f } }, 34, "150 MS" },
        { { { 35, 0.21f } }, 35, "10%" },
        { { { 48, 0.0f } }, 48, "OFF" },
        { { { 48, 0.5f } }, 48, "12.0 DB" },
        { { { 53, 2.0f } }, 53, "SIDE" },
        { { { 31, 0.7f } }, 31, "" },
        { { { 55, 0.7f } }, 55, "" },
        { {}, 56, "" },
        { { { 9, std::numeric_limits<float>::quiet_NaN() } }, 9, "GLUE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (frontValueText (with (c.front), c.index), c.text);
    }
}

TEST (FinishFront, EngineOfMapsTheEqVolumeAndDuck)
{
    // Inside the dead zone nothing changes; a full cut narrows the band.
    const Parameters inside = engineOf (with ({ { 3, 0.51f }, { 5, 0.3f } }));
    EXPECT_EQ (inside.knobs[18], 0.5f);
    EXPECT_EQ (inside.knobs[19], 0.3f);
    const Parameters cut = engineOf (with ({ { 3, 0.0f }, { 5, 0.3f } }));
    EXPECT_NEAR (gainDbOf (cut.knobs[18]), -15.0f, 1e-4f);
    EXPECT_NEAR (cut.knobs[19], 0.75f, 1e-6f);
    const Parameters boost = engineOf (with ({ { 3, 1.0f }, { 5, 0.9f } }));
    EXPECT_EQ (boost.knobs[19], 1.0f);
    EXPECT_NEAR (engineOf (with ({ { 4, 0.0f } })).knobs[17], 0.058697082f, 1e-7f);
    EXPECT_NEAR (frequencyOf (engineOf (with ({ { 4, 0.52f } })).knobs[17]), frontFrequencyHz (0.52f), 0.05f);

    EXPECT_EQ (engineOf (with ({ { 7, 0.8f } })).volumeDb, 0.0f);
    EXPECT_TRUE (engineOf (with ({ { 7, 0.004f } })).muted);
    EXPECT_TRUE (engineOf (with ({ { 7, -3.0f } })).muted);
    EXPECT_NEAR (engineOf (with ({ { 7, 1.0f } })).volumeDb, 6.0f, 1e-5f);

    const Parameters duck = engineOf (with ({ { 32, 5.4f }, { 33, 0.5f }, { 34, 1.0f }, { 35, 1.0f }, { 36, 0.5f } }));
    EXPECT_EQ (duck.duck.rate, 5u);
    EXPECT_NEAR (duck.duck.depthDb, 15.0f, 1e-5f);
    EXPECT_NEAR (duck.duck.lead, 0.25f, 1e-6f);
    EXPECT_NEAR (duck.duck.hold, 0.5f, 1e-6f);
    EXPECT_NEAR (duck.duck.rise, 0.5f, 1e-6f);

    // The DRIVE knob blends in over its first quarter, then drives harder.
    const Parameters blend = engineOf (with ({ { 1, 0.125f } }));
    EXPECT_NEAR (blend.knobs[14], 0.5f, 1e-6f);
    EXPECT_NEAR (blend.knobs[9], 0.12f, 1e-6f);
    const Parameters hard = engineOf (with ({ { 1, 1.0f } }));
    EXPECT_EQ (hard.knobs[14], 1.0f);
    EXPECT_NEAR (hard.knobs[9], 1.0f, 1e-6f);
    EXPECT_NEAR (hard.knobs[12], 0.4f, 1e-6f);

    // Band tools follow their bands.
    const Parameters tools = engineOf (with ({ { 27, 0.5f }, { 29, 2.0f }, { 48, 2.0f }, { 51, 1.4f } }));
    EXPECT_EQ (tools.bandTools[0].saturation, 1.0f);
    EXPECT_EQ (tools.bandTools[1].mode, BandMode::MID);
    EXPECT_EQ (tools.bandTools[1].shape, BandType::HIGH_SHELF);
    EXPECT_EQ (tools.bandTools[1].frequency, tools.secondBand.frequency);
    EXPECT_NEAR (tools.bandTools[0].frequency, frontFrequencyHz (0.52f), 1e-3f);
}

TEST (FinishFront, SectionMixesPullTowardNeutral)
{
    Front busy {};
    for (unsigned i = 0; i < kFront; ++i)
        busy[i] = 0.37f + 0.011f * static_cast<float> (i);
    busy[7] = 0.3f;
    busy[13] = 0.9f;
    busy[6] = 1.0f;

    for (const Front& f : { defaultFront(), composeFront(), busy })
    {
        std::array<float, kSections> ones {}, zeros {};
        ones.fill (1.0f);
        EXPECT_EQ (effectiveFront (f, ones), f);
        std::array<bool, kSections> allOn {}, allOff {};
        allOn.fill (true);
        EXPECT_EQ (effectiveFront (f, allOn), f);
        EXPECT_TRUE (frontNeutral (effectiveFront (f, zeros)));
        EXPECT_TRUE (frontNeutral (effectiveFront (f, allOff)));
    }
    EXPECT_FALSE (frontNeutral (busy));

    // Half a mix is half way to neutral; values a section does not govern stay.
    std::array<float, kSections> half {};
    half.fill (1.0f);
    half[section::OUT] = 0.5f;
    const Front out = effectiveFront (busy, half);
    EXPECT_NEAR (out[7], 0.8f + 0.5f * (0.3f - 0.8f), 1e-6f);
    EXPECT_EQ (out[6], busy[6]);
}

TEST (FinishFront, NeutralityTurnsOnEachSection)
{
    struct Case
    {
        unsigned index;
        float value;
        bool neutral;
    };
    const Case cases[] = {
        { 0, 0.0005f, true },  { 0, 0.001f, false }, { 3, 0.519f, true },  { 3, 0.521f, false },
        { 7, 0.8004f, true },  { 7, 0.801f, false }, { 24, 0.519f, true }, { 24, 0.521f, false },
        { 25, 0.019f, true },  { 25, 0.02f, false }, { 16, 0.2512f, true }, { 16, 0.26f, false },
        { 20, 0.519f, true },  { 20, 0.53f, false }, { 33, 0.001f, false }, { 2, 1.0f, true },
        { 8, 5.0f, true },     { 32, 0.0f, true },   { 52, 0.01f, false }, { 14, 0.6f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " = " << c.value);
        EXPECT_EQ (frontNeutral (with ({ { c.index, c.value } })), c.neutral);
    }
}

TEST (FinishFront, ChoicesSweepAndLookups)
{
    EXPECT_EQ (choiceOf (1.0f, 8), 7u);
    EXPECT_EQ (choiceOf (0.5f, 1), 0u);
    EXPECT_EQ (valueOfChoice (9, 8), 0.9375f);
    EXPECT_EQ (valueOfChoice (3, 1), 0.0f);
    EXPECT_EQ (sweepPlaceOf (ColorModel::CLIP), 1.0f);
    EXPECT_EQ (sweepPlaceOf (ColorModel::SILK), 0.0f);
    EXPECT_NEAR (sweepPlaceOf (ColorModel::DESK), 3.0f / 7.0f, 1e-7f);
    EXPECT_EQ (sweepModel (12), ColorModel::CLIP);
    EXPECT_EQ (sweepModel (0), ColorModel::SILK);
    for (unsigned m = 0; m < 8; ++m)
        EXPECT_EQ (sweepModel (static_cast<unsigned> (std::lround (7.0f * sweepPlaceOf (static_cast<ColorModel> (m))))),
                   static_cast<ColorModel> (m));

    for (unsigned i : { 31u, 37u, 38u, 39u, 44u, 45u, 46u, 47u, 54u, 55u, 56u, 900u })
    {
        EXPECT_STREQ (frontName (i), "");
        EXPECT_STREQ (frontDetail (i), "");
        EXPECT_EQ (frontDefault (i), 0.0f);
    }
    EXPECT_STREQ (frontName (9), "TYPE");
    EXPECT_EQ (frontChoiceCount (9), 9u);
    EXPECT_EQ (frontChoiceCount (32), 7u);
    EXPECT_EQ (frontChoiceCount (53), 3u);
    EXPECT_EQ (frontChoiceCount (10), 0u);
    EXPECT_STREQ (frontPanelName (6), "BANDS");
    EXPECT_STREQ (frontPanelName (7), "");
    EXPECT_STREQ (sectionName (9), "DUCK");
    EXPECT_STREQ (sectionName (10), "");
    EXPECT_EQ (sectionPanel (section::WIDTH), 3u);
    EXPECT_EQ (sectionPanel (section::DUCK), 4u);
    EXPECT_EQ (sectionPanel (42), 0u);
    EXPECT_STREQ (knobName (22), "LIMIT");
    EXPECT_STREQ (panelName (2), "EQ / OUTPUT");
    EXPECT_EQ (knobDefault (24), 0.0f);
    EXPECT_EQ (choiceCount (6), 9u);
    EXPECT_EQ (choiceCount (7), 0u);

    // The older layout's texts.
    Parameters p;
    EXPECT_EQ (valueText (p, 0), "GLUE");
    EXPECT_EQ (valueText (p, 23), "0.0 DB");
    EXPECT_EQ (valueText (p, 20), "OFF");
    EXPECT_EQ (valueText (p, 10), "0");
    p.knobs[10] = 0.75f;
    EXPECT_EQ (valueText (p, 10), "+50%");
    p.knobs[6] = 1.0f;
    EXPECT_EQ (valueText (p, 6), "T8");
    EXPECT_EQ (valueText (p, 1), "12%");
    EXPECT_EQ (valueText (p, 24), "");
    EXPECT_NEAR (cutFrequencyOf (0.01f), 20.0f, 1e-4f);
    EXPECT_NEAR (cutFrequencyOf (1.0f), 500.0f, 1e-2f);
    EXPECT_NEAR (volumeDbOf (0.0f), -24.0f, 1e-5f);
    EXPECT_NEAR (volumeDbOf (1.0f), 12.0f, 1e-5f);
}

TEST (FinishFront, ValuesThatAreNotFiniteCountAsZero)
{
    Front f = defaultFront();
    for (unsigned i = 0; i < kFront; i += 3)
        f[i] = (i % 2 == 0) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    const Parameters p = engineOf (f);
    EXPECT_TRUE (finiteRecord (p));
    Front zeroed = f;
    for (auto& v : zeroed)
        if (! std::isfinite (v))
            v = 0.0f;
    const Parameters q = engineOf (zeroed);
    EXPECT_EQ (p.knobs, q.knobs);
    EXPECT_EQ (p.volumeDb, q.volumeDb);
    EXPECT_EQ (frontNeutral (f), frontNeutral (zeroed));
    for (unsigned i = 0; i < kFront; ++i)
        EXPECT_EQ (frontValueText (f, i), frontValueText (zeroed, i)) << i;
}
