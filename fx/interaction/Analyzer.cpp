#include "fx/interaction/Analyzer.h"
#include "fx/interaction/View.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::interaction
{
namespace
{
constexpr float kLog2Of450 = 8.813781f;
constexpr float kBandDamping = 0.3846154f; // a quality of 2.6

constexpr const char* g_sourceNames[] = { "SELF", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8" };

float coefficient (double seconds, double rate) noexcept
{
    const double tf = seconds * rate;
    return static_cast<float> (1.0 - std::exp (tf > 1e-6 ? -1.0 / tf : -1e6));
}

float flush (float x) noexcept { return std::abs (x) < 1e-20f ? 0.0f : x; }
} // namespace

float bandHz (unsigned band) noexcept
{
    const auto i = static_cast<float> (std::min (band, kBands - 1));
    return 40.0f * std::exp2 (i / 23.0f * kLog2Of450);
}

float bandOf (float hz) noexcept
{
    const float f = std::isfinite (hz) ? std::max (hz, 1.0f) : 1.0f;
    return 23.0f * std::log2 (f / 40.0f) / kLog2Of450;
}

const char* sourceName (unsigned source) noexcept { return g_sourceNames[std::min (source, 8u)]; }

const Descriptor& View::descriptor (unsigned track, std::uint32_t position) const noexcept
{
    if (tracks == nullptr || track >= kTracks || tracks[track].analyzer == nullptr)
        return g_silence;
    return tracks[track].analyzer->at (position + offset);
}

void Analyzer::prepare (double rate, std::uint32_t largestBlock)
{
    const double fs = std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
    sampleRate = static_cast<float> (fs);
    for (unsigned i = 0; i < kBands; ++i)
    {
        const double fc = std::max (5.0, std::min (static_cast<double> (bandHz (i)), 0.45 * fs));
        filters[i].sampleRate = sampleRate;
        filters[i].setCoefficients (static_cast<float> (std::tan (3.141592653589793 * fc / fs)), kBandDamping);
        filters[i].clear();
    }
    bandRise = coefficient (0.004, fs);
    bandFall = coefficient (0.060, fs);
    fastRise = coefficient (0.001, fs);
    fastFall = coefficient (0.040, fs);
    slowRise = coefficient (0.025, fs);
    slowFall = coefficient (0.220, fs);
    holdDecay = coefficient (0.120, fs);
    meanCoef = coefficient (0.080, fs);

    const std::size_t entries = largestBlock / kHop + 2;
    history.assign (entries, g_silence);
    positions.assign (entries, 0);
    reset();
}

void Analyzer::reset() noexcept
{
    for (auto& f : filters)
        f.clear();
    bandPower.fill (0.0f);
    previousBands.fill (0.0f);
    envelopeFast = envelopeSlow = hold = meanSquare = fluxSmooth = 0.0f;
    shapeState = { 0.5f, 0.3f };
    silentRun = 0;
    hop = 0;
    current = g_silence;
    blockStart = g_silence;
    count = 0;
}

void Analyzer::process (const float* left, const float* right, std::uint32_t n) noexcept
{
    blockStart = current;
    count = 0;
    if (left == nullptr || right == nullptr)
    {
        skip (n);
        return;
    }

    const auto silenceLimit = static_cast<std::uint32_t> (sampleRate);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float L = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float R = std::isfinite (right[i]) ? right[i] : 0.0f;
        const float m = (L + R) * 0.5f;
        const float u = std::max (std::abs (L), std::abs (R));

        envelopeFast += (u - envelopeFast) * (u > envelopeFast ? fastRise : fastFall);
        envelopeSlow += (u - envelopeSlow) * (u > envelopeSlow ? slowRise : slowFall);
        hold = u > hold ? u : hold + (u - hold) * holdDecay;
        meanSquare += (m * m - meanSquare) * meanCoef;
        silentRun = u < 1e-7f ? (silentRun < UINT32_MAX ? silentRun + 1 : silentRun) : 0;

        // After a second of digital silence the bank rests and its powers hold.
        if (silentRun < silenceLimit)
            for (unsigned b = 0; b < kBands; ++b)
            {
                const float bp = filters[b].step (m).band;
                const float p = bp * bp;
                float& P = bandPower[b];
                P += (p - P) * (p > P ? bandRise : bandFall);
            }

        if (++hop >= kHop)
        {
            hop = 0;
            describe();
            if (count >= 0 && static_cast<std::size_t> (count) < history.size())
            {
                history[static_cast<std::size_t> (count)] = current;
                positions[static_cast<std::size_t> (count)] = i;
                ++count;
            }
        }
    }

    envelopeFast = flush (envelopeFast);
    envelopeSlow = flush (envelopeSlow);
    hold = flush (hold);
    meanSquare = flush (meanSquare);
    for (auto& p : bandPower)
        p = flush (p);
}

void Analyzer::skip (std::uint32_t n) noexcept
{
    blockStart = current;
    count = 0;
    hop = (hop + n % kHop) % kHop;
}

const Descriptor& Analyzer::at (std::uint32_t position) const noexcept
{
    for (std::int32_t e = count - 1; e >= 0; --e)
        if (positions[static_cast<std::size_t> (e)] <= position)
            return history[static_cast<std::size_t> (e)];
    return blockStart;
}

void Analyzer::describe() noexcept
{
    current.rms = std::sqrt (std::max (meanSquare, 0.0f));
    current.peak = hold;
    current.envelope = envelopeFast;

    float total = 0.0f, moment = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f, flux = 0.0f;
    for (unsigned i = 0; i < kBands; ++i)
    {
        const float w = bandPower[i];
        current.bands[i] = w;
        total += w;
        moment += static_cast<float> (i) * w;
        const float hz = bandHz (i);
        (hz < 200.0f ? low : hz < 2500.0f ? mid : high) += w;
        if (i >= 8)
            flux += std::max (w - previousBands[i], 0.0f);
        previousBands[i] = w;
    }

    if (total > 1e-9f)
    {
        const float b = moment / total;
        float var = 0.0f;
        for (unsigned i = 0; i < kBands; ++i)
        {
            const float d = static_cast<float> (i) - b;
            var += bandPower[i] * d * d;
        }
        current.centroid = b / 23.0f;
        current.spread = std::clamp (std::sqrt (var / total) / 6.0f, 0.0f, 1.0f);
        shapeState = { current.centroid, current.spread };
        current.low = low / total;
        current.mid = mid / total;
        current.high = high / total;
    }
    else
    {
        shapeState[0] += (0.5f - shapeState[0]) * 0.01f;
        shapeState[1] += (0.3f - shapeState[1]) * 0.01f;
        current.centroid = shapeState[0];
        current.spread = shapeState[1];
        current.low = current.mid = current.high = 1.0f / 3.0f;
    }

    fluxSmooth += (flux / (total + 1e-6f) - fluxSmooth) * 0.5f;
    const float x = 0.7f * std::max (envelopeFast - envelopeSlow, 0.0f) / (envelopeSlow + 0.02f) + 1.5f * fluxSmooth;
    current.onset = x / (1.0f + x);
}
} // namespace qv::fx::interaction
