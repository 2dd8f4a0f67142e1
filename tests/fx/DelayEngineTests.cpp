// The delay engine: its rings and setup, the control step's times and
// coefficients, the per-sample path (echoes where they belong, sleep and
// wake, stereo placement, bad samples) and the loop character's pieces.

#include "AllocCounter.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace qv::fx::delay;

constexpr double kRate = 48000.0;

std::unique_ptr<Engine> preparedEngine (Model model, double rate = kRate)
{
    auto e = std::make_unique<Engine>();
    e->prepare (rate, 5.0);
    Parameters p;
    p.model = model;
    e->setModel (model);
    e->setParameters (p);
    e->reset();
    return e;
}

// Sets knobs on a prepared engine and snaps them in (as the pool does for a fresh engine).
void apply (Engine& e, Parameters p)
{
    p.model = e.model;
    e.setParameters (p);
    e.reset();
}

struct Rendered
{
    std::vector<float> left, right;
};

// Runs a stereo input through the engine in 256-frame pieces.
Rendered run (Engine& e, const std::vector<float>& inL, const std::vector<float>& inR, bool accepting = true)
{
    Rendered out { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
    for (std::size_t o = 0; o < inL.size(); o += 256)
    {
        const auto n = static_cast<unsigned> (std::min<std::size_t> (256, inL.size() - o));
        e.process (inL.data() + o, inR.data() + o, out.left.data() + o, out.right.data() + o, n, accepting, nullptr,
                   nullptr);
    }
    return out;
}

std::size_t loudest (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

TEST (DelayEngine, PrepareSizesEveryRing)
{
    struct Case
    {
        double rate;
        std::size_t main, allpass, smear, spread, history;
    };
    const Case cases[] = {
        { 44100.0, 220504, 3532, 8192, 886, 13845 },
        { 48000.0, 240004, 3844, 8192, 964, 15064 },
        { 96000.0, 480004, 7684, 16384, 1924, 30064 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Engine e;
        e.prepare (c.rate, 5.0);
        for (const auto& line : e.lines)
        {
            EXPECT_EQ (line.line.buffer.size(), c.main);
            for (const auto& a : line.diffusers)
                EXPECT_EQ (a.buffer.size(), c.allpass);
            EXPECT_EQ (line.smear.size(), c.smear);
            EXPECT_FLOAT_EQ (line.reader.fadeSamples, static_cast<float> (0.015 * c.rate));
        }
        EXPECT_EQ (e.spreadLine.buffer.size(), c.spread);
        EXPECT_EQ (e.history.size(), c.history);
        EXPECT_TRUE (e.quiet()) << "a fresh engine is idle";
    }
    Engine slow;
    slow.prepare (8000.0, 5.0);
    EXPECT_FLOAT_EQ (slow.inputGateCoef, static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * 8000.0))));
}

TEST (DelayEngine, ResetPutsTheLinesAtTheKnobTimes)
{
    auto e = preparedEngine (Model::ECHO);
    EXPECT_DOUBLE_EQ (e->lines[0].delay, 36000.0) << "1/4D at 120 BPM";
    EXPECT_DOUBLE_EQ (e->lines[1].delay, 36000.0) << "SIDE 0: the right line follows";
    Parameters p;
    p.side = 1.0f;
    p.tempo = 60.0f;
    apply (*e, p);
    EXPECT_DOUBLE_EQ (e->lines[0].delay, 72000.0);
    // SIDE 1 is 2/1: 8 s at 60 BPM, longer than the ring, so the line stops at its end.
    EXPECT_DOUBLE_EQ (e->lines[1].delay, 240004.0 - 12.0);
}

TEST (DelayEngine, ControlStepTimes)
{
    struct Case
    {
        Model model;
        float time, tempo, side, stereo;
        double left, right;
    };
    const double r = kRate;
    const Case cases[] = {
        // 1/4D at 120 BPM, less the interpolation offset of the plain models.
        { Model::ECHO, 0.7346154f, 120.0f, 0.0f, 0.5f, 36000.0 - 2.84, 36000.0 - 2.84 },
        { Model::SPACE, 0.7346154f, 120.0f, 0.0f, 0.5f, 36000.0 - 6.84, 36000.0 - 6.84 },
        { Model::PHASE, 0.7346154f, 120.0f, 0.0f, 0.5f, 36000.0, 36000.0 },
        // PITCH makes room for its grains.
        { Model::PITCH, 0.7346154f, 120.0f, 0.0f, 0.5f, 36000.0 - 0.025 * r - 2.84, 36000.0 - 0.025 * r - 2.84 },
        // 2/1 at 20 BPM is 24 s: halved three times to fit a 5 s ring.
        { Model::SLITHER, 1.0f, 20.0f, 0.0f, 0.5f, 3.0 * r, 3.0 * r },
        // A free time and a SIDE division of 1/4 (cell 12 of 27).
        { Model::HOLLOW, 0.2f, 120.0f, 12.5f / 27.0f, 0.5f, 0.003 * r, 0.5 * r },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.model));
        auto e = preparedEngine (c.model);
        Parameters p;
        p.knobs[1] = c.time;
        p.knobs[3] = c.stereo;
        p.tempo = c.tempo;
        p.side = c.side;
        apply (*e, p);
        e->updateControl();
        EXPECT_NEAR (e->targetDelay[0], c.left, 0.01);
        EXPECT_NEAR (e->targetDelay[1], c.right, 0.01);
    }
}

TEST (DelayEngine, TimeHysteresisInTheControlStep)
{
    auto e = preparedEngine (Model::ECHO);
    Parameters p;
    const auto knob = [] (double s) { return static_cast<float> (0.4 + s / 26.0 * 0.6); };
    p.knobs[1] = knob (14.5);
    apply (*e, p);
    e->updateControl();
    EXPECT_EQ (e->division, 14);
    p.knobs[1] = knob (13.85);
    e->setParameters (p);
    e->updateControl();
    EXPECT_EQ (e->division, 14) << "14 stays while 13.8 <= s < 15.2";
    p.knobs[1] = knob (13.75);
    e->setParameters (p);
    e->updateControl();
    EXPECT_EQ (e->division, 13);
}

TEST (DelayEngine, ControlStepCoefficients)
{
    {
        auto e = preparedEngine (Model::ECHO);
        Parameters p;
        p.knobs[2] = 0.95f;
        apply (*e, p);
        e->updateControl();
        const double a = std::min (0.45 * kRate, 19000.0);
        const double corner = a * std::sqrt (7000.0 / a);
        EXPECT_NEAR (e->lines[0].dampCoef, std::exp (-2.0 * 3.14159265358979 * corner / kRate), 1e-6);
    }
    {
        auto e = preparedEngine (Model::PITCH);
        Parameters p;
        p.knobs[4] = 0.5f;
        p.knobs[6] = 0.0f;
        apply (*e, p);
        e->updateControl();
        EXPECT_FLOAT_EQ (e->pitchUp, 1.0f);
        EXPECT_FLOAT_EQ (e->pitchDown, 1.0f);
    }
    {
        // STEREO 0.5 with a 1 s time spreads the right output by 4 ms; 0 and 1 not at all.
        for (const float stereo : { 0.0f, 0.5f, 1.0f })
        {
            auto e = preparedEngine (Model::ECHO);
            Parameters p;
            p.knobs[1] = 0.4f + 11.5f / 26.0f * 0.6f; // 1/4: 0.5 s; use 60 BPM for 1 s
            p.tempo = 60.0f;
            p.knobs[3] = stereo;
            apply (*e, p);
            e->updateControl();
            EXPECT_NEAR (e->spreadTarget, stereo == 0.5f ? 0.004 * kRate : 0.0, 0.01) << stereo;
        }
    }
    {
        auto e = preparedEngine (Model::SPACE);
        Parameters p;
        p.knobs[4] = 0.0f; // head 1 only
        apply (*e, p);
        EXPECT_EQ (e->heads[0].value, 1.0f);
        EXPECT_EQ (e->heads[2].value, 0.0f);
        p.knobs[4] = 1.0f;
        e->setParameters (p);
        e->updateControl();
        EXPECT_EQ (e->heads[2].target, 1.0f);
        EXPECT_NEAR (e->spaceK, 0.9090909f, 1e-6f);
    }
}

// An impulse with feedback comes back once per delay time, each repeat quieter.
TEST (DelayEngine, EveryModelRepeatsAnImpulseAtItsTime)
{
    const Model models[] = { Model::ECHO,   Model::BRIGADE, Model::TAPE,  Model::SLITHER, Model::PHASE,
                             Model::HOLLOW, Model::ELASTIC, Model::PITCH, Model::SPACE,   Model::DELAY };
    for (const Model m : models)
    {
        SCOPED_TRACE (modelName (m));
        auto e = preparedEngine (m);
        Parameters p;
        p.knobs[0] = 1.0f / 3.0f; // full send
        p.knobs[1] = 0.4f + 8.5f / 26.0f * 0.6f; // 1/8: 0.25 s at 120 BPM
        p.knobs[2] = 0.5f;
        p.knobs[3] = 0.5f;
        for (unsigned k = 4; k < (m == Model::DELAY ? kKnobs : 8u); ++k)
            p.knobs[k] = knobDefault (m, k);
        p.knobs[4] = m == Model::PITCH ? 0.5f : p.knobs[4];
        p.knobs[4] = m == Model::SPACE ? 0.36f : p.knobs[4]; // head 3 alone: the full time
        p.knobs[7] = m == Model::SPACE ? 0.0f : p.knobs[7]; // no noise
        apply (*e, p);

        const std::size_t period = 12000, total = 5 * period;
        std::vector<float> in (total, 0.0f);
        for (std::size_t i = 0; i < 4; ++i)
            in[i] = 0.8f; // a short click
        const Rendered out = run (*e, in, in);

        float previous = 1e9f;
        for (std::size_t k = 1; k <= 2; ++k)
        {
            const std::size_t at = k * period;
            // The repeat's peak sits near k delay times (the loop's filters smear it a little).
            const std::size_t peak = loudest (out.left, at - 1200, at + 3000);
            const float level = std::abs (out.left[peak]);
            EXPECT_GT (level, 1e-3f) << "repeat " << k;
            EXPECT_LT (level, previous) << "repeat " << k;
            previous = level;
            EXPECT_NEAR (static_cast<double> (peak), static_cast<double> (at), m == Model::PITCH ? 1300.0 : 700.0)
                << "repeat " << k;
        }
        // Between the burst and the first repeat the wet output is silent.
        for (std::size_t i = 2000; i < period - 1300; ++i)
            ASSERT_LT (std::abs (out.left[i]), 1e-4f) << i;
        for (std::size_t i = 0; i < total; ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }
}

TEST (DelayEngine, SleepsOnSilenceAndWakesOnInput)
{
    auto e = preparedEngine (Model::ECHO);
    std::vector<float> silence (256, 0.0f), out (256, 1.0f), outR (256, 1.0f);
    e->process (silence.data(), silence.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_TRUE (e->quiet()) << "still idle once the control step has set its tail length";
    const auto count = e->silentCount;
    e->process (silence.data(), silence.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_EQ (e->silentCount, count) << "silence on an idle engine moves nothing";
    EXPECT_TRUE (e->quiet());

    // SEND 0: input does not wake it.
    std::vector<float> tick (256, 0.0f);
    tick[10] = 2e-7f;
    e->process (tick.data(), tick.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_TRUE (e->quiet());

    Parameters p;
    p.knobs[0] = 0.2f;
    e->setParameters (p);
    e->process (tick.data(), tick.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_FALSE (e->quiet()) << "one sample above 1e-7 with SEND > 0 wakes it";

    // A send-bus input wakes it whatever SEND says.
    auto f = preparedEngine (Model::ECHO);
    f->process (silence.data(), silence.data(), out.data(), outR.data(), 256, true, tick.data(), tick.data());
    EXPECT_FALSE (f->quiet());

    // With SEND at 0 and no more input it rings until its tail has passed, then idles.
    p.knobs[0] = 0.0f;
    e->setParameters (p);
    std::uint64_t frames = 0;
    while (! e->quiet() && frames < 10 * 48000)
    {
        e->process (silence.data(), silence.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
        frames += 256;
    }
    EXPECT_TRUE (e->quiet());
    EXPECT_GE (frames, e->tailSamples - 256);
}

// While an engine sleeps nothing sounds, so its level glides arrive at once:
// the first click after SEND was raised enters the line at the new level.
TEST (DelayEngine, TheFirstSoundAfterAnIdleChangeEntersAtTheNewLevel)
{
    auto e = preparedEngine (Model::ECHO);
    Parameters p;
    p.knobs[0] = 1.0f / 3.0f;
    e->setParameters (p);
    std::vector<float> silence (256, 0.0f), out (256), outR (256);
    e->process (silence.data(), silence.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_EQ (e->send.value, 1.0f);
    std::vector<float> click (256, 0.0f);
    click[0] = 0.8f;
    e->process (click.data(), click.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    EXPECT_FLOAT_EQ (e->lines[0].line.buffer[0], 0.8f);
}

TEST (DelayEngine, AStereoOfOneFeedsOnlyTheLeftLine)
{
    auto e = preparedEngine (Model::ECHO);
    Parameters p;
    p.knobs[0] = 1.0f / 3.0f;
    p.knobs[3] = 1.0f;
    apply (*e, p);
    std::vector<float> in (256, 0.0f);
    in[0] = 0.5f;
    std::vector<float> out (256), outR (256);
    e->process (in.data(), in.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
    float left = 0.0f, right = 0.0f;
    for (float v : e->lines[0].line.buffer)
        left += std::abs (v);
    for (float v : e->lines[1].line.buffer)
        right += std::abs (v);
    EXPECT_GT (left, 0.5f) << "sqrt(2) x mid goes left";
    EXPECT_EQ (right, 0.0f);
}

TEST (DelayEngine, ANonFiniteInputWritesZeroAndNeverCirculates)
{
    for (const Model m : { Model::ECHO, Model::TAPE, Model::BRIGADE, Model::SPACE })
    {
        SCOPED_TRACE (modelName (m));
        auto e = preparedEngine (m);
        Parameters p;
        p.knobs[0] = 1.0f / 3.0f;
        p.knobs[1] = 0.4f + 8.5f / 26.0f * 0.6f;
        p.knobs[2] = 0.9f;
        p.knobs[6] = 0.8f; // drive on
        apply (*e, p);
        std::vector<float> in (48000, 0.0f);
        for (std::size_t i = 0; i < 2000; ++i)
            in[i] = 0.3f * static_cast<float> (std::sin (i * 0.05));
        in[100] = std::nanf ("");
        in[101] = std::numeric_limits<float>::infinity();
        std::vector<float> first (in.begin(), in.begin() + 256);
        std::vector<float> out (256), outR (256);
        e->process (first.data(), first.data(), out.data(), outR.data(), 256, true, nullptr, nullptr);
        if (m == Model::ECHO) // no input drive: the bad sample is written exactly as 0
        {
            EXPECT_EQ (e->lines[0].line.buffer[100], 0.0f);
            EXPECT_EQ (e->lines[1].line.buffer[101], 0.0f);
        }
        std::vector<float> rest (in.begin() + 256, in.end());
        const Rendered r = run (*e, rest, rest);
        for (std::size_t i = 0; i < rest.size(); ++i)
            ASSERT_TRUE (std::isfinite (r.left[i]) && std::isfinite (r.right[i])) << i;
        for (const auto& line : e->lines)
            for (float v : line.line.buffer)
                ASSERT_TRUE (std::isfinite (v));
        // The echoes of the good samples still come back.
        EXPECT_GT (std::abs (r.left[loudest (r.left, 11500, 14500)]), 0.01f);
    }
}

TEST (DelayEngine, FullFeedbackStaysBounded)
{
    for (const Model m : { Model::ECHO, Model::BRIGADE, Model::TAPE, Model::SLITHER, Model::PHASE, Model::HOLLOW,
                           Model::ELASTIC, Model::PITCH, Model::SPACE, Model::DELAY })
    {
        SCOPED_TRACE (modelName (m));
        auto e = preparedEngine (m);
        Parameters p;
        p.model = m;
        p.knobs[0] = 1.0f;
        p.knobs[1] = 0.3f; // 20 ms
        p.knobs[2] = 1.0f;
        for (unsigned k = 4; k < 8; ++k)
            p.knobs[k] = 0.9f;
        apply (*e, p);
        std::vector<float> in (3 * 48000, 0.0f);
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < 4800; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            in[i] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
        }
        const Rendered r = run (*e, in, in);
        float peak = 0.0f;
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (r.left[i]) && std::isfinite (r.right[i])) << i;
            peak = std::max ({ peak, std::abs (r.left[i]), std::abs (r.right[i]) });
        }
        EXPECT_LT (peak, 8.0f);
    }
}

TEST (DelayEngine, CurvesAndCrush)
{
    EXPECT_NEAR (Engine::brigadeCurve (1.0f, 1.0f), 0.2105f, 1e-4f);
    EXPECT_NEAR (Engine::brigadeCurve (-1.0f, 1.0f), -0.1667f, 1e-4f);

    Engine e;
    e.echoCeiling = 1.0f;
    EXPECT_EQ (e.echoCurve (0.73f), 0.73f) << "DRIVE 0: no curve";
    e.echoCeiling = 0.5f;
    e.echoHardness = 1.0f;
    EXPECT_FLOAT_EQ (e.echoCurve (3.0f), 0.5f);
    EXPECT_FLOAT_EQ (e.echoCurve (-3.0f), -0.375f) << "the negative side clips lower";
    e.drive = 0.0f;
    EXPECT_EQ (e.inputCurve (0.9f), 0.9f);

    Engine::Crush c;
    EXPECT_FLOAT_EQ (Engine::crushStep (c, 0.123f, 0.0f, 0.0f), 0.123f) << "rate 0, amount 0 passes";
    Engine::Crush held;
    Engine::crushIdle (held, 0.5f);
    EXPECT_EQ (Engine::crushStep (held, 0.9f, 0.0f, 1.0f), 0.9f) << "rate 1 holds a new sample every 16";
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (Engine::crushStep (held, 0.2f, 0.0f, 1.0f), 0.9f);
    EXPECT_EQ (Engine::crushStep (held, 0.2f, 0.0f, 1.0f), 0.2f);
    Engine::Crush coarse;
    for (int i = 0; i < 2000; ++i)
        Engine::crushStep (coarse, 0.3f, 0.0f, 0.0f); // the level envelope settles
    EXPECT_FLOAT_EQ (Engine::crushStep (coarse, 0.3f, 1.0f, 0.0f), 0.5f) << "steps of 1/2";
}

TEST (DelayEngine, WearAndTheCharacterPieces)
{
    auto e = preparedEngine (Model::ECHO);
    e->grit = 0.0f;
    float level = 0.0f, hiss = 0.0f;
    const auto seed = e->noiseSeed;
    EXPECT_EQ (e->echoWear (level, hiss, 0.4f), 0.4f);
    EXPECT_EQ (e->noiseSeed, seed) << "grit 0 moves nothing";
    EXPECT_EQ (level, 0.0f);

    // At 96 kHz the wear envelope moves half as far per sample.
    auto fast = preparedEngine (Model::ECHO, 96000.0);
    e->grit = fast->grit = 0.3f;
    float l48 = 0.0f, h48 = 0.0f, l96 = 0.0f, h96 = 0.0f;
    e->echoWear (l48, h48, 0.5f);
    fast->echoWear (l96, h96, 0.5f);
    EXPECT_NEAR (l96, 0.5f * l48, 1e-7f);

    // transpose at ratio 1 leaves the grain phases where they are.
    auto p = preparedEngine (Model::PITCH);
    p->pitchGlide = 1.0f;
    const float phase = p->lines[1].smearPhase;
    for (int i = 0; i < 100; ++i)
        p->transpose (p->lines[1], 0.1f, 1.0f);
    EXPECT_FLOAT_EQ (p->lines[1].smearPhase, phase);

    // A diffuser stores a non-finite value as 0.
    qv::fx::Allpass a;
    a.prepare (kRate, 0.01);
    a.delay = 10.0;
    EXPECT_EQ (a.tick (std::nanf ("")), 0.0f);
    EXPECT_EQ (a.buffer[0], 0.0f);
}

TEST (DelayEngine, PhaseStagesMixBetweenSectionOutputs)
{
    // With coefficients 0 every section is a one-sample delay, so the output
    // after 2k sections is the input 2k samples ago.
    auto e = preparedEngine (Model::PHASE);
    e->phaseCoefs.fill (0.0f);
    e->phaseFeedback = 0.0f;
    e->phaseMix = 1.0f;
    e->loopGain = 1.0f;
    e->phaseStages = 7.0f; // between six and eight sections
    float l = 0.0f, r = 0.0f;
    std::vector<float> seen;
    for (int i = 0; i < 12; ++i)
    {
        l = r = i == 0 ? 1.0f : 0.0f;
        e->loopCharacter (l, r);
        seen.push_back (l);
    }
    EXPECT_FLOAT_EQ (seen[6], 0.5f);
    EXPECT_FLOAT_EQ (seen[8], 0.5f);
    EXPECT_EQ (seen[7], 0.0f);
}

TEST (DelayEngine, SpaceReadsItsHeads)
{
    auto e = preparedEngine (Model::SPACE);
    auto& line = e->lines[0];
    for (int i = 0; i < 40000; ++i)
        line.line.write (static_cast<float> (i));
    e->heads[0].snap (0.0f);
    e->heads[1].snap (0.0f);
    e->heads[2].snap (1.0f);
    line.delay = 1000.0;
    // Head 3 alone reads at the line's delay plus the offset.
    EXPECT_FLOAT_EQ (e->spaceRead (line, 10.0, -1.0), 40000.0f - 1010.0f);
    e->heads[0].snap (1.0f);
    // Heads 1 and 3 from a base time: a third of it, and all of it.
    EXPECT_NEAR (e->spaceRead (line, 0.0, 3020.52), (40000.0f - 1000.0f) + (40000.0f - 3013.68f), 0.05f);
}

TEST (DelayEngine, ElasticRestartsItsSpringNearALongJump)
{
    auto e = preparedEngine (Model::ELASTIC);
    e->updateControl();
    auto& line = e->lines[0];
    line.delay = 1000.0;
    line.velocity = 0.3;
    e->targetDelay[0] = 30000.0; // more than 0.25 s away
    e->advanceTime();
    EXPECT_NEAR (line.delay, 30000.0 - 0.03 * kRate, 1.0);
    EXPECT_NEAR (line.velocity, std::min (0.8, e->springStiffness * 0.03 * kRate), 1e-3);
}

TEST (DelayEngine, SetParametersOnlyMovesTargets)
{
    auto e = preparedEngine (Model::DELAY);
    Parameters p;
    p.model = Model::DELAY;
    p.knobs[0] = 1.0f;
    p.knobs[16] = 0.7f;
    p.stages[static_cast<unsigned> (FlagshipStage::FILTER1)] = false;
    e->setParameters (p);
    EXPECT_FLOAT_EQ (e->params.knobs[16], 0.05f) << "FILTER 1 off: its MODEL reads OFF";
    EXPECT_EQ (e->send.value, 0.0f) << "the send glides";
    EXPECT_EQ (e->send.target, 1.0f);
    std::vector<float> in (144, 0.5f), out (144), outR (144);
    e->process (in.data(), in.data(), out.data(), outR.data(), 144, true, nullptr, nullptr);
    EXPECT_NEAR (e->send.value, 1.0f - std::exp (-1.0f), 0.01f) << "3 ms time constant";
}

TEST (DelayEngine, ProcessingDoesNotAllocate)
{
    auto e = preparedEngine (Model::ECHO);
    std::vector<float> in (256, 0.2f), out (256), outR (256);
    kavrotest::AllocationCounter counter;
    for (const Model m : { Model::ECHO, Model::PITCH, Model::SPACE, Model::DELAY })
    {
        Parameters p;
        p.model = m;
        p.knobs[0] = 0.5f;
        e->setModel (m);
        e->setParameters (p);
        e->reset();
        for (int b = 0; b < 20; ++b)
            e->process (in.data(), in.data(), out.data(), outR.data(), 256, true, in.data(), in.data());
    }
    e->restart();
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
