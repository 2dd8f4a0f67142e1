#include "FinishTestSupport.h"
#include "fx/finish/BandTools.h"
#include "fx/finish/SecondBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv::fx::finish;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

// Runs a band the way the finish stage does: control once per 8 samples, tick
// only while the band is active. Returns the left output.
std::vector<float> play (SecondBand& band, const SecondBandControls& c, const std::vector<float>& in,
                         std::size_t* ranFor = nullptr)
{
    std::vector<float> out (in.size());
    std::size_t ran = 0;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        if (i % 8 == 0)
            band.control (c, false);
        float l = in[i], r = in[i];
        if (band.active)
        {
            band.tick (l, r);
            ++ran;
        }
        out[i] = l;
    }
    if (ranFor)
        *ranFor = ran;
    return out;
}
} // namespace

TEST (FinishSecondBand, SleepsAfter256SamplesAtExactlyZeroDb)
{
    SecondBand band;
    band.prepare (kRate);

    // A band whose gain rests in the middle never runs.
    std::size_t ran = 0;
    SecondBandControls flat;
    flat.gainDb = 0.0f;
    play (band, flat, std::vector<float> (4800, 0.3f), &ran);
    EXPECT_EQ (ran, 0u);
    EXPECT_FALSE (band.active);

    // Turned up, it wakes and fades in from 0 dB.
    SecondBandControls up = flat;
    up.gainDb = 6.0f;
    band.control (up, false);
    ASSERT_TRUE (band.active);
    EXPECT_EQ (band.gainGlide.value2, 0.0f);
    EXPECT_EQ (band.mix, 0.0f);

    // Back to 0 dB: it sleeps exactly 256 samples after the glide lands on 0.
    std::size_t landedAt = 0, sleptAt = 0;
    for (std::size_t i = 0; i < 48000 && sleptAt == 0; ++i)
    {
        if (i % 8 == 0)
            band.control (i < 4800 ? up : flat, false);
        if (landedAt == 0 && i >= 4800 && band.gainGlide.value2 == 0.0f)
            landedAt = i;
        if (! band.active)
        {
            sleptAt = i;
            break;
        }
        float l = 0.3f, r = 0.3f;
        band.tick (l, r);
        ASSERT_TRUE (std::isfinite (l));
    }
    ASSERT_NE (landedAt, 0u);
    EXPECT_EQ (sleptAt - landedAt, 256u);

    // Asked to stay awake (its band tools are saturating), it does.
    band.control (up, false);
    for (int i = 0; i < 24000; ++i)
    {
        if (i % 8 == 0)
            band.control (i < 2400 ? up : flat, true);
        float l = 0.3f, r = 0.3f;
        band.tick (l, r);
    }
    EXPECT_TRUE (band.active);
}

TEST (FinishSecondBand, LoadedBandStartsAtFullGainAtOnce)
{
    SecondBand band;
    band.prepare (kRate);
    SecondBandControls c;
    c.gainDb = 9.0f;
    c.frequency = 2000.0f;
    band.control (c, false);
    ASSERT_TRUE (band.active);
    EXPECT_EQ (band.mix, 1.0f);
    EXPECT_EQ (band.gainGlide.value2, 9.0f);

    // And it sounds like its drawn curve right away, not after a glide.
    const auto in = sine (2000.0, kRate, 2400, 0.01);
    const auto out = play (band, c, in);
    EXPECT_NEAR (toDb (amplitudeAt (out, 2000.0, kRate, 1200) / amplitudeAt (in, 2000.0, kRate, 1200)),
                 SecondBand::responseDb (c, 2000.0f, static_cast<float> (kRate)), 0.05);
}

TEST (FinishSecondBand, PlaysItsDrawnResponse)
{
    struct Case
    {
        BandType type;
        float gainDb;
        float q;
    };
    const Case cases[] = { { BandType::BELL, 9.0f, 0.4f },
                           { BandType::BELL, -15.0f, 0.3f },
                           { BandType::LOW_SHELF, 12.0f, 0.5f },
                           { BandType::HIGH_SHELF, -8.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SecondBandControls controls;
        controls.type = c.type;
        controls.gainDb = c.gainDb;
        controls.q = c.q;
        controls.frequency = 800.0f;
        for (double hz : { 100.0, 800.0, 5000.0 })
        {
            SecondBand band;
            band.prepare (kRate);
            const auto in = sine (hz, kRate, 24000, 0.01);
            const auto out = play (band, controls, in);
            ASSERT_TRUE (allFinite (out));
            EXPECT_NEAR (toDb (amplitudeAt (out, hz, kRate, 12000) / amplitudeAt (in, hz, kRate, 12000)),
                         SecondBand::responseDb (controls, static_cast<float> (hz), static_cast<float> (kRate)), 0.05)
                << nameOf (c.type) << " " << c.gainDb << " dB at " << hz;
        }
    }

    // The drawn curve: 0 dB everywhere at 0 dB, a shelf's full gain on its side only.
    for (auto type : { BandType::BELL, BandType::LOW_SHELF, BandType::HIGH_SHELF })
    {
        SecondBandControls zero;
        zero.type = type;
        EXPECT_EQ (SecondBand::responseDb (zero, 440.0f, 48000.0f), 0.0f);
    }
    SecondBandControls shelf;
    shelf.type = BandType::LOW_SHELF;
    shelf.gainDb = 12.0f;
    shelf.frequency = 1000.0f;
    EXPECT_NEAR (SecondBand::responseDb (shelf, 20.0f, 48000.0f), 12.0f, 0.1f);
    EXPECT_NEAR (SecondBand::responseDb (shelf, 20000.0f, 48000.0f), 0.0f, 0.1f);
    shelf.gainDb = 40.0f; // clamped
    EXPECT_NEAR (SecondBand::responseDb (shelf, 20.0f, 48000.0f), 15.0f, 0.1f);
}

TEST (FinishSecondBand, BellNarrowsFasterAsItCuts)
{
    SecondBand band;
    band.prepare (kRate);
    SecondBandControls c;
    c.q = 0.3f;
    c.frequency = 1000.0f;
    c.gainDb = -15.0f;
    band.control (c, false);
    EXPECT_NEAR (band.bell.controls.q, qOf (EqModel::PASSIVE, 0.75f), 1e-5f);

    SecondBand boost;
    boost.prepare (kRate);
    c.gainDb = 15.0f;
    boost.control (c, false);
    EXPECT_NEAR (boost.bell.controls.q, qOf (EqModel::PASSIVE, 0.5f), 1e-5f);
}

TEST (FinishSecondBand, TypeChangeCrossfadesFortyMilliseconds)
{
    SecondBand band;
    band.prepare (kRate);
    SecondBandControls c;
    c.gainDb = 6.0f;
    band.control (c, false);

    c.type = BandType::HIGH_SHELF;
    band.control (c, false);
    EXPECT_EQ (band.type, BandType::HIGH_SHELF);
    EXPECT_EQ (band.previousType, BandType::BELL);
    EXPECT_EQ (band.crossfade, 0.0f);

    // A further change during the crossfade waits for it to end.
    SecondBandControls later = c;
    later.type = BandType::LOW_SHELF;
    const auto fade = static_cast<std::size_t> (0.04 * kRate);
    std::size_t endedAt = 0, switchedAt = 0;
    for (std::size_t i = 0; i < 2 * fade && switchedAt == 0; ++i)
    {
        if (i % 8 == 0)
        {
            band.control (later, false);
            if (band.type == BandType::LOW_SHELF)
                switchedAt = i;
        }
        float l = 0.2f, r = 0.2f;
        band.tick (l, r);
        ASSERT_TRUE (std::isfinite (l));
        if (endedAt == 0 && band.crossfade >= 1.0f)
            endedAt = i + 1;
    }
    EXPECT_NEAR (static_cast<double> (endedAt), static_cast<double> (fade), 2.0);
    EXPECT_GE (switchedAt, endedAt);
    EXPECT_LT (switchedAt, endedAt + 8);
}

TEST (FinishBandTools, StereoWithoutSaturationIsInactiveAndUntouched)
{
    BandTools tools;
    tools.prepare (kRate);
    BandToolControls c;
    tools.control (c);
    EXPECT_FALSE (tools.active);
    Noise noise;
    for (int i = 0; i < 1000; ++i)
    {
        const float dl = noise.next(), dr = noise.next(), bl = noise.next(), br = noise.next();
        float l = bl, r = br;
        tools.tick (dl, dr, l, r);
        ASSERT_EQ (l, bl);
        ASSERT_EQ (r, br);
    }
}

TEST (FinishBandTools, MidAndSideRouteTheBandsChange)
{
    struct Case
    {
        BandMode mode;
        float leftShare, rightShare; // of the left channel's change
    };
    const Case cases[] = { { BandMode::MID, 0.5f, 0.5f }, { BandMode::SIDE, 0.5f, -0.5f }, { BandMode::STEREO, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        BandTools tools;
        tools.prepare (kRate);
        BandToolControls controls;
        controls.mode = c.mode;
        tools.control (controls);
        EXPECT_EQ (tools.active, c.mode != BandMode::STEREO) << nameOf (c.mode);
        // A signal only in the left channel, boosted by the band (6 dB).
        const float dry = 0.25f, boosted = 0.5f;
        float l = boosted, r = 0.0f;
        tools.tick (dry, 0.0f, l, r);
        EXPECT_NEAR (l, dry + c.leftShare * (boosted - dry), 1e-7f) << nameOf (c.mode);
        EXPECT_NEAR (r, c.rightShare * (boosted - dry), 1e-7f) << nameOf (c.mode);
    }
    EXPECT_EQ (nameOf (BandMode::SIDE), "SIDE");
    EXPECT_EQ (nameOf (static_cast<BandMode> (3)), "");
}

TEST (FinishBandTools, ModeChangeCrossfadesItsWeights)
{
    BandTools tools;
    tools.prepare (kRate);
    BandToolControls c;
    tools.control (c);
    c.mode = BandMode::MID;
    tools.control (c);
    EXPECT_TRUE (tools.active);
    EXPECT_EQ (tools.crossfade, 0.0f);
    const auto fade = static_cast<int> (0.04 * kRate);
    for (int i = 0; i < fade / 2; ++i)
    {
        float l = 0.0f, r = 0.0f;
        tools.tick (0.0f, 0.0f, l, r);
    }
    EXPECT_GT (tools.weights.own, 0.5f);
    EXPECT_LT (tools.weights.own, 1.0f);
    for (int i = 0; i < fade; ++i)
    {
        float l = 0.0f, r = 0.0f;
        tools.tick (0.0f, 0.0f, l, r);
    }
    EXPECT_EQ (tools.weights.own, 0.5f);
    EXPECT_EQ (tools.weights.cross, 0.5f);
}

TEST (FinishBandTools, SaturationFadesInOverTheFirstFifteenPercent)
{
    struct Case
    {
        float saturation;
        float wet;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.05f, 0.259259f }, { 0.1f, 0.740741f }, { 0.15f, 1.0f }, { 0.8f, 1.0f } };
    for (const auto& c : cases)
    {
        BandTools tools;
        tools.prepare (kRate);
        BandToolControls controls;
        controls.saturation = c.saturation;
        tools.control (controls);
        EXPECT_NEAR (tools.wetTarget, c.wet, 1e-4f) << c.saturation;
        EXPECT_EQ (tools.active, c.saturation > 0.0f) << c.saturation;
        EXPECT_NEAR (toDb (tools.drive), 24.0 * c.saturation, 1e-3) << c.saturation;
    }
}

TEST (FinishBandTools, SaturatesItsRegionAndKeepsSilenceSilent)
{
    for (auto shape : { BandType::BELL, BandType::LOW_SHELF, BandType::HIGH_SHELF })
    {
        BandTools tools;
        tools.prepare (kRate);
        BandToolControls c;
        c.saturation = 1.0f;
        c.shape = shape;
        c.frequency = 1000.0f;
        c.q = 1.0f;
        // Silence in: exactly silence out.
        for (int i = 0; i < 2000; ++i)
        {
            if (i % 8 == 0)
                tools.control (c);
            float l = 0.0f, r = 0.0f;
            tools.tick (0.0f, 0.0f, l, r);
            ASSERT_EQ (l, 0.0f) << nameOf (shape);
            ASSERT_EQ (r, 0.0f) << nameOf (shape);
        }
        EXPECT_EQ (tools.saturate (0, 0.0f), 0.0f);

        // A loud sine in the region gains harmonics.
        const double hz = shape == BandType::LOW_SHELF ? 200.0 : shape == BandType::BELL ? 1000.0 : 5000.0;
        const auto in = sine (hz, kRate, 9600, 0.5);
        std::vector<float> out (in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            if (i % 8 == 0)
                tools.control (c);
            float l = in[i], r = in[i];
            tools.tick (in[i], in[i], l, r);
            out[i] = l;
        }
        ASSERT_TRUE (allFinite (out)) << nameOf (shape);
        const double third = amplitudeAt (out, 3.0 * hz, kRate, 4800) / amplitudeAt (out, hz, kRate, 4800);
        EXPECT_GT (toDb (third), -40.0) << nameOf (shape);
    }
}
