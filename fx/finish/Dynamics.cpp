#include "fx/finish/Dynamics.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
// How each model reads its four knobs.
struct Law
{
    float thresholdDb;
    float ratio;
    float kneeDb;
    float peakShare;
    float meanSquareWindowMs;
    bool feedback;
    float evenColour;
    float oddColour;
    float keyedDepthScale;
    float keyedExponent;
};

Law lawOf (DynamicsModel model, float a, float c) noexcept
{
    using std::pow;
    switch (model)
    {
        case DynamicsModel::GLUE:
        {
            const float ratio = a < 0.5f ? 1.0f + 2.0f * a * 1.6f : 2.6f + 2.0f * (a - 0.5f) * 3.4f;
            return { -6.0f - 24.0f * pow (a, 0.85f), ratio, 14.0f - 9.0f * c, 0.2f + 0.35f * c, 18.0f, true,
                     0.0f, 0.05f * c, 0.6f, 1.5f };
        }
        case DynamicsModel::PUNCH:
            return { -4.0f - 24.0f * pow (a, 0.8f), 1.0f + 19.0f * pow (a, 0.6f), 4.0f - 3.5f * c, 0.8f + 0.2f * c, 5.0f,
                     false, 0.1f * c, 0.1f * c, 1.0f, 0.7f };
        case DynamicsModel::LEVEL:
            return { -8.0f - 30.0f * pow (a, 0.8f), 1.0f + 3.0f * a, 16.0f, 0.0f, 35.0f, false, 0.06f * c, 0.0f, 0.6f, 1.2f };
        case DynamicsModel::GRAB:
            return { -5.0f - 25.0f * pow (a, 0.85f), 1.0f + 7.0f * pow (a, 0.8f), 7.0f - 5.0f * c, 0.45f + 0.3f * c, 10.0f,
                     true, 0.1f * (0.3f + 0.7f * c), 0.12f * (0.3f + 0.7f * c), 0.85f, 0.9f };
        case DynamicsModel::THICK:
            return { -10.0f - 26.0f * pow (a, 0.8f), 1.0f + 9.0f * a, 0.0f, 0.1f, 25.0f, true, 0.16f * (0.25f + 0.75f * c),
                     0.0f, 0.7f, 1.3f };
        case DynamicsModel::SNAP:
            return { -5.0f - 25.0f * pow (a, 0.85f), 1.0f + 9.0f * pow (a, 0.7f), 6.0f, 0.5f, 45.0f, false, 0.0f, 0.0f, 0.85f,
                     1.0f };
        case DynamicsModel::MB:
            return { -8.0f - 22.0f * a, 1.0f + 9.0f * a * (0.5f + 0.5f * c), 8.0f, 0.35f, 8.0f, false, 0.0f, 0.0f, 1.0f, 1.0f };
        case DynamicsModel::PUMP:
            return { -6.0f - 30.0f * pow (a, 0.8f), 1.0f + 29.0f * pow (a, 0.7f), 5.0f, 0.9f, 6.0f, false, 0.0f,
                     c > 0.7f ? 0.2f * (c - 0.7f) : 0.0f, 1.0f, 1.0f };
    }
    return lawOf (DynamicsModel::GLUE, a, c);
}

constexpr float kPi = 3.14159265358979f;

// A crossover or key-filter corner: limited to 0.49 fs, 5 Hz when not above it.
float cornerG (float hz, float fs) noexcept
{
    float f = std::min (hz, 0.49f * fs);
    if (! (f > 5.0f))
        f = 5.0f;
    return std::tan (kPi * f / fs);
}
} // namespace

std::string_view nameOf (DynamicsModel model) noexcept
{
    switch (model)
    {
        case DynamicsModel::GLUE: return "GLUE";
        case DynamicsModel::PUNCH: return "PUNCH";
        case DynamicsModel::LEVEL: return "LEVEL";
        case DynamicsModel::GRAB: return "GRAB";
        case DynamicsModel::THICK: return "THICK";
        case DynamicsModel::SNAP: return "SNAP";
        case DynamicsModel::MB: return "MB";
        case DynamicsModel::PUMP: return "PUMP";
    }
    return "";
}

float attackMs (DynamicsModel model, float knob) noexcept
{
    const float x = detail::clamp01 (knob);
    using std::pow;
    switch (model)
    {
        case DynamicsModel::GLUE: return 0.3f * pow (333.3333f, x);
        case DynamicsModel::PUNCH: return 0.05f * pow (600.0f, x);
        case DynamicsModel::LEVEL: return 2.0f * pow (100.0f, x);
        case DynamicsModel::GRAB: return 0.2f * pow (200.0f, x);
        case DynamicsModel::THICK: return pow (120.0f, x);
        case DynamicsModel::SNAP: return 0.1f * pow (600.0f, x);
        case DynamicsModel::MB: return 0.5f * pow (240.0f, x);
        case DynamicsModel::PUMP: return 0.1f * pow (100.0f, x);
    }
    return 10.0f;
}

float releaseMs (DynamicsModel model, float knob) noexcept
{
    const float x = detail::clamp01 (knob);
    using std::pow;
    switch (model)
    {
        case DynamicsModel::GLUE: return 50.0f * pow (40.0f, x);
        case DynamicsModel::PUNCH: return 20.0f * pow (35.0f, x);
        case DynamicsModel::LEVEL: return 100.0f * pow (50.0f, x);
        case DynamicsModel::GRAB: return 30.0f * pow (40.0f, x);
        case DynamicsModel::THICK: return 80.0f * pow (37.5f, x);
        case DynamicsModel::SNAP: return 30.0f * pow (33.333332f, x);
        case DynamicsModel::MB: return 20.0f * pow (50.0f, x);
        case DynamicsModel::PUMP: return 30.0f * pow (33.333332f, x);
    }
    return 200.0f;
}

float keyedDepthDb (float amount) noexcept
{
    const float a = detail::clamp01 (amount);
    if (a == 0.0f)
        return 0.0f;
    return 3.0f + 21.0f * std::pow (a, 1.3f);
}

namespace
{
constexpr float kPumpBeats[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 4.0f };
constexpr std::string_view kPumpNames[] = { "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2", "1/1" };

int pumpIndex (float knob) noexcept { return std::min (static_cast<int> (7.0f * detail::clamp01 (knob)), 6); }
} // namespace

float pumpDivisionBeats (float knob) noexcept { return kPumpBeats[pumpIndex (knob)]; }
std::string_view pumpDivisionName (float knob) noexcept { return kPumpNames[pumpIndex (knob)]; }

Dynamics::Dynamics() noexcept
{
    keyMemoryDecay = std::exp (-0.6931472f / (2.0f * sampleRate));
}

void Dynamics::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const float fs = sampleRate;
    for (auto& s : keyFilter)
        s.sampleRate = fs;
    for (std::size_t i = 0; i < crossover.size(); ++i)
    {
        auto& s = crossover[i];
        s.sampleRate = fs;
        const bool low = i <= 2 || (i >= 6 && i <= 8) || (i >= 12 && i <= 14);
        s.setCoefficients (cornerG (low ? 150.0f : 3200.0f, fs), 1.4142135f);
    }
    float toneHz = std::min (900.0f, 0.45f * fs);
    if (! (toneHz > 5.0f))
        toneHz = 5.0f;
    grabToneCoef = 1.0f - std::exp (-2.0f * kPi * toneHz / fs);
    keyMemoryDecay = std::exp (-0.6931472f / (2.0f * fs));

    glueSlowCoef = detail::onePole (0.35, fs);
    memoryRiseCoef = detail::onePole (1.2, fs);
    memoryFallCoef = detail::onePole (2.5, fs);
    colourMeanCoef = detail::onePole (0.06, fs);
    keyFastRiseCoef = detail::onePole (0.0002, fs);
    keyFastFallCoef = detail::onePole (0.008, fs);
    keySlowRiseCoef = detail::onePole (0.015, fs);
    keySlowFallCoef = detail::onePole (0.080, fs);
    keyedMeanCoef = detail::onePole (0.7, fs);
    makeupCoef = detail::onePole (0.015, fs);
    bandPowerCoef = detail::onePole (0.020, fs);
    makeupFastCoef = detail::onePole (0.002, fs);
    learnCoef = detail::onePole (0.6, fs);
    learnSamplesMax = 0.5f * fs;
    learnSamples = std::min (learnSamples, learnSamplesMax);

    reset();
}

void Dynamics::reset() noexcept
{
    peak = meanSquare = 0.0f;
    reductionDb = slowReductionDb = programMemory = 0.0f;
    pumpPeakDb = pumpSmoothDb = 0.0f;
    pumpHoldLeft = 0;
    bands = {};
    bandPower = {};
    bandReductionDb = 0.0f;
    lastReductionDb = 0.0f;
    colourMeanSquare = 0.0f;
    grabToneState = 0.0f;
    for (auto& s : keyFilter)
        s.clear();
    for (auto& s : crossover)
        s.clear();
    keyFast = keySlow = keyPeakMemory = 0.0f;
    meterReductionDb = meterPeak = 0.0f;
    pumpFromDb = pumpToDb = pumpOutDb = 0.0f;
    keyedMeanDb = 0.0f;
    keyListenSamples = 0;
    keyHeard = false;
    wasKeyed = false;
    pumpPhase = pumpPhaseLongAgo;
}

void Dynamics::seed (float gainDb) noexcept
{
    const float v = std::isfinite (gainDb) ? std::min (gainDb, 0.0f) : 0.0f;
    reductionDb = slowReductionDb = pumpPeakDb = pumpSmoothDb = v;
    for (auto& b : bands)
        b.reductionDb = v;
    lastReductionDb = pumpFromDb = pumpOutDb = v;
}

void Dynamics::setModel (DynamicsModel newModel) noexcept
{
    model = static_cast<std::uint8_t> (newModel) > 7 ? DynamicsModel::GLUE : newModel;
}

void Dynamics::setControls (const DynamicsControls& given) noexcept
{
    DynamicsControls next = given;
    next.amount = detail::clamp01 (next.amount);
    next.attack = detail::clamp01 (next.attack);
    next.release = detail::clamp01 (next.release);
    next.character = detail::clamp01 (next.character);
    next.mix = detail::clamp01 (next.mix);
    next.keyHighPassHz = detail::finite (next.keyHighPassHz);
    next.secondsPerBeat = std::clamp (detail::finite (next.secondsPerBeat), 0.0f, 60.0f);

    // 1. The make-up compares against the curve still in place.
    float oldEstimateDb = 0.0f;
    const bool changed = makeupChangeCheck (next, oldEstimateDb);

    // 2. The model's laws.
    controls = next;
    const float a = next.amount;
    const float c = next.character;
    const float fs = sampleRate;
    feedback = false;
    evenColour = oddColour = 0.0f;
    pumpHoldSamples = 0;
    pumpBlend = 0.0f;

    const Law law = lawOf (model, a, c);
    thresholdDb = law.thresholdDb;
    kneeDb = law.kneeDb;
    peakShare = law.peakShare;
    feedback = law.feedback;
    evenColour = law.evenColour;
    oddColour = law.oddColour;
    if (model == DynamicsModel::THICK)
        thickBendDb = 20.0f - 13.0f * c;
    if (model == DynamicsModel::MB)
    {
        upwardThresholdDb = 20.0f * a - 54.0f;
        upwardAmount = 0.75f * a * std::clamp (1.6f * c, 0.0f, 1.0f);
    }
    if (model == DynamicsModel::PUMP)
    {
        pumpHoldSamples = static_cast<std::uint32_t> (0.045f * c * fs);
        pumpBlend = c;
    }
    slope = a == 0.0f ? 0.0f : 1.0f - 1.0f / law.ratio;
    if (next.keyed)
        feedback = false;

    // 3. Time constants.
    const float aMs = attackMs (model, next.attack);
    const float rMs = releaseMs (model, next.release);
    attackCoef = detail::onePole (aMs / 1000.0, fs);
    releaseCoef = detail::onePole (rMs / 1000.0, fs);
    peakReleaseCoef = detail::onePole (std::max (0.06f * rMs, 2.0f) / 1000.0, fs);
    meanSquareCoef = detail::onePole (law.meanSquareWindowMs / 1000.0, fs);

    // 4. A detector that sees its own output is only stable with coefficients
    //    under 0.9 / ratio.
    if (feedback)
    {
        const float limit = 0.9f / (1.0f + slope / std::max (1.0f - slope, 0.05f));
        attackCoef = std::min (attackCoef, limit);
        releaseCoef = std::min (releaseCoef, limit);
    }

    // 5. The reduction the curve applies at a typical level.
    staticMakeupDb = (next.keyed || slope == 0.0f) ? 0.0f : -staticReduction (-9.0f);

    // 6. The duck's depth.
    keyedDepth = keyedDepthDb (a) * law.keyedDepthScale;
    keyedCapDb = 0.08f * keyedDepth;

    // 7. A duck lets go within 0.12 of a beat.
    if (next.keyed)
    {
        if (model != DynamicsModel::MB && model != DynamicsModel::PUMP)
            attackCoef = detail::onePole (std::max (aMs, 0.5f) / 1000.0, fs);
        if (model != DynamicsModel::PUMP)
            releaseCoef = detail::onePole (std::min (120.0f * next.secondsPerBeat, rMs) / 1000.0, fs);
    }

    // 8. The upward lift adds level the static estimate does not see.
    if (model == DynamicsModel::MB && ! next.keyed)
        staticMakeupDb -= 2.5f * upwardAmount;

    // 9, 10. The make-up.
    makeupFreshStart();
    if (changed)
    {
        makeupFoldCurveChange (oldEstimateDb);
        lastAmount = a;
        lastCharacter = c;
        lastKeyed = next.keyed;
        carriedEstimateValid = false;
    }

    // 11. The listening input's high-pass.
    if (next.keyHighPass)
        for (auto& s : keyFilter)
            s.setCoefficients (cornerG (next.keyHighPassHz, fs), 1.4142135f);
}

float Dynamics::curve (float levelDb, float curveSlope) const noexcept
{
    if (curveSlope == 0.0f)
        return 0.0f;
    const float z = levelDb - thresholdDb;
    if (model == DynamicsModel::THICK)
    {
        if (z <= 0.0f)
            return 0.0f;
        return -curveSlope * z * z / (z + thickBendDb);
    }
    const float W = std::max (kneeDb, 0.01f);
    if (2.0f * z < -W)
        return 0.0f;
    if (2.0f * z <= W)
    {
        const float d = z + 0.5f * W;
        return -curveSlope * d * d / (2.0f * W);
    }
    return -curveSlope * z;
}

float Dynamics::staticReduction (float levelDb) const noexcept { return curve (levelDb, slope); }

bool Dynamics::listenKey (float keyPeak) noexcept
{
    keyFast += (keyPeak - keyFast) * (keyPeak > keyFast ? keyFastRiseCoef : keyFastFallCoef);
    keyFast = flushDenormal (keyFast);
    keySlow += (keyFast - keySlow) * (keyFast > keySlow ? keySlowRiseCoef : keySlowFallCoef);
    keySlow = flushDenormal (keySlow);
    keyPeakMemory = std::max (keyPeakMemory * keyMemoryDecay, keyFast);

    const bool hit = keyFast > 1e-4f && keyFast > 1.6f * keySlow && keyFast > 0.25f * keyPeakMemory;
    if (! keyHeard)
    {
        if (keyListenSamples < pumpPhaseLongAgo)
            ++keyListenSamples;
        if (hit && keyListenSamples > static_cast<std::uint32_t> (0.15f * sampleRate))
            keyHeard = true;
    }
    return hit;
}

float Dynamics::keyedTarget() noexcept
{
    const float r = keyFast / std::max (keyPeakMemory, 1e-6f);
    const float u = std::clamp ((20.0f * std::log10 (std::max (r, 1e-9f)) + 10.0f) / 10.0f, 0.0f, 1.0f);
    float e = 1.0f;
    switch (model)
    {
        case DynamicsModel::GLUE: e = 1.5f; break;
        case DynamicsModel::PUNCH: e = 0.7f; break;
        case DynamicsModel::LEVEL: e = 1.2f; break;
        case DynamicsModel::GRAB: e = 0.9f; break;
        case DynamicsModel::THICK: e = 1.3f; break;
        default: break;
    }
    return -keyedDepth * std::pow (u, e);
}

float Dynamics::pumpAttackSamples() const noexcept
{
    return 0.005f * std::exp2 (detail::clamp01 (controls.attack)) * sampleRate;
}

float Dynamics::tickPump() noexcept
{
    const float n = static_cast<float> (pumpPhase);
    const float w = pumpAttackSamples();
    const float D = pumpDivisionBeats (controls.release) * controls.secondsPerBeat * sampleRate;
    const float H = detail::clamp01 (controls.character) * 0.25f * D;

    float result;
    if (n < w)
    {
        const float u = n / w;
        const float s = u * u * u * (u * (6.0f * u - 15.0f) + 10.0f);
        const float from = std::exp2 (0.1660964f * pumpFromDb);
        const float to = std::exp2 (0.1660964f * pumpToDb);
        result = 20.0f * std::log10 (std::max (from + (to - from) * s, 1e-9f));
    }
    else if (n < w + H)
    {
        result = pumpToDb;
    }
    else
    {
        const float E = std::max (0.85f * D - w - H, 1.0f);
        if (n < w + H + E)
        {
            const float v = 1.0f - (n - w - H) / E;
            result = pumpToDb * v * v * std::sqrt (v);
        }
        else
        {
            result = 0.0f;
        }
    }
    if (pumpPhase <= 1073741823u)
        ++pumpPhase;
    pumpOutDb = flushDenormal (result);
    return pumpOutDb;
}

float Dynamics::reduceBroadband (float levelDb, float crestDb) noexcept
{
    float t;
    if (feedback)
        t = curve (levelDb + reductionDb, slope / std::max (1.0f - slope, 0.05f));
    else
        t = staticReduction (levelDb);

    const float A = attackCoef;
    const float R = releaseCoef;
    const float c = controls.character;
    using detail::follow;

    switch (model)
    {
        case DynamicsModel::GLUE:
        {
            follow (reductionDb, t, A, R);
            // After long compression the gain recovers more slowly.
            const float coef = slowReductionDb > reductionDb ? glueSlowCoef : 0.3f * R;
            slowReductionDb = flushDenormal (slowReductionDb + (reductionDb - slowReductionDb) * coef);
            return std::min (0.5f * slowReductionDb, reductionDb);
        }
        case DynamicsModel::PUNCH:
        {
            const float Rp = R * (1.0f + c * std::min (-reductionDb / 5.0f, 3.0f));
            follow (reductionDb, t, A, Rp);
            return reductionDb;
        }
        case DynamicsModel::LEVEL:
        {
            const float Ap = A * (1.0f + std::min (std::max (reductionDb - t, 0.0f) / 5.0f, 4.0f));
            follow (reductionDb, t, Ap, R);
            follow (slowReductionDb, t, 0.35f * Ap, 0.25f * R);
            const float q = std::clamp (reductionDb / -9.0f, 0.0f, 1.0f);
            follow (programMemory, q, memoryFallCoef, memoryRiseCoef);
            const float W = std::clamp (1.4f * (0.35f + 0.65f * c) * programMemory, 0.0f, 0.85f);
            return reductionDb + (std::min (slowReductionDb, reductionDb) - reductionDb) * W;
        }
        case DynamicsModel::THICK:
        {
            const float q = std::clamp (-reductionDb / 8.0f, 0.0f, 1.0f);
            follow (programMemory, q, memoryFallCoef, memoryRiseCoef);
            const float Rp = R / (1.0f + c * (2.5f * programMemory + std::min (-reductionDb / 8.0f, 1.5f)));
            follow (reductionDb, t, A, Rp);
            return reductionDb;
        }
        case DynamicsModel::SNAP:
        {
            // Transients pass.
            const float u = std::clamp ((crestDb - 3.0f) / 9.0f, 0.0f, 1.0f);
            follow (reductionDb, t * (1.0f - 0.85f * c * u * u * (3.0f - 2.0f * u)), A, R);
            return reductionDb;
        }
        case DynamicsModel::PUMP:
        {
            if (t < pumpPeakDb)
            {
                pumpPeakDb = flushDenormal (pumpPeakDb + (t - pumpPeakDb) * A);
                pumpHoldLeft = pumpHoldSamples;
            }
            else if (pumpHoldLeft != 0)
            {
                --pumpHoldLeft;
            }
            else
            {
                pumpPeakDb = flushDenormal (pumpPeakDb + (t - pumpPeakDb) * R);
            }
            follow (pumpSmoothDb, pumpPeakDb, A, std::min (2.0f * R, 1.0f));
            reductionDb = flushDenormal (pumpPeakDb + (pumpSmoothDb - pumpPeakDb) * pumpBlend);
            return reductionDb;
        }
        case DynamicsModel::GRAB:
        case DynamicsModel::MB:
            break;
    }
    follow (reductionDb, t, A, R);
    return reductionDb;
}

void Dynamics::tick (float& left, float& right, float keyLeft, float keyRight) noexcept
{
    // 1. The listening input's high-pass.
    if (controls.keyHighPass)
    {
        keyLeft = keyFilter[0].step (keyLeft).high;
        keyRight = keyFilter[1].step (keyRight).high;
    }

    // 2. GRAB listens to its mid with the highs raised.
    if (model == DynamicsModel::GRAB)
    {
        float m = 0.5f * (keyLeft + keyRight);
        const float s = 0.5f * (keyLeft - keyRight);
        grabToneState = flushDenormal (grabToneState + (m - grabToneState) * grabToneCoef);
        m = grabToneState + (1.0f + 1.2f * controls.character) * (m - grabToneState);
        keyLeft = m + s;
        keyRight = m - s;
    }

    // 3. MB runs the whole sample on its own.
    if (model == DynamicsModel::MB)
    {
        tickOtt (left, right, keyLeft, keyRight);
        return;
    }

    // 4. Detector. The factor 2 makes a sine's mean-square level equal its peak level.
    const float pk = std::max (std::abs (keyLeft), std::abs (keyRight));
    peak = pk > peak ? pk : flushDenormal (peak + (pk - peak) * peakReleaseCoef);
    meanSquare = flushDenormal (meanSquare + (0.5f * (keyLeft * keyLeft + keyRight * keyRight) - meanSquare) * meanSquareCoef);
    const float ms2 = 2.0f * meanSquare;
    const float levelDb = 10.0f * std::log10 (std::max (ms2 + (peak * peak - ms2) * peakShare, 1e-18f));
    const float peakDb = 10.0f * std::log10 (std::max (peak * peak, 1e-18f));
    const float rmsDb = 10.0f * std::log10 (std::max (ms2, 1e-18f));

    // 5. Ducking, pumping or compressing.
    if (controls.keyed)
    {
        const bool hit = listenKey (pk);
        if (model != DynamicsModel::PUMP)
        {
            detail::follow (reductionDb, slope > 0.0f ? keyedTarget() : 0.0f, attackCoef, releaseCoef);
        }
        else
        {
            if (! wasKeyed)
            {
                // Start at the present depth, past the attack: hold it, then let it go.
                pumpFromDb = pumpToDb = pumpOutDb = reductionDb;
                pumpPhase = static_cast<std::uint32_t> (pumpAttackSamples()) + 1;
            }
            if (hit && pumpPhase > static_cast<std::uint32_t> (0.04f * sampleRate))
            {
                pumpFromDb = pumpOutDb;
                pumpToDb = -keyedDepth;
                pumpPhase = 0;
            }
            if (slope > 0.0f)
            {
                reductionDb = tickPump();
            }
            else
            {
                reductionDb = flushDenormal ((1.0f - releaseCoef) * reductionDb);
                pumpFromDb = pumpOutDb = reductionDb;
            }
        }
        lastReductionDb = reductionDb;
        keyedMeanDb = flushDenormal (keyedMeanDb + (-reductionDb - keyedMeanDb) * keyedMeanCoef);
        wasKeyed = everKeyed = true;
    }
    else
    {
        if (wasKeyed)
            slowReductionDb = pumpSmoothDb = pumpPeakDb = reductionDb;
        lastReductionDb = reduceBroadband (levelDb, peakDb - rmsDb);
        wasKeyed = false;
        keyedMeanDb = 0.0f;
    }

    // 6. Nothing to do: every gain follower rests at exactly 0.
    if (slope == 0.0f && lastReductionDb > -1e-4f)
        reductionDb = slowReductionDb = pumpPeakDb = pumpSmoothDb = lastReductionDb = 0.0f;

    // 7, 8. The make-up learns and walks.
    if (! controls.keyed && levelDb > -54.0f)
        makeupLearn (left * left + right * right, levelDb);
    walkMakeup();

    // 9. A parallel mix in the linear domain; the make-up rides on the compressed share.
    const float mix = controls.mix;
    const float gain = mix * std::exp2 (0.1660964f * (lastReductionDb + makeupDb)) + (1.0f - mix);
    float yl = left * gain;
    float yr = right * gain;

    // 10. Colour grows with the reduction, full at 12 dB.
    const float amt = std::clamp (-lastReductionDb / 12.0f, 0.0f, 1.0f) * mix;
    if (amt > 0.0f && (evenColour > 0.0f || oddColour > 0.0f))
    {
        colourMeanSquare = flushDenormal (colourMeanSquare + (0.5f * (yl * yl + yr * yr) - colourMeanSquare) * colourMeanCoef);
        const float even = evenColour * amt;
        const float odd = oddColour * amt;
        yl = yl + even * (yl * yl - colourMeanSquare) - odd * yl * yl * yl;
        yr = yr + even * (yr * yr - colourMeanSquare) - odd * yr * yr * yr;
    }

    // 11.
    left = yl;
    right = yr;
    meterReductionDb = lastReductionDb;
    meterPeak = peak;
}
} // namespace qv::fx::finish
