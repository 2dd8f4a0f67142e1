#include "FinishTestSupport.h"
#include "fx/finish/Dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace qv::fx::finish;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

Dynamics makeDynamics (DynamicsModel model, DynamicsControls c, double rate = kRate)
{
    Dynamics d;
    d.prepare (rate);
    d.setModel (model);
    d.setControls (c);
    return d;
}

float ratioOf (const Dynamics& d) { return 1.0f / (1.0f - d.slope); }

// Renders a stereo signal through d, listening to itself; returns the left output.
std::vector<float> render (Dynamics& d, const std::vector<float>& in)
{
    std::vector<float> out (in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        float l = in[i], r = in[i];
        d.tick (l, r, in[i], in[i]);
        out[i] = l;
    }
    return out;
}
} // namespace

TEST (FinishDynamics, ModelRatiosFollowTheirLaws)
{
    struct Case
    {
        DynamicsModel model;
        float amount;
        float ratio;
    };
    const Case cases[] = {
        { DynamicsModel::GLUE, 0.5f, 2.6f },  { DynamicsModel::GLUE, 1.0f, 6.0f },
        { DynamicsModel::GLUE, 0.25f, 1.8f }, { DynamicsModel::PUNCH, 1.0f, 20.0f },
        { DynamicsModel::PUMP, 1.0f, 30.0f }, { DynamicsModel::LEVEL, 1.0f, 4.0f },
        { DynamicsModel::THICK, 1.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        DynamicsControls controls;
        controls.amount = c.amount;
        const Dynamics d = makeDynamics (c.model, controls);
        EXPECT_NEAR (ratioOf (d), c.ratio, 1e-3f * c.ratio) << nameOf (c.model) << " at " << c.amount;
    }

    // GLUE's two laws meet at 0.5 without a step.
    DynamicsControls below, above;
    below.amount = 0.4999f;
    above.amount = 0.5001f;
    EXPECT_NEAR (ratioOf (makeDynamics (DynamicsModel::GLUE, below)), ratioOf (makeDynamics (DynamicsModel::GLUE, above)), 2e-3f);

    // Amount 0 is no compression at all.
    const Dynamics off = makeDynamics (DynamicsModel::PUNCH, DynamicsControls {});
    EXPECT_EQ (off.slope, 0.0f);
    EXPECT_EQ (off.staticReduction (20.0f), 0.0f);
}

TEST (FinishDynamics, FeedbackModelsLimitTheirCoefficients)
{
    // At a low rate the fastest attacks would make a detector that sees its own
    // output unstable; feedback models hold both coefficients under 0.9 / ratio.
    struct Case
    {
        DynamicsModel model;
        bool feedback;
    };
    const Case cases[] = { { DynamicsModel::GLUE, true },   { DynamicsModel::GRAB, true },  { DynamicsModel::THICK, true },
                           { DynamicsModel::PUNCH, false }, { DynamicsModel::SNAP, false }, { DynamicsModel::PUMP, false } };
    const double rate = 4000.0;
    for (const auto& c : cases)
    {
        DynamicsControls controls;
        controls.amount = 1.0f;
        controls.attack = 0.0f;
        controls.release = 0.0f;
        const Dynamics d = makeDynamics (c.model, controls, rate);
        const float limit = 0.9f / ratioOf (d);
        const float unlimited = 1.0f - std::exp (-1.0f / (attackMs (c.model, 0.0f) / 1000.0f * static_cast<float> (rate)));
        EXPECT_EQ (d.feedback, c.feedback) << nameOf (c.model);
        if (c.feedback)
        {
            ASSERT_GT (unlimited, limit) << nameOf (c.model) << ": the case must exercise the limit";
            EXPECT_NEAR (d.attackCoef, limit, 1e-5f) << nameOf (c.model);
            EXPECT_LE (d.releaseCoef, limit + 1e-6f) << nameOf (c.model);
        }
        else
        {
            EXPECT_NEAR (d.attackCoef, unlimited, 1e-5f) << nameOf (c.model);
        }

        // Keyed, the detector listens elsewhere and there is no loop to limit.
        controls.keyed = true;
        const Dynamics keyed = makeDynamics (c.model, controls, rate);
        EXPECT_FALSE (keyed.feedback) << nameOf (c.model);
    }
}

TEST (FinishDynamics, KnobLawsAndNames)
{
    EXPECT_EQ (keyedDepthDb (0.0f), 0.0f);
    EXPECT_NEAR (keyedDepthDb (1e-6f), 3.0f, 1e-3f);
    EXPECT_NEAR (keyedDepthDb (1.0f), 24.0f, 1e-4f);
    EXPECT_NEAR (keyedDepthDb (2.0f), 24.0f, 1e-4f);
    EXPECT_EQ (keyedDepthDb (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    float previous = 0.0f;
    for (int i = 1; i <= 100; ++i)
    {
        const float v = keyedDepthDb (i / 100.0f);
        EXPECT_GT (v, previous);
        EXPECT_GE (v, 3.0f);
        EXPECT_LE (v, 24.0f + 1e-4f);
        previous = v;
    }

    // The keyed depth is scaled per model.
    DynamicsControls controls;
    controls.amount = 1.0f;
    EXPECT_NEAR (makeDynamics (DynamicsModel::GLUE, controls).keyedDepth, 24.0f * 0.6f, 1e-4f);
    EXPECT_NEAR (makeDynamics (DynamicsModel::GRAB, controls).keyedDepth, 24.0f * 0.85f, 1e-4f);
    EXPECT_NEAR (makeDynamics (DynamicsModel::PUMP, controls).keyedDepth, 24.0f, 1e-4f);

    struct Ends
    {
        DynamicsModel model;
        float attack0, attack1, release0, release1;
    };
    const Ends ends[] = { { DynamicsModel::GLUE, 0.3f, 100.0f, 50.0f, 2000.0f },
                          { DynamicsModel::PUNCH, 0.05f, 30.0f, 20.0f, 700.0f },
                          { DynamicsModel::THICK, 1.0f, 120.0f, 80.0f, 3000.0f },
                          { DynamicsModel::PUMP, 0.1f, 10.0f, 30.0f, 1000.0f } };
    for (const auto& e : ends)
    {
        EXPECT_NEAR (attackMs (e.model, -1.0f), e.attack0, 1e-4f * e.attack1);
        EXPECT_NEAR (attackMs (e.model, 1.0f), e.attack1, 1e-4f * e.attack1);
        EXPECT_NEAR (releaseMs (e.model, 0.0f), e.release0, 1e-4f * e.release1);
        EXPECT_NEAR (releaseMs (e.model, 5.0f), e.release1, 1e-4f * e.release1);
    }
    EXPECT_EQ (attackMs (static_cast<DynamicsModel> (9), 0.5f), 10.0f);
    EXPECT_EQ (releaseMs (static_cast<DynamicsModel> (9), 0.5f), 200.0f);
    EXPECT_EQ (nameOf (DynamicsModel::MB), "MB");
    EXPECT_EQ (nameOf (static_cast<DynamicsModel> (8)), "");
    EXPECT_EQ (pumpDivisionName (0.0f), "1/16");
    EXPECT_EQ (pumpDivisionName (0.5f), "1/4");
    EXPECT_EQ (pumpDivisionName (1.0f), "1/1");
    EXPECT_EQ (pumpDivisionBeats (0.99f), 4.0f);
    EXPECT_EQ (pumpDivisionBeats (0.3f), 0.75f);

    Dynamics d;
    d.setModel (static_cast<DynamicsModel> (12));
    EXPECT_EQ (d.model, DynamicsModel::GLUE);
}

TEST (FinishDynamics, StaticCurveHasASoftKneeAndItsFullSlopeAbove)
{
    DynamicsControls controls;
    controls.amount = 1.0f;
    controls.character = 0.0f;
    const Dynamics glue = makeDynamics (DynamicsModel::GLUE, controls);
    const float W = glue.kneeDb; // 14 dB at character 0
    ASSERT_NEAR (W, 14.0f, 1e-5f);
    const float T = glue.thresholdDb;
    EXPECT_EQ (glue.staticReduction (T - W / 2.0f - 0.01f), 0.0f);
    EXPECT_NEAR (glue.staticReduction (T + 20.0f), -glue.slope * 20.0f, 1e-4f);
    // Continuous at both ends of the knee.
    for (float edge : { T - W / 2.0f, T + W / 2.0f })
        EXPECT_NEAR (glue.staticReduction (edge - 1e-3f), glue.staticReduction (edge + 1e-3f), 3e-3f);

    const Dynamics thick = makeDynamics (DynamicsModel::THICK, controls);
    const float z = 10.0f;
    EXPECT_EQ (thick.staticReduction (thick.thresholdDb), 0.0f);
    EXPECT_NEAR (thick.staticReduction (thick.thresholdDb + z), -thick.slope * z * z / (z + 20.0f), 1e-4f);
}

TEST (FinishDynamics, NothingToDoIsBitExactAndRestsAtZero)
{
    Noise noise;
    std::vector<float> in (9600);
    for (auto& v : in)
        v = noise.next (0.9f);

    // Amount 0: every follower rests at exactly 0 dB and the signal passes as it came.
    for (int m = 0; m < 8; ++m)
    {
        if (static_cast<DynamicsModel> (m) == DynamicsModel::MB)
            continue;
        Dynamics d = makeDynamics (static_cast<DynamicsModel> (m), DynamicsControls {});
        const auto out = render (d, in);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i]) << nameOf (d.model) << " at " << i;
        EXPECT_EQ (d.reductionDb, 0.0f);
        EXPECT_EQ (d.makeupDb, 0.0f);
        EXPECT_EQ (d.matchTargetDb(), 0.0f);
    }

    // Mix 0: compressed hard, but none of it is heard.
    for (int m = 0; m < 8; ++m)
    {
        if (static_cast<DynamicsModel> (m) == DynamicsModel::MB)
            continue;
        DynamicsControls controls;
        controls.amount = 1.0f;
        controls.character = 1.0f;
        controls.mix = 0.0f;
        Dynamics d = makeDynamics (static_cast<DynamicsModel> (m), controls);
        const auto out = render (d, in);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i]) << nameOf (d.model) << " at " << i;
        EXPECT_LT (d.meterReductionDb, -1.0f) << nameOf (d.model);
    }
}

TEST (FinishDynamics, CompressesAndLearnsItsMakeup)
{
    // A steady sine well over the threshold: the gain settles near the static
    // curve's reduction, the make-up starts from the static estimate and after
    // a second of learning gives back the measured loss.
    const auto in = sine (220.0, kRate, static_cast<std::size_t> (1.5 * kRate), 0.5);
    for (auto model : { DynamicsModel::GLUE, DynamicsModel::PUNCH, DynamicsModel::LEVEL, DynamicsModel::GRAB,
                        DynamicsModel::THICK, DynamicsModel::SNAP })
    {
        DynamicsControls controls;
        controls.amount = 0.8f;
        controls.attack = 0.2f;
        controls.release = 0.2f;
        Dynamics d = makeDynamics (model, controls);
        EXPECT_EQ (d.makeupDb, d.staticMakeupDb) << nameOf (model);
        EXPECT_GT (d.staticMakeupDb, 0.0f) << nameOf (model);

        const auto out = render (d, in);
        ASSERT_TRUE (allFinite (out)) << nameOf (model);
        const std::size_t tail = in.size() - 9600;
        EXPECT_LT (d.meterReductionDb, -2.0f) << nameOf (model);
        const double loss = 10.0 * std::log10 (d.inPower / d.outPower);
        EXPECT_NEAR (d.makeupDb, loss, 0.5) << nameOf (model);
        // What went in comes out at about the same level: colour, not volume.
        EXPECT_NEAR (toDb (rms (out, tail) / rms (in, tail)), 0.0, 1.0) << nameOf (model);
    }
}

TEST (FinishDynamics, TurningTheAmountMovesTheMakeupTargetAtOnce)
{
    const auto in = sine (330.0, kRate, static_cast<std::size_t> (kRate), 0.4);
    DynamicsControls controls;
    controls.amount = 0.3f;
    Dynamics d = makeDynamics (DynamicsModel::GLUE, controls);
    render (d, in);

    const float before = d.matchTargetDb();
    const float estimateBefore = d.estimateDb();
    controls.amount = 0.9f;
    d.setControls (controls);
    const float predicted = d.estimateDb() - estimateBefore;
    ASSERT_GT (predicted, 1.0f);
    EXPECT_GT (d.pendingBoost, 0.0);
    EXPECT_EQ (d.pendingCut, 0.0);
    // The next sample's walk takes the pending boost into the target.
    float l = in[0], r = in[0];
    d.tick (l, r, l, r);
    EXPECT_NEAR (d.matchTargetDb() - before, predicted, 0.5f);

    // Down again: the predicted fall is parked as a pending cut.
    render (d, in);
    controls.amount = 0.2f;
    d.setControls (controls);
    EXPECT_LT (d.pendingCut, 0.0);
    EXPECT_GE (d.pendingCut, -0.95);
    EXPECT_LT (d.slope, d.slopeSmooth);
}

TEST (FinishDynamics, HandOverCarriesTheMakeupToAnotherModel)
{
    const auto in = sine (330.0, kRate, static_cast<std::size_t> (kRate), 0.4);
    DynamicsControls controls;
    controls.amount = 0.7f;
    Dynamics giver = makeDynamics (DynamicsModel::GLUE, controls);
    render (giver, in);

    Dynamics receiver;
    receiver.prepare (kRate);
    receiver.setModel (DynamicsModel::PUNCH);
    receiver.seed (giver.meterReductionDb);
    receiver.takeMakeupFrom (giver);
    EXPECT_TRUE (receiver.carriedEstimateValid);
    EXPECT_EQ (receiver.lastAmount, -1.0f);
    EXPECT_EQ (receiver.carriedEstimateDb, giver.estimateDb());
    receiver.setControls (controls);

    // Nothing is relearned: the make-up stays where it was, and the new curve's
    // difference is folded into the pending corrections.
    EXPECT_EQ (receiver.makeupDb, giver.makeupDb);
    EXPECT_FALSE (receiver.carriedEstimateValid);
    const float d = receiver.estimateDb() - giver.estimateDb();
    if (d > 0.0f)
    {
        EXPECT_NEAR (10.0 * std::log10 (1.0 + receiver.pendingBoost) - 10.0 * std::log10 (1.0 + giver.pendingBoost), d, 0.05);
    }
    else
    {
        EXPECT_LT (receiver.pendingCut, giver.pendingCut + 1e-9);
    }
    EXPECT_EQ (receiver.reductionDb, std::min (giver.meterReductionDb, 0.0f));
}

TEST (FinishDynamics, KeyedDuckFollowsTheKeyAgainstItsRecentPeak)
{
    DynamicsControls controls;
    controls.amount = 1.0f;
    controls.keyed = true;
    for (auto model : { DynamicsModel::GLUE, DynamicsModel::PUNCH, DynamicsModel::SNAP })
    {
        Dynamics d = makeDynamics (model, controls);
        d.keyPeakMemory = 0.5f;
        struct Case
        {
            float belowPeakDb;
            float share; // of the full depth
        };
        const float e = model == DynamicsModel::GLUE ? 1.5f : model == DynamicsModel::PUNCH ? 0.7f : 1.0f;
        const Case cases[] = { { 0.0f, 1.0f }, { 10.0f, 0.0f }, { 20.0f, 0.0f }, { 5.0f, std::pow (0.5f, e) } };
        for (const auto& c : cases)
        {
            d.keyFast = 0.5f * std::pow (10.0f, -c.belowPeakDb / 20.0f);
            EXPECT_NEAR (d.keyedTarget(), -d.keyedDepth * c.share, 1e-3f) << nameOf (model) << " " << c.belowPeakDb;
        }
    }
}

TEST (FinishDynamics, KeyIsNotHeardInItsFirstTenthsOfASecond)
{
    DynamicsControls controls;
    controls.amount = 0.6f;
    controls.keyed = true;
    Dynamics d = makeDynamics (DynamicsModel::GLUE, controls);
    const std::size_t period = static_cast<std::size_t> (0.05 * kRate);
    std::size_t heardAt = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t> (0.5 * kRate) && heardAt == 0; ++i)
    {
        const float key = i % period < 24 ? 1.0f : 0.0f;
        float l = 0.1f, r = 0.1f;
        d.tick (l, r, key, key);
        if (d.keyHeard)
            heardAt = i;
    }
    ASSERT_NE (heardAt, 0u);
    EXPECT_GT (heardAt, static_cast<std::size_t> (0.15 * kRate));
    EXPECT_LT (heardAt, static_cast<std::size_t> (0.15 * kRate) + period);
}

TEST (FinishDynamics, KeyedPumpTriggersAtMostOncePer40ms)
{
    // Two clicks on the key. A hit lasts while the key's fast envelope stands
    // above its slow one, so a second click inside 40 ms either is swallowed or
    // fires as soon as the 40 ms have passed, never sooner.
    const auto minimumGap = static_cast<std::size_t> (0.04 * kRate);
    struct Case
    {
        double spacingMs;
        int triggers;
    };
    const Case cases[] = { { 20.0, 1 }, { 45.0, 2 }, { 100.0, 2 }, { 39.0, -1 }, { 30.0, -1 } };
    for (const auto& c : cases)
    {
        DynamicsControls controls;
        controls.amount = 1.0f;
        controls.attack = 0.0f;
        controls.release = 1.0f;
        controls.keyed = true;
        Dynamics d = makeDynamics (DynamicsModel::PUMP, controls);
        const std::size_t first = static_cast<std::size_t> (0.2 * kRate);
        const std::size_t second = first + static_cast<std::size_t> (c.spacingMs / 1000.0 * kRate);
        std::vector<std::size_t> triggers;
        for (std::size_t i = 0; i < second + 4800; ++i)
        {
            const bool click = (i >= first && i < first + 24) || (i >= second && i < second + 24);
            float l = 0.2f, r = 0.2f;
            const float key = click ? 1.0f : 0.0f;
            d.tick (l, r, key, key);
            if (d.pumpPhase == 1) // just triggered
                triggers.push_back (i);
        }
        ASSERT_FALSE (triggers.empty());
        EXPECT_EQ (triggers.front(), first) << c.spacingMs << " ms apart";
        if (c.triggers > 0)
        {
            EXPECT_EQ (static_cast<int> (triggers.size()), c.triggers) << c.spacingMs << " ms apart";
        }
        for (std::size_t t = 1; t < triggers.size(); ++t)
            EXPECT_GT (triggers[t] - triggers[t - 1], minimumGap) << c.spacingMs << " ms apart";
    }
}

TEST (FinishDynamics, KeyedPumpLetsGoWithin85PercentOfItsNote)
{
    DynamicsControls controls;
    controls.amount = 1.0f;
    controls.attack = 0.0f;
    controls.release = 1.0f; // a whole note: 4 beats
    controls.character = 0.0f;
    controls.keyed = true;
    controls.secondsPerBeat = 0.25f;
    Dynamics d = makeDynamics (DynamicsModel::PUMP, controls);
    const std::size_t click = static_cast<std::size_t> (0.2 * kRate);
    const double note = 4.0 * 0.25 * kRate;
    float deepest = 0.0f;
    for (std::size_t i = 0; i < click + static_cast<std::size_t> (0.9 * note); ++i)
    {
        const float key = (i >= click && i < click + 24) ? 1.0f : 0.0f;
        float l = 0.2f, r = 0.2f;
        d.tick (l, r, key, key);
        ASSERT_TRUE (std::isfinite (l));
        deepest = std::min (deepest, d.reductionDb);
        const double since = static_cast<double> (i) - static_cast<double> (click);
        if (since > 0.5 * note && since < 0.8 * note)
        {
            ASSERT_LT (d.reductionDb, -0.01f) << since;
        }
        if (since > 0.85 * note + 2.0)
        {
            ASSERT_EQ (d.reductionDb, 0.0f) << since;
        }
    }
    EXPECT_NEAR (deepest, -24.0f, 0.01f);
}

TEST (FinishDynamics, MultibandAtRestIsAnAllPass)
{
    // Amount 0: the three bands sum back to an all-pass, so every frequency
    // keeps its level, across both crossovers.
    for (double hz : { 60.0, 150.0, 700.0, 3200.0, 9000.0 })
    {
        Dynamics d = makeDynamics (DynamicsModel::MB, DynamicsControls {});
        const auto in = sine (hz, kRate, 24000, 0.5);
        const auto out = render (d, in);
        ASSERT_TRUE (allFinite (out));
        EXPECT_NEAR (toDb (rms (out, 12000) / rms (in, 12000)), 0.0, 0.02) << hz << " Hz";
    }

    // Mix 0 on full settings is the very same all-pass: gains and make-up at 0 dB.
    Noise noise;
    std::vector<float> in (9600);
    for (auto& v : in)
        v = noise.next (0.8f);
    Dynamics rest = makeDynamics (DynamicsModel::MB, DynamicsControls {});
    DynamicsControls hard;
    hard.amount = 1.0f;
    hard.character = 1.0f;
    hard.mix = 0.0f;
    Dynamics unheard = makeDynamics (DynamicsModel::MB, hard);
    const auto a = render (rest, in);
    const auto b = render (unheard, in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

TEST (FinishDynamics, MultibandLiftsQuietBandsButNotSilence)
{
    DynamicsControls controls;
    controls.amount = 1.0f;
    controls.character = 1.0f;
    controls.release = 0.0f;
    Dynamics d = makeDynamics (DynamicsModel::MB, controls);
    ASSERT_NEAR (d.upwardAmount, 0.75f, 1e-6f);
    ASSERT_NEAR (d.upwardThresholdDb, -34.0f, 1e-5f);

    struct Case
    {
        float levelDb;
        float liftDb;
    };
    const Case cases[] = {
        { -54.0f, 20.0f * 0.75f },                    // 20 dB under the upward threshold
        { -75.0f, 0.75f * 30.0f * (9.0f / 18.0f) },   // the lift fades out toward -84 dB
        { -90.0f, 0.0f },                             // noise and silence are not raised
    };
    for (const auto& c : cases)
    {
        Dynamics::Band band;
        for (int i = 0; i < 200000; ++i)
            d.reduceBand (band, c.levelDb, 1.0f);
        EXPECT_NEAR (band.reductionDb, c.liftDb, 2e-3f) << c.levelDb;
    }

    // On a quiet signal the meter shows no lift, while the net reduction does.
    const auto in = sine (1000.0, kRate, 24000, 0.003);
    const auto out = render (d, in);
    ASSERT_TRUE (allFinite (out));
    EXPECT_EQ (d.meterReductionDb, 0.0f);
    EXPECT_LT (d.bandReductionDb, -1.0f);
    EXPECT_GT (rms (out, 12000), rms (in, 12000));
}

TEST (FinishDynamics, EveryModelStaysFiniteOnHardMaterial)
{
    Noise noise (99);
    for (int m = 0; m < 8; ++m)
        for (bool keyed : { false, true })
            for (float knob : { 0.0f, 1.0f })
            {
                DynamicsControls controls;
                controls.amount = 1.0f;
                controls.attack = knob;
                controls.release = 1.0f - knob;
                controls.character = knob;
                controls.keyed = keyed;
                controls.keyHighPass = knob > 0.5f;
                controls.keyHighPassHz = 120.0f;
                Dynamics d = makeDynamics (static_cast<DynamicsModel> (m), controls);
                for (int i = 0; i < 12000; ++i)
                {
                    // Loud bursts, then silence.
                    const float level = i < 6000 ? ((i / 400) % 2 ? 6.0f : 0.01f) : 0.0f;
                    float l = noise.next (level), r = noise.next (level);
                    const float key = (i % 2400) < 100 ? noise.next (4.0f) : 0.0f;
                    d.tick (l, r, keyed ? key : l, keyed ? key : r);
                    ASSERT_TRUE (std::isfinite (l) && std::isfinite (r))
                        << nameOf (d.model) << (keyed ? " keyed" : "") << " at " << i;
                }
                EXPECT_TRUE (std::isfinite (d.makeupDb));
                EXPECT_TRUE (std::isfinite (d.estimateDb()));
            }
}
