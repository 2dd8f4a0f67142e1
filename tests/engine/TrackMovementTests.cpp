#include "TrackTestMachines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace tracktest;
using engine::Track;
using engine::movement::Movement;
using engine::movement::Spec;
using engine::movement::Store;
namespace mv = engine::movement;

constexpr double kPi = std::numbers::pi;

Movement lfo (float amount, float tilt = 0.0f, float shape = 0.0f)
{
    Movement m;
    m.active = 1;
    m.amount = amount;
    m.tilt = tilt;
    m.shape = shape;
    return m;
}

Movement envelope (float amount, float decay, float tilt = 0.0f)
{
    Movement m = lfo (amount, tilt);
    m.kind = 1;
    m.decay = decay;
    return m;
}

// A track with a movement store of its own, at track index 2.
struct Fixture
{
    Fixture (Kind kind = wide) : track (makeTrack (kind)), store (std::make_unique<Store>())
    {
        track->movements = store.get();
        track->index = 2;
        track->trigBoard = &board;
    }
    std::unique_ptr<Track> track;
    std::unique_ptr<Store> store;
    engine::TrigBoard board;
};

TEST (MovementShapes, LfoSineIsSkewedByTiltAndMixedTowardRampOrRandom)
{
    for (double w : { 0.0, 0.1, 0.25, 0.6, 0.9 })
    {
        EXPECT_NEAR (mv::lfoShape (w, 0.0f, 0.0f, 1), std::sin (2 * kPi * w), 1e-6) << w;
        EXPECT_FLOAT_EQ (mv::lfoShape (w + 3.0, 2.0f, 0.0f, 1), mv::lfoShape (w, 0.95f, 0.0f, 1)) << "tilt 2 acts as 0.95";
        const double skewed = std::sin (2 * kPi * w + 0.5 * std::sin (2 * kPi * w));
        EXPECT_NEAR (mv::lfoShape (w, 0.5f, 0.0f, 1), skewed, 1e-6) << w;
    }
    // The ramp ends in a short cosine fall from 1 to -1 and starts at -1 for any tilt.
    const double w = 0.999;
    const double fall = std::cos ((w - 511.0 / 512.0) * kPi * 512.0);
    EXPECT_NEAR (mv::lfoShape (w, 0.0f, 1.0f, 1), fall, 1e-5);
    EXPECT_LT (mv::lfoShape (w, 0.0f, 1.0f, 1), 1.0f);
    EXPECT_GT (mv::lfoShape (w, 0.0f, 1.0f, 1), -1.0f);
    for (float tilt : { -0.9f, 0.0f, 0.4f, 0.95f })
        EXPECT_FLOAT_EQ (mv::lfoShape (0.0, tilt, 1.0f, 1), -1.0f) << tilt;
    EXPECT_NEAR (mv::lfoShape (0.5 * 511.0 / 512.0, 0.0f, 1.0f, 1), 0.0, 1e-6) << "the straight ramp crosses 0 half way";
    EXPECT_NEAR (mv::lfoShape (0.3, 0.0f, 0.5f, 1), 0.5 * std::sin (2 * kPi * 0.3) + 0.5 * (2 * 0.3 / (511.0 / 512.0) - 1), 1e-5);

    // The random shape repeats for the same position, tilt and seed, stays in range and varies with the seed.
    int differ = 0;
    for (int i = 0; i < 40; ++i)
    {
        const double p = i * 0.173;
        const float a = mv::lfoShape (p, 0.3f, -1.0f, 77);
        EXPECT_EQ (a, mv::randomShape (p, 0.3f, 77));
        EXPECT_EQ (a, mv::lfoShape (p, 0.3f, -1.0f, 77));
        EXPECT_GE (a, -1.0f);
        EXPECT_LE (a, 1.0f);
        differ += a != mv::lfoShape (p, 0.3f, -1.0f, 78) ? 1 : 0;
    }
    EXPECT_GT (differ, 30);
}

TEST (MovementShapes, EnvelopeDecaysOverItsLengthAndIsSilentBeforeItsTrigger)
{
    EXPECT_EQ (mv::envelopeShape (-1.0, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (mv::envelopeShape (0.0, 1.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (mv::envelopeShape (0.5, 1.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (mv::envelopeShape (0.03125, 0.0f, 0.0f), 0.5f) << "decay 0 runs over 0.0625 beats";
    EXPECT_FLOAT_EQ (mv::envelopeShape (0.0625, 0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (mv::envelopeShape (0.5, 1.0f, 1.0f), 1.0f - (float) std::pow (0.5, 7.0)) << "positive tilt rises";

    const Spec s;
    EXPECT_EQ (mv::offset (envelope (1.0f, 1.0f), s, -1.0, 0.0f, 0.5f), 0.0f) << "no trigger yet";
}

TEST (MovementShapes, DepthIsScaledToTheKnobsUnitAndByTheScale)
{
    // At the LFO's peak (a quarter cycle) with tilt 0.
    const Movement full = lfo (1.0f);
    const Spec half;                              // plain knob: half its travel
    const Spec semis { 2, 12.0f, 48.0f };         // a -24..24 semitone knob
    EXPECT_NEAR (mv::offset (full, half, 0.25, 0.0f, 0.5f), 0.5f, 1e-6);
    EXPECT_NEAR (mv::offset (full, semis, 0.25, 0.0f, 0.5f), 0.25f, 1e-6) << "12 / 48 of the travel";
    EXPECT_EQ (mv::offset (full, half, 0.25, -1.0f, 0.5f), 0.0f) << "scale -1 silences";
    EXPECT_NEAR (mv::offset (full, half, 0.25, -0.5f, 0.5f), 0.25f, 1e-6);
    EXPECT_NEAR (0.3f + mv::offset (full, half, 0.25, 1.0f, 0.3f), 1.0f, 1e-6) << "scale 1 lands on the knob's top";
    EXPECT_NEAR (0.3f + mv::offset (lfo (-1.0f), half, 0.25, 1.0f, 0.3f), 0.0f, 1e-6) << "and a negative depth on its bottom";
    EXPECT_EQ (mv::offset (full, Spec { 6, 1.0f, 1.0f }, 0.25, 0.0f, 0.5f), 0.0f) << "kind 6 does not move";
    EXPECT_EQ (mv::offset (lfo (0.00005f), half, 0.25, 0.0f, 0.5f), 0.0f) << "too shallow to count";

    engine::ParamInfo hz { .unit = engine::ParamUnit::Hertz, .min = 20.0f, .max = 20480.0f };
    EXPECT_EQ (mv::specFor (hz).kind, 3);
    EXPECT_FLOAT_EQ (mv::specFor (hz).range, 10.0f);
    engine::ParamInfo db { .unit = engine::ParamUnit::Decibels, .min = -60.0f, .max = 6.0f, .curve = engine::ParamCurve::Linear };
    EXPECT_EQ (mv::specFor (db).kind, 4);
    EXPECT_FLOAT_EQ (mv::specFor (db).range, 66.0f);
    engine::ParamInfo pct { .unit = engine::ParamUnit::Percent, .min = 0.0f, .max = 100.0f };
    EXPECT_EQ (mv::specFor (pct).kind, 0);
    EXPECT_EQ (mv::specFor (pct).amount, 0.5f);
    EXPECT_EQ (mv::specFor (pct).range, 1.0f);
}

TEST (MovementStore, PackedWordsKeepTheFieldsAndEntriesGetTheirSeeds)
{
    Movement m = lfo (-0.5f, 0.25f, 0.75f);
    m.phase = 0.25f;
    m.length = 5;
    m.decay = 2.0f;
    m.trigger = 3;
    m.stopMuted = 1;
    m.fast = 1;
    m.rate = 2.0f + 61444.0f / 65535.0f;
    const Movement u = Store::unpack (Store::pack (m));
    EXPECT_EQ (u.active, 1);
    EXPECT_NEAR (u.amount, -0.5f, 0.002f);
    EXPECT_NEAR (u.tilt, 0.25f, 0.01f);
    EXPECT_NEAR (u.shape, 0.75f, 0.01f);
    EXPECT_NEAR (u.phase, 0.25f, 0.01f);
    EXPECT_EQ (u.length, 5);
    EXPECT_FLOAT_EQ (u.decay, 2.0f);
    EXPECT_EQ (u.trigger, 3);
    EXPECT_EQ (u.stopMuted, 1);
    EXPECT_EQ (u.fast, 1);
    EXPECT_EQ (std::lround ((u.rate - 2.0f) * 65535.0f), 61444);
    EXPECT_EQ (Store::unpack (0).active, 0);

    auto store = std::make_unique<Store>();
    store->setLfo (2, 9, 4, m);
    store->setEnvelope (2, 9, 4, envelope (0.5f, 1.0f));
    EXPECT_EQ (store->activeCount, 2u);
    const auto both = store->both (2, 9, 4);
    EXPECT_EQ (both.lfo.kind, 0);
    EXPECT_EQ (both.envelope.kind, 1);
    EXPECT_EQ (both.envelope.fast, 0);
    EXPECT_EQ (both.lfo.metaRow, 9);
    EXPECT_EQ (both.lfo.metaSlot, 4);

    // fin((o + 1) x 0x9E3779B1 ^ (r + 1) x 0x85EBCA77 ^ (s + 1) x 0xC2B2AE3D)
    std::uint32_t x = (3u * 0x9E3779B1u) ^ (10u * 0x85EBCA77u) ^ (5u * 0xC2B2AE3Du);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    EXPECT_EQ (both.lfo.seed, x);
    EXPECT_EQ (both.envelope.seed, x);
    EXPECT_EQ (store->metaBoth (2, 9, 4, mv::Target::depth).lfo.seed, x ^ 0x51ED27u);
    EXPECT_EQ (store->metaBoth (2, 9, 4, mv::Target::speed).envelope.seed, x ^ 0x147B49Cu);

    for (auto bad : { std::array<unsigned, 3> { 9, 0, 0 }, { 0, 132, 0 }, { 0, 0, 8 } })
    {
        const auto meta = store->metaBoth (bad[0], bad[1], bad[2], mv::Target::depth);
        EXPECT_EQ (meta.lfo.active, 0);
        EXPECT_EQ (meta.lfo.length, 3);
        EXPECT_EQ (meta.lfo.metaRow, 0xFFFF);
        EXPECT_EQ (meta.envelope.kind, 1);
        EXPECT_EQ (meta.envelope.seed, 0u);
        EXPECT_EQ (store->both (bad[0], bad[1], bad[2]).lfo.active, 0);
    }
    store->clear();
    EXPECT_EQ (store->activeCount, 0u);
}

TEST (MovementStore, KnobRowsAndSlots)
{
    struct Case
    {
        unsigned wide, row, slot;
    };
    const Case cases[] = { { 0, 0, 0 }, { 7, 0, 7 }, { 8, 8, 0 }, { 103, 19, 7 }, { 104, 104, 0 }, { 327, 131, 7 } };
    for (const Case& c : cases)
    {
        EXPECT_EQ (mv::rowOf (c.wide), c.row) << c.wide;
        EXPECT_EQ (mv::slotOf (c.wide), c.slot) << c.wide;
        EXPECT_EQ (mv::wideOf (c.row, c.slot), (int) c.wide) << c.wide;
    }
    EXPECT_EQ (mv::wideOf (5, 0), -1);
    EXPECT_EQ (mv::wideOf (20, 0), -1);
    EXPECT_EQ (mv::wideOf (0, 8), -1);
}

TEST (MovementCurves, CurvesPlayFromTheBankWhileTheirHandleIsCurrent)
{
    auto& bank = mv::curve::Bank::instance();
    mv::curve::Shape ramp; // 0 at x 0, 1 at x 1
    ramp.nodes[1].y = 1.0f;
    const std::uint32_t handle = bank.replace (901, ramp);
    ASSERT_NE (handle, 0u);

    Movement c;
    c.active = 1;
    c.amount = 1.0f;
    c.curveId = handle;
    c.curveLength = 11; // 72/96 of a bar: 3 beats at 4 beats per bar
    EXPECT_NEAR (mv::curveValue (c, 1.5, -1.0f, 4.0, 120.0, -1.0f), 0.5f, 1e-4) << "FREE mode runs on the clock";
    EXPECT_NEAR (mv::curveValue (c, 4.5, -1.0f, 4.0, 120.0, -1.0f), 0.5f, 1e-4) << "and wraps";
    EXPECT_EQ (mv::curveBeats (200, 4.0), 3072.0 / 96.0 * 4.0) << "lengths beyond the table take its last entry";

    c.curveMode = 1; // NOTE
    EXPECT_EQ (mv::curveValue (c, 9.0, -1.0f, 4.0, 120.0, -1.0f), 0.0f) << "before its trig";
    EXPECT_NEAR (mv::curveValue (c, 9.0, 0.75f, 4.0, 120.0, -1.0f), 0.25f, 1e-4);
    EXPECT_NEAR (mv::curveValue (c, 9.0, 30.0f, 4.0, 120.0, -1.0f), 1.0f, 1e-4) << "held at its end";

    // Replacing the entry makes the old handle stale: it reads nothing.
    const std::uint32_t next = bank.replace (901, ramp);
    EXPECT_NE (next, handle);
    EXPECT_EQ (mv::curveValue (c, 9.0, 0.75f, 4.0, 120.0, -1.0f), 0.0f);
    c.curveId = next;
    EXPECT_NEAR (mv::curveValue (c, 9.0, 0.75f, 4.0, 120.0, -1.0f), 0.25f, 1e-4);
    c.curveId = 0;
    EXPECT_EQ (mv::curveValue (c, 9.0, 0.75f, 4.0, 120.0, -1.0f), 0.0f);

    // Stores count the handles they keep and give them back when they go.
    {
        auto store = std::make_unique<Store>();
        c.curveId = next;
        store->setCurve (0, 0, 0, c);
        store->setCurve (1, 0, 0, c);
        EXPECT_EQ (bank.refs (901), 2u);
        EXPECT_EQ (Store::unpackCurve (store->curveWord (1, 0, 0)).curveId, next);
    }
    EXPECT_EQ (bank.refs (901), 0u);
}

TEST (MovementCurves, LoopsReleasesAndSteps)
{
    using mv::curve::Play;
    mv::curve::Shape s;
    s.count = 4;
    s.nodes[0] = { 0.0f, 0.0f };
    s.nodes[1] = { 0.25f, 1.0f };
    s.nodes[2] = { 0.5f, -1.0f };
    s.nodes[3] = { 1.0f, 0.5f };
    s.loopStart = 1;
    s.loopEnd = 2;
    s.releaseNode = 2;

    const Play note { 1, 0, 0, 0.0f };
    EXPECT_NEAR (mv::curve::heldValue (s, note, 0.125, 0.0f), 0.5f, 1e-6);
    EXPECT_NEAR (mv::curve::heldValue (s, note, 3.0, 0.0f), 0.5f, 1e-6) << "held at its end";

    const Play looped { 1, 1, 0, 0.0f };
    EXPECT_NEAR (mv::curve::heldValue (s, looped, 0.625, 0.0f), 0.0f, 1e-6) << "x 0.625 loops back to 0.375";
    EXPECT_NEAR (mv::curve::heldValue (s, looped, 0.7, 0.0f), -0.6f, 1e-6);
    EXPECT_NEAR (mv::curve::xAt (s, looped, 0.625, -1.0), 0.375, 1e-9);

    const Play release { 1, 0, 1, 0.0f };
    EXPECT_NEAR (mv::curve::heldValue (s, release, 0.9, 0.0f), -1.0f, 1e-6) << "waits at the release node";
    EXPECT_NEAR (mv::curve::xAt (s, release, 0.95, 0.8), 0.65, 1e-9) << "runs on from the release node after the key";
    EXPECT_NEAR (mv::curve::valueAt (s, release, 0.95, 0.8, 0.0f), -1.0f + 1.5f * 0.3f, 1e-5);
    EXPECT_EQ (mv::curve::xAt (s, release, -0.1, -1.0), -1.0);

    mv::curve::Shape step;
    step.nodes[0] = { 0.0f, 0.0f, 0.0f, mv::curve::stepped };
    step.nodes[1] = { 1.0f, 1.0f };
    EXPECT_EQ (mv::curve::lineAt (step, 0.5f, 0.1f), 0.0f);
    EXPECT_NEAR (mv::curve::lineAt (step, 0.95f, 0.1f), 0.5f, 1e-6) << "the step is eased over the smoothing";
    EXPECT_EQ (mv::curve::lineAt (step, 1.0f, 0.1f), 1.0f);
}

TEST (TrackMovement, AnimatedKnobsFollowTheirMovements)
{
    Fixture f;
    Track& t = *f.track;
    f.store->setLfo (2, 0, 4, lfo (0.8f)); // knob 4, a plain knob: 0.4 of its travel
    t.position = 8.0 * 4.0 * 0.25; // a quarter of the default 8-bar cycle
    t.barBeats = 4.0;
    EXPECT_TRUE (t.movementActive());
    EXPECT_TRUE (t.movingParams().test (4));
    EXPECT_EQ (t.movingParams().count(), 1u);
    EXPECT_EQ (t.animatedParam (4), 115) << "64 + 0.4 x 127";
    t.position = 8.0 * 4.0 * 0.75;
    EXPECT_EQ (t.animatedParam (4), 13);
    EXPECT_EQ (t.effectiveWide (true)[4], 13);
    EXPECT_EQ (t.animatedParam (5), 64);

    f.store->setLfo (2, 0, 2, lfo (1.0f)); // the choice knob
    EXPECT_EQ (t.animatedParam (2), 64) << "choice knobs never move";

    // A lock rides under the movement.
    auto locks = engine::Locks {};
    locks.fill (-1);
    locks[4] = 20;
    t.locks = locks;
    t.locksActive = 1;
    EXPECT_EQ (t.effectiveWide (true)[4], t.animatedFrom (4, 20));
    EXPECT_EQ (t.effectiveWide (false)[4], 13);

    // The LFO scale bends the depth.
    t.lfoScale = -1.0f;
    EXPECT_EQ (t.animatedParam (4), 64);
}

TEST (TrackMovement, EnvelopesFollowTheirSourceTrackOnTheTrigBoard)
{
    Fixture f;
    Track& t = *f.track;
    Movement own = envelope (1.0f, 4.0f);
    EXPECT_EQ (t.movementPositionFor (own), -1.0) << "not triggered yet";
    t.position = 10.0;
    t.triggerNote (60, 0.8f, 1.0f, 1.0f, false);
    t.position = 11.0;
    EXPECT_DOUBLE_EQ (t.movementPositionFor (own), 1.0);
    EXPECT_EQ (f.board.trigAt[2], 10.0);
    EXPECT_EQ (f.board.noteTrigMarked[2], 1);

    Movement other = own;
    other.trigger = 6; // track 5
    EXPECT_EQ (t.movementPositionFor (other), -1.0);
    f.board.trigAt[5] = 9.5;
    f.board.trigMarked[5] = 1;
    EXPECT_DOUBLE_EQ (t.movementPositionFor (other), 1.5);
    other.stopMuted = 1;
    EXPECT_EQ (t.movementPositionFor (other), -1.0) << "only note trigs count";
    f.board.noteTrigAt[5] = 8.0;
    f.board.noteTrigMarked[5] = 1;
    EXPECT_DOUBLE_EQ (t.movementPositionFor (other), 3.0);

    // While a block's history is on, the newest trig at or before the position counts.
    f.board.historyOn = 1;
    auto& h = f.board.history[1];
    h.beforeAt[5] = 7.0;
    h.beforeMarked[5] = 1;
    h.times[5][0] = 10.5;
    h.times[5][1] = 11.5;
    h.count[5] = 2;
    EXPECT_DOUBLE_EQ (t.movementPositionFor (other), 0.5);
    t.position = 10.2;
    EXPECT_NEAR (t.movementPositionFor (other), 3.2, 1e-6) << "before the block's first trig: the entry before the block";
    h.beforeMarked[5] = 0;
    EXPECT_EQ (t.movementPositionFor (other), -1.0);
}

TEST (TrackMovement, MetaMovementsShiftDepthAndSpeed)
{
    Fixture f;
    Track& t = *f.track;
    t.barBeats = 4.0;
    t.position = 8.0; // the default meta LFO (8 bars) at a quarter cycle: its peak
    f.store->setLfo (2, 0, 4, lfo (0.5f));
    Movement meta = lfo (0.5f);
    f.store->setMetaLfo (mv::Target::depth, 2, 0, 4, meta);
    EXPECT_EQ (f.store->metaCount, 1u);
    const auto both = f.store->metaBoth (2, 0, 4, mv::Target::depth);
    EXPECT_NEAR (t.metaOffsetOf (both), 0.5f, 1e-3);

    // The depth 0.5 becomes 1 at the meta peak; the knob (at the LFO's own peak) reaches the top.
    EXPECT_EQ (t.animatedParam (4), 127);

    // A depth that only the meta movement gives still counts as moving.
    f.store->setLfo (2, 0, 5, lfo (0.0f));
    f.store->setMetaLfo (mv::Target::depth, 2, 0, 5, meta);
    EXPECT_TRUE (t.movingParams().test (5));

    // A speed meta movement adds phase to the LFO as the clock runs.
    f.store->setMetaLfo (mv::Target::speed, 2, 0, 4, meta);
    t.advanceMetaSpeeds (8.0);
    t.advanceMetaSpeeds (8.5);
    EXPECT_EQ (t.metaPhasesLive, 1);
    EXPECT_GT (t.metaPhases[0][4], 0.0);
    const double before = t.metaPhases[0][4];
    t.advanceMetaSpeeds (20.0); // a jump: phases start again
    EXPECT_EQ (t.metaPhases[0][4], 0.0);
    EXPECT_GT (before, 0.0);
}
} // namespace
