// The finish stage as a whole: what runs at the default panel, the control
// rate, silence, values that are not finite, the high-pass, model changes, the
// duck, the colour sweep, meters, drawing, the hand-over to a successor and
// the colour calibration.

#include "FinishStageRig.h"
#include "fx/finish/FinishStage.h"
#include "fx/live/Space.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace qv::fx::finish;
using finishtest::frontWith;
using finishtest::noiseOf;
using finishtest::StageRig;

namespace
{
constexpr double kRate = 48000.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A front with every section doing something.
Front busyFront()
{
    return frontWith ({ { 0, 0.3f }, { 1, 0.6f }, { 2, 0.5f }, { 3, 0.8f }, { 6, 0.5f }, { 13, 0.5f },
                        { 14, 0.7f }, { 15, 0.7f }, { 16, 0.4f }, { 17, 0.5f }, { 20, 0.7f }, { 24, 0.8f },
                        { 25, 0.3f }, { 26, 0.3f }, { 30, 1.0f }, { 33, 0.4f }, { 40, 0.7f }, { 48, 0.4f },
                        { 51, 1.0f }, { 50, 0.3f }, { 52, 0.5f }, { 53, 2.0f } });
}

double windowRmsDb (const std::vector<float>& x, std::size_t from, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + length; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (std::max (sum / static_cast<double> (length), 1e-30));
}
} // namespace

TEST (FinishStage, DefaultPanelRunsOnlyWhatItMustAndPassesTheSoundExactly)
{
    StageRig rig (defaultFront());
    const auto in = noiseOf (24000, 0.5f);
    const auto out = rig.runMono (in, 256);
    EXPECT_EQ (out, in);
    const FinishStage& s = *rig.stage;
    EXPECT_TRUE (s.running);
    EXPECT_EQ (s.hpfGate, 0.0f);
    EXPECT_EQ (s.driveLevel, 0.0f);
    EXPECT_EQ (s.lowCutLevel, 0.0f);
    EXPECT_TRUE (s.widthEngine.idle);
    EXPECT_EQ (s.limiter.mix, 0.0f);
    EXPECT_FALSE (s.ducker.active);
    EXPECT_FALSE (s.secondEq.active);
    EXPECT_FALSE (s.thirdEq.active);
    EXPECT_FALSE (s.gainSection.active);
    EXPECT_GT (s.gainSection.slowMeanSquare, 0.0f) << "the gain section's detectors always listen";
    EXPECT_EQ (s.transientGain, 1.0f);
    EXPECT_EQ (s.sustainShaper.gainDb, 0.0f);
    EXPECT_EQ (s.outGain, 1.0f);
    EXPECT_EQ (s.compressors.now().controls.amount, 0.0f);
}

TEST (FinishStage, ControlsChangeEvery8SamplesOfTheStagesLifeNotPerBlock)
{
    // The new settings arrive after 3, 5 or 9 samples; a control update sees
    // them at sample 8 (the first two) or 16 (the third).
    const std::vector<float> dc (64, 0.5f);
    auto run = [&dc] (std::uint32_t first)
    {
        StageRig rig (defaultFront());
        std::vector<float> outL (64), outR (64);
        rig.run (dc.data(), dc.data(), outL.data(), outR.data(), first);
        rig.set (frontWith ({ { 7, 0.5f } }));
        rig.run (dc.data() + first, dc.data() + first, outL.data() + first, outR.data() + first, 64 - first);
        return outL;
    };
    const auto a = run (3), b = run (5), c = run (9);
    EXPECT_EQ (a, b);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ (a[i], 0.5f) << i;
    EXPECT_LT (a[8], 0.5f);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ (c[i], 0.5f) << i;
    EXPECT_LT (c[16], 0.5f);
    EXPECT_NE (a, c);
}

TEST (FinishStage, HalfASecondOfSilenceSkipsTheModules)
{
    // Everything busy but the compressor, whose reduction would keep the stage
    // awake until it has let go.
    Front front = busyFront();
    front[6] = 0.0f;
    StageRig rig (front);
    rig.stage->ducker.setTransport (0.0, 120.0f, true);
    const auto loud = noiseOf (24000, 0.5f);
    rig.runMono (loud, 256);

    // Blocks of 250 samples: a block that runs the modules moves the control
    // counter (250 is not a multiple of 8).
    constexpr std::uint32_t block = 250;
    const std::vector<float> silence (block, 0.0f);
    std::vector<float> outL (block), outR (block);
    int firstSkipped = -1;
    std::uint32_t counter = rig.stage->controlCounter;
    for (int b = 0; b < 400; ++b) // about 2 s
    {
        const float sustainBody = rig.stage->sustainShaper.body;
        rig.run (silence.data(), silence.data(), outL.data(), outR.data(), block);
        for (float v : outL)
            ASSERT_TRUE (std::isfinite (v));
        const bool skipped = rig.stage->controlCounter == counter;
        if (skipped && firstSkipped < 0)
            firstSkipped = b;
        if (firstSkipped >= 0)
        {
            EXPECT_TRUE (skipped) << "stays asleep, block " << b;
            EXPECT_EQ (rig.stage->sustainShaper.body, sustainBody) << "no module ticks";
            for (std::size_t i = 0; i < block; ++i)
                ASSERT_EQ (outL[i], 0.0f);
        }
        counter = rig.stage->controlCounter;
    }
    ASSERT_GE (firstSkipped, 0) << "the stage went to sleep";
    EXPECT_GT ((firstSkipped + 1) * static_cast<int> (block), 24000) << "never before half a second of silence";
    EXPECT_LE (firstSkipped * static_cast<int> (block), 24000) << "the tails had died away by then";

    // The first sound is processed at once.
    const auto again = noiseOf (block, 0.5f, 99);
    rig.run (again.data(), again.data(), outL.data(), outR.data(), block);
    EXPECT_NE (rig.stage->controlCounter, counter);
    EXPECT_GT (finishtest::peak (outL), 0.01);
}

TEST (FinishStage, NothingThatIsNotFiniteLeavesTheStage)
{
    struct Case
    {
        const char* what;
        bool badInput;
        bool badSettings;
        float level;
    };
    const Case cases[] = {
        { "NaN and infinite input", true, false, 0.5f },
        { "settings that are not finite", false, true, 0.5f },
        { "input far beyond full scale", false, false, 1e30f },
    };
    for (const auto& c : cases)
    {
        for (bool front : { true, false })
        {
            SCOPED_TRACE (testing::Message() << c.what << (front ? ", front panel" : ", older layout"));
            StageRig rig (busyFront());
            Parameters p = front ? engineOf (busyFront()) : Parameters();
            if (c.badSettings)
            {
                for (std::size_t k = 0; k < p.knobs.size(); k += 2)
                    p.knobs[k] = kNaN;
                p.volumeDb = 1e30f;
                p.hpfHz = kInf;
                p.sweep = kNaN;
                p.transient = kInf;
                p.width.width = kNaN;
                p.duck.depthDb = kNaN;
                p.gain.inDb = kInf;
                p.tempo = kNaN;
            }
            rig.stage->setParameters (p);
            rig.stage->ducker.setTransport (0.0, 120.0f, true);
            auto in = noiseOf (4096, c.level);
            if (c.badInput)
                for (std::size_t i = 5; i < in.size(); i += 97)
                    in[i] = (i % 2 == 0) ? kNaN : -kInf;
            const auto out = rig.runMono (in, 128);
            EXPECT_TRUE (finishtest::allFinite (out));
            if (c.badInput)
            {
                // The modules were not poisoned: clean sound afterwards is heard.
                const auto clean = rig.runMono (noiseOf (4096, 0.5f, 3), 128);
                EXPECT_TRUE (finishtest::allFinite (clean));
                EXPECT_GT (finishtest::rms (clean, 2048), 0.01);
            }
        }
    }
}

TEST (FinishStage, HighPassFadesInAndItsSlopesCrossfade)
{
    StageRig rig (defaultFront());
    const auto in = noiseOf (48000, 0.3f);
    rig.runMono (std::vector<float> (in.begin(), in.begin() + 960), 64);

    // HPF from 0 to on: the gate opens over 6 ms.
    rig.set (frontWith ({ { 0, 0.5f } }));
    std::vector<float> outL (1), outR (1);
    int samples = 0;
    while (rig.stage->hpfGate < 1.0f && samples < 1000)
    {
        rig.run (in.data() + samples, in.data() + samples, outL.data(), outR.data(), 1);
        ++samples;
    }
    EXPECT_NEAR (samples, 288, 2);

    // A slope change while the HPF is on crossfades over 40 ms with a smoothstep.
    rig.set (frontWith ({ { 0, 0.5f }, { 30, 2.0f } }));
    rig.runMono (std::vector<float> (in.begin(), in.begin() + 8), 8);
    EXPECT_EQ (rig.stage->slope, 2u);
    EXPECT_EQ (rig.stage->previousSlope, 0u);
    EXPECT_LT (rig.stage->slopeFade, 0.01f);
    rig.runMono (std::vector<float> (in.begin(), in.begin() + 1904), 8);
    EXPECT_LT (rig.stage->slopeFade, 1.0f);
    rig.runMono (std::vector<float> (in.begin(), in.begin() + 24), 8);
    EXPECT_EQ (rig.stage->slopeFade, 1.0f);

    // The steep slope takes a low tone away.
    const auto low = finishtest::sine (40.0, kRate, 24000, 0.5);
    const auto lowOut = rig.runMono (low, 256);
    EXPECT_LT (finishtest::amplitudeAt (lowOut, 40.0, kRate, 12000), 0.5 * 0.01);

    // With the HPF off a slope change switches at once.
    StageRig off (defaultFront());
    off.runMono (std::vector<float> (in.begin(), in.begin() + 256), 64);
    off.set (frontWith ({ { 30, 1.0f } }));
    off.runMono (std::vector<float> (in.begin(), in.begin() + 8), 8);
    EXPECT_EQ (off.stage->slope, 1u);
    EXPECT_EQ (off.stage->slopeFade, 1.0f);
}

TEST (FinishStage, CompressorModelChangeCrossfadesWithoutAJump)
{
    StageRig rig (frontWith ({ { 6, 0.9f }, { 9, 0.0f } }));
    const auto in = noiseOf (96000, 0.7f);
    auto out = rig.runMono (std::vector<float> (in.begin(), in.begin() + 48000), 64);
    const float reduction = rig.stage->compressors.now().meterReductionDb;
    ASSERT_LT (reduction, -1.0f) << "the compressor works";
    const auto before = rig.stage->compressors.active;

    rig.set (frontWith ({ { 6, 0.9f }, { 9, 1.0f } }));
    std::vector<float> l (8), r (8);
    rig.run (in.data() + 48000, in.data() + 48000, l.data(), r.data(), 8);
    EXPECT_NE (rig.stage->compressors.active, before);
    EXPECT_EQ (rig.stage->compressors.now().model, DynamicsModel::PUNCH);
    EXPECT_TRUE (rig.stage->compressors.fading);
    EXPECT_LT (rig.stage->compressors.now().reductionDb, 0.5f * reduction) << "starts at the old reduction";

    std::vector<float> rest (in.begin() + 48008, in.end());
    const auto after = rig.runMono (rest, 64);
    EXPECT_FALSE (rig.stage->compressors.fading);
    out.insert (out.end(), l.begin(), l.end());
    out.insert (out.end(), after.begin(), after.end());
    // 5 ms windows across the change: no step in level.
    double worst = 0.0;
    for (std::size_t w = 46080; w + 480 < 52000; w += 240)
        worst = std::max (worst, std::abs (windowRmsDb (out, w + 240, 240) - windowRmsDb (out, w, 240)));
    EXPECT_LT (worst, 1.5);
}

TEST (FinishStage, DuckFollowsTheSongAndRestsWhenItStops)
{
    const Front ducked = frontWith ({ { 33, 1.0f } });
    const std::vector<float> dc (48000, 0.25f);

    StageRig playing (ducked);
    playing.stage->ducker.setTransport (0.0, 120.0f, true);
    const auto out = playing.runMono (dc, 128);
    float lowest = 1.0f;
    for (std::size_t i = 24000; i < out.size(); ++i)
        lowest = std::min (lowest, out[i]);
    EXPECT_NEAR (finishtest::toDb (lowest / 0.25), -30.0, 0.5);
    EXPECT_LT (playing.stage->duckDb, 0.0f + 1e-6f);

    StageRig stopped (ducked);
    stopped.stage->ducker.setTransport (0.0, 120.0f, false);
    const auto still = stopped.runMono (dc, 128);
    for (float v : still)
        ASSERT_EQ (v, 0.25f);
    EXPECT_EQ (stopped.stage->duckDb, 0.0f);
}

TEST (FinishStage, ColourSweepBlendsNeighbours)
{
    struct Case
    {
        float sweep;
        float weightA, weightB;
        std::int32_t placeA, placeB;
    };
    const Case cases[] = {
        { 3.5f, 0.5f, 0.5f, 4, 3 },
        { 3.02f, 0.0f, 1.0f, 4, 3 },
        { 3.98f, 1.0f, 0.0f, 4, 3 },
        { 0.0f, 1.0f, 0.0f, 0, 1 },
        { 7.0f, 0.0f, 1.0f, 6, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sweep);
        StageRig rig (frontWith ({ { 1, 0.5f }, { 2, c.sweep / 7.0f } }));
        const auto out = rig.runMono (noiseOf (256, 0.3f), 64);
        const FinishStage& s = *rig.stage;
        EXPECT_NEAR (s.weightNowA, c.weightA, 1e-4f);
        EXPECT_NEAR (s.weightNowB, c.weightB, 1e-4f);
        if (c.sweep != 7.0f)
            EXPECT_EQ (s.sweepModelA, c.placeA);
        EXPECT_EQ (s.sweepModelB, c.placeB);
        EXPECT_EQ (s.sweepColours[1].model, sweepModel (static_cast<unsigned> (c.placeB)));
        EXPECT_TRUE (finishtest::allFinite (out));
    }
}

TEST (FinishStage, AutoReleaseFollowsTheMaterial)
{
    const Front automatic = frontWith ({ { 6, 0.5f }, { 11, 1.0f } });
    StageRig steady (automatic);
    // A steady stereo tone in quadrature: its larger magnitude hardly moves.
    const auto sine = finishtest::sine (220.0, kRate, 48000, 0.5);
    std::vector<float> cosine (48000), outL (48000), outR (48000);
    for (std::size_t i = 0; i < cosine.size(); ++i)
        cosine[i] = 0.5f * static_cast<float> (std::cos (2.0 * finishtest::kPi * 220.0 * static_cast<double> (i) / kRate));
    for (std::size_t i = 0; i < sine.size(); i += 64)
        steady.run (sine.data() + i, cosine.data() + i, outL.data() + i, outR.data() + i, 64);
    EXPECT_NEAR (steady.stage->compressors.now().controls.release, 0.72f, 0.03f);

    StageRig hits (automatic);
    std::vector<float> clicks (96000, 0.0f);
    for (std::size_t i = 0; i < clicks.size(); ++i)
        if (i % 2400 < 48)
            clicks[i] = (i % 2 == 0 ? 0.8f : -0.8f) * (1.0f - static_cast<float> (i % 2400) / 48.0f);
    hits.runMono (clicks, 64);
    EXPECT_LT (hits.stage->compressors.now().controls.release, 0.45f);
    EXPECT_GE (hits.stage->compressors.now().controls.release, 0.1f);
}

TEST (FinishStage, MetersAtElevenPoints)
{
    StageRig rig (defaultFront());
    rig.stage->setParameters (Parameters()); // the older layout
    rig.stage->metering = true;
    rig.runMono (noiseOf (9600, 0.5f), 256);
    const FinishStage& s = *rig.stage;
    const float input = s.rmsDb[0].load();
    EXPECT_GT (input, -20.0f);
    for (unsigned j = 1; j <= 3; ++j)
        EXPECT_EQ (s.rmsDb[j].load(), input) << "points 1 to 3 show the input in the older layout";
    for (unsigned j = 0; j < FinishStage::kMeterPoints; ++j)
    {
        EXPECT_GT (s.peakDb[j].load(), s.rmsDb[j].load());
        EXPECT_GT (s.rmsDb[j].load(), -60.0f);
    }

    rig.stage->reset();
    for (unsigned j = 0; j < FinishStage::kMeterPoints; ++j)
        EXPECT_EQ (s.rmsDb[j].load(), -120.0f);
}

TEST (FinishStage, EqualiserCurveDrawsMidOrSide)
{
    StageRig rig (frontWith ({ { 3, 1.0f }, { 4, 0.9f }, { 49, 2.0f }, { 26, 1.0f }, { 27, 0.1f }, { 51, 1.0f } }));
    rig.runMono (noiseOf (256, 0.1f), 64);
    const float f1 = frontFrequencyHz (0.9f);
    const float f2 = frontFrequencyHz (0.1f);
    EXPECT_GT (rig.stage->equaliserDb (f1, 1), 10.0f) << "band 1 on the side";
    EXPECT_LT (std::abs (rig.stage->equaliserDb (f1, 0)), 1.0f);
    EXPECT_GT (rig.stage->equaliserDb (f2, 0), 10.0f) << "band 2 on the middle";
    EXPECT_LT (std::abs (rig.stage->equaliserDb (f2, 1)), 1.0f);

    // The older TILT and LOWCUT are drawn too.
    Parameters older;
    older.knobs[18] = 0.5f;
    older.knobs[21] = 1.0f;
    older.knobs[20] = 0.5f;
    rig.stage->setParameters (older);
    rig.runMono (noiseOf (9600, 0.1f), 64); // the knobs glide there first
    EXPECT_LT (rig.stage->equaliserDb (10.0f, 0), -20.0f);
    EXPECT_NEAR (rig.stage->equaliserDb (18000.0f, 0), 3.0f, 0.2f);
}

TEST (FinishStage, SuccessorCarriesTheLevelMemory)
{
    const Front front = frontWith ({ { 6, 0.9f }, { 15, 0.8f } });
    const auto in = noiseOf (48000, 0.7f);
    StageRig old (front);
    old.runMono (in, 64);
    StageRig next (front);
    next.runMono (std::vector<float> (in.begin(), in.begin() + 64), 64);
    next.stage->carryLevelFrom (*old.stage);
    const auto& a = old.stage->compressors.now();
    const auto& b = next.stage->compressors.now();
    EXPECT_EQ (b.reductionDb, a.reductionDb);
    EXPECT_EQ (b.makeupDb, a.makeupDb);
    EXPECT_EQ (b.histogram, a.histogram);
    EXPECT_EQ (next.stage->sustainShaper.body, old.stage->sustainShaper.body);
    EXPECT_EQ (next.stage->silentSamples, old.stage->silentSamples);

    // A stage that has not run takes nothing.
    StageRig idle (front);
    idle.stage->carryLevelFrom (*old.stage);
    EXPECT_EQ (idle.stage->compressors.now().reductionDb, 0.0f);
}

TEST (FinishStage, SpaceCutsTheBandsWhereTheKeyPlays)
{
    const std::size_t n = 96000;
    const auto key = finishtest::sine (1000.0, kRate, n, 0.5);
    std::vector<float> own (n);
    {
        const auto a = finishtest::sine (1000.0, kRate, n, 0.2);
        const auto b = finishtest::sine (120.0, kRate, n, 0.2);
        for (std::size_t i = 0; i < n; ++i)
            own[i] = a[i] + b[i];
    }
    const Front spaced = frontWith ({ { 6, 1.0f }, { 8, 3.0f }, { 9, 8.0f } });

    // Without an engine SPACE passes the signal.
    StageRig bare (spaced);
    bare.key (3, &key);
    const auto passed = bare.runMono (own, 256);
    EXPECT_EQ (passed, own);

    StageRig rig (spaced);
    rig.stage->space = FinishStage::makeSpace (kRate);
    rig.key (3, &key);
    const auto out = rig.runMono (own, 256);
    EXPECT_TRUE (rig.stage->keyed);
    EXPECT_FALSE (rig.stage->space->idle);
    EXPECT_LT (rig.stage->keyedDb, -6.0f);
    const double at1k = finishtest::amplitudeAt (out, 1000.0, kRate, n / 2);
    const double at120 = finishtest::amplitudeAt (out, 120.0, kRate, n / 2);
    EXPECT_LT (finishtest::toDb (at1k / 0.2), -6.0);
    EXPECT_NEAR (finishtest::toDb (at120 / 0.2), 0.0, 1.5);
    EXPECT_TRUE (finishtest::allFinite (out));
}

namespace
{
std::vector<std::string>* g_lines = nullptr;
void capture (const char* line)
{
    if (g_lines != nullptr)
        g_lines->emplace_back (line);
}
} // namespace

TEST (FinishStage, CalibrationPrintsOncePerRate)
{
    std::vector<std::string> lines;
    g_lines = &lines;
    setCalibrationSink (&capture);
    {
        kavrotest::ScopedEnv env ("FINISH_CALIBRATION", "1");
        FinishStage first;
        first.prepare (37011.0);
        ASSERT_EQ (lines.size(), 8u);
        const std::regex row (R"(^[A-Z ]{6}( +[+-][0-9]{1,3}\.[0-9]){11}$)");
        for (unsigned m = 0; m < 8; ++m)
        {
            EXPECT_TRUE (std::regex_match (lines[m], row)) << lines[m];
            EXPECT_EQ (lines[m].substr (0, nameOf (static_cast<ColorModel> (m)).size()),
                       std::string (nameOf (static_cast<ColorModel> (m))));
        }

        FinishStage second;
        second.prepare (37011.0);
        EXPECT_EQ (lines.size(), 8u) << "a second stage at the rate prints nothing";
        EXPECT_EQ (second.calibration, first.calibration);

        // The loudness match interpolates the table by drive.
        EXPECT_EQ (first.colourGainDb (ColorModel::TAPE, 0.12f), first.calibration[1][0]);
        EXPECT_EQ (first.colourGainDb (ColorModel::TAPE, 1.0f), first.calibration[1][10]);
        EXPECT_NEAR (first.colourGainDb (ColorModel::TAPE, 0.12f + 0.044f),
                     0.5f * (first.calibration[1][0] + first.calibration[1][1]), 1e-4f);
        EXPECT_LT (first.calibration[7][10], -1.0f) << "hard drive loses level in the curve";
    }
    FinishStage quiet;
    quiet.prepare (39017.0);
    EXPECT_EQ (lines.size(), 8u) << "nothing without FINISH_CALIBRATION";
    setCalibrationSink (nullptr);
    g_lines = nullptr;
}
