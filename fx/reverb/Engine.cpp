#include "fx/reverb/Engine.h"

#include "fx/delay/DelayMath.h"
#include "fx/reverb/Catalogue.h"
#include "fx/reverb/EngineTables.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::reverb
{
Engine::Engine() = default;

void Engine::setModel (Model m) noexcept
{
    model = m == Model::RETIRED ? Model::VELVET : m;
    lineCount = g_lineCounts[std::min (static_cast<unsigned> (model), 7u)];
}

void Engine::setParameters (const Parameters& p) noexcept
{
    parameters = p;
    parameters.model = model;
    send.target = sendGain (p.knobs[0]);
    for (unsigned i = 0; i < 8; ++i)
        knobs[i].target = delay::clamp01 (p.knobs[i]);
}

void Engine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const double sr = sampleRate;
    const auto srF = static_cast<float> (sr);
    levelCoef = static_cast<float> (1.0 - std::exp (-1.0 / (std::max (sr, 8000.0) * 0.004)));

    for (unsigned j = 0; j < kLines; ++j)
    {
        lines[j].prepare (sr, j < 8 ? 0.85 : 0.4);
        loopA[j].prepare (sr, 0.06);
        loopB[j].prepare (sr, 0.06);
        for (auto& bank : bands)
        {
            bank[j].rate = srF;
            bank[j].clear();
        }
        lineDc[j].r = static_cast<float> (1.0 - 62.831856 / sr);
    }
    abyssPole = static_cast<float> (std::exp (-2.0 * delay::kPi * std::max (std::min (220.0, 0.49 * sr), 10.0) / sr));

    for (unsigned j = 0; j < kStages; ++j)
    {
        inLeft[j].prepare (sr, 0.04);
        inRight[j].prepare (sr, 0.04);
        stageOsc[j].setRate (0.07 + 0.043 * j, sr / 16.0);
    }
    for (auto& d : outDiffusers)
        d.prepare (sr, 0.01);

    preLeft.prepare (sr, 0.55 * sr);
    preRight.prepare (sr, 0.55 * sr);
    for (auto* reader : { &preReadLeft, &preReadRight })
    {
        reader->sampleRate = sr;
        reader->fadeSamples = static_cast<float> (std::max (0.06 * sr, 1.0));
        reader->settle (1.0);
    }
    bloomLeft.assign (static_cast<std::size_t> (std::floor (1.6 * sr)) + 4, 0.0f);
    bloomRight.assign (bloomLeft.size(), 0.0f);

    for (unsigned c = 0; c < 2; ++c)
    {
        tilt500[c].rate = tilt2000[c].rate = srF;
        tilt500[c].set (500.0f, 1.4144272f);
        tilt2000[c].set (2000.0f, 1.4144272f);
        prismLow[c].rate = prismHigh[c].rate = antiAlias[c].rate = srF;
        shimmerLow[c].rate = srF;
        shifters[c].prepare (sr, 0.085);
        ratio[c].coef = static_cast<float> (std::exp (-1.0 / (0.07 * sr)));
    }
    outDc[0].r = outDc[1].r = static_cast<float> (1.0 - 62.831856 / sr);

    send.coef = static_cast<float> (std::exp (-1.0 / (0.003 * sr)));
    width.coef = slitherMix.coef = abyssDrive.coef = bloomDuck.coef = static_cast<float> (std::exp (-1.0 / (0.03 * sr)));
    freeze.coef = static_cast<float> (std::exp (-1.0 / (0.06 * sr)));
    shimmerMix.coef = static_cast<float> (std::exp (-1.0 / (0.04 * sr)));
    for (auto& knob : knobs)
        knob.coef = static_cast<float> (std::exp (-1.0 / ((sr / 16.0) * 0.02)));
    reset();
}

void Engine::reset() noexcept
{
    for (unsigned j = 0; j < kLines; ++j)
    {
        lines[j].reset();
        loopA[j].reset();
        loopB[j].reset();
        for (auto& bank : bands)
            bank[j].clear();
        fluxState[j] = dampState[j] = abyssState[j] = 0.0f;
        lineDc[j].clear();
        lineOsc[j].reset (0.05f + 0.137f * static_cast<float> (j));
    }
    for (unsigned j = 0; j < kStages; ++j)
    {
        inLeft[j].reset();
        inRight[j].reset();
        const float p = 0.3f + 0.211f * static_cast<float> (j);
        stageOsc[j].reset (p - std::floor (p));
    }
    for (auto& d : outDiffusers)
        d.reset();
    for (unsigned c = 0; c < 2; ++c)
    {
        tilt500[c].clear();
        tilt2000[c].clear();
        prismLow[c].clear();
        prismHigh[c].clear();
        antiAlias[c].clear();
        shimmerLow[c].state = 0.0f;
        shifters[c].reset();
        ratio[c].snap (1.0f);
        outDc[c].clear();
    }
    preLeft.clear();
    preRight.clear();
    preReadLeft.settle (1.0);
    preReadRight.settle (1.0);
    std::fill (bloomLeft.begin(), bloomLeft.end(), 0.0f);
    std::fill (bloomRight.begin(), bloomRight.end(), 0.0f);
    bloomWrite = 0;
    bloomGain = 1.0f;
    fastEnv = slowEnv = duckEnv = 0.0f;

    width.snap (1.0f);
    freeze.snap (0.0f);
    shimmerMix.snap (0.0f);
    slitherMix.snap (0.9f);
    abyssDrive.snap (0.0f);
    bloomDuck.snap (0.0f);
    slowPhase = { 0.13, 0.41, 0.77 };

    send.snap (sendGain (parameters.knobs[0]));
    for (unsigned i = 0; i < 8; ++i)
        knobs[i].snap (delay::clamp01 (parameters.knobs[i]));
    controlCounter = 0;
    inputLevel = 1.0f;

    updateControl();
    const unsigned m = std::min (static_cast<unsigned> (model), 7u);
    const double size = sizeSeconds (model, delay::clamp01 (parameters.knobs[1]));
    for (unsigned j = 0; j < lineCount; ++j)
        lines[j].snapTo (sampleRate * size * (g_primes[m][j] / g_primes[m][0]));

    // Nothing sounds yet: every smoothed setting starts where the knobs are.
    for (unsigned j = 0; j < kLines; ++j)
    {
        loopA[j].snap();
        loopB[j].snap();
        depth[j] = depthTarget[j];
    }
    for (unsigned j = 0; j < kStages; ++j)
    {
        inLeft[j].snap();
        inRight[j].snap();
    }
    for (auto& d : outDiffusers)
        d.snap();
    bloomDelay = bloomTarget;
    preReadLeft.settle (preReadLeft.delay);
    preReadRight.settle (preReadRight.delay);
    peak = 0.0f;
    silentCount = tailSamples;
}
} // namespace qv::fx::reverb
