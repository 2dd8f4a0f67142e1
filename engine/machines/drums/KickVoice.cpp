// The KICK's own voice: the body (a pitched oscillator of one of five models
// with a two-stage pitch fall and an optional glide), the attack (one of seven
// transient models) and the knock under it, through the body filter, a
// saturator, a band split with a separately driven low band, the over-sampled
// drive, a DC blocker, the hit's amplitude shape and the length and retrigger
// fades. One mono sample per next().

#include "engine/machines/drums/Kick.h"
#include "engine/machines/drums/KickMath.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace kick
{
namespace
{
using namespace kickmath;

constexpr float kPiF = 3.14159265f;
constexpr float kTwoPiF = 6.28318531f;
constexpr float kLnSemitone = kickdecay::kLnSemitone;

constexpr float g_bodyLevel[10] = { 0.85f, 0.85f, 0.95f, 0.95f, 0.9f, 0.87f, 1.0f, 1.0f, 1.0f, 1.0f };
constexpr float g_additiveRatios[6] = { 1.0f, 2.0f, 3.01f, 4.04f, 5.09f, 7.05f };
constexpr float g_additiveFollow[6] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
constexpr float g_attackLevel[7] = { 1.0f, 1.15f, 1.1f, 1.15f, 1.15f, 0.7f, 0.85f };
constexpr float g_beaterRatios[5] = { 1.0f, 1.58f, 2.24f, 3.12f, 4.37f };
constexpr float g_crackBase[5] = { 620.0f * 1.0060403f, 1270.0f * 1.0066783f, 2450.0f * 0.9994659f, 4730.0f * 0.99802643f,
                                   7150.0f * 1.0125155f };

constexpr std::uint32_t kBodySeed = 210380801u;
constexpr std::uint32_t kAttackSeed = 1260136449u;
constexpr unsigned kBypassDelay = 23; // the over-sampled drive's delay

float sat (float x) noexcept
{
    return deep::rationalSat (x);
}

double wrap (double phase) noexcept
{
    return phase - std::floor (phase);
}

// One-pole coefficient of a time constant in seconds (e^-1 at one sample or less).
float poleOf (float seconds, float rate) noexcept
{
    const float samples = seconds * rate;
    return samples > 1.0f ? std::exp (-1.0f / samples) : 0.36787945f;
}

// The hash of the randomiser, with an offset in place of its stream number.
float freeUnit (std::uint32_t seed, std::uint32_t offset, bool add) noexcept
{
    const std::uint32_t b = seed * 64u + seed / 4u;
    std::uint32_t x = seed ^ (add ? b + offset : b - offset);
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    return (float) ((x >> 8) ^ (x >> 24)) * (1.0f / 16777216.0f);
}
} // namespace

// --- state-variable filter

void Kick::Svf::set (float hz, float damping, float sampleRate) noexcept
{
    const float f = std::max (std::min (hz, 0.45f * sampleRate), 10.0f);
    const float g = std::tan (kPiF * f / sampleRate);
    k = damping;
    a1 = 1.0f / ((k + g) * g + 1.0f);
    a2 = g * a1;
    a3 = g * a2;
}

float Kick::Svf::run (float x) noexcept
{
    const float v3 = x - low;
    const float v1 = a1 * band + a2 * v3;
    const float v2 = low + a2 * band + a3 * v3;
    band = flush (2.0f * v1 - band);
    low = flush (2.0f * v2 - low);
    bp = v1;
    lp = v2;
    return v2;
}

// --- voice

Kick::Voice::Voice()
{
    setSampleRate (48000.0f);
}

void Kick::Voice::setSampleRate (float rate)
{
    sampleRate = rate > 8000.0f ? rate : 8000.0f;
    inverse = 1.0f / sampleRate;
    dcCoef = 1.0f - 37.699112f / sampleRate; // 6 Hz
    const std::size_t lateSize = (std::size_t) std::ceil (0.04f * sampleRate) + 1;
    if (lateLine.size() != lateSize)
        lateLine.assign (lateSize, 0.0f);
    noiseScale = std::sqrt (std::max (sampleRate, 1.0f) / 44100.0f);
    bodyNoise = kBodySeed;
    attackNoise = kAttackSeed;
    controlCoef = 1.0f - std::exp (-8.0f / (0.008f * sampleRate));
    lowCoef = 1.0f - std::exp (-1068.1415f / sampleRate); // 170 Hz
    active = false;
}

void Kick::Voice::fade (float seconds)
{
    if (! active)
        return;
    const float r = 1.0f / std::max (8.0f, seconds * sampleRate);
    if (! fading || r > fadeRate)
        fadeRate = r;
    fading = true;
}

void Kick::Voice::live (float newTone, float newColor, float newDrive)
{
    toneTarget = newTone;
    colorTarget = clamp01 ((0.55f * hit.velocityGain + 0.45f) * newColor);
    driveTarget = newDrive;
}

float Kick::Voice::noise (std::uint32_t& state) const noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (std::int32_t) state * noiseScale * (1.0f / 2147483648.0f);
}

float Kick::Voice::pull (float f) const noexcept
{
    const float f0 = std::max (hit.pitch, 1.0f);
    const float n = std::max (std::round (f / f0), 1.0f);
    return std::pow (n * f0 / f, hit.cohere) * f;
}

float Kick::Voice::pullRatio (float r) const noexcept
{
    return (std::max (std::round (2.0f * r) / 2.0f, 1.0f) - r) * hit.cohere + r;
}

void Kick::Voice::start (const Hit& h)
{
    const float sr = sampleRate;
    hit = h;
    counter = 0;
    active = true;
    fading = false;
    fadeLevel = 1.0f;
    fadeRate = 0.0f;

    // Only the own-voice models play here; anything else plays as PUNCH.
    const unsigned model = hit.bodyModel >= bodyPunch && hit.bodyModel <= bodyHybrid ? (unsigned) hit.bodyModel : (unsigned) bodyPunch;
    hit.bodyModel = (std::uint8_t) model;

    // Live controls.
    const float a = 0.55f * hit.velocityGain + 0.45f;
    color = colorTarget = clamp01 (a * hit.color);
    tone = toneTarget = hit.tone;
    drive = driveTarget = hit.drive;

    // Pitch envelope.
    const float c = clamp01 (hit.curve);
    float time1 = 0.016f, time2 = 0.045f;
    switch (model)
    {
        case bodyModal:
            depth1 = 16.0f * std::pow (c, 1.4f);
            depth2 = 1.0f + 3.0f * c;
            curveK = 1.0f;
            time1 = 0.012f * std::pow (5.0f / 12.0f, c);
            time2 = 0.04f;
            break;
        case bodyFm:
            depth1 = 36.0f * std::pow (c, 1.5f);
            depth2 = 2.0f + 5.0f * c;
            curveK = 1.0f + 0.6f * c;
            time1 = 0.018f * std::pow (1.0f / 3.0f, c);
            time2 = 0.045f * std::pow (0.7111111f, c);
            break;
        case bodyAdditive:
            depth1 = 30.0f * std::pow (c, 1.5f);
            depth2 = 2.0f + 4.0f * c;
            curveK = 1.0f + 0.4f * c;
            time1 = 0.018f * std::pow (0.38888893f, c);
            time2 = 0.045f * std::pow (0.77777773f, c);
            break;
        case bodyHybrid:
            depth1 = 40.0f * std::pow (c, 1.5f);
            depth2 = 2.0f + 6.0f * c;
            curveK = 1.0f + 0.8f * c;
            time1 = 0.015f * std::pow (1.0f / 3.0f, c);
            time2 = 0.05f * std::pow (0.64f, c);
            break;
        default:
            depth1 = 46.0f * std::pow (c, 1.3f) + 6.0f;
            depth2 = 3.0f + 6.0f * c;
            curveK = 1.0f + 1.2f * c;
            time1 = 0.016f * std::pow (2.0f, -2.0f * c);
            time2 = 0.045f * std::pow (2.0f / 3.0f, c);
            break;
    }
    if (depth1 + depth2 > 62.0f)
    {
        const float scale = 62.0f / (depth1 + depth2);
        depth1 *= scale;
        depth2 *= scale;
    }
    const float s = std::clamp (hit.length / 0.4f, 0.35f, 1.0f);
    c1 = poleOf (time1 * s, sr);
    c2 = poleOf (time2 * s, sr);
    e1 = e2 = 1.0f;
    releaseStart = 0.095f * s * sr;
    releaseLength = std::max (1.0f, 0.05f * s * sr);
    if (hit.glide != 0.0f)
    {
        glideOffset = hit.glide * kLnSemitone;
        glideLength = std::max (8.0f, hit.glideTime * sr);
    }
    else
    {
        glideOffset = 0.0f;
        glideLength = 1.0f;
    }

    // Reset.
    mainPhase = 0.0;
    phases.fill (0.0);
    partialEnv.fill (1.0f);
    partialCoef.fill (1.0f);
    for (Svf& m : modes)
        m.clear();
    bodyFilter.clear();
    attackFilter.clear();
    bypassLine.fill (0.0f);
    bypassIndex = 0;
    low = attackLow = 0.0f;
    drive4x.reset();
    dcIn = dcOut = 0.0f;
    bodyNoise = kBodySeed;
    attackNoise = kAttackSeed;
    feedback = 0.0f;

    bodyLength = std::max (64.0f, hit.length * sr);
    hold = 1.0f;
    holdCoef = std::exp (-5.0f / bodyLength);
    freeDetune = 1.0f;
    fadeInLength = fadeInCount = 0;

    // Per model.
    const float F = hit.body;
    const float G = (hit.tone + 1.0f) * 0.5f;
    const float cb = std::pow (c, 1.4f);
    const float fmax = 0.4f * sr;
    float frontMs = 0.2f, boostDb = 0.0f, J = 0.03f;
    switch (model)
    {
        case bodyModal:
        {
            weight = 0.3f * F + 0.35f;
            frontMs = std::pow (0.2f, c);
            boostDb = 6.0f * cb;
            J = 0.04f;
            burst = (std::uint32_t) std::max (4.0f, 0.004f * sr * std::pow (2.0f, -3.0f * c));
            halfBurst = burst / 2;
            holdCoef = std::exp (-4.4f / bodyLength);
            const float lift = std::exp ((depth1 + depth2) * kLnSemitone * 0.6f);
            const float n = (color - 0.3f) * 0.14f + 1.0f;
            const float modeRatios[6] = { 1.0f, 1.0f + 0.87f * n, 1.0f + 1.74f * n, 1.0f + 2.55f * n, 1.0f + 3.63f * n, 1.0f + 5.1f * n };
            const float gPrime = (1.0f - 0.4f * color) * ((1.0f - G) * 1.8f + 0.9f);
            const float X = 2.6f * color + 0.15f;
            const float q = 1.0f - 0.5f * F;
            for (unsigned j = 0; j < 6; ++j)
            {
                ratios[j] = modeRatios[j];
                modeDecay[j] = hit.length / 4.4f / ((float) j * gPrime + 1.0f);
                const float w = std::min (hit.pitch * ratios[j] * lift, fmax) * kTwoPiF * (float) halfBurst / sr;
                amps[j] = j == 0 ? 1.0f / std::max (w, 0.0001f) : std::pow (0.78f, (float) j) * X * q / std::max (w, 0.0001f);
            }
            break;
        }
        case bodyFm:
            weight = 0.35f * F + 0.3f;
            frontMs = std::pow (0.2f, c);
            boostDb = 6.0f * cb;
            J = 0.028f;
            break;
        case bodyAdditive:
        {
            weight = 0.35f * F + 0.3f;
            frontMs = std::pow (0.2f, c);
            boostDb = 6.0f * cb;
            J = 0.05f;
            const float g = G * 0.3f + 0.5f;
            const float N = 1.0f - 0.4f * F;
            const float Q = 1.9f * color + 0.15f;
            for (unsigned j = 0; j < 6; ++j)
            {
                ratios[j] = g_additiveRatios[j];
                follow[j] = g_additiveFollow[j];
                amps[j] = j == 0 ? 1.0f : N * Q * std::pow (g, (float) j);
            }
            break;
        }
        case bodyHybrid:
            weight = 0.32f * F + 0.32f;
            frontMs = 1.2f * std::pow (1.0f / 6.0f, c);
            boostDb = 9.0f * cb;
            J = 0.04f;
            ratios[0] = 1.0f;
            ratios[1] = 3.01f;
            break;
        default:
            weight = 0.3f * F + 0.45f;
            frontMs = 0.6f * std::pow (0.2f, c);
            boostDb = 8.0f * std::pow (c, 1.2f);
            J = 0.03f;
            ratios[0] = 1.0f;
            break;
    }
    if (model == bodyFm)
    {
        ratios[0] = ratios[1] = 1.0f;
        ratios[2] = 2.0f;
    }

    // Common: the front, the partial envelopes, the levels.
    const float dr = hit.drive;
    const float t0 = (0.8f * dr + 1.0f) * std::min (0.25f * hit.length, J);
    const float lc = std::clamp (2.0f * hit.attackDecay, 0.012f, 0.12f);
    const float tf = t0 + (lc - t0) * 0.4f * hit.cohere;
    front = 1.0f;
    frontCoef = std::exp (-1.0f / std::max (1.0f, sr * tf));
    if (model == bodyAdditive)
    {
        partialCoef[1] = poleOf (0.25f * hit.length * F + tf, sr);
        for (unsigned j = 2; j < 6; ++j)
            partialCoef[j] = poleOf (1.6f * tf / (0.6f + (float) j), sr);
    }
    frontRamp = 1.0f / std::max (2.0f, frontMs * 0.001f * sr);
    boost = std::pow (10.0f, boostDb / 20.0f) - 1.0f;
    clickEnv = 1.0f;
    clickCoef = std::exp (-1.0f / std::max (1.0f, 0.003f * sr));
    const float m = (1.0f - 0.2f * (F - 0.5f)) * g_bodyLevel[model] / (0.4f * boost + 1.0f);
    fundamentalGain = m * (1.0f - 0.3f * F);
    sineGain = 0.5f * m * F;

    // Free variation: scattered start phases, and above half a little detune
    // and level, for hits high enough to show it.
    const float v = hit.freeAmount;
    if (v > 0.0f)
    {
        const float Y = model == bodyModal ? 0.6f : 1.0f;
        const float O = hit.pitch * std::exp (Y * (depth1 + depth2) * kLnSemitone);
        const float w = std::clamp ((O - 60.0f) / 90.0f, 0.0f, 1.0f);
        if (model != bodyModal)
        {
            const float q = (2.0f * freeUnit (hit.freeSeed, 2101266249u, false) - 1.0f) * w * 0.5f * v;
            if (q != 0.0f)
            {
                for (unsigned j = 0; j < 6; ++j)
                    phases[j] = wrap ((double) ratios[j] * q);
                mainPhase = wrap (q);
                fadeInLength = (std::uint32_t) std::ceil (std::fabs (std::sin (kTwoPiF * q)) * 1.5f * sr / (std::max (O, 20.0f) * kTwoPiF));
            }
        }
        if (w > 0.0f && v > 0.5f)
        {
            const float M = std::min ((v - 0.5f) * 2.0f, 1.0f);
            const float rd = 2.0f * freeUnit (hit.freeSeed, 553169520u, true) - 1.0f;
            const float rl = 2.0f * freeUnit (hit.freeSeed, 1087362007u, false) - 1.0f;
            freeDetune = std::pow (std::exp2 (rd * 6.0f * M / 1200.0f), w);
            const float levelFactor = std::pow (std::pow (10.0f, rl * 0.25f * M / 20.0f), w);
            fundamentalGain *= levelFactor;
            sineGain *= levelFactor;
        }
    }

    if (hit.attackAlone)
        fundamentalGain = sineGain = 0.0f;

    setupAttack();

    // Output chain.
    outputGain = 0.47f * std::pow (hit.velocityGain, 0.75f);
    lateLength = std::min ((std::uint32_t) std::lround (hit.late * sr), (std::uint32_t) lateLine.size());
    lateIndex = 0;
    std::fill_n (lateLine.begin(), lateLength, 0.0f);

    // The shape; its rise waits for the late start and the drive's delay.
    shape = kickdecay::Shape {};
    if (hit.noTail || hit.tail != 0.0f || hit.rise > 0.0f)
    {
        shape.on = true;
        shape.riseStart = (std::uint32_t) std::lround (hit.late * sr) + kBypassDelay;
        if (hit.rise > 0.0f)
        {
            shape.riseLength = std::max (8.0f, hit.rise * sr);
            shape.riseSmooth = std::min (0.25f, 0.005f * sr / shape.riseLength);
            shape.start = hit.start;
        }
        shape.fallStart = (std::uint32_t) std::lround (shape.riseLength) + (std::uint32_t) std::lround (0.01f * sr) + shape.riseStart;
        if (hit.noTail || hit.tail != 0.0f)
        {
            shape.fallLength = std::max (8.0f, hit.fall * sr);
            shape.fallSmooth = std::min (0.25f, 0.005f * sr / shape.fallLength);
            shape.noTail = hit.noTail;
            shape.tail = hit.noTail ? -60.0f : hit.tail;
            shape.tailGain = hit.noTail ? 0.0f : std::pow (10.0f, hit.tail / 20.0f);
        }
    }

    // Ends.
    const std::uint32_t attackEnd = attackLength + 32;
    const std::uint32_t knockEnd = (std::uint32_t) (10.0f * attackTa * sr);
    const std::uint32_t front = std::max (attackEnd, knockEnd);
    fadeStart = std::max (front, lateLength + (std::uint32_t) bodyLength);
    fadeEnd = fadeStart + (std::uint32_t) (0.04f * sr) + 64;
    attackPath = shape.on && (attackLevel > 0.0f || knockLevel > 0.0f);
    attackPathEnd = front + (std::uint32_t) (0.04f * sr) + 87;
    if (attackPath)
    {
        attackDrive4x.reset();
        attackDcIn = attackDcOut = 0.0f;
    }
}

void Kick::Voice::setupAttack()
{
    const float sr = sampleRate;
    const float M = hit.attackTone, Bt = hit.bite, Sh = hit.shape, Co = hit.cohere, Kn = hit.knock;
    const float Ld = hit.attackDecay;
    const float f0 = std::max (hit.pitch, 1.0f);

    attackEnv = 0.0f;
    riseRate = 1.0f / std::max (2.0f, 0.00015f * sr);
    riseAcc = 0.0f;
    fastEnv = 1.0f;
    attackTa = Ld / 4.60517f;
    attackDecayCoef = std::exp (-1.0f / std::max (1.0f, sr * attackTa));
    fastCoef = std::exp (-1.0f / std::max (1.0f, attackTa / 2.5f * sr));
    fastQuarter = std::pow (fastCoef, 0.25f);
    const float span = 1.5f * Ld + 0.004f;
    attackLength = (std::uint32_t) (sr * span);
    attackFadeStart = 0.7f * sr * span;
    attackFadeLength = std::max (1.0f, 0.3f * sr * span);

    modelLevel = 1.0f;
    ratioW = 2.0f;
    filterQ = fmIndex = fmSweep = fmFeedback = chirpDepth = subLevel = filterMix = 0.0f;
    ringRatio1 = ringRatio2 = 1.0f;
    strike = 3;
    attackFreq.fill (0.0f);
    attackAmp.fill (0.0f);
    attackPartialEnv.fill (1.0f);
    attackPartialCoef.fill (0.0f);
    attackPhase.fill (0.0);
    for (Svf& f : attackFilters)
        f.clear();
    noiseLow = 0.0f;
    fastCarrier = fastSub = fastMod1 = fastMod2 = 0.0;
    fastDown1.reset();
    fastDown2.reset();

    switch (hit.attackModel)
    {
        case attackImpulse:
        {
            attackHz = pull (500.0f * std::pow (18.0f, M));
            strike = (std::uint32_t) std::max (3.0f, std::floor (sr / (2.2f * attackHz)));
            filterQ = std::max (std::min (0.6f * kPiF * attackHz * attackTa, 12.0f), 0.7f);
            attackFilters[0].set (attackHz, 1.0f / std::max (filterQ, 0.05f), sr);
            modelLevel = (0.8f * Sh + 1.0f) * (1.5f * M * M + 1.0f) * 1.7f / std::max ((float) strike * attackHz * kPiF / sr, 0.001f);
            break;
        }
        case attackSnap:
            attackHz = pull (700.0f * std::pow (14.285714f, M));
            filterQ = (1.0f - Sh) * 2.4f + 0.8f;
            noiseLowCoef = 1.0f - std::exp (-5654.8667f / sr); // 900 Hz
            modelLevel = (1.2f * M + 1.0f) * 0.42f / std::sqrt (attackHz * kPiF / (filterQ * 44100.0f));
            break;
        case attackFmKnock:
            attackHz = pull (100.0f * std::pow (6.0f, M));
            ratioW = pullRatio (3.1f * Sh + 1.4f);
            fmFeedback = 2.0f * smoothstep (clamp01 ((Sh - 0.55f) / 0.45f));
            fmIndex = 5.0f * Bt + 1.2f;
            fmSweep = 1.2f * Bt + 0.8f;
            break;
        case attackBeater:
        {
            attackHz = pull (140.0f * std::pow (7.857143f, M));
            strike = (std::uint32_t) std::max (3.0f, std::floor (sr / ((3.0f * Sh + 1.0f) * 2.2f * attackHz)));
            for (unsigned j = 0; j < 5; ++j)
            {
                const float ratio = pullRatio (g_beaterRatios[j]);
                const float f = std::min (ratio * attackHz, 0.4f * sr);
                const float q = std::min (std::max (f * kPiF * attackTa * 0.8f / (1.0f + 0.25f * (float) j), 1.0f), 25.0f);
                attackFreq[j] = f;
                attackFilters[j].set (f, 1.0f / q, sr);
                attackAmp[j] = (0.25f * (float) j * (1.4f * Bt + 0.25f) + (Kn + 0.5f) * (1.0f - 0.25f * (float) j))
                               / std::max (f * kTwoPiF * ((float) strike / 2.0f) / sr, 0.001f);
            }
            modelLevel = (1.4f * std::pow (1.0f - Sh, 1.6f) + 1.0f) * 0.5f;
            break;
        }
        case attackCrack:
        {
            attackHz = 2450.0f;
            const float o = 0.6f * std::pow (2.5f, Sh);
            float sum = 0.0f;
            for (unsigned j = 0; j < 5; ++j)
            {
                const float f = std::min (pull (g_crackBase[j] * o), 0.4f * sr);
                attackFreq[j] = f;
                float amp = std::exp (-1.1f * (float) j * (1.0f - M)) * clamp01 ((0.45f * sr - f) / (0.1f * sr));
                if (j >= 2)
                    amp *= 1.3f * Bt + 0.35f;
                attackAmp[j] = amp;
                sum += amp;
                attackPartialCoef[j] = std::exp (-1.0f / std::max (1.0f, attackTa / (1.0f + 0.45f * (float) j) * sr));
            }
            modelLevel = 1.5f / std::max (sum, 0.5f);
            break;
        }
        case attackChirp:
            attackHz = pull (110.0f * std::pow (7.2727275f, M));
            chirpDepth = 5.0f * Bt + 2.5f;
            fmIndex = 3.5f * smoothstep (clamp01 (2.0f * (Sh - 0.5f))) + 1.0f + Bt;
            subLevel = 0.5f * smoothstep (clamp01 ((Sh - 0.6f) / 0.4f));
            filterMix = 1.0f - std::fabs (2.0f * Sh - 1.0f);
            break;
        default:
            attackHz = pull (300.0f * std::pow (10.666667f, M));
            ringRatio1 = pullRatio (1.37f + 0.9f * Sh);
            ringRatio2 = pullRatio (2.76f + 1.1f * Sh);
            attackDecayCoef = std::exp (-1.0f / std::max (1.0f, std::min (0.009f, attackTa) * sr));
            break;
    }

    const float p = hit.punch * (0.55f * hit.velocityGain + 0.45f);
    const float X = std::pow (p, 1.3f);
    attackLevel = 1.4f * X * g_attackLevel[std::min<unsigned> (hit.attackModel, 6)];

    knockStart = 120.0f * M + 150.0f;
    const float h = std::clamp (std::round (knockStart / f0), 2.0f, 6.0f);
    knockTarget = h * f0;
    knockEnv = 1.0f;
    knockCoef = std::exp (-1.0f / std::max (1.0f, std::max (0.006f, 1.8f * attackTa) * sr));
    knockSweep = 0.6f;
    knockSweepCoef = std::exp (-1.0f / std::max (1.0f, 0.005f * sr));
    knockPhase = 0.0;
    knockLevel = std::pow (Kn, 1.1f) * 0.9f * X;

    duck = std::min (1.5f * p, 1.0f) * 0.75f * Co;

    lpBase = 20000.0f * std::pow (std::max (0.4f * attackHz, 1500.0f) / 20000.0f, Co);
    lp1 = lp2 = 0.0f;
    lpCoef = 1.0f;
    hp = 0.0f;
    hpCoef = 1.0f - std::exp (-kTwoPiF * ((1.8f * f0 - 25.0f) * Co + 25.0f) / sr);

    level = (0.45f * hit.velocityGain + 0.55f) / (0.3f * knockLevel + 0.35f * attackLevel + 1.0f);
}

void Kick::Voice::setupDrive()
{
    const float dr = drive;
    const float o = 2.2f * dr + 1.0f;
    satGain = o;
    satNorm = 1.0f / (0.8f * sat (o) + 0.2f * sat (0.6f * o + 0.12f * o * o));
    wet = 0.7f * dr + 0.3f;
    lowDrive = (hit.body * 0.5f + 0.5f) * 1.8f * dr + 1.0f;
    lowNorm = 1.0f / sat (lowDrive);
    driveGain = std::pow (10.0f, 17.0f * std::pow (dr, 1.1f) / 20.0f);
    makeup = (1.0f - 0.15f * dr) / sat (driveGain);
    bypassShare = 0.45f * dr + 0.25f;
}

void Kick::Voice::tick()
{
    auto follow = [this] (float& value, float target)
    {
        value += (target - value) * controlCoef;
        if (std::fabs (target - value) < 0.0001f)
            value = target;
    };
    const float oldDrive = drive;
    follow (tone, toneTarget);
    follow (color, colorTarget);
    follow (drive, driveTarget);

    if (drive != oldDrive || counter == 0)
        setupDrive();

    const float base = tone < 0.0f ? 0.034375f : 5.625f;
    const float f = 3200.0f * std::pow (base, std::fabs (tone)) * std::exp2 ((0.75f * color + 0.25f) * 1.3f * front);
    bodyFilter.set (f, 1.4144272f, sampleRate);
    attackFilter.a1 = bodyFilter.a1;
    attackFilter.a2 = bodyFilter.a2;
    attackFilter.a3 = bodyFilter.a3;
    attackFilter.k = bodyFilter.k;

    const bool attackRuns = counter < attackLength + 32;
    if (attackRuns)
    {
        if (counter == 0)
            lpCoef = 1.0f;
        else
        {
            const float cutoff = std::min ((20000.0f - lpBase) * attackEnv * attackEnv + lpBase, 0.45f * sampleRate);
            lpCoef = 1.0f - std::exp (-kTwoPiF * cutoff / sampleRate);
        }
    }

    if (hit.bodyModel == bodyModal)
    {
        float release = 1.0f;
        if ((float) counter > releaseStart)
            release = 1.0f - smoothstep (clamp01 (((float) counter - releaseStart) / releaseLength));
        float glidePart = glideOffset;
        if ((float) counter < glideLength)
            glidePart = glideOffset * smoothstep ((float) counter / glideLength);
        const float fall = depth2 * e2 + depth1 * e1 / ((1.0f - e1) * curveK + e1);
        const float S = std::exp (fall * kLnSemitone * 0.6f * release + glidePart);
        for (unsigned j = 0; j < 6; ++j)
        {
            const float fr = std::min (0.4f * sampleRate, hit.pitch * freeDetune * ratios[j] * S);
            const float Y = std::max (2.5f, fr * kPiF * modeDecay[j]);
            const float fp = std::min (fr / std::sqrt (1.0f - 0.25f / (Y * Y)), 0.45f * sampleRate);
            modes[j].set (fp, 1.0f / std::max (Y, 0.05f), sampleRate);
        }
    }

    if (attackRuns)
    {
        if (hit.attackModel == attackSnap)
            attackFilters[0].set ((1.2f * fastEnv + 1.0f) * attackHz, 1.0f / std::max (filterQ, 0.05f), sampleRate);
        else if (hit.attackModel == attackChirp)
            attackFilters[0].set ((0.8f * attackEnv + 0.6f) * (3.0f * hit.attackTone + 3.0f) * attackHz, 0.25f, sampleRate);
    }
}

float Kick::Voice::bodySample (float p, float ratio, float col)
{
    const float sr = sampleRate;
    const float n = (float) counter;

    float a5 = 0.0f;
    if (n < bodyLength)
    {
        hold *= holdCoef;
        float hn = (hold - 0.006737947f) * 1.0067836f;
        const float through = n / bodyLength;
        hn = (1.0f - through * through * through - hn) * weight + hn;
        a5 = std::min (hn, 1.0f) * std::min ((1.0f + n) * frontRamp, 1.0f);
    }

    float f = hit.pitch * ratio;
    if (freeDetune != 1.0f)
        f *= freeDetune;
    const double dp = (double) f / sr;
    const unsigned model = hit.bodyModel;
    if (model != bodyModal || counter >= halfBurst)
        mainPhase = wrap (mainPhase + dp);
    const float s = sin2pi (mainPhase);
    const float lim = std::min (700.0f / std::max (hit.pitch * ratio, 1e-3f), 1.0f);

    float o = 0.0f;
    switch (model)
    {
        case bodyModal:
        {
            clickEnv *= clickCoef;
            const float burstShape = counter < burst ? 0.5f - 0.5f * std::cos (kTwoPiF * (n + 0.5f) / (float) burst) : 0.0f;
            const float x = burstShape + std::min (frontRamp * n, 1.0f) * noise (bodyNoise) * col * 0.5f * clickEnv;
            float r = 0.0f;
            for (unsigned j = 0; j < 6; ++j)
                r += modes[j].run (x) * amps[j];
            const float fadeOut = 1.0f - smoothstep (clamp01 ((n / bodyLength - 0.75f) * 4.0f));
            const float sineIn = counter < halfBurst ? 0.0f : std::min ((n - (float) halfBurst + 1.0f) * frontRamp, 1.0f);
            return fadeOut * (r * (0.5f * boost + 1.0f) * fundamentalGain + s * sineGain * hold * sineIn);
        }
        case bodyFm:
        {
            phases[0] = wrap (phases[0] + dp);
            phases[1] = wrap (phases[1] + dp);
            phases[2] = wrap (phases[2] + 2.0 * dp);
            const float idx = col * 4.6f * lim / kTwoPiF;
            const float m = sin2pi (phases[1] + (tone + 1.0f) * 0.5f * 0.9f * idx * sin2pi (phases[2]));
            o = sin2pi (phases[0] + idx * m);
            break;
        }
        case bodyAdditive:
        {
            float sum = 0.0f;
            for (unsigned j = 0; j < 6; ++j)
            {
                phases[j] = wrap (phases[j] + (follow[j] * p + 1.0f) * ratios[j] * dp);
                if (j == 0)
                    sum += sin2pi (phases[0]);
                else
                {
                    partialEnv[j] *= partialCoef[j];
                    sum += partialEnv[j] * amps[j] * sin2pi (phases[j]);
                }
            }
            o = 0.8f * sum;
            break;
        }
        case bodyHybrid:
        {
            phases[0] = wrap (phases[0] + dp);
            phases[1] = wrap (phases[1] + (0.1f * p + 1.0f) * 3.01 * dp);
            const float C = color;
            const float aj = clamp01 (2.0f * (C - 0.1f));
            const float al = clamp01 ((C - 0.7f) / 0.3f);
            const float am = clamp01 ((C - 0.35f) / 0.65f);
            const float pm = smoothstep (aj) * (1.0f - 0.4f * smoothstep (al));
            const float oct = sin2pi (2.0 * phases[0]);
            // The octave modulates the phase it is read at; added into the stored
            // phase it would pull the oscillator onto a standstill.
            const float q = sin2pi (phases[0] + pm * 0.45f * col * lim * oct);
            const float dv = 3.5f * col + 1.0f;
            const float X = (sat ((0.2f * col + q) * dv) - sat (0.2f * dv * col)) / sat (dv);
            clickEnv *= clickCoef;
            const float F = hit.body;
            o = hit.curve * 0.35f * clickEnv * (sat (6.0f * q) - q) + X + (0.08f * F * F + 0.04f) * X * std::fabs (X)
                + col * smoothstep (am) * (0.65f * oct + 0.45f * sin2pi (phases[1]));
            break;
        }
        default:
        {
            phases[0] = wrap (phases[0] + dp);
            const float v0 = sin2pi (phases[0] + 0.25f * col * feedback);
            feedback = (feedback + v0) * 0.5f;
            const float v = 1.5f * (v0 + 0.5f * col * sin2pi (2.0 * phases[0]));
            o = 1.0952381f * sat (v);
            break;
        }
    }

    float body = (o * fundamentalGain + s * sineGain) * (boost * a5 * a5 + 1.0f) * a5;
    if (fadeInCount < fadeInLength)
    {
        body *= 0.5f - 0.5f * std::cos (((float) fadeInCount + 0.5f) * kPiF / (float) fadeInLength);
        ++fadeInCount;
    }
    return body;
}

float Kick::Voice::attackFast()
{
    const double dt = 1.0 / (4.0 * sampleRate);
    fastEnv *= fastQuarter;
    const float a = fastEnv;
    switch (hit.attackModel)
    {
        case attackChirp:
        {
            const float u = std::min (attackHz * (a * chirpDepth + 1.0f), 5000.0f);
            fastCarrier = wrap (fastCarrier + dt * u);
            fastSub = wrap (fastSub + dt * u * 0.5);
            const float c = sin2pi (fastCarrier), s = sin2pi (fastSub);
            const float ph = ((0.4f * a + 0.6f) * std::min (1500.0f / u, 1.0f) * (fmIndex - 1.0f) + 1.0f) * 0.25f * (subLevel * s + c);
            return sin2pi (ph);
        }
        case attackRing:
        {
            const double u = dt * std::min ((0.3f * a + 1.0f) * attackHz, 5000.0f);
            fastCarrier = wrap (fastCarrier + u);
            fastMod1 = wrap (fastMod1 + ringRatio1 * u);
            fastMod2 = wrap (fastMod2 + ringRatio2 * u);
            const float c = sin2pi (fastCarrier), r1 = sin2pi (fastMod1), r2 = sin2pi (fastMod2);
            const float bt = hit.bite;
            return (0.7f * bt * r1 * r2 + (1.0f - 0.4f * bt) * c * r1) * 1.6f;
        }
        default:
        {
            const double u = dt * attackHz * (a * fmSweep + 1.0f);
            fastCarrier = wrap (fastCarrier + u);
            fastMod1 = wrap (fastMod1 + ratioW * u);
            fastMod2 = wrap (fastMod2 + (ratioW + 1.0f) * u);
            const float m2 = sin2pi (fastMod2);
            const float m1 = sin2pi (fastMod1 + fmFeedback * a * m2 / kTwoPiF);
            return sin2pi (fastCarrier + a * fmIndex * m1 / kTwoPiF);
        }
    }
}

float Kick::Voice::attackSample()
{
    if (riseAcc < 1.0f)
    {
        riseAcc += riseRate;
        attackEnv = std::min (riseAcc, 1.0f);
    }
    else
        attackEnv = std::max (0.0f, attackDecayCoef * attackEnv + (1.0f - attackDecayCoef) * -0.0001f);
    const float env = attackEnv;
    const float Bt = hit.bite, Sh = hit.shape;
    const float n = (float) counter;

    float out = 0.0f;
    switch (hit.attackModel)
    {
        case attackImpulse:
        {
            float b = 0.0f;
            if (counter < strike)
            {
                const float angle = kTwoPiF * (n + 0.5f) / (float) strike;
                const float u = 0.5f - 0.5f * std::cos (angle);
                const float s = std::sin (angle);
                b = (2.0f * 0.77f * s * u - u) * Sh + u;
            }
            Svf& f = attackFilters[0];
            f.run (b);
            out = (0.65f * env + 0.35f) * ((1.0f - 0.5f * Bt) * f.bp + 0.8f * Bt * (b - f.k * f.bp - f.lp)) * modelLevel;
            break;
        }
        case attackSnap:
        {
            fastEnv *= fastCoef;
            const float nz = noise (attackNoise);
            noiseLow += (nz - noiseLow) * noiseLowCoef;
            const float x = env * (nz + (1.0f - Sh) * (3.2f * noiseLow - 0.5f * nz));
            Svf& f = attackFilters[0];
            f.run (x);
            const float bp = f.bp / filterQ;
            const float hpOut = x - f.k * f.bp - f.lp;
            out = (0.3f * Bt * hpOut + bp + Sh * (0.5f * bp + 0.35f * hpOut - bp)) * modelLevel;
            break;
        }
        case attackBeater:
        {
            const float b = counter < strike ? 0.5f - 0.5f * std::cos (kTwoPiF * (n + 0.5f) / (float) strike) : 0.0f;
            float sum = 0.0f;
            for (unsigned j = 0; j < 5; ++j)
            {
                attackFilters[j].run (b);
                sum += attackAmp[j] * attackFilters[j].bp;
            }
            out = (0.65f * env + 0.35f) * modelLevel * sum;
            break;
        }
        case attackCrack:
        {
            float sum = 0.0f;
            for (unsigned j = 0; j < 5; ++j)
            {
                attackPhase[j] = wrap (attackPhase[j] + (double) attackFreq[j] / sampleRate);
                attackPartialEnv[j] *= attackPartialCoef[j];
                sum += attackPartialEnv[j] * attackAmp[j] * sin2pi (attackPhase[j]);
            }
            out = std::min (riseAcc, 1.0f) * modelLevel * sum;
            break;
        }
        default:
        {
            const float a0 = attackFast(), a1 = attackFast(), a2 = attackFast(), a3 = attackFast();
            const float d0 = fastDown1.decimate (a0, a1);
            const float d1 = fastDown1.decimate (a2, a3);
            float r = fastDown2.decimate (d0, d1);
            if (hit.attackModel == attackChirp)
            {
                attackFilters[0].run (r);
                r += (attackFilters[0].bp - r) * 0.8f * filterMix;
            }
            out = r * env;
            break;
        }
    }
    if (n > attackFadeStart)
        out *= 1.0f - smoothstep (clamp01 ((n - attackFadeStart) / attackFadeLength));
    return out;
}

float Kick::Voice::knockSample (float p)
{
    if (knockLevel <= 0.0f || knockEnv <= 0.0f)
        return 0.0f;
    knockSweep *= knockSweepCoef;
    knockEnv = std::max (0.0f, knockCoef * knockEnv + (1.0f - knockCoef) * -0.0001f);
    const float u = std::log ((knockSweep + 1.0f) * knockStart);
    const float w = std::log (knockTarget);
    const float f = std::exp ((w + 0.5f * p - u) * hit.cohere + u);
    knockPhase = wrap (knockPhase + (double) std::min (f, 0.4f * sampleRate) / sampleRate);
    return knockLevel * knockEnv * sin2pi (knockPhase);
}

float Kick::Voice::next()
{
    if (! active)
        return 0.0f;

    // Pitch: two falls, the second rounded by the curve factor, released
    // towards the landing note, and the glide on top.
    e1 = flush (e1 * c1);
    e2 = flush (e2 * c2);
    float p = e2 * depth2 + depth1 * e1 / ((1.0f - e1) * curveK + e1);
    if ((float) counter > releaseStart)
        p *= 1.0f - smoothstep (clamp01 (((float) counter - releaseStart) / releaseLength));
    p *= kLnSemitone;
    float pg = p;
    if (glideOffset != 0.0f)
        pg += (float) counter >= glideLength ? glideOffset : glideOffset * smoothstep ((float) counter / glideLength);
    const float ratio = std::exp (pg);

    if ((counter & 7u) == 0)
        tick();
    front *= frontCoef;

    float b = (float) counter < bodyLength ? bodySample (p, ratio, (front * 0.96f + 0.04f) * color) : 0.0f;
    if (lateLength > 0)
    {
        const float delayed = lateLine[lateIndex];
        lateLine[lateIndex] = b;
        lateIndex = lateIndex + 1 < lateLength ? lateIndex + 1 : 0;
        b = delayed;
    }

    const bool attackRuns = counter < attackLength + 32;
    float a = 0.0f;
    if (attackRuns && attackLevel > 0.0f)
    {
        const float r = attackSample();
        lp1 += (r * attackLevel - lp1) * lpCoef;
        lp2 += (lp1 - lp2) * lpCoef;
        hp += (lp2 - hp) * hpCoef;
        lp1 = flush (lp1);
        lp2 = flush (lp2);
        hp = flush (hp);
        a = lp2 - hp;
    }
    else
        attackEnv = std::max (0.0f, attackDecayCoef * attackEnv + (1.0f - attackDecayCoef) * -0.0001f);
    const float k = knockSample (p);
    const float x = k + a;

    const float jc = 0.43f * hit.cohere + 0.12f;
    const float bypass = a * (1.0f - jc) * level * bypassShare;
    const float delayedBypass = bypassLine[bypassIndex];
    bypassLine[bypassIndex] = bypass;
    bypassIndex = bypassIndex + 1 < kBypassDelay ? bypassIndex + 1 : 0;

    // The output chain, shared by the whole voice and the attack-only path.
    auto chain = [&] (Svf& filter, float& lowBand, deep::Drive4x& driver, float& zIn, float& zOut, float input)
    {
        const float lp = filter.run (x * jc + input);
        const float d = satGain * lp;
        const float y = lp + wet * (satNorm * (0.8f * sat (d) + sat (0.6f * d + 0.12f * d * d) * 0.2f) - lp);
        const float m = (x * (1.0f - jc) + (1.0f - duck * attackEnv) * y) * level;
        lowBand = flush (lowBand + (m - lowBand) * lowCoef);
        const float lowDriven = sat (lowDrive * lowBand);
        const float z = driver.process (m - lowBand + lowDriven * lowNorm - bypass, driveGain, makeup) + delayedBypass;
        const float o = flush (dcCoef * zOut + (z - zIn));
        zIn = z;
        zOut = o;
        return o * outputGain;
    };
    float out = chain (bodyFilter, low, drive4x, dcIn, dcOut, b);

    if (shape.on)
    {
        // The attack and knock are left out of the shape: the attack-only path
        // runs beside the whole voice and only the difference is shaped.
        float alone = 0.0f;
        if (attackPath && counter < attackPathEnd)
            alone = chain (attackFilter, attackLow, attackDrive4x, attackDcIn, attackDcOut, 0.0f);
        else if (attackPath)
        {
            attackDcOut = flush (dcCoef * attackDcOut - attackDcIn);
            attackDcIn = 0.0f;
            alone = attackDcOut * outputGain;
        }
        const float g = kickdecay::gainAt (shape, counter);
        if (g != 1.0f)
            out = (out - alone) * g + alone;
    }

    if (counter >= fadeStart)
    {
        out *= 1.0f - (float) (counter - fadeStart) / (float) (fadeEnd - fadeStart);
        if (counter + 1 >= fadeEnd)
            active = false;
    }

    if (fading)
    {
        fadeLevel -= fadeRate;
        if (fadeLevel <= 0.0f)
        {
            fadeLevel = 0.0f;
            active = false;
        }
        out *= smoothstep (fadeLevel);
    }

    ++counter;
    if (! std::isfinite (out))
    {
        active = false;
        return 0.0f;
    }
    return out;
}
} // namespace kick
} // namespace engine
