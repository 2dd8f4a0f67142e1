#include "AllocCounter.h"
#include "FinishTestSupport.h"
#include "engine/dsp/FastFft.h"
#include "fx/master/MeterAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace qv::fx::meter;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

std::size_t ms (double milliseconds) { return static_cast<std::size_t> (milliseconds * kRate / 1000.0); }

// The analyser is large: tests keep it on the heap.
std::unique_ptr<Analyser> makeAnalyser()
{
    auto a = std::make_unique<Analyser>();
    a->prepare (kRate);
    return a;
}

void feed (Analyser& a, const std::vector<float>& left, const std::vector<float>& right, unsigned block = 512)
{
    for (std::size_t i = 0; i < left.size(); i += block)
        a.process (left.data() + i, right.data() + i, static_cast<unsigned> (std::min<std::size_t> (block, left.size() - i)));
}

// A stereo 997 Hz sine reading the given loudness.
std::vector<float> toneAt (double lufs, std::size_t count)
{
    return sine (997.0, kRate, count, 0.1 * std::pow (10.0, (lufs + 20.0) / 20.0));
}
} // namespace

TEST (MeterAnalyser, KWeightingMatchesTheStandard)
{
    Biquad s1, s2;
    kWeighting (48000.0, s1, s2);
    EXPECT_NEAR (s1.b0, 1.53512485958697, 1e-6);
    EXPECT_NEAR (s1.b1, -2.69169618940638, 1e-6);
    EXPECT_NEAR (s1.b2, 1.19839281085285, 1e-6);
    EXPECT_NEAR (s1.a1, -1.69065929318241, 1e-6);
    EXPECT_NEAR (s1.a2, 0.73248077421585, 1e-6);
    EXPECT_EQ (s2.b0, 1.0);
    EXPECT_EQ (s2.b1, -2.0);
    EXPECT_NEAR (s2.a1, -1.99004745483398, 1e-6);
    EXPECT_NEAR (s2.a2, 0.99007225036621, 1e-6);
    EXPECT_NEAR (kWeightingDb (48000.0, 997.0), 0.691, 0.01);
    EXPECT_LT (kWeightingDb (48000.0, 20.0), -10.0);
    EXPECT_NEAR (kWeightingDb (44100.0, 10000.0), kWeightingDb (96000.0, 10000.0), 0.1);
}

TEST (MeterAnalyser, SineReadsItsLevelAndLoudness)
{
    struct Case
    {
        bool bothChannels;
        double lufs;
    };
    const Case cases[] = { { true, -20.0 }, { false, -23.0 } };
    for (const auto& c : cases)
    {
        auto a = makeAnalyser();
        const auto left = sine (997.0, kRate, ms (5000), 0.1);
        const auto right = c.bothChannels ? left : std::vector<float> (left.size(), 0.0f);
        feed (*a, left, right);

        EXPECT_NEAR (a->peakDb[0], -20.0f, 0.05f);
        EXPECT_NEAR (a->rmsDb[0], -23.01f, 0.05f);
        EXPECT_NEAR (a->momentary, c.lufs, 0.05);
        EXPECT_NEAR (a->shortTerm, c.lufs, 0.05);
        EXPECT_NEAR (a->integrated, c.lufs, 0.05);
        EXPECT_NEAR (a->momentaryMax, c.lufs, 0.05);
        EXPECT_NEAR (a->seconds, 5.0, 1e-9);
        if (c.bothChannels)
        {
            EXPECT_NEAR (a->correlation, 1.0f, 1e-4f);
            EXPECT_NEAR (a->balance, 0.0f, 1e-4f);
            EXPECT_EQ (a->peakDb[3], -120.0f); // no side
        }
        else
        {
            EXPECT_EQ (a->peakDb[1], -120.0f);
            EXPECT_NEAR (a->balance, -1.0f, 1e-4f);
        }
        // A steady sine has no loudness range.
        EXPECT_NEAR (a->loudnessRange, 0.0f, 0.02f);
        EXPECT_NEAR (a->peakToShortTerm, a->truePeakHoldDb[0] - a->shortTerm, 0.05f);
    }
}

TEST (MeterAnalyser, LoudnessTimings)
{
    auto a = makeAnalyser();
    const auto tone = toneAt (-20.0, ms (2950));
    feed (*a, std::vector<float> (tone.begin(), tone.begin() + static_cast<long> (ms (399))),
          std::vector<float> (tone.begin(), tone.begin() + static_cast<long> (ms (399))));
    EXPECT_EQ (a->momentary, -120.0f);
    EXPECT_EQ (a->shortTerm, -120.0f);

    // From 400 ms: momentary and a partial short-term, neither in the histograms
    // of the short-term yet.
    feed (*a, std::vector<float> (tone.begin() + static_cast<long> (ms (399)), tone.end()),
          std::vector<float> (tone.begin() + static_cast<long> (ms (399)), tone.end()));
    EXPECT_NEAR (a->momentary, -20.0f, 0.05f);
    EXPECT_NEAR (a->shortTerm, -20.0f, 0.05f);
    EXPECT_EQ (a->shortTermBlocks, 0u);
    EXPECT_EQ (a->shortTermMax, -120.0f);
    EXPECT_GT (a->momentaryBlocks, 20u);

    const auto tail = toneAt (-20.0, ms (100));
    feed (*a, tail, tail);
    EXPECT_EQ (a->shortTermBlocks, 1u);
    EXPECT_NEAR (a->shortTermMax, -20.0f, 0.05f);
    EXPECT_EQ (a->loudnessHistogram[39] + a->loudnessHistogram[40], 1u); // about -20 LUFS
}

TEST (MeterAnalyser, GatingAndLoudnessRange)
{
    // Loud then very quiet: the relative gate keeps the quiet part out.
    auto a = makeAnalyser();
    const auto loud = toneAt (-20.0, ms (6000));
    const auto quiet = toneAt (-40.0, ms (6000));
    feed (*a, loud, loud);
    feed (*a, quiet, quiet);
    EXPECT_NEAR (a->integrated, -20.0f, 0.2f);
    EXPECT_NEAR (a->peakToLoudness, a->truePeakHoldDb[0] - a->integrated, 1e-4f);

    // Alternating -20 and -30 LUFS every 5 s: a range of 10 LU.
    auto b = makeAnalyser();
    for (int i = 0; i < 6; ++i)
    {
        const auto part = toneAt (i % 2 == 0 ? -20.0 : -30.0, ms (5000));
        feed (*b, part, part);
    }
    EXPECT_NEAR (b->loudnessRange, 10.0f, 0.2f);
    EXPECT_NEAR (b->rangeHigh, -20.0f, 0.1f);
    EXPECT_NEAR (b->rangeLow, -30.0f, 0.1f);

    // reset forgets everything.
    b->reset();
    EXPECT_EQ (b->integrated, -120.0f);
    EXPECT_EQ (b->loudnessRange, 0.0f);
    EXPECT_EQ (b->shortTermBlocks, 0u);
}

TEST (MeterAnalyser, TruePeakOfAQuarterRateSine)
{
    auto a = makeAnalyser();
    std::vector<float> x (4800);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float> (0.5 * std::sin (kPi / 2.0 * static_cast<double> (n) + kPi / 4.0));
    feed (*a, x, x);
    // The abrupt start rings; the holds are taken on the steady part.
    a->resetHolds();
    feed (*a, x, x);
    EXPECT_NEAR (a->peakDb[0], -9.03f, 0.01f);
    EXPECT_NEAR (a->truePeakDb[0], -6.19f, 0.02f);
    EXPECT_NEAR (a->truePeakHoldDb[0], -6.19f, 0.02f);
    EXPECT_EQ (a->truePeakDb[3], -120.0f);
}

TEST (MeterAnalyser, CorrelationAndBalance)
{
    struct Case
    {
        float leftGain, rightGain;
        float correlation, balance;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f, 0.0f },
        { 1.0f, 0.0f, 1.0f, -1.0f },
        { 0.0f, 1.0f, 1.0f, 1.0f },
        { 1.0f, -1.0f, -1.0f, 0.0f },
        { 0.0f, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto a = makeAnalyser();
        const auto s = sine (440.0, kRate, ms (2000), 0.5);
        std::vector<float> l (s.size()), r (s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            l[i] = s[i] * c.leftGain;
            r[i] = s[i] * c.rightGain;
        }
        feed (*a, l, r);
        EXPECT_NEAR (a->correlation, c.correlation, 1e-3f) << c.leftGain << " " << c.rightGain;
        EXPECT_NEAR (a->balance, c.balance, 1e-3f) << c.leftGain << " " << c.rightGain;
    }
}

TEST (MeterAnalyser, BitPattern)
{
    auto a = makeAnalyser();
    Noise noise (3);
    std::vector<float> l (ms (200)), r (l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = std::round (noise.next (32767.0f)) / 32768.0f;
        r[i] = std::round (noise.next (32767.0f)) / 32768.0f;
    }
    feed (*a, l, r);
    EXPECT_EQ (a->bitsUsed[0] & 0xFFu, 0u);
    EXPECT_EQ (a->bitsUsed[0] & 0xFFFF00u, 0xFFFF00u);
    EXPECT_EQ (a->bitsUsed[1] & 0xFFu, 0u);
    EXPECT_FALSE (a->beyond24Bits);

    for (auto& v : l)
        v = noise.next (0.9f);
    feed (*a, l, r);
    EXPECT_TRUE (a->beyond24Bits);
    EXPECT_NE (a->bitsUsed[0] & 0xFFu, 0u);

    // Full scale and beyond are limited to 24-bit words.
    std::vector<float> loud (ms (200), 4.0f), loudR (loud.size(), -4.0f);
    feed (*a, loud, loudR);
    EXPECT_EQ (a->bitsUsed[0], 0x7FFFFFu);
    EXPECT_EQ (a->bitsUsed[1], 0x800000u);
    EXPECT_FALSE (a->beyond24Bits);
}

TEST (MeterAnalyser, HoldsBarsAndSilence)
{
    auto a = makeAnalyser();
    // Silence: -120 everywhere, never minus infinity.
    std::vector<float> silence (ms (1000), 0.0f);
    feed (*a, silence, silence);
    for (unsigned c = 0; c < 4; ++c)
    {
        EXPECT_EQ (a->peakDb[c], -120.0f);
        EXPECT_EQ (a->rmsDb[c], -120.0f);
        EXPECT_EQ (a->truePeakDb[c], -120.0f);
        EXPECT_EQ (a->peakHoldDb[c], -120.0f);
    }
    EXPECT_EQ (a->momentary, -120.0f);
    EXPECT_EQ (a->integrated, -120.0f);
    EXPECT_EQ (a->correlation, 1.0f);
    EXPECT_EQ (a->balance, 0.0f);
    EXPECT_EQ (a->dcDb[0], -120.0f);

    // A single full-scale sample, then half a second of silence: the bar falls
    // 20 dB per second, the hold stays.
    std::vector<float> click (1, 1.0f);
    feed (*a, click, click);
    EXPECT_NEAR (a->peakDb[0], 0.0f, 1e-4f);
    feed (*a, std::vector<float> (ms (500), 0.0f), std::vector<float> (ms (500), 0.0f));
    EXPECT_NEAR (a->peakDb[0], -10.0f, 0.01f);
    EXPECT_NEAR (a->peakHoldDb[0], 0.0f, 1e-4f);

    a->resetHolds();
    EXPECT_EQ (a->peakHoldDb[0], -120.0f);
    EXPECT_EQ (a->truePeakHoldDb[0], -120.0f);
    std::vector<float> small (1, 0.1f);
    feed (*a, small, small);
    EXPECT_NEAR (a->peakHoldDb[0], -20.0f, 1e-3f);

    // A count of 0 changes nothing.
    const float before = a->peakDb[0];
    a->process (small.data(), small.data(), 0);
    EXPECT_EQ (a->peakDb[0], before);

    // Samples that are not finite count as silence.
    std::vector<float> bad { NAN, INFINITY, -INFINITY, 0.5f };
    feed (*a, bad, bad);
    EXPECT_TRUE (std::isfinite (a->rmsDb[0]));
    EXPECT_TRUE (std::isfinite (a->truePeakDb[0]));
    EXPECT_NEAR (a->peakHoldDb[0], -6.02f, 0.01f);

    // DC offset.
    std::vector<float> dc (ms (5000), 0.01f);
    feed (*a, dc, dc);
    EXPECT_NEAR (a->dcDb[0], -40.0f, 0.1f);
}

TEST (MeterAnalyser, UnpreparedDoesNothing)
{
    auto a = std::make_unique<Analyser>();
    std::vector<float> x (100, 0.5f);
    a->process (x.data(), x.data(), 100);
    a->updateSpectrum (false);
    EXPECT_EQ (a->peakDb[0], -120.0f);
    EXPECT_FALSE (a->hasSpectrum);
}

// ---------------------------------------------------------------------------
// Spectrum

TEST (MeterSpectrum, Frequencies)
{
    EXPECT_NEAR (Spectrum::pointHz (0), 20.0f, 1e-4f);
    EXPECT_NEAR (Spectrum::pointHz (255), 20000.0f, 0.01f);
    EXPECT_NEAR (Spectrum::thirdHz (17), 1000.0f, 1e-3f);
    EXPECT_NEAR (Spectrum::thirdHz (0), 19.69f, 0.01f);
    EXPECT_NEAR (Spectrum::thirdHz (30), 20159.0f, 1.0f);

    auto a = makeAnalyser();
    for (unsigned i = 0; i < Spectrum::points; ++i)
    {
        EXPECT_GE (a->pointBins[i].first, 1u);
        EXPECT_LE (a->pointBins[i].second, 4095u);
        EXPECT_LE (a->pointBins[i].first, a->pointBins[i].second);
    }
}

TEST (MeterSpectrum, SineLevelsBandsAndBalance)
{
    const double binHz = kRate / 8192.0;
    const double hz = 171.0 * binHz; // centred on a bin, near 1 kHz
    struct Case
    {
        bool bothChannels;
        float band;
    };
    const Case cases[] = { { false, -3.01f }, { true, 0.0f } };
    for (const auto& c : cases)
    {
        auto a = makeAnalyser();
        const auto s = sine (hz, kRate, 8192, 1.0);
        feed (*a, s, c.bothChannels ? s : std::vector<float> (s.size(), 0.0f));
        a->updateSpectrum (false);

        unsigned point = 0;
        while (a->pointBins[point].second < 171)
            ++point;
        EXPECT_NEAR (a->spectrumLeft[point], 0.0f, 0.02f);
        EXPECT_NEAR (a->bandLevels[17], c.band, 0.05f);
        if (c.bothChannels)
        {
            EXPECT_NEAR (a->spectrumRight[point], 0.0f, 0.02f);
            EXPECT_NEAR (a->pointBalance[point], 0.0f, 1e-3f);
        }
        else
        {
            EXPECT_LT (a->spectrumRight[point], -100.0f);
            EXPECT_NEAR (a->pointBalance[point], -0.3f, 1e-3f);
            for (int i = 0; i < 30; ++i)
                a->updateSpectrum (false);
            EXPECT_NEAR (a->pointBalance[point], -1.0f, 1e-3f);
        }
        // Far from the tone, nothing.
        EXPECT_LT (a->spectrumLeft[20], -90.0f);
        EXPECT_LT (a->bandLevels[3], -90.0f);
    }
}

TEST (MeterSpectrum, BallisticsHoldsAndHistory)
{
    const double hz = 171.0 * kRate / 8192.0;
    auto a = makeAnalyser();
    const auto s = sine (hz, kRate, 8192, 1.0);
    const std::vector<float> silence (8192, 0.0f);
    feed (*a, s, s);
    a->updateSpectrum (true);
    unsigned point = 0;
    while (a->pointBins[point].second < 171)
        ++point;
    ASSERT_NEAR (a->spectrumMean[point], 0.0f, 0.02f);
    EXPECT_EQ (a->history[0][point], 255);

    // Falling: 22 % of the remaining distance per update; the hold stays.
    feed (*a, silence, silence);
    float expected = a->spectrumLeft[point];
    for (int i = 0; i < 3; ++i)
    {
        a->updateSpectrum (true);
        expected += 0.22f * (-120.0f - expected);
        EXPECT_NEAR (a->spectrumLeft[point], expected, 0.05f);
        EXPECT_NEAR (a->spectrumHold[point], 0.0f, 0.02f);
    }
    // Without hold, the hold curve falls 0.6 dB per update.
    const float hold = a->spectrumHold[point];
    a->updateSpectrum (false);
    EXPECT_NEAR (a->spectrumHold[point], hold - 0.6f, 1e-4f);
    // Rising jumps at once.
    feed (*a, s, s);
    a->updateSpectrum (false);
    EXPECT_NEAR (a->spectrumLeft[point], 0.0f, 0.02f);

    for (int i = 0; i < 250; ++i)
        a->updateSpectrum (false);
    EXPECT_EQ (a->historyFill, 240u);
    EXPECT_EQ (a->historyRow, (1u + 3u + 1u + 1u + 250u) % 240u);

    a->resetHolds();
    EXPECT_EQ (a->spectrumHold[point], -120.0f);
    EXPECT_EQ (a->bandHolds[17], -120.0f);
    a->reset();
    EXPECT_FALSE (a->hasSpectrum);
    EXPECT_EQ (a->historyFill, 0u);
    EXPECT_EQ (a->spectrumLeft[point], -120.0f);
}

TEST (MeterAnalyser, ProcessingAndSpectrumNeverAllocate)
{
    auto a = makeAnalyser();
    Noise noise (11);
    std::vector<float> l (ms (1000)), r (l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
    {
        l[i] = noise.next (0.5f);
        r[i] = noise.next (0.5f);
    }
    kavrotest::AllocationCounter counter;
    for (int pass = 0; pass < 4; ++pass)
    {
        feed (*a, l, r, 480);
        a->updateSpectrum (pass % 2 == 0);
    }
    a->resetHolds();
    a->reset();
    EXPECT_EQ (counter.count(), 0u);
}

// ---------------------------------------------------------------------------
// FastFft

TEST (FastFft, ImpulseConstantAndSmallSizes)
{
    engine::FastFft fft;
    fft.prepare (8);
    std::vector<float> re (8, 0.0f), im (8, 0.0f);
    re[0] = 1.0f;
    fft.run (re.data(), im.data());
    for (unsigned k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ (re[k], 1.0f);
        EXPECT_FLOAT_EQ (im[k], 0.0f);
    }

    for (std::uint32_t n : { 1u, 2u, 4u, 8u, 16u })
    {
        fft.prepare (n);
        std::vector<float> r (n, 1.0f), i (n, 0.0f);
        fft.run (r.data(), i.data());
        EXPECT_FLOAT_EQ (r[0], static_cast<float> (n));
        for (unsigned k = 1; k < n; ++k)
        {
            EXPECT_NEAR (r[k], 0.0f, 1e-5f);
            EXPECT_NEAR (i[k], 0.0f, 1e-5f);
        }
    }

    // A size that is not a power of two prepares nothing and changes nothing.
    fft.prepare (6);
    EXPECT_EQ (fft.size, 0u);
    std::vector<float> r (6, 1.0f), i (6, 0.5f);
    fft.run (r.data(), i.data());
    EXPECT_EQ (r, std::vector<float> (6, 1.0f));
}

TEST (FastFft, MatchesTheDirectTransform)
{
    for (std::uint32_t n = 2; n <= 1024; n *= 2)
    {
        engine::FastFft fft;
        fft.prepare (n);
        Noise noise (n);
        std::vector<float> re (n), im (n);
        for (std::uint32_t k = 0; k < n; ++k)
        {
            re[k] = noise.next();
            im[k] = noise.next();
        }
        std::vector<std::complex<double>> expected (n);
        for (std::uint32_t k = 0; k < n; ++k)
            for (std::uint32_t m = 0; m < n; ++m)
                expected[k] += std::complex<double> (re[m], im[m])
                               * std::polar (1.0, -2.0 * kPi * static_cast<double> ((static_cast<std::uint64_t> (m) * k) % n) / n);
        fft.run (re.data(), im.data());
        double worst = 0.0;
        for (std::uint32_t k = 0; k < n; ++k)
            worst = std::max (worst, std::abs (expected[k] - std::complex<double> (re[k], im[k])));
        EXPECT_LT (worst, 1e-5 * n) << n;
    }

    // At the analyser's size: a complex tone lands in its bin only.
    engine::FastFft fft;
    fft.prepare (8192);
    std::vector<float> re (8192), im (8192);
    for (unsigned m = 0; m < 8192; ++m)
    {
        re[m] = static_cast<float> (std::cos (2.0 * kPi * 300.0 * m / 8192.0));
        im[m] = static_cast<float> (std::sin (2.0 * kPi * 300.0 * m / 8192.0));
    }
    fft.run (re.data(), im.data());
    EXPECT_NEAR (re[300], 8192.0f, 0.05f);
    EXPECT_NEAR (std::hypot (re[301], im[301]), 0.0f, 0.05f);
    EXPECT_NEAR (std::hypot (re[7892], im[7892]), 0.0f, 0.05f);
}
