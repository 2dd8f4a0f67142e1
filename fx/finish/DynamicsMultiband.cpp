// The MB model: three Linkwitz-Riley bands at 150 Hz and 3200 Hz that sum back
// to an all-pass, each with its own gain from the shared curve plus an upward
// lift of quiet material; the low band moves at half, the high band at double
// speed.

#include "fx/finish/Dynamics.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
struct Split
{
    float low, mid, high;
};

// Fourth-order split of x at both corners through sections base .. base + 5;
// allPass >= 0 names the first of the three sections (taken every second one)
// that turn the low band by the 3200 Hz all-pass.
Split split (std::array<Svf, 24>& s, std::size_t base, int allPass, float x) noexcept
{
    const auto first = s[base].step (x);
    float low = s[base + 1].step (first.low).low;
    const float upper = s[base + 2].step (first.high).high;
    const auto second = s[base + 3].step (upper);
    const float mid = s[base + 4].step (second.low).low;
    const float high = s[base + 5].step (second.high).high;
    if (allPass >= 0)
    {
        const auto a = static_cast<std::size_t> (allPass);
        const auto ap = s[a].step (low);
        low = s[a + 2].step (ap.low).low + s[a + 4].step (ap.high).high;
    }
    return { low, mid, high };
}
} // namespace

float Dynamics::reduceBand (Band& band, float levelDb, float timeScale) noexcept
{
    float t = staticReduction (levelDb);
    // Quiet material is lifted, faded out between -66 and -84 dB so that
    // silence and noise stay where they are.
    if (upwardAmount > 0.0f && levelDb < upwardThresholdDb)
        t += upwardAmount * std::min (upwardThresholdDb - levelDb, 30.0f)
             * std::clamp ((levelDb + 84.0f) / 18.0f, 0.0f, 1.0f);
    detail::follow (band.reductionDb, t, std::min (timeScale * attackCoef, 1.0f), std::min (timeScale * releaseCoef, 1.0f));
    return band.reductionDb;
}

void Dynamics::tickOtt (float& left, float& right, float keyLeft, float keyRight) noexcept
{
    const float inL = left;
    const float inR = right;

    // 1-4. The audio bands; low + mid + high is an all-pass of the input.
    const Split l = split (crossover, 0, 18, inL);
    const Split r = split (crossover, 6, 19, inR);

    // 5.
    walkMakeup();

    // 6. What each band listens to.
    float peakIn[3], squareIn[3];
    if (controls.keyed || controls.keyHighPass)
    {
        const Split k = split (crossover, 12, -1, 0.5f * (keyLeft + keyRight));
        const float kb[3] = { k.low, k.mid, k.high };
        for (int i = 0; i < 3; ++i)
        {
            peakIn[i] = std::abs (kb[i]);
            squareIn[i] = kb[i] * kb[i];
        }
    }
    else
    {
        const float lb[3] = { l.low, l.mid, l.high };
        const float rb[3] = { r.low, r.mid, r.high };
        for (int i = 0; i < 3; ++i)
        {
            peakIn[i] = std::max (std::abs (lb[i]), std::abs (rb[i]));
            squareIn[i] = 0.5f * (lb[i] * lb[i] + rb[i] * rb[i]);
        }
    }

    // 7. Each band's gain; the mix scales the gains in dB.
    static constexpr float kScale[3] = { 0.5f, 1.0f, 2.0f };
    float bandL[3] = { l.low, l.mid, l.high };
    float bandR[3] = { r.low, r.mid, r.high };
    float gainDb[3];
    float linear[3];
    const float mix = controls.mix;
    for (int i = 0; i < 3; ++i)
    {
        Band& b = bands[static_cast<std::size_t> (i)];
        b.peak = peakIn[i] > b.peak ? peakIn[i] : flushDenormal (b.peak + (peakIn[i] - b.peak) * peakReleaseCoef);
        b.meanSquare = flushDenormal (b.meanSquare + (squareIn[i] - b.meanSquare) * std::min (kScale[i] * meanSquareCoef, 1.0f));
        const float ms2 = 2.0f * b.meanSquare;
        const float level = 10.0f * std::log10 (std::max (ms2 + (b.peak * b.peak - ms2) * peakShare, 1e-18f));
        float g = reduceBand (b, level, kScale[i]);
        if (slope == 0.0f && std::abs (g) < 1e-4f)
            b.reductionDb = g = 0.0f;
        gainDb[i] = g;
        linear[i] = std::exp2 (0.1660964f * mix * g);
        bandL[i] *= linear[i];
        bandR[i] *= linear[i];
    }

    // 8. The broadband reduction the bands amount to (negative when the lift wins).
    const float rawL[3] = { l.low, l.mid, l.high };
    const float rawR[3] = { r.low, r.mid, r.high };
    float P = 0.0f, O = 0.0f;
    for (std::size_t i = 0; i < 3; ++i)
    {
        bandPower[i] = flushDenormal (bandPower[i] + (rawL[i] * rawL[i] + rawR[i] * rawR[i] - bandPower[i]) * bandPowerCoef);
        P += bandPower[i];
        O += bandPower[i] * linear[i] * linear[i];
    }
    bandReductionDb = (P > 1e-12f && O > 1e-15f) ? -10.0f * std::log10 (O / P) : 0.0f;

    // 9.
    float outL = bandL[0] + bandL[1] + bandL[2];
    float outR = bandR[0] + bandR[1] + bandR[2];

    // 10. Learning.
    const float p = inL * inL + inR * inR;
    if (! controls.keyed && p > 1e-6f)
    {
        inPower += (p - inPower) * learnCoef;
        outPower += (outL * outL + outR * outR - outPower) * learnCoef;
        learnSamples = std::min (learnSamples + 1.0f, learnSamplesMax);
        listenHistogram (10.0f * std::log10 (std::max (P, 1e-18f)), p);
    }

    // 11. The make-up.
    const float makeup = std::exp2 (0.1660964f * mix * makeupDb);
    left = outL * makeup;
    right = outR * makeup;

    // 12. The meter shows only reductions, never the lift.
    lastReductionDb = meterReductionDb = std::min ({ 0.0f, gainDb[0], gainDb[1], gainDb[2] });
    meterPeak = std::max ({ bands[0].peak, bands[1].peak, bands[2].peak });
}
} // namespace qv::fx::finish
