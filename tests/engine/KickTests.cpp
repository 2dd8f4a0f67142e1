#include "AllocationCounter.h"
#include "VoiceTestSupport.h"

#include "engine/MachineFactory.h"
#include "engine/machines/drums/Kick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace engine;
using engine::kick::Kick;

namespace
{
constexpr float kRate = 48000.0f;
constexpr float kVelocity100 = 100.0f / 127.0f;

// MODEL bytes in the middle of each choice step.
constexpr std::uint8_t kCircuit = 7, kPunch = 20, kModal = 34, kFm = 48, kAdditive = 62, kHybrid = 76, kVod = 90, kPi = 104,
                       kMono = 120;

using Rendered = voicetest::Stereo;

Rendered render (Kick& kick, unsigned frames, unsigned block = 256)
{
    Rendered r { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
    for (unsigned done = 0; done < frames; done += block)
        kick.render (r.left.data() + done, r.right.data() + done, std::min (block, frames - done));
    return r;
}

Wide withModel (const Kick& kick, std::uint8_t model)
{
    Wide w = kick.wideDefaults();
    w[0] = model;
    return w;
}

float knobValue (const Kick& kick, unsigned index, std::uint8_t value)
{
    const ParamInfo& info = kick.panelInfos (index / 8)[index % 8];
    return format::physical (info, value);
}
} // namespace

TEST (Kick, ModelStepsAndTheirRenderers)
{
    using namespace kick;
    EXPECT_EQ (bodyOfChoice (0), (unsigned) bodyCircuit);
    EXPECT_EQ (bodyOfChoice (3), (unsigned) bodyFm);
    EXPECT_EQ (bodyOfChoice (8), (unsigned) bodyMono);
    EXPECT_EQ (bodyOfChoice (200), (unsigned) bodyMono);
    for (unsigned model = 0; model <= 9; ++model)
        EXPECT_EQ (bodyOfChoice (choiceOfBody (model)), model == 0 ? (unsigned) bodyCircuit : model) << model;
    EXPECT_EQ (choiceOfBody (9), 8u);
    EXPECT_EQ (choiceOfBody (42), 7u);

    Kick k;
    for (unsigned v = 0; v < 256; ++v)
    {
        Wide w = k.wideDefaults();
        w[0] = (std::uint8_t) v;
        const unsigned model = Kick::hitOf (w, 1.0f).bodyModel;
        if (v <= 14)
            EXPECT_EQ (model, (unsigned) bodyCircuit) << v;
        else if (v >= 114)
            EXPECT_EQ (model, (unsigned) bodyMono) << v;
        else
            EXPECT_EQ (model, bodyOfChoice ((v * 9) >> 7)) << v;
    }
    EXPECT_EQ (Kick::engineOf (bodyCircuit), 0u);
    EXPECT_EQ (Kick::engineOf (bodyVod), 1u);
    EXPECT_EQ (Kick::engineOf (bodyPi), 2u);
    EXPECT_EQ (Kick::engineOf (bodyPunch), 3u);
    EXPECT_EQ (Kick::engineOf (bodyMono), 3u);
}

TEST (Kick, HitFromTheWideArray)
{
    Kick k;
    const Wide d = k.wideDefaults();
    EXPECT_EQ (d[0], 7);
    EXPECT_EQ (d[8], 27);
    for (unsigned i = 16; i < kWideParams; ++i)
        ASSERT_EQ (d[i], 64) << i;

    const Kick::Hit hit = Kick::hitOf (d, kVelocity100);
    EXPECT_NEAR (hit.pitch, 50.0f, 0.05f);
    EXPECT_NEAR (hit.length, 0.420f, 0.001f);
    EXPECT_NEAR (hit.attackDecay, 0.016f, 0.0002f);
    EXPECT_EQ (hit.attackModel, 1);
    EXPECT_EQ (hit.tone, 0.0f);
    EXPECT_EQ (hit.velocityGain, 1.0f) << "velocity 100 is unity, exactly";
    EXPECT_NEAR (Kick::hitOf (d, 1.0f).velocityGain, 1.27f, 1e-5f);
    EXPECT_EQ (Kick::hitOf (d, 7.0f).velocityGain, Kick::hitOf (d, 1.0f).velocityGain);
    EXPECT_EQ (Kick::hitOf (d, -1.0f).velocityGain, 0.0f);

    Wide w = d;
    w[7] = 0;
    EXPECT_EQ (Kick::hitOf (w, 1.0f).tone, -1.0f);
    w[7] = 127;
    EXPECT_EQ (Kick::hitOf (w, 1.0f).tone, 1.0f);
    w[7] = 250; // above 127 reads as 127
    EXPECT_EQ (Kick::hitOf (w, 1.0f).tone, 1.0f);
    w[8] = 255;
    EXPECT_EQ (Kick::hitOf (w, 1.0f).attackModel, 6);
}

TEST (Kick, DecayAndPitchPanelValues)
{
    using namespace kick;
    Kick k;
    Wide w = k.wideDefaults();

    // TAIL at its centre: no fall whatever FALL says.
    for (std::uint8_t fall : { 0, 64, 127 })
    {
        w[19] = fall;
        const Decay d = decayOf (w);
        EXPECT_EQ (d.tail, 0.0f);
        EXPECT_FALSE (d.noTail);
        EXPECT_FLOAT_EQ (d.fall, 0.1f);
    }
    w[20] = 0;
    w[19] = 127;
    Decay d = decayOf (w);
    EXPECT_TRUE (d.noTail);
    EXPECT_EQ (d.tail, -60.0f);
    EXPECT_NEAR (d.fall, 0.4f, 1e-4f);
    EXPECT_EQ (format::text (k.panelInfos (2)[4], 0), "NONE");
    w[20] = 127;
    EXPECT_NEAR (decayOf (w).tail, 6.0f, 1e-5f);

    struct Rise
    {
        std::uint8_t value;
        const char* text;
        float riseMs, lateMs;
    };
    for (const Rise& r : { Rise { 64, "NONE", 0.0f, 0.0f }, Rise { 0, "LATE 40ms", 0.0f, 40.0f }, Rise { 127, "150 ms", 150.0f, 0.0f },
                           Rise { 63, "LATE 1ms", 0.0f, 1.0f }, Rise { 65, "3.2 ms", 3.19f, 0.0f }, Rise { 60, "LATE 3ms", 0.0f, 3.0f } })
    {
        EXPECT_STREQ (riseTexts()[r.value], r.text);
        EXPECT_EQ (format::text (k.panelInfos (2)[7], r.value), r.text);
        w[23] = r.value;
        EXPECT_NEAR (decayOf (w).rise * 1000.0f, r.riseMs, 0.01f) << (int) r.value;
        EXPECT_NEAR (decayOf (w).late * 1000.0f, r.lateMs, 1e-3f) << (int) r.value;
    }

    w[21] = 64;
    EXPECT_EQ (decayOf (w).start, -12.0f);
    w[21] = 127;
    EXPECT_EQ (decayOf (w).start, 0.0f);

    // GLIDE at its centre: no glide, whatever TIME says.
    for (std::uint8_t time : { 0, 127 })
    {
        w[24] = 64;
        w[25] = time;
        const kickdecay::Glide g = glideOf (w, kRate);
        EXPECT_EQ (g.ratio, 0.0f);
        EXPECT_EQ (g.length, 1.0f);
        EXPECT_EQ (Kick::hitOf (w, 1.0f).glide, 0.0f);
    }
    w[24] = 127;
    w[25] = 0;
    const kickdecay::Glide up = glideOf (w, kRate);
    EXPECT_NEAR (up.ratio, 12.0f * 0.057762265f, 1e-6f);
    EXPECT_NEAR (up.length, 0.04f * kRate, 0.5f);
}

TEST (Kick, DecayShapeGain)
{
    kickdecay::Shape s;
    EXPECT_EQ (kickdecay::gainAt (s, 1000), 1.0f) << "off";

    s.on = true;
    s.fallStart = 100;
    s.fallLength = 1000.0f;
    s.fallSmooth = 0.25f;
    s.tail = -20.0f;
    s.tailGain = 0.1f;
    EXPECT_EQ (kickdecay::gainAt (s, 50), 1.0f);
    EXPECT_NEAR (kickdecay::gainAt (s, 600), std::pow (10.0f, -10.0f / 20.0f), 1e-4f) << "the middle of the fall";
    EXPECT_NEAR (kickdecay::gainAt (s, 1099), 0.1f, 1e-3f);
    EXPECT_EQ (kickdecay::gainAt (s, 5000), 0.1f);
    float previous = 1.0f;
    for (std::uint32_t n = 100; n < 1200; ++n)
    {
        const float g = kickdecay::gainAt (s, n);
        ASSERT_LE (g, previous + 1e-6f) << n;
        previous = g;
    }

    s.noTail = true;
    s.tail = -60.0f;
    s.tailGain = 0.0f;
    EXPECT_NEAR (kickdecay::gainAt (s, 1100 - 125), 1e-3f, 1e-4f);
    EXPECT_GT (kickdecay::gainAt (s, 1500), 0.0f) << "keeps falling past the tail";
    EXPECT_EQ (kickdecay::gainAt (s, 2200), 0.0f) << "cut at -120 dB";

    kickdecay::Shape rise;
    rise.on = true;
    rise.riseStart = 10;
    rise.riseLength = 400.0f;
    rise.riseSmooth = 0.25f;
    rise.start = -12.0f;
    EXPECT_NEAR (kickdecay::gainAt (rise, 0), std::pow (10.0f, -12.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (kickdecay::gainAt (rise, 409), 1.0f, 1e-4f);
    EXPECT_EQ (kickdecay::gainAt (rise, 411), 1.0f);
}

TEST (Kick, PanelsAndLayout)
{
    Kick k;
    EXPECT_STREQ (k.name(), "KICK");
    EXPECT_EQ (k.panelCount(), 4u);
    const char* names[] = { "BODY", "ATTACK", "DECAY", "PITCH", "" };
    for (unsigned p = 0; p < 5; ++p)
        EXPECT_STREQ (k.panelName (p), names[p]);
    EXPECT_EQ (k.panelInfos (7), k.panelInfos (0));
    EXPECT_EQ (k.paramInfos(), k.panelInfos (0));

    const unsigned decay[8] = { 3, 19, 20, 23, 21, 22, 22, 22 };
    const unsigned pitch[8] = { 1, 2, 24, 25, 26, 27, 28, 29 };
    for (unsigned knob = 0; knob < 8; ++knob)
    {
        EXPECT_EQ (k.panelParam (2, knob), decay[knob]);
        EXPECT_EQ (k.panelParam (3, knob), pitch[knob]);
        EXPECT_EQ (k.panelParam (1, knob), 8 + knob);
    }
    EXPECT_EQ (k.panelParam (5, 3), 43u);

    // Records by wide index: FALL is wide 19, GLIDE wide 24; the state knobs have no name.
    EXPECT_STREQ (k.panelInfos (2)[3].name, "FALL");
    EXPECT_STREQ (k.panelInfos (2)[7].name, "RISE");
    EXPECT_STREQ (k.panelInfos (3)[0].name, "GLIDE");
    EXPECT_STREQ (k.panelInfos (3)[1].name, "TIME");
    EXPECT_EQ (k.panelInfos (2)[0].name, nullptr);
    EXPECT_STREQ (k.panelInfos (2)[6].name, "");
    EXPECT_EQ (k.stateBase(), 16u);
    EXPECT_EQ (k.stateParams(), 3u);

    // Faces: what a model does not read shows "-", the attack MODEL "BUILT-IN".
    Wide w = k.wideDefaults();
    w[0] = kVod;
    EXPECT_EQ (format::text (k.panelInfosFor (0, w)[5], 64), "-");
    EXPECT_EQ (format::text (k.panelInfosFor (1, w)[0], 27), "BUILT-IN");
    EXPECT_EQ (format::text (k.panelInfosFor (1, w)[1], 127), "100%") << "VOD reads PUNCH";
    w[0] = kMono;
    EXPECT_EQ (format::text (k.panelInfosFor (1, w)[0], 27), "BUILT-IN");
    EXPECT_EQ (format::text (k.panelInfosFor (3, w)[0], 127), "+12.0 st");
    EXPECT_EQ (format::text (k.panelInfosFor (9, w)[0], 127), "+12.0 st") << "panels past 3 show PITCH";
    w[0] = kPunch;
    EXPECT_EQ (format::text (k.panelInfosFor (1, w)[0], 27), "SNAP");
    w[0] = 113;
    EXPECT_EQ (format::text (k.panelInfosFor (0, w)[2], 64), "-") << "PI does not read CURVE";
    EXPECT_TRUE (kick::bodyReads (kick::bodyPunch, 23));
    EXPECT_FALSE (kick::bodyReads (kick::bodyCircuit, 15));
}

TEST (Kick, FactoryPresets)
{
    Kick k;
    ASSERT_EQ (k.factoryPresetCount(), 44u);
    EXPECT_STREQ (k.factoryPresetName (0), "DEEP BOOM KICK");
    EXPECT_STREQ (k.factoryPresetName (40), "DARK SOFT BOOM KICK");
    EXPECT_STREQ (k.factoryPresetName (41), "BOOMY SOFT KICK");
    EXPECT_STREQ (k.factoryPresetName (42), "DEEP SHORT THUD KICK");
    EXPECT_STREQ (k.factoryPresetName (43), "SLOW KICK");
    EXPECT_STREQ (k.factoryPresetName (99), "SLOW KICK");

    struct Row
    {
        unsigned index;
        std::uint8_t pitch, curve, length, body, color, drive, tone, punch, bite, fall, tail, rise;
    };
    for (const Row& r : { Row { 41, 46, 30, 100, 100, 25, 80, 30, 48, 44, 63, 48, 64 }, Row { 42, 51, 20, 42, 95, 0, 20, 64, 46, 10, 87, 32, 64 },
                          Row { 43, 52, 40, 75, 90, 0, 72, 100, 98, 44, 100, 57, 112 } })
    {
        const Wide w = k.factoryPreset (r.index);
        Wide expected = k.wideDefaults();
        expected[0] = 120;
        expected[1] = r.pitch;
        expected[2] = r.curve;
        expected[3] = r.length;
        expected[4] = r.body;
        expected[5] = r.color;
        expected[6] = r.drive;
        expected[7] = r.tone;
        expected[9] = r.punch;
        expected[13] = r.bite;
        expected[19] = r.fall;
        expected[20] = r.tail;
        expected[23] = r.rise;
        EXPECT_EQ (w, expected) << r.index;
    }
    EXPECT_EQ (k.factoryPreset (44), k.factoryPreset (43));

    // The library kicks come back through the MONO adaptor close to their spec.
    for (unsigned i = 0; i < 41; ++i)
    {
        const monolith::Preset& preset = monolith::preset (i);
        const Wide w = k.factoryPreset (i);
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (w[0], 120);
        EXPECT_EQ (w[8], 27);
        EXPECT_EQ (w[16], (std::uint8_t) ((i + 1) ^ 64));
        EXPECT_EQ (w[4] > 95, preset.toneDecay);
        const monolith::Params want = monolith::paramsOfSpec (preset.spec, preset.toneDecay, preset.settings);
        const monolith::Params got = kick::monoParamsOf (w);
        const float tune = std::clamp (want.tune, 30.0f, 90.0f); // PITCH's range
        EXPECT_NEAR (got.tune, tune, tune * 0.005f) << "within a knob step";
        EXPECT_NEAR (got.punch, want.punch, want.punch * 0.02f + 1.0f);
        EXPECT_NEAR (got.decay, want.decay, want.decay * 0.06f) << "BODY has 31 steps for the tone-decay kicks";
        EXPECT_NEAR (got.boom, want.boom, 0.03f);
        EXPECT_NEAR (got.width, want.width, 0.005f);
        EXPECT_NEAR (got.drive, want.drive, 0.03f);
        EXPECT_EQ (got.toneDecay, want.toneDecay);
        EXPECT_EQ (got.sweep, want.sweep);
        if (want.length > 0.0f)
            EXPECT_NEAR (got.length + got.lengthFade, want.length + want.lengthFade, 0.04f * (want.length + want.lengthFade));
    }
}

TEST (Kick, RandomSoundsStayWithinTheirBounds)
{
    Kick k;
    Wide first, again;
    ASSERT_TRUE (k.randomiseWide (77u, first));
    ASSERT_TRUE (k.randomiseWide (77u, again));
    EXPECT_EQ (first, again);

    unsigned mono = 0;
    std::set<unsigned> models;
    for (unsigned seed = 0; seed < 600; ++seed)
    {
        Wide w;
        ASSERT_TRUE (k.randomiseWide (seed * 2654435761u, w));
        const float pitch = knobValue (k, 1, w[1]);
        const float length = knobValue (k, 3, w[3]);
        ASSERT_GE (pitch, 40.0f) << seed;
        ASSERT_LE (pitch, 65.0f) << seed;
        ASSERT_GE (length, 180.0f) << seed;
        ASSERT_LE (length, 900.0f) << seed;
        for (unsigned i = 0; i < 16; ++i)
            ASSERT_LE (w[i], 127) << seed;
        for (unsigned i = 19; i < kWideParams; ++i)
            ASSERT_EQ (w[i], 64) << seed << " " << i;
        const unsigned model = Kick::hitOf (w, 1.0f).bodyModel;
        models.insert (model);
        mono += model == kick::bodyMono ? 1u : 0u;
    }
    EXPECT_EQ (models.size(), 9u) << "every body model comes up";
    EXPECT_GT (mono, 30u);

    // The bounds hold whatever kick is sounding.
    for (std::uint8_t sounding : { 0, 127 })
    {
        Wide w = k.wideDefaults();
        w[1] = w[3] = sounding;
        k.triggerWide (w, 1.0f);
        Wide out;
        k.randomiseWide (5u, out);
        EXPECT_GE (knobValue (k, 1, out[1]), 40.0f);
        EXPECT_LE (knobValue (k, 1, out[1]), 65.0f);
        EXPECT_GE (knobValue (k, 3, out[3]), 180.0f);
        EXPECT_LE (knobValue (k, 3, out[3]), 900.0f);
    }
}

TEST (Kick, EnergyLeansAndRole)
{
    Kick k;
    EXPECT_EQ (k.roleHint(), RoleHint::Kick);
    EXPECT_FALSE (k.pitched());
    EXPECT_TRUE (k.tunedByNote());
    EXPECT_TRUE (k.takesFree());
    EXPECT_FALSE (k.sustains());

    struct Case
    {
        unsigned index;
        float low, high, floor;
    };
    for (const Case& c : { Case { 2, 0.0f, 0.15f, 0.0f }, Case { 3, 0.10f, -0.12f, 0.08f }, Case { 5, -0.35f, 0.35f, 0.0f },
                           Case { 6, -0.40f, 0.45f, 0.0f }, Case { 7, -0.25f, 0.0f, 0.0f }, Case { 9, -0.30f, 0.30f, 0.0f },
                           Case { 13, -0.40f, 0.45f, 0.0f } })
    {
        const energy::Lean lean = k.energyLean (c.index);
        EXPECT_FLOAT_EQ (lean.low, c.low) << c.index;
        EXPECT_FLOAT_EQ (lean.high, c.high) << c.index;
        EXPECT_FLOAT_EQ (lean.floor, c.floor) << c.index;
        EXPECT_FLOAT_EQ (lean.ceiling, 1.0f) << c.index;
    }
    for (unsigned i : { 0u, 1u, 8u, 16u, 19u, 20u, 23u, 24u, 25u, 100u })
        EXPECT_TRUE (k.energyLean (i).none()) << i;
    EXPECT_FALSE (k.energyLean (11).none()) << "attack DECAY leans by its name";
}

TEST (Kick, OwnVoicesAlternateOnRetrigger)
{
    Kick k;
    const Wide w = withModel (k, kPunch);
    k.triggerWide (w, 1.0f);
    EXPECT_EQ (k.currentVoice, 0u);
    render (k, 128);
    k.triggerWide (w, 1.0f);
    EXPECT_EQ (k.currentVoice, 1u);
    EXPECT_TRUE (k.voices[0].fading);
    EXPECT_FLOAT_EQ (k.voices[0].fadeRate, 1.0f / (0.004f * kRate));
    EXPECT_FALSE (k.voices[1].fading);

    render (k, 64); // within the first voice's fade
    k.triggerWide (w, 1.0f);
    EXPECT_EQ (k.currentVoice, 0u);
    EXPECT_FALSE (k.voices[0].fading);
    EXPECT_TRUE (k.voices[1].fading);
    render (k, 256);
    EXPECT_FALSE (k.voices[1].active);
    EXPECT_TRUE (k.voices[0].active);
}

TEST (Kick, SwitchingBetweenMonoAndTheOthersCrossfades)
{
    Kick k;
    k.triggerWide (withModel (k, kMono), 1.0f);
    render (k, 256);
    ASSERT_TRUE (k.mono.audible());
    k.triggerWide (withModel (k, kFm), 1.0f);
    EXPECT_TRUE (k.voices[k.currentVoice].active);
    EXPECT_TRUE (k.mono.voices[k.mono.last].fading);
    EXPECT_FLOAT_EQ (k.mono.voices[k.mono.last].fadeStep, 1.0f / (0.015f * kRate));

    render (k, 128);
    k.triggerWide (withModel (k, kMono), 1.0f);
    EXPECT_TRUE (k.voices[0].fading || ! k.voices[0].active);
    EXPECT_TRUE (k.voices[1].fading || ! k.voices[1].active);
}

TEST (Kick, EngineSlotsAlternateAndFadeOnRetrigger)
{
    Kick k;
    const Wide circuit = withModel (k, kCircuit);
    k.triggerWide (circuit, 1.0f);
    EXPECT_TRUE (k.slots[0][0].active);
    EXPECT_EQ (k.slots[0][0].length, (std::uint32_t) (Kick::hitOf (circuit, 1.0f).length * kRate));
    EXPECT_EQ (k.slots[0][0].fadeStart, k.slots[0][0].length * 3 / 4);
    EXPECT_FLOAT_EQ (k.slots[0][0].gain, 0.625f);
    EXPECT_GT (render (k, 2400).peak(), 0.1f) << "the CIRCUIT voice plays";

    k.triggerWide (circuit, 1.0f);
    EXPECT_EQ (k.currentSlot[0], 1u);
    EXPECT_TRUE (k.slots[0][1].active);
    EXPECT_FLOAT_EQ (k.slots[0][0].fadeRate, 1.0f / (0.004f * kRate));
    render (k, 192 + 2 * Kick::kChunk);
    EXPECT_FALSE (k.slots[0][0].active) << "stopped once its fade is over";

    // Another model fades the slots; MONO takes over.
    k.triggerWide (withModel (k, kMono), 1.0f);
    EXPECT_GT (k.slots[0][1].fadeRate, 0.0f);
    EXPECT_TRUE (k.mono.audible());

    // A slot ends at its LENGTH, with the shape's fall handed over to the mix.
    Kick shortKick;
    Wide w = withModel (shortKick, kCircuit);
    w[3] = 0;  // 60 ms
    w[20] = 20; // a tail: the shaped path
    shortKick.triggerWide (w, 1.0f);
    EXPECT_TRUE (shortKick.slots[0][0].shape.on);
    const Rendered r = render (shortKick, 9600, 64);
    EXPECT_TRUE (r.finite());
    EXPECT_FALSE (shortKick.slots[0][0].active);
    for (int block = 0; block < 100 && shortKick.audible(); ++block)
        render (shortKick, 4800);
    EXPECT_FALSE (shortKick.audible());
}

TEST (Kick, TailAtItsCentreChangesNothingWhateverFall)
{
    Kick a, b;
    Wide w = withModel (a, kPunch);
    w[19] = 0;
    a.triggerWide (w, kVelocity100);
    w[19] = 127;
    b.triggerWide (w, kVelocity100);
    const Rendered ra = render (a, 24000), rb = render (b, 24000);
    EXPECT_EQ (ra.left, rb.left);

    // With a tail the body falls: later output is quieter than without.
    Kick c;
    w[20] = 20;
    w[19] = 0;
    c.triggerWide (w, kVelocity100);
    const Rendered rc = render (c, 24000);
    auto energyAfter = [] (const Rendered& r, unsigned from)
    {
        double e = 0.0;
        for (unsigned i = from; i < r.left.size(); ++i)
            e += (double) r.left[i] * r.left[i];
        return e;
    };
    EXPECT_LT (energyAfter (rc, 4800), 0.2 * energyAfter (ra, 4800));
}

TEST (Kick, IdenticalHitsAreSampleIdentical)
{
    for (std::uint8_t model : { kPunch, kModal, kFm, kAdditive, kHybrid, kMono })
        for (std::uint8_t attack : { 0, 20, 40, 55, 73, 91, 120 })
        {
            Kick a, b;
            Wide w = withModel (a, model);
            w[8] = attack;
            a.triggerWide (w, 0.9f);
            b.triggerWide (w, 0.9f);
            const Rendered ra = render (a, 4096), rb = render (b, 4096, 100);
            ASSERT_EQ (ra.left, rb.left) << (int) model << " " << (int) attack;
            ASSERT_TRUE (ra.finite());
            ASSERT_GT (ra.peak(), 0.05f) << (int) model << " " << (int) attack;
        }
}

TEST (Kick, EveryBodyLandsOnItsPitch)
{
    // The body keeps oscillating at PITCH once the fall is over; an oscillator
    // that stalls or runs off shows here.
    for (std::uint8_t model : { kPunch, kModal, kFm, kAdditive, kHybrid, kMono, kCircuit, kVod })
    {
        Kick k;
        Wide w = withModel (k, model);
        w[3] = 100; // about 1.1 s long
        k.triggerWide (w, kVelocity100);
        const Rendered r = render (k, 24000);
        int first = -1, last = -1, crossings = 0;
        float peak = 0.0f;
        for (int i = 9600; i < 19200; ++i)
        {
            peak = std::max (peak, std::fabs (r.left[i]));
            if (r.left[i - 1] <= 0.0f && r.left[i] > 0.0f)
            {
                first = first < 0 ? i : first;
                last = i;
                ++crossings;
            }
        }
        ASSERT_GT (crossings, 2) << (int) model;
        const float hz = (float) (crossings - 1) * kRate / (float) (last - first);
        EXPECT_NEAR (hz, 50.0f, 2.5f) << (int) model;
        EXPECT_GT (peak, 0.1f) << (int) model;
    }
}

TEST (Kick, RiseBelowTheCentreStartsTheBodyLate)
{
    for (std::uint8_t model : { kPunch, kMono })
    {
        auto front = [model] (std::uint8_t rise)
        {
            Kick k;
            Wide w = withModel (k, model);
            w[9] = 0; // no attack, knock or click
            w[23] = rise;
            k.triggerWide (w, kVelocity100);
            const Rendered r = render (k, 1200);
            double e = 0.0;
            for (float x : r.left)
                e += (double) x * x;
            return e;
        };
        // LATE 40ms: nothing of the body in the first 25 ms.
        EXPECT_LT (front (0), 0.01 * front (64)) << (int) model;
    }
}

TEST (Kick, OutputStaysBelowOneAndFinite)
{
    // A hot kick: full drive and punch, the loudest velocity, retriggered fast.
    float loudest = 0.0f;
    bool limited = false;
    for (std::uint8_t model : { kPunch, kModal, kFm, kAdditive, kHybrid, kMono, kCircuit, kVod, kPi })
    {
        Kick k;
        Wide w = withModel (k, model);
        w[4] = w[6] = w[9] = w[12] = w[13] = 127;
        w[7] = 127;
        for (int hit = 0; hit < 6; ++hit)
        {
            k.triggerWide (w, 1.0f);
            const Rendered r = render (k, 700, 333);
            ASSERT_TRUE (r.finite()) << (int) model;
            loudest = std::max (loudest, r.peak());
            limited = limited || r.peak() > 0.75f;
        }
    }
    EXPECT_LT (loudest, 1.0f);
    EXPECT_TRUE (limited) << "the soft limit was reached at all";

    // Random settings, random velocities, odd block sizes, note offsets and free amounts.
    std::uint32_t x = 0x1234567u;
    auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
    for (int round = 0; round < 60; ++round)
    {
        Kick k;
        k.setSampleRate (round % 3 == 0 ? 44100.0f : (round % 3 == 1 ? 96000.0f : 22050.0f));
        k.setNoteOffset ((float) (int) (next() % 49) - 24.0f);
        k.setFree ((next() % 100) / 99.0f, next());
        Wide w;
        if (round % 2 == 0)
            for (auto& b : w)
                b = (std::uint8_t) (next() % 256);
        else
            k.randomiseWide (next(), w);
        k.triggerWide (w, (next() % 130) / 100.0f);
        const Rendered r = render (k, 6000, 1 + next() % 700);
        ASSERT_TRUE (r.finite()) << round;
        ASSERT_LT (r.peak(), 1.0f) << round;
        w[5] = (std::uint8_t) (next() % 128);
        k.setWideParamsWhileSounding (w);
        ASSERT_TRUE (render (k, 2000).finite()) << round;
    }
}

TEST (Kick, SilenceAndRest)
{
    Kick k;
    for (std::uint8_t model : { kPunch, kMono })
    {
        k.triggerWide (withModel (k, model), 1.0f);
        render (k, 1000);
        k.silence();
        render (k, (unsigned) (0.0025f * kRate));
        EXPECT_FALSE (k.voices[0].active || k.voices[1].active) << (int) model;
        EXPECT_EQ (k.mono.voicesSounding(), 0u) << (int) model;
        // What is left is the DC blockers settling.
        const Rendered tail = render (k, 4800);
        EXPECT_LT (tail.peak(), 0.1f) << (int) model;
        float end = 0.0f;
        for (unsigned i = 4320; i < 4800; ++i)
            end = std::max (end, std::fabs (tail.left[i]));
        EXPECT_LT (end, 0.01f) << (int) model;
        for (int block = 0; block < 200 && k.audible(); ++block)
            render (k, 4800);
        EXPECT_FALSE (k.audible()) << (int) model;
    }

    // At rest, render leaves the buffers alone and only counts the time.
    const auto before = k.sinceTrigger;
    std::vector<float> left (300, 0.25f), right (300, -0.25f);
    k.render (left.data(), right.data(), 300);
    for (unsigned i = 0; i < 300; ++i)
    {
        ASSERT_EQ (left[i], 0.25f);
        ASSERT_EQ (right[i], -0.25f);
    }
    EXPECT_EQ (k.sinceTrigger, before + 300);
}

TEST (Kick, VoiceView)
{
    Kick k;
    k.setNote (48);
    Machine::VoiceView view;
    ASSERT_TRUE (k.voiceView (view));
    EXPECT_EQ (view.sounding, 0u);
    EXPECT_EQ (view.stage, 0);

    Wide w = withModel (k, kPunch);
    k.triggerWide (w, 0.5f);
    render (k, 240);
    ASSERT_TRUE (k.voiceView (view));
    EXPECT_EQ (view.sounding, 1u);
    EXPECT_EQ (view.note, 48);
    EXPECT_FLOAT_EQ (view.pitch, 48.0f);
    EXPECT_FLOAT_EQ (view.velocity, 0.5f);
    EXPECT_NEAR (view.age, 0.005f, 1e-6f);
    EXPECT_EQ (view.stage, 1);
    EXPECT_GT (view.level, 0.0f);
    EXPECT_EQ (view.values[0], (float) kick::bodyPunch);
    EXPECT_NEAR (view.values[2], 0.42f, 0.001f);
    EXPECT_NEAR (view.values[3], 50.0f, 0.05f);
    render (k, 480);
    k.voiceView (view);
    EXPECT_EQ (view.stage, 2);

    // The note offset moves the hit's pitch.
    k.setNoteOffset (12.0f);
    k.triggerWide (w, 0.5f);
    EXPECT_NEAR (k.lastHit.pitch, 100.0f, 0.1f);
}

TEST (Kick, EngineSlotsTakeTheirKnobsFromTheWideArray)
{
    Kick k;
    Wide w = k.wideDefaults();
    for (unsigned e = 0; e < Kick::kEngines; ++e)
    {
        const Knobs8 knobs = k.engineParams (e, w);
        for (std::uint8_t v : knobs)
            EXPECT_LE (v, 127) << e;
    }
    const Knobs8 circuit = k.engineParams (0, w);
    EXPECT_EQ (circuit[1], w[4]);
    EXPECT_EQ (circuit[2], w[9]);
    EXPECT_EQ (circuit[6], 95) << "TONE 64 maps to 95";
    w[7] = 0;
    EXPECT_EQ (k.engineParams (0, w)[6], 32);
    w[7] = 127;
    EXPECT_EQ (k.engineParams (0, w)[6], 127);
    EXPECT_EQ (k.engineParams (2, w)[3], 0) << "PI's fourth knob is 127 - TONE";
    EXPECT_EQ (k.engineParams (1, w)[7], w[15]);

    Knobs8 none;
    none.fill (64);
    EXPECT_EQ (k.engineParams (7, w), none);
}

TEST (Kick, TriggerAndRenderDoNotAllocate)
{
    Kick k;
    k.setSampleRate (44100.0f);
    k.setFree (0.8f, 99u);
    std::vector<float> left (512), right (512);
    std::vector<Wide> hits;
    for (std::uint8_t model : { kCircuit, kPunch, kModal, kFm, kAdditive, kHybrid, kVod, kPi, kMono })
    {
        Wide w = withModel (k, model);
        w[20] = 20;  // a tail, so the shapes run
        w[23] = 100; // a rise
        w[24] = 30;  // a glide
        hits.push_back (w);
        w[23] = 10; // a late start
        hits.push_back (w);
    }

    const auto before = kavrotest::allocations();
    for (const Wide& w : hits)
    {
        k.triggerWide (w, 0.9f);
        for (int block = 0; block < 4; ++block)
            k.render (left.data(), right.data(), 512);
        k.setWideParamsWhileSounding (w);
        k.render (left.data(), right.data(), 512);
    }
    k.silence();
    k.render (left.data(), right.data(), 512);
    EXPECT_EQ (kavrotest::allocations(), before);
}

TEST (Kick, TheFactoryMakesIt)
{
    auto m = createMachine (2801, 0);
    ASSERT_NE (m, nullptr);
    EXPECT_STREQ (m->name(), "KICK");
    EXPECT_NE (dynamic_cast<Kick*> (m.get()), nullptr);
    EXPECT_EQ (m->factoryPresetCount(), 44u);
    EXPECT_EQ (m->defaults()[0], 7);
}
