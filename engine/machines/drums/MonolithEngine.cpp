#include "engine/machines/drums/MonolithEngine.h"

#include "engine/machines/drums/ClickTables.h"
#include "engine/machines/drums/KickMath.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace monolith
{
namespace
{
using namespace kickmath;

constexpr float kRootTwo = 1.41421356f;
constexpr float kOutputCeiling = 0.98f;

enum : unsigned
{
    kTune,
    kPunch,
    kPunchTime,
    kDrop,
    kDropTime,
    kSweep,
    kSweepTime,
    kAttack,
    kHold,
    kDecay,
    kShape,
    kLength,
    kLengthFade,
    kBoomGain,
    kDrive,
    kDriveBias
};

float positive (float x) noexcept
{
    return x > 0.0f ? x : 0.0f; // NaN lands on 0
}

// Coefficients of a two-pole state-variable filter in trapezoidal form.
void svfCoefficients (float hz, float sampleRate, float& a1, float& a2, float& a3) noexcept
{
    float f = std::min (hz, 0.45f * sampleRate);
    if (f <= 10.0f)
        f = 10.0f;
    const float g = (float) std::tan (kPi * f / sampleRate);
    a1 = 1.0f / (1.0f + g * (g + kRootTwo));
    a2 = g * a1;
    a3 = g * a2;
}

// One sample through the filter; band and low are its two states. Answers the
// low-pass output and leaves the band-pass output in `bandOut`.
float svfLow (float in, float& band, float& low, float a1, float a2, float a3, float& bandOut) noexcept
{
    const float v3 = in - low;
    const float v1 = a1 * band + a2 * v3;
    const float v2 = low + a2 * band + a3 * v3;
    band = flush (2.0f * v1 - band);
    low = flush (2.0f * v2 - low);
    bandOut = v1;
    return v2;
}

// The seeded unit value of the phase scatter.
float scatterUnit (std::uint32_t seed) noexcept
{
    std::uint32_t x = seed ^ ((seed << 6) + (seed >> 2) + 2193701047u);
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    return (float) ((x >> 8) ^ (x >> 24)) * (1.0f / 16777216.0f);
}
} // namespace

Engine::Engine()
{
    setSampleRate (48000.0f);
}

void Engine::setSampleRate (float newRate)
{
    sampleRate = newRate > 8000.0f ? newRate : 8000.0f;
    const float sr = sampleRate;
    smoothing = 1.0f - std::exp (-1.0f / (0.02f * sr));
    slewStep = 1.0f / (0.015f * sr);
    svfCoefficients (150.0f, sr, boomA1, boomA2, boomA3);
    svfCoefficients (1500.0f, sr, widthA1, widthA2, widthA3);
    delay = std::clamp ((unsigned) (0.00035f * sr), 1u, 127u);
    dcR = (float) std::exp (-2.0 * kPi * 20.0 / sr);
    levelGain = std::pow (10.0f, levelDb / 20.0f);

    for (Voice& v : voices)
    {
        v.active = false;
        v.shapePath = false;
        v.shapeInput = v.shapeOutput = v.shapeBody = 0.0f;
    }
    dcInL = dcOutL = dcInR = dcOutR = 0.0f;
    clearAfter();
    asleep = true;

    clicks = clickTablesFor (sr);
    clickData = clicks->data();
    clickLength = clickTableLength (sr);
}

void Engine::setLevelDb (float db)
{
    levelDb = db;
    levelGain = std::pow (10.0f, db / 20.0f);
}

void Engine::targetsOf (const Params& p, std::array<float, kSmoothed>& out) noexcept
{
    out[kTune] = p.tune;
    out[kPunch] = p.punch;
    out[kPunchTime] = p.punchTime;
    out[kDrop] = p.drop;
    out[kDropTime] = p.dropTime;
    out[kSweep] = p.sweep;
    out[kSweepTime] = std::max (p.sweepTime, 1.0f);
    out[kAttack] = p.attack;
    out[kHold] = p.hold;
    out[kDecay] = p.decay;
    out[kShape] = p.shape;
    out[kLength] = p.length;
    out[kLengthFade] = p.lengthFade;
    out[kBoomGain] = std::pow (10.0f, p.boom / 20.0f) - 1.0f;
    out[kDrive] = p.drive;
    out[kDriveBias] = p.driveBias;
}

void Engine::startFade (Voice& v, float seconds)
{
    const float step = 1.0f / std::max (seconds * sampleRate, 4.0f);
    if (! v.fading || step > v.fadeStep)
        v.fadeStep = step;
    v.fading = true;
}

void Engine::trigger (const Params& p, float velocity)
{
    for (Voice& v : voices)
        if (v.active)
            startFade (v, 0.005f);

    // A free voice after the last one started, else the quietest of the two
    // that were not started last.
    unsigned chosen = kVoices;
    for (unsigned step : { 1u, 2u, 0u })
    {
        const unsigned i = (last + step) % kVoices;
        if (! voices[i].active)
        {
            chosen = i;
            break;
        }
    }
    if (chosen == kVoices)
    {
        const unsigned a = (last + 1) % kVoices, b = (last + 2) % kVoices;
        chosen = voices[b].fadeGain < voices[a].fadeGain ? b : a;
    }
    last = chosen;

    Voice& v = voices[chosen];
    v.active = true;
    v.n = 0;
    v.phase = 0.0;
    v.velocity = positive (velocity);
    v.shape = shape;
    v.glide = glide;
    v.shapePath = shape.on;
    v.shapeBody = 0.0f;
    v.shapeGain = 1.0f;
    v.shapeInput = v.shapeOutput = 0.0f;
    v.emphasis = p.toneDecay ? positive (p.emphasis) : 0.0f;
    targetsOf (p, v.target);
    v.rampLength = 0.0f;
    v.rampCount = 0;

    if (scatter > 0.0f)
    {
        // Scatter the start phase of higher hits only: none at or below 60 Hz,
        // fully from 150 Hz. A ramp hides the step of a phase that does not start at 0.
        const float f0 = p.tune + p.punch + p.drop + p.sweep;
        const float u = scatterUnit (seed);
        const float amount = (2.0f * u - 1.0f) * std::clamp ((f0 - 60.0f) / 90.0f, 0.0f, 1.0f) * scatter * 0.5f;
        if (amount != 0.0f)
        {
            v.phase = amount - std::floor (amount);
            v.rampLength = std::ceil (std::fabs (std::sin (2.0f * (float) kPi * amount)) * 1.5f * sampleRate
                                      / (2.0f * (float) kPi * std::max (f0, 20.0f)));
        }
    }

    v.current = v.target;
    v.normaliser = 1.0f / std::max (peakFor (p, v.glide), 1e-6f);

    v.boomBand = v.boomLow = 0.0f;
    v.appliedDrive = -1.0;
    v.appliedBias = -1.0;
    v.driveOn = false;
    {
        const double drive = v.current[kDrive], bias = v.current[kDriveBias];
        v.appliedDrive = drive;
        v.appliedBias = bias;
        const double base = std::tanh (drive * bias);
        const double span = std::tanh (drive * (1.0 + bias)) - base;
        v.driveOn = drive > 1e-4 && std::fabs (span) > 1e-12;
        v.driveBase = (float) base;
        v.driveScale = v.driveOn ? (float) (1.0 / span) : 1.0f;
    }

    const double x = 23.0 * std::log (std::clamp ((double) p.clickTone, 1500.0, 7000.0) / 1500.0) / std::log (14.0 / 3.0);
    v.clickBand = std::min ((unsigned) x, kClickBands - 2);
    v.clickFraction = std::clamp ((float) (x - v.clickBand), 0.0f, 1.0f);
    v.clickGain = (1.0f + v.emphasis) * std::pow (10.0f, p.click / 20.0f);
    v.clickEnvelope = 1.0f;
    v.clickDecay = std::exp (-1.0f / (std::max (p.clickLength, 0.2f) * 0.001f / 2.3f * sampleRate));

    v.lengthGain = 1.0f;
    v.fading = false;
    v.fadeGain = 1.0f;
    v.fadeStep = 0.0f;

    widthTarget = std::clamp (p.width, 0.0f, 1.0f);
    if (asleep)
        width = widthTarget;
    asleep = false;
}

void Engine::setParams (const Params& p)
{
    for (Voice& v : voices)
        if (v.active)
            targetsOf (p, v.target);
    widthTarget = std::clamp (p.width, 0.0f, 1.0f);
}

void Engine::silence (float seconds)
{
    for (Voice& v : voices)
        if (v.active)
            startFade (v, seconds);
}

void Engine::kill()
{
    for (Voice& v : voices)
    {
        v.active = false;
        v.shapePath = false;
        v.shapeBody = v.shapeInput = v.shapeOutput = 0.0f;
    }
    dcInL = dcOutL = dcInR = dcOutR = 0.0f;
    clearAfter();
    asleep = true;
}

bool Engine::audible() const noexcept
{
    return voicesSounding() > 0 || ! asleep;
}

unsigned Engine::voicesSounding() const noexcept
{
    unsigned count = 0;
    for (const Voice& v : voices)
        count += v.active ? 1u : 0u;
    return count;
}

void Engine::clearAfter()
{
    widthBand = widthLow = 0.0f;
    line.fill (0.0f);
    write = 0;
}

float Engine::peakFor (const Params& p, const kickdecay::Glide& g)
{
    const std::array<float, 17> key { p.tune,  p.punch, p.punchTime, p.drop,  p.dropTime,  p.sweep,
                                      p.sweepTime, p.attack, p.hold, p.decay, p.shape, p.boom,
                                      p.toneDecay ? p.emphasis : 0.0f, g.ratio, g.length, sampleRate, p.toneDecay ? 1.0f : 0.0f };
    if (peakValue < 0.0f || key != peakKey)
    {
        peakKey = key;
        peakValue = bodyPeak (p, g);
    }
    return peakValue;
}

float Engine::bodyPeak (const Params& p, const kickdecay::Glide& g) const
{
    const float sr = sampleRate;
    const float attack = std::max (p.attack / 1000.0f, 1e-5f);
    const float frontEnd = (p.attack + p.hold) / 1000.0f;
    const float decay = std::max (p.decay / 1000.0f, 1e-4f);
    // Fronts longer than any spec gives are cut at 2 s, so that a wild value
    // cannot stall the audio thread.
    const unsigned count = (unsigned) std::max (0.0f, (0.25f + std::min (frontEnd, 2.0f)) * sr);
    if (count == 0)
        return 0.0f;

    const float boom = std::pow (10.0f, p.boom / 20.0f);
    const float emphasis = p.toneDecay ? std::max (p.emphasis, 0.0f) : 0.0f;
    const float sweepTime = std::max (p.sweepTime, 1.0f) / 1000.0f;
    const bool sweep = p.sweep > 1e-4f;
    // The exponentials fall step by step, one factor per sample.
    const double punchStep = std::exp (-1.0 / (std::max (p.punchTime, 1e-3f) / 1000.0 * sr));
    const double dropStep = std::exp (-1.0 / (std::max (p.dropTime, 1e-3f) / 1000.0 * sr));
    const double sweepStep = std::exp (-1.0 / ((double) sweepTime * sr));
    const double emphasisStep = std::exp (-1.0 / (0.025 * sr));
    double punch = 1.0, drop = 1.0, sweepFall = 1.0, transient = 1.0;
    const float glideLength = std::max (g.length, 1.0f);

    float band = 0.0f, low = 0.0f, unused = 0.0f, peak = 0.0f;
    double phase = 0.0;
    for (unsigned j = 0; j < count; ++j)
    {
        const float t = (float) j / sr;
        double f = p.tune + p.punch * punch + p.drop * drop + (sweep ? p.sweep * sweepFall : 0.0);
        if (g.ratio != 0.0f)
        {
            const float w = (float) j / glideLength;
            f *= std::exp (g.ratio * (w < 1.0f ? w * w * (3.0f - 2.0f * w) : 1.0f));
        }
        phase += f / sr;
        if (phase >= 1.0)
            phase -= std::floor (phase);

        float amplitude = std::min (1.0f, t / attack);
        if (t >= frontEnd)
            amplitude *= std::exp (-std::pow ((t - frontEnd) / decay, p.shape));
        amplitude *= 1.0f + emphasis * (float) transient;

        const float body = amplitude * sin2pi (phase);
        const float lp = svfLow (body, band, low, boomA1, boomA2, boomA3, unused);
        peak = std::max (peak, std::fabs (body + (boom - 1.0f) * lp));

        // Once past the front, the rest can no longer reach the peak.
        if (t > frontEnd && peak > 1.2f * boom * amplitude)
            break;
        punch *= punchStep;
        drop *= dropStep;
        sweepFall *= sweepStep;
        transient *= emphasisStep;
    }
    return peak;
}

float Engine::voiceSample (Voice& v)
{
    for (unsigned i = 0; i < kSmoothed; ++i)
        v.current[i] += (v.target[i] - v.current[i]) * smoothing;
    const auto& c = v.current;

    const std::uint32_t d = v.shape.delay;
    const bool started = v.n >= d;
    const float t = started ? (float) (v.n - d) / sampleRate : 0.0f;

    float f = c[kTune] + c[kPunch] * std::exp (-t / (std::max (c[kPunchTime], 1e-3f) / 1000.0f))
              + c[kDrop] * std::exp (-t / (std::max (c[kDropTime], 1e-3f) / 1000.0f));
    if (c[kSweep] > 1e-4f)
        f += c[kSweep] * std::exp (-t / (c[kSweepTime] / 1000.0f));
    if (started && v.glide.ratio != 0.0f)
    {
        const float w = (float) (v.n - d) / std::max (v.glide.length, 1.0f);
        f *= std::exp (v.glide.ratio * (w < 1.0f ? w * w * (3.0f - 2.0f * w) : 1.0f));
    }
    if (started)
    {
        v.phase += f / sampleRate;
        if (v.phase >= 1.0)
            v.phase -= std::floor (v.phase);
    }

    const float frontEnd = (c[kAttack] + c[kHold]) / 1000.0f;
    float env = std::min (1.0f, t / std::max (c[kAttack] / 1000.0f, 1e-5f));
    float decayFactor = 1.0f;
    if (t >= frontEnd)
        decayFactor = std::exp (-std::pow ((t - frontEnd) / std::max (c[kDecay] / 1000.0f, 1e-4f), c[kShape]));
    env *= decayFactor;
    const float transient = 1.0f + v.emphasis * std::exp (-t / 0.025f);
    env *= transient;

    float body = env * sin2pi (v.phase);
    if (started && (float) v.rampCount < v.rampLength)
    {
        body *= 0.5f - 0.5f * std::cos ((float) kPi * ((float) v.rampCount + 0.5f) / v.rampLength);
        ++v.rampCount;
    }

    float unused = 0.0f;
    const float lp = svfLow (body, v.boomBand, v.boomLow, boomA1, boomA2, boomA3, unused);
    float y = (body + c[kBoomGain] * lp) * v.normaliser;

    const double drive = c[kDrive], bias = c[kDriveBias];
    if (std::fabs (drive - v.appliedDrive) > 1e-6 || std::fabs (bias - v.appliedBias) > 1e-7)
    {
        v.appliedDrive = drive;
        v.appliedBias = bias;
        const double base = std::tanh (drive * bias);
        const double span = std::tanh (drive * (1.0 + bias)) - base;
        v.driveOn = drive > 1e-4 && std::fabs (span) > 1e-12;
        v.driveBase = (float) base;
        v.driveScale = v.driveOn ? (float) (1.0 / span) : 1.0f;
    }
    if (v.driveOn)
        y = (std::tanh ((float) drive * (y + (float) bias)) - v.driveBase) * v.driveScale;

    // The click is never delayed and is not driven.
    float out = y;
    if (v.n < clickLength)
    {
        const float* a = clickData + (std::size_t) v.clickBand * clickLength;
        const float* b = a + clickLength;
        float click = a[v.n] + v.clickFraction * (b[v.n] - a[v.n]);
        const float ramp = (float) (v.n + 1) / (0.00025f * sampleRate);
        if (ramp < 1.0f)
            click *= ramp;
        out += click * v.clickEnvelope * v.clickGain;
        v.clickEnvelope *= v.clickDecay;
        if (v.clickEnvelope < 1e-20f)
            v.clickEnvelope = 0.0f;
    }

    float lengthTarget = 1.0f;
    if (c[kLength] > 0.0f)
    {
        const float end = (c[kLength] + std::max (c[kLengthFade], 1.0f)) / 1000.0f;
        lengthTarget = std::clamp ((end - t) / (end - c[kLength] / 1000.0f), 0.0f, 1.0f);
    }
    v.lengthGain += std::clamp (lengthTarget - v.lengthGain, -slewStep, slewStep);
    out *= v.lengthGain * v.velocity;

    float fade = 1.0f;
    if (v.fading)
    {
        v.fadeGain -= v.fadeStep;
        if (v.fadeGain <= 0.0f)
        {
            v.fadeGain = 0.0f;
            v.active = false;
        }
        fade = smoothstep (v.fadeGain);
        out *= fade;
    }

    if (v.shapePath)
    {
        v.shapeBody = y * v.lengthGain * v.velocity * fade;
        v.shapeGain = kickdecay::gainAt (v.shape, v.n);
    }

    if (t > frontEnd)
    {
        const float tail = (1.0f + std::max (c[kBoomGain], 0.0f)) * decayFactor * transient * v.normaliser * 1.2f;
        const bool clickOver = v.n >= clickLength || v.clickGain * v.clickEnvelope < 1e-6f;
        if (tail < 1e-5f && clickOver)
            v.active = false;
    }
    if (v.lengthGain <= 0.0f && lengthTarget <= 0.0f)
        v.active = false;

    ++v.n;
    return out;
}

void Engine::render (float* left, float* right, unsigned frames)
{
    if (asleep)
        return;

    for (unsigned i = 0; i < frames; ++i)
    {
        float sum = 0.0f, extra = 0.0f;
        bool anyVoice = false, anyShape = false;
        for (Voice& v : voices)
        {
            if (v.active)
            {
                sum += voiceSample (v);
                anyVoice = true;
            }
            if (v.shapePath)
            {
                // The decay shape scales the body but not the click: the body's copy
                // goes through the same level and DC blocking as the sum.
                anyShape = true;
                const float x = v.shapeBody * 0.89f;
                v.shapeBody = 0.0f;
                const float y = flush (x - v.shapeInput + dcR * v.shapeOutput);
                v.shapeInput = x;
                v.shapeOutput = y;
                if (v.shapeGain != 1.0f)
                    extra += (v.shapeGain - 1.0f) * y;
                if (! v.active && std::fabs (y) + std::fabs (x) < 1e-7f)
                    v.shapePath = false;
            }
        }
        sum *= 0.89f;

        width += (widthTarget - width) * smoothing;
        float bandOut = 0.0f;
        const float lp = svfLow (sum, widthBand, widthLow, widthA1, widthA2, widthA3, bandOut);
        const float h = sum - kRootTwo * bandOut - lp;
        const float d = line[(write + 128u - delay) & 127u];
        line[write] = h;
        write = (write + 1) & 127u;
        const float side = (h - d) * 0.5f * width;

        const float l = sum + side, r = sum - side;
        dcOutL = flush (l - dcInL + dcR * dcOutL);
        dcInL = l;
        dcOutR = flush (r - dcInR + dcR * dcOutR);
        dcInR = r;

        const float outL = kOutputCeiling * std::tanh (levelGain * (dcOutL + extra) / kOutputCeiling);
        const float outR = kOutputCeiling * std::tanh (levelGain * (dcOutR + extra) / kOutputCeiling);
        left[i] += outL;
        right[i] += outR;

        if (! anyVoice && ! anyShape && std::fabs (outL) + std::fabs (outR) < 1e-7f && std::fabs (h) + std::fabs (d) < 1e-9f
            && std::fabs (dcInL) + std::fabs (dcOutL) + std::fabs (dcInR) + std::fabs (dcOutR) < 1e-7f
            && std::fabs (widthBand) + std::fabs (widthLow) < 1e-8f)
        {
            dcInL = dcOutL = dcInR = dcOutR = 0.0f;
            clearAfter();
            asleep = true;
            return;
        }
    }
}
} // namespace monolith
} // namespace engine
