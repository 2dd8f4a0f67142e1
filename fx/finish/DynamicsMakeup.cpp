// The compressor's automatic make-up: starts from the static curve's reduction
// at a typical level, learns the real average loss from a fading level histogram
// and two averaged powers, and reacts at once when the compression is turned.

#include "fx/finish/Dynamics.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
bool Dynamics::makeupChangeCheck (const DynamicsControls& next, float& oldEstimateDb) const noexcept
{
    // Written so that a not-a-number counts as different.
    const bool changed = ! (next.amount == lastAmount) || ! (next.character == lastCharacter) || next.keyed != lastKeyed;
    if (changed)
        oldEstimateDb = carriedEstimateValid ? carriedEstimateDb : estimateDb();
    return changed;
}

void Dynamics::makeupFreshStart() noexcept
{
    if (inPower < 1e-9f && ! controls.keyed && ! everKeyed)
        makeupDb = staticMakeupDb;
}

void Dynamics::makeupFoldCurveChange (float oldEstimateDb) noexcept
{
    if (! (inPower >= 1e-9f) || controls.keyed)
        return;
    const double d = static_cast<double> (estimateDb()) - oldEstimateDb;
    const double g = std::pow (10.0, d / 10.0);
    double B, C;
    if (d < 0.0)
    {
        const double b = g * (1.0 + pendingBoost);
        B = std::max (b, 1.0);
        C = std::min (b / B * (1.0 + pendingCut), 1.0);
    }
    else
    {
        const double q = g * (1.0 + pendingCut);
        C = std::min (q, 1.0);
        B = std::max (q / C * (1.0 + pendingBoost), 1.0);
    }
    pendingBoost = std::min (B - 1.0, 250.0);
    pendingCut = std::max (C - 1.0, -0.95);
}

void Dynamics::makeupLearn (float p, float levelDb) noexcept
{
    const float lin = std::exp2 (0.1660964f * lastReductionDb);
    inPower += (p - inPower) * learnCoef;
    outPower += (lin * lin * p - outPower) * learnCoef;
    learnSamples = std::min (learnSamples + 1.0f, learnSamplesMax);
    listenHistogram (levelDb, p);
}

void Dynamics::listenHistogram (float levelDb, float weight) noexcept
{
    // Growing the weight of new entries is the same as every bin fading with the
    // learning time, without touching 64 bins per sample.
    const float position = std::clamp ((detail::finite (levelDb) + 66.0f) / 1.5f, 0.0f, 63.0f);
    histogram[static_cast<std::size_t> (position)] += static_cast<double> (weight) * histogramScale;
    const double keep = 1.0 - static_cast<double> (learnCoef);
    histogramScale /= keep;
    if (histogramScale > 1e12)
    {
        for (auto& bin : histogram)
            bin /= histogramScale;
        histogramScale = 1.0;
    }
    pendingBoost *= keep;
    pendingCut *= keep;
}

float Dynamics::estimateDb() const noexcept
{
    if (slope == 0.0f)
        return 0.0f;
    double S = 0.0, T = 0.0;
    for (std::size_t i = 0; i < histogram.size(); ++i)
    {
        const double w = histogram[i];
        if (! (w > 0.0))
            continue;
        const float centre = (static_cast<float> (i) + 0.5f) * 1.5f - 66.0f;
        S += std::pow (10.0, staticReduction (centre) / 10.0) * w;
        T += w;
    }
    if (S > 0.0 && T > 0.0)
        return static_cast<float> (10.0 * std::log10 (T / S));
    return 0.0f;
}

float Dynamics::matchTargetDb() const noexcept
{
    if (controls.keyed)
    {
        if (slope == 0.0f || model == DynamicsModel::MB)
            return 0.0f;
        return std::min (0.5f * keyedMeanDb, keyedCapDb);
    }

    float e = slope == 0.0f ? 0.0f : staticMakeupDb;
    float o;
    if (slopeSmooth > 1e-4f)
        o = std::min (slope / slopeSmooth, 1.0f);
    else
        o = slope > 0.0f ? 1.0f : 0.0f;

    if (slope > 0.0f && inPower >= 1e-9f && outPower >= 1e-12f)
    {
        const float v = std::clamp (10.0f * std::log10 (inPower / outPower) + correctionDb, -6.0f, 24.0f);
        const float w = std::min (learnSamples / learnSamplesMax, 1.0f);
        e += (v - e) * w;
    }

    const float r = model == DynamicsModel::MB ? std::clamp (bandReductionDb, -6.0f, 24.0f)
                                               : std::max (-lastReductionDb, 0.0f);
    return e * o + (1.0f - o) * r;
}

void Dynamics::walkMakeup() noexcept
{
    // A deeper cut is eased in over the learning time, a shallower one taken at once.
    const float cut = static_cast<float> (10.0 * std::log10 (std::max (1.0 + pendingCut, 0.05)));
    if (cut >= cutSmoothDb)
        cutSmoothDb = cut;
    else
        cutSmoothDb = flushDenormal (cutSmoothDb + (cut - cutSmoothDb) * learnCoef);
    correctionDb = static_cast<float> (10.0 * std::log10 (1.0 + pendingBoost)) + cutSmoothDb;

    slopeSmooth = flushDenormal (slopeSmooth + (slope - slopeSmooth) * learnCoef);
    float f = 0.0f;
    if (slopeSmooth > 1e-4f)
    {
        const float ratio = slope / slopeSmooth;
        if (ratio < 1.0f)
            f = 1.0f - ratio;
    }
    // 15 ms, moving toward 2 ms while the amount falls.
    const float coef = makeupCoef + (makeupFastCoef - makeupCoef) * f;
    makeupDb = flushDenormal (makeupDb + (matchTargetDb() - makeupDb) * coef);
}

void Dynamics::takeMakeupFrom (const Dynamics& giver) noexcept
{
    inPower = giver.inPower;
    outPower = giver.outPower;
    makeupDb = giver.makeupDb;
    slopeSmooth = giver.slopeSmooth;
    learnSamples = std::min (giver.learnSamples, learnSamplesMax);
    histogram = giver.histogram;
    histogramScale = giver.histogramScale;
    pendingBoost = giver.pendingBoost;
    pendingCut = giver.pendingCut;
    correctionDb = giver.correctionDb;
    cutSmoothDb = giver.cutSmoothDb;
    everKeyed = giver.everKeyed;

    carriedEstimateDb = giver.estimateDb();
    carriedEstimateValid = true;
    lastAmount = -1.0f;
}

void Dynamics::takeLevelStateFrom (const Dynamics& giver) noexcept
{
    peak = giver.peak;
    meanSquare = giver.meanSquare;
    reductionDb = giver.reductionDb;
    slowReductionDb = giver.slowReductionDb;
    programMemory = giver.programMemory;
    pumpPeakDb = giver.pumpPeakDb;
    pumpSmoothDb = giver.pumpSmoothDb;
    pumpHoldLeft = giver.pumpHoldLeft;
    bands = giver.bands;
    keyFast = giver.keyFast;
    keySlow = giver.keySlow;
    keyPeakMemory = giver.keyPeakMemory;
    pumpPhase = giver.pumpPhase;
    pumpFromDb = giver.pumpFromDb;
    pumpOutDb = giver.pumpOutDb;
    keyedMeanDb = giver.keyedMeanDb;
    wasKeyed = giver.wasKeyed;
    lastReductionDb = giver.lastReductionDb;
    bandReductionDb = giver.bandReductionDb;
    bandPower = giver.bandPower;
    colourMeanSquare = giver.colourMeanSquare;
    meterReductionDb = giver.meterReductionDb;
    meterPeak = giver.meterPeak;
}
} // namespace qv::fx::finish
