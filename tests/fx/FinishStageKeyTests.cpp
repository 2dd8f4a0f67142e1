// The finish compressor's key: a hand-over to another track that waits for the
// compressor to have heard the key, and the way back.

#include "FinishStageRig.h"
#include "fx/finish/FinishStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace qv::fx::finish;
using finishtest::frontWith;
using finishtest::noiseOf;
using finishtest::StageRig;

namespace
{
constexpr double kRate = 48000.0;
constexpr std::size_t kSwitch = 4800; // the SC change, on a control block boundary

// Kick-like hits: a 60 Hz burst decaying over 80 ms, every half second from a start.
std::vector<float> hitsFrom (std::size_t start, std::size_t total)
{
    std::vector<float> out (total, 0.0f);
    for (std::size_t at = start; at < total; at += 24000)
        for (std::size_t i = 0; i < 9600 && at + i < total; ++i)
            out[at + i] = 0.9f * std::exp (-static_cast<float> (i) / 3840.0f)
                          * static_cast<float> (std::sin (2.0 * finishtest::kPi * 60.0 * static_cast<double> (i) / kRate));
    return out;
}

struct Timeline
{
    std::optional<std::size_t> fadeStarts, fadeEnds;
    bool everFading = false;
    bool keyedAtEnd = false;
};

// Runs the stage in 8-sample blocks with SC switched to `sc` at kSwitch and
// notes when the compressors' crossfade starts and ends.
Timeline runSwitch (StageRig& rig, Front before, Front after, std::size_t total)
{
    const auto own = noiseOf (total, 0.3f);
    std::vector<float> l (8), r (8);
    Timeline t;
    rig.set (before);
    for (std::size_t at = 0; at + 8 <= total; at += 8)
    {
        if (at == kSwitch)
            rig.set (after);
        rig.run (own.data() + at, own.data() + at, l.data(), r.data(), 8);
        const auto& pair = rig.stage->compressors;
        if (at >= kSwitch)
        {
            t.everFading = t.everFading || pair.fading;
            if (! t.fadeStarts && pair.fading && pair.fade > 0.0f)
                t.fadeStarts = at;
            if (t.fadeStarts && ! t.fadeEnds && ! pair.fading)
                t.fadeEnds = at;
        }
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
    }
    t.keyedAtEnd = rig.stage->keyed;
    return t;
}

std::size_t delayOf (DynamicsModel model, float attackKnob, float times)
{
    return static_cast<std::size_t> (
        std::floor (std::clamp (attackMs (model, attackKnob) * times, 20.0f, 120.0f) * 0.001f * static_cast<float> (kRate)));
}
} // namespace

TEST (FinishStageKey, HandOverWaitsForTheAttackAndTheFirstHitThenCrossfades)
{
    struct Case
    {
        const char* what;
        float type;           // front TYPE (compressor model)
        float attack;         // front ATTACK
        bool keyPresent;
        std::size_t firstHit; // samples after the switch; 0 = the key stays silent
        float times;          // the attack multiple of the wait
    };
    const std::size_t never = 0;
    const Case cases[] = {
        { "GLUE, hit after 400 ms", 0.0f, 0.723f, true, 19200, 3.0f },
        { "GLUE, silent key: waits 1.25 s", 0.0f, 0.723f, true, never, 3.0f },
        { "GRAB, fast attack: at least 20 ms", 3.0f, 0.0f, true, never, 3.0f },
        { "MB, silent key: six times the attack", 6.0f, 0.9f, true, never, 6.0f },
        { "absent track: stays unkeyed", 0.0f, 0.723f, false, never, 3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::size_t total = kSwitch + 96000;
        const auto key = c.firstHit != never ? hitsFrom (kSwitch + c.firstHit, total) : std::vector<float> (total, 0.0f);
        StageRig rig (defaultFront());
        if (c.keyPresent)
            rig.key (3, &key);
        const Front before = frontWith ({ { 6, 0.8f }, { 9, c.type }, { 10, c.attack } });
        Front after = before;
        after[8] = 3.0f;
        const Timeline t = runSwitch (rig, before, after, total);

        if (! c.keyPresent)
        {
            EXPECT_FALSE (t.everFading);
            EXPECT_FALSE (t.keyedAtEnd);
            EXPECT_EQ (rig.stage->keyedShown, 0.0f);
            continue;
        }
        const auto model = static_cast<DynamicsModel> (static_cast<unsigned> (c.type));
        const std::size_t delay = delayOf (model, c.attack, c.times);
        EXPECT_GE (delay, 960u);
        EXPECT_LE (delay, 5760u);
        ASSERT_TRUE (t.fadeStarts.has_value());
        ASSERT_TRUE (t.fadeEnds.has_value());
        const std::size_t expected = c.firstHit != never ? kSwitch + c.firstHit : kSwitch + delay + 60000;
        EXPECT_GE (*t.fadeStarts + 8, expected);
        EXPECT_LE (*t.fadeStarts, expected + (c.firstHit != never ? 480u : 8u));
        EXPECT_NEAR (static_cast<double> (*t.fadeEnds - *t.fadeStarts), 1440.0, 16.0) << "a 30 ms crossfade";
        EXPECT_TRUE (t.keyedAtEnd);
        EXPECT_EQ (rig.stage->keyedShown, 1.0f);
        EXPECT_FALSE (rig.stage->handingOver);
    }
}

TEST (FinishStageKey, BackToTheTrackItselfAtOnceAndReturnWarm)
{
    const std::size_t total = kSwitch + 48000;
    const auto key = hitsFrom (0, 3 * total);
    StageRig rig (defaultFront());
    rig.key (3, &key);
    const Front keyed = frontWith ({ { 6, 0.8f }, { 8, 3.0f } });
    Front own = keyed;
    own[8] = 0.0f;

    // Keyed from the start: no hand-over at all.
    Timeline t = runSwitch (rig, keyed, keyed, kSwitch);
    EXPECT_TRUE (rig.stage->keyed);
    EXPECT_FALSE (t.everFading);
    EXPECT_LT (rig.stage->keyedDb, -3.0f) << "the key ducks the track";

    // SC back to OFF: the self listener takes over in 30 ms with no waiting;
    // the old key stays in the key listener's ears.
    rig.at = 0;
    rig.stage->reset();
    t = runSwitch (rig, keyed, own, total);
    ASSERT_TRUE (t.fadeStarts.has_value());
    EXPECT_LE (*t.fadeStarts, kSwitch + 8);
    EXPECT_NEAR (static_cast<double> (*t.fadeEnds - *t.fadeStarts), 1440.0, 16.0);
    EXPECT_FALSE (rig.stage->keyed);
    EXPECT_EQ (rig.stage->listenSource, 3u);

    // And back to the key it listened to ahead: again without waiting.
    rig.at = 0;
    const auto ownNoise = noiseOf (total, 0.3f);
    std::vector<float> l (8), r (8);
    rig.set (keyed);
    std::optional<std::size_t> ends;
    for (std::size_t at = 0; at + 8 <= 4800; at += 8)
    {
        rig.run (ownNoise.data() + at, ownNoise.data() + at, l.data(), r.data(), 8);
        if (! ends && ! rig.stage->compressors.fading)
            ends = at;
    }
    ASSERT_TRUE (ends.has_value());
    EXPECT_NEAR (static_cast<double> (*ends), 1440.0, 16.0);
    EXPECT_TRUE (rig.stage->keyed);
    EXPECT_EQ (rig.stage->listenSource, 0u);
}

TEST (FinishStageKey, KeyListeningGoesOnWhileTheChainIsIdle)
{
    const auto key = hitsFrom (0, 96000);
    StageRig rig (frontWith ({ { 6, 0.8f }, { 8, 3.0f } }));
    rig.key (3, &key);
    std::vector<float> quiet (256, 0.0f), l (256), r (256);
    rig.run (quiet.data(), quiet.data(), l.data(), r.data(), 256);
    ASSERT_TRUE (rig.stage->keyed);
    const std::uint32_t counter = rig.stage->controlCounter;
    for (int b = 0; b < 99; ++b) // 24750 samples: not a multiple of 8
        rig.listen (250);
    EXPECT_NE (rig.stage->controlCounter, counter) << "control updates go on";
    EXPECT_LT (rig.stage->compressors.now().meterReductionDb, -1.0f) << "the compressor heard the key";
    EXPECT_TRUE (rig.stage->view.empty());
}
