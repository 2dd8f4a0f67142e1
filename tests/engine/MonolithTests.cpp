#include "engine/machines/drums/ClickTables.h"
#include "engine/machines/drums/MonolithEngine.h"
#include "engine/machines/drums/MonolithSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine::monolith;

namespace
{
Spec middleSpec()
{
    Spec s;
    s.fill (0.5f);
    return s;
}

bool finite (const std::vector<float>& v)
{
    for (float x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}
} // namespace

TEST (MonolithSpec, RangesReachTheirEndsAndInvertExactly)
{
    std::vector<const Range*> ranges;
    for (unsigned k = 0; k < kSpecKnobs; ++k)
        ranges.push_back (&range (k));
    ranges.push_back (&toneDecayRange());
    ranges.push_back (&lengthFadeRange());

    for (const Range* r : ranges)
    {
        SCOPED_TRACE (r->name);
        EXPECT_FLOAT_EQ (valueOf (*r, 0.0f), r->min);
        EXPECT_NEAR (valueOf (*r, 1.0f), r->max, 1e-4f * std::fabs (r->max));
        EXPECT_EQ (valueOf (*r, -3.0f), valueOf (*r, 0.0f)) << "positions are clamped";
        EXPECT_EQ (valueOf (*r, 7.0f), valueOf (*r, 1.0f));
        for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
            EXPECT_NEAR (knobOf (*r, valueOf (*r, x)), x, 2e-5f) << x;
    }
    // An exponential range has no position for 0 Hz or below: it clamps to 0.
    EXPECT_EQ (knobOf (range (SpecKnob::Tune), 0.0f), 0.0f);
    EXPECT_EQ (knobOf (range (SpecKnob::ClickTone), -50.0f), 0.0f);
    EXPECT_STREQ (range (16u).name, "Click length");
    EXPECT_STREQ (range (200u).name, "Click length");
    EXPECT_STREQ (range (SpecKnob::Drive).name, "Drive");
    EXPECT_EQ (range (SpecKnob::Drive).curve, 2);
}

TEST (MonolithSpec, SpecBecomesParams)
{
    struct Case
    {
        const char* what;
        SpecKnob knob;
        float value;
        bool tone;
        float Params::*field;
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        // The punch ceiling: 20 ms allows only 600 sqrt (0.4) Hz, 0.8 ms lets 1500 through.
        { "punch at its longest time", SpecKnob::Punch, 1.0f, false, &Params::punch, 379.47f, 0.05f },
        { "decay without the tone flag", SpecKnob::Decay, 1.0f, false, &Params::decay, 320.0f, 0.01f },
        { "decay with the tone flag", SpecKnob::Decay, 1.0f, true, &Params::decay, 8000.0f, 0.5f },
        { "length at 0.9", SpecKnob::Length, 0.9f, false, &Params::length, 600.0f, 0.01f },
        { "length past 0.9 is unlimited", SpecKnob::Length, 0.91f, false, &Params::length, 0.0f, 0.0f },
        { "the fade follows the whole knob", SpecKnob::Length, 0.91f, false, &Params::lengthFade, 65.05f, 0.01f },
        { "drive bias follows the Drive knob", SpecKnob::Drive, 0.5f, false, &Params::driveBias, 0.0625f, 1e-6f },
        { "drive is a power curve", SpecKnob::Drive, 0.5f, false, &Params::drive, 2.5f * 0.32988f, 1e-4f },
        { "click level", SpecKnob::Click, 1.0f, false, &Params::click, 16.0f, 1e-4f },
        { "click tone", SpecKnob::ClickTone, 0.0f, false, &Params::clickTone, 1500.0f, 1e-3f },
        { "click length", SpecKnob::ClickLength, 1.0f, false, &Params::clickLength, 12.0f, 1e-4f },
        { "hold", SpecKnob::Hold, 1.0f, false, &Params::hold, 250.0f, 1e-4f },
        { "width", SpecKnob::Width, 0.25f, false, &Params::width, 0.25f, 0.0f },
    };
    for (const Case& c : cases)
    {
        Spec s = middleSpec();
        s[(unsigned) c.knob] = c.value;
        if (c.knob == SpecKnob::Punch)
            s[(unsigned) SpecKnob::PunchTime] = 1.0f;
        const Params p = paramsOfSpec (s, c.tone, Settings {});
        EXPECT_NEAR (p.*(c.field), c.expected, c.tolerance) << c.what;
    }

    Spec s = middleSpec();
    s[(unsigned) SpecKnob::Punch] = 1.0f;
    s[(unsigned) SpecKnob::PunchTime] = 0.0f;
    EXPECT_NEAR (punchCeiling (0.8f), 1897.4f, 0.1f);
    EXPECT_FLOAT_EQ (paramsOfSpec (s, false, Settings {}).punch, 1500.0f);
}

TEST (MonolithSpec, SettingsOnlyActWhereTheyShould)
{
    Settings preset;
    preset.emphasis = 0.9f;
    preset.driveBias = 0.0f;
    preset.sweep = -5.0f;
    preset.sweepTime = 0.2f;
    const Params plain = paramsOfSpec (middleSpec(), false, preset);
    EXPECT_EQ (plain.emphasis, 0.0f) << "emphasis only with the tone flag";
    EXPECT_EQ (plain.driveBias, 0.0f) << "a preset bias of 0 stays 0";
    EXPECT_EQ (plain.sweep, 0.0f);
    EXPECT_EQ (plain.sweepTime, 1.0f);
    EXPECT_FALSE (plain.toneDecay);

    const Params tone = paramsOfSpec (middleSpec(), true, preset);
    EXPECT_FLOAT_EQ (tone.emphasis, 0.9f);
    EXPECT_TRUE (tone.toneDecay);

    // Spec values outside 0..1 are clamped first.
    Spec wild = middleSpec();
    wild[0] = 5.0f;
    wild[9] = -1.0f;
    const Params p = paramsOfSpec (wild, false, Settings {});
    EXPECT_NEAR (p.tune, 62.0f, 1e-3f);
    EXPECT_FLOAT_EQ (p.length, 150.0f);
}

TEST (MonolithSpec, LibraryHoldsFortyOnePresets)
{
    EXPECT_EQ (presetCount(), 41u);
    EXPECT_EQ (libraryCount(), 10u);
    EXPECT_STREQ (preset (0).name, "DEEP BOOM KICK");
    EXPECT_STREQ (preset (40).name, "DARK SOFT BOOM KICK");
    EXPECT_STREQ (preset (41).name, "DARK SOFT BOOM KICK");
    EXPECT_STREQ (preset (1000).name, "DARK SOFT BOOM KICK");

    unsigned toneFlags = 0, widened = 0;
    for (unsigned i = 0; i < presetCount(); ++i)
    {
        const Preset& p = preset (i);
        toneFlags += p.toneDecay ? 1u : 0u;
        widened += p.spec[(unsigned) SpecKnob::Width] != 0.0f ? 1u : 0u;
        for (float x : p.spec)
            EXPECT_TRUE (x >= 0.0f && x <= 1.0f) << p.name;
    }
    EXPECT_EQ (toneFlags, 5u);
    EXPECT_EQ (widened, 1u);

    const Preset& loose = preset (9);
    EXPECT_STREQ (loose.name, "LOOSE KICK");
    EXPECT_FLOAT_EQ (loose.spec[12], 0.4f);
    const Preset& shortKick = preset (14);
    EXPECT_STREQ (shortKick.name, "SHORT KICK");
    EXPECT_FLOAT_EQ (shortKick.trimDb, 1.5f);
    const Preset& deep4 = preset (36);
    EXPECT_STREQ (deep4.name, "DEEP KICK 4");
    EXPECT_FLOAT_EQ (deep4.settings.sweep, 28.5f);
    EXPECT_FLOAT_EQ (deep4.settings.sweepTime, 50.0f);
    EXPECT_FLOAT_EQ (preset (6).settings.emphasis, 0.0f);
}

TEST (ClickTables, OneSharedTablePerRate)
{
    struct Case
    {
        float rate;
        unsigned length;
        unsigned rms;
    };
    for (const Case& c : { Case { 48000.0f, 4096, 240 }, Case { 44100.0f, 4096, 220 }, Case { 8000.0f, 1024, 40 } })
    {
        SCOPED_TRACE (c.rate);
        ASSERT_EQ (clickTableLength (c.rate), c.length);
        const auto table = clickTablesFor (c.rate);
        ASSERT_EQ (table->size(), (std::size_t) kClickBands * c.length);
        EXPECT_EQ (clickTablesFor (c.rate), table) << "asked twice, made once";

        for (unsigned j = 0; j < kClickBands; ++j)
        {
            const float* band = table->data() + (std::size_t) j * c.length;
            double energy = 0.0;
            for (unsigned i = 0; i < c.rms; ++i)
                energy += (double) band[i] * band[i];
            EXPECT_NEAR (std::sqrt (energy / c.rms), 0.215, 1e-4) << j;
            EXPECT_EQ (band[c.length - 1], 0.0f) << j;
            for (unsigned i = 0; i < c.length; ++i)
                ASSERT_TRUE (std::isfinite (band[i]));
        }
    }
    EXPECT_EQ (clickTableLength (96000.0f), 8192u);
    EXPECT_NE (clickTablesFor (44100.0f), clickTablesFor (48000.0f));
}

namespace
{
struct EngineFixture : ::testing::Test
{
    Engine engine;

    Params plain() const
    {
        Spec s = middleSpec();
        s[(unsigned) SpecKnob::Length] = 1.0f;
        return paramsOfSpec (s, false, Settings {});
    }

    void run (unsigned frames, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign (frames, 0.0f);
        right.assign (frames, 0.0f);
        engine.render (left.data(), right.data(), frames);
    }
};
} // namespace

TEST_F (EngineFixture, AFourthHitTakesTheQuietestOfTheTwoNotStartedLast)
{
    std::vector<float> l, r;
    engine.trigger (plain(), 1.0f);
    const unsigned a = engine.last;
    run (32, l, r);
    engine.trigger (plain(), 1.0f);
    const unsigned b = engine.last;
    run (32, l, r);
    engine.trigger (plain(), 1.0f);
    const unsigned c = engine.last;
    ASSERT_EQ (engine.voicesSounding(), 3u);
    ASSERT_TRUE (a != b && b != c && a != c);
    EXPECT_EQ (b, (a + 1) % 3) << "the voice after the last one started";

    // The two earlier hits fade over 5 ms; the first has faded longer.
    const float step = 1.0f / (0.005f * engine.sampleRate);
    EXPECT_TRUE (engine.voices[a].fading);
    EXPECT_TRUE (engine.voices[b].fading);
    EXPECT_FALSE (engine.voices[c].fading);
    EXPECT_FLOAT_EQ (engine.voices[b].fadeStep, step);
    run (16, l, r);
    EXPECT_LT (engine.voices[a].fadeGain, engine.voices[b].fadeGain);

    engine.trigger (plain(), 1.0f);
    EXPECT_EQ (engine.last, a) << "the quietest of the two not started last";
    EXPECT_EQ (engine.voices[a].n, 0u);
    EXPECT_FALSE (engine.voices[a].fading);
    EXPECT_TRUE (engine.voices[c].fading) << "the hit started last fades too";
    EXPECT_FLOAT_EQ (engine.voices[c].fadeStep, step);

    // A free voice is taken before any sounding one.
    run (480, l, r);
    EXPECT_EQ (engine.voicesSounding(), 1u);
    engine.trigger (plain(), 1.0f);
    EXPECT_EQ (engine.last, (a + 1) % 3);
}

TEST_F (EngineFixture, WidthSpreadsOnlyTheTopAndKeepsTheSum)
{
    Params p = plain();
    p.clickTone = 7000.0f;
    p.click = 16.0f;

    p.width = 0.0f;
    engine.trigger (p, 1.0f);
    std::vector<float> l, r;
    run (4800, l, r);
    EXPECT_EQ (l, r) << "width 0 gives identical channels";

    Engine wide;
    p.width = 1.0f;
    wide.setLevelDb (-40.0f); // far below the soft clip, so the sum shows
    wide.trigger (p, 1.0f);
    std::vector<float> wl (4800, 0.0f), wr (4800, 0.0f);
    wide.render (wl.data(), wr.data(), 4800);
    Engine mono;
    p.width = 0.0f;
    mono.setLevelDb (-40.0f);
    mono.trigger (p, 1.0f);
    std::vector<float> ml (4800, 0.0f), mr (4800, 0.0f);
    mono.render (ml.data(), mr.data(), 4800);

    double difference = 0.0;
    for (unsigned i = 0; i < 4800; ++i)
    {
        difference = std::max (difference, (double) std::fabs (wl[i] - wr[i]));
        // Before the final tanh, left plus right is twice the sum; at -40 dB the
        // tanh is linear to about 1e-5.
        ASSERT_NEAR (wl[i] + wr[i], 2.0f * ml[i], 2e-5f) << i;
    }
    EXPECT_GT (difference, 1e-3);
}

TEST_F (EngineFixture, ClickBandsAndFraction)
{
    struct Case
    {
        float hz;
        unsigned band;
        float fraction;
    };
    for (const Case& c : { Case { 1500.0f, 0, 0.0f }, Case { 7000.0f, 22, 1.0f }, Case { 100.0f, 0, 0.0f }, Case { 1e6f, 22, 1.0f } })
    {
        Params p = plain();
        p.clickTone = c.hz;
        engine.trigger (p, 1.0f);
        const Engine::Voice& v = engine.voices[engine.last];
        EXPECT_EQ (v.clickBand, c.band) << c.hz;
        EXPECT_NEAR (v.clickFraction, c.fraction, 1e-5f) << c.hz;
    }
}

TEST_F (EngineFixture, LengthCutsTheBodyAndUnlimitedNeverDoes)
{
    Params p = plain();
    p.length = 150.0f;
    p.lengthFade = 15.0f;
    p.decay = 2000.0f;
    p.click = -40.0f;
    engine.trigger (p, 1.0f);
    std::vector<float> l, r;
    run ((unsigned) (0.149f * engine.sampleRate), l, r);
    EXPECT_EQ (engine.voicesSounding(), 1u);
    EXPECT_FLOAT_EQ (engine.voices[engine.last].lengthGain, 1.0f);
    run ((unsigned) (0.03f * engine.sampleRate), l, r);
    EXPECT_EQ (engine.voicesSounding(), 0u) << "target 0 at 165 ms, the gain follows within 15 ms";

    Engine open;
    p.length = 0.0f;
    open.trigger (p, 1.0f);
    std::vector<float> ol (48000, 0.0f), orr (48000, 0.0f);
    open.render (ol.data(), orr.data(), 48000);
    EXPECT_EQ (open.voicesSounding(), 1u);
    EXPECT_FLOAT_EQ (open.voices[open.last].lengthGain, 1.0f);
}

TEST_F (EngineFixture, AStartDelayHoldsTheBodyButNotTheClick)
{
    Params p = plain();
    p.click = 16.0f;
    p.attack = 0.3f;
    engine.shape.delay = 100;
    engine.trigger (p, 1.0f);
    std::vector<float> l, r;
    run (100, l, r);
    float early = 0.0f;
    for (float x : l)
        early = std::max (early, std::fabs (x));
    EXPECT_GT (early, 0.05f) << "the click starts at once";
    EXPECT_EQ (engine.voices[engine.last].phase, 0.0) << "the body's phase stands until the delay is over";
    run (10, l, r);
    EXPECT_GT (engine.voices[engine.last].phase, 0.0);

    // Without the click, nothing is heard before the body starts.
    Engine quiet;
    quiet.shape.delay = 100;
    p.click = -200.0f;
    quiet.trigger (p, 1.0f);
    std::vector<float> ql (100, 0.0f), qr (100, 0.0f);
    quiet.render (ql.data(), qr.data(), 100);
    for (float x : ql)
        EXPECT_LT (std::fabs (x), 1e-6f);
}

TEST_F (EngineFixture, FallsAsleepAndThenLeavesTheBuffersAlone)
{
    Params p = plain();
    p.length = 150.0f;
    p.lengthFade = 15.0f;
    engine.trigger (p, 1.0f);
    EXPECT_TRUE (engine.audible());
    std::vector<float> l, r;
    for (int block = 0; block < 40 && engine.audible(); ++block)
    {
        run (4800, l, r);
        ASSERT_TRUE (finite (l) && finite (r));
    }
    EXPECT_FALSE (engine.audible());

    std::vector<float> left (256, 0.5f), right (256, -0.5f);
    engine.render (left.data(), right.data(), 256);
    for (unsigned i = 0; i < 256; ++i)
    {
        ASSERT_EQ (left[i], 0.5f);
        ASSERT_EQ (right[i], -0.5f);
    }
}

TEST_F (EngineFixture, ANegativeVelocityPlaysSilentlyAndEnds)
{
    Params p = plain();
    p.length = 150.0f;
    engine.trigger (p, -2.0f);
    EXPECT_EQ (engine.voices[engine.last].velocity, 0.0f);
    std::vector<float> l, r;
    run (12000, l, r);
    for (float x : l)
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (engine.voicesSounding(), 0u);
}

TEST_F (EngineFixture, SilenceFadesAndKillStopsAtOnce)
{
    engine.trigger (plain(), 1.0f);
    std::vector<float> l, r;
    run (64, l, r);
    engine.silence (0.002f);
    run ((unsigned) (0.0025f * engine.sampleRate), l, r);
    EXPECT_EQ (engine.voicesSounding(), 0u);

    engine.trigger (plain(), 1.0f);
    engine.kill();
    EXPECT_FALSE (engine.audible());
}

TEST_F (EngineFixture, EveryLibraryKickStaysFiniteAndBelowTheCeiling)
{
    for (unsigned i = 0; i < presetCount(); ++i)
    {
        const Preset& preset = engine::monolith::preset (i);
        Engine e;
        e.setSampleRate (44100.0f);
        e.scatter = 1.0f;
        e.seed = 1234u + i;
        e.trigger (paramsOfSpec (preset.spec, preset.toneDecay, preset.settings), 1.27f);
        std::vector<float> l (22050, 0.0f), r (22050, 0.0f);
        e.render (l.data(), r.data(), 22050);
        ASSERT_TRUE (finite (l) && finite (r)) << preset.name;
        float peak = 0.0f;
        for (float x : l)
            peak = std::max (peak, std::fabs (x));
        EXPECT_LT (peak, 0.98f) << preset.name;
        EXPECT_GT (peak, 0.05f) << preset.name;
    }
}
