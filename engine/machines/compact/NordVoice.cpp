#include "engine/machines/compact/NordVoice.h"

#include "engine/machines/compact/VoiceBlocks.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace nord
{
namespace
{
constexpr float kSixtyDb = 6.9077554f; // ln 1000

float flush (float x) noexcept
{
    return std::fabs (x) < 1e-20f ? 0.0f : x;
}
} // namespace

// --- small blocks

void Filter::tune (float corner, float damping) noexcept
{
    float f = std::min (corner, 0.45f * sampleRate);
    if (! (f > 10.0f))
        f = 10.0f;
    g = std::tan (voice::kPi * f / sampleRate);
    k = damping;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
}

void Filter::run (float x, float& low, float& band, float& high) noexcept
{
    band = a1 * s1 + a2 * (x - s2);
    low = s2 + g * band;
    s1 = flush (2.0f * band - s1);
    s2 = flush (2.0f * low - s2);
    high = x - k * band - low;
}

void Decay::setTime (float ms) noexcept
{
    pole = std::exp (-1.0f / (ms * 0.001f * sampleRate));
    step = (1.0f - pole) * 1e-4f;
}

void Swell::setFall (float seconds) noexcept
{
    decayPole = std::exp (-kSixtyDb / std::max (seconds * sampleRate, 1.0f));
}

float Swell::next() noexcept
{
    float value;
    if (progress < 1.0f)
    {
        progress += attackStep;
        if (progress >= 1.0f)
        {
            progress = 1.0f;
            value = 1.0f;
        }
        else
        {
            value = (0.5f - 0.5f * std::cos (voice::kPi * progress)) * (1.0f - start) + start;
        }
    }
    else
    {
        value = flush (level * decayPole);
    }
    level = value;
    return value;
}

// --- noise layer

void NoiseLayer::setSampleRate (float rate, std::uint32_t seed) noexcept
{
    sampleRate = rate;
    filter1.sampleRate = filter2.sampleRate = rate;
    smoother.sampleRate = rate;
    amp.sampleRate = rate;
    sweep.sampleRate = rate;
    rngA = rngB = seed | 1u;
    smoother.state = 0.0f;
}

void NoiseLayer::configure (float newStartHz, float endHz, float newQ, float mode, float sweepMs) noexcept
{
    startHz = std::max (newStartHz, 20.0f);
    octaves = std::log2 (std::max (endHz, 20.0f) / startHz);
    lastLevel = -1.0f;

    sweep.setTime (std::max (sweepMs, 1.0f));

    const float m = mode > 0.0f ? 5.0f * std::min (mode, 1.0f) : 0.0f;
    const float nS = std::min (startHz / (0.5f * sampleRate), 1.0f);
    q = std::max (newQ, 0.4f);

    const auto tri = [m] (float d) { return std::max (1.0f - std::fabs (m - d), 0.0f); };
    const auto half = [m] (float d) { return std::max (1.0f - 0.5f * std::fabs (m - d), 0.0f); };
    weights[0] = tri (0.0f);
    weights[1] = tri (1.0f);
    weights[2] = tri (2.0f) / std::sqrt (q);
    weights[3] = tri (3.0f) / std::sqrt (0.707f * q);
    weights[4] = tri (4.0f);
    weights[5] = tri (5.0f);
    const float total = half (1.0f) + half (3.0f) + half (5.0f);
    weights[6] = half (1.0f) / total;
    weights[7] = half (3.0f) / total;
    weights[8] = half (5.0f) / total;

    const float power = (0.8f * tri (1.0f) + tri (0.0f)) * std::max (nS, 0.004f)
                        + (0.7f * tri (3.0f) + tri (2.0f)) * std::max (nS / q, 0.002f)
                        + (0.8f * tri (5.0f) + tri (4.0f)) * std::max (1.0f - nS, 0.004f);
    gain = std::min (1.0f / std::sqrt (std::max (0.002f, power)), 8.0f);

    const float fc = std::max (std::min (std::min (std::max (2.5f * startHz, 1500.0f), 0.4f * sampleRate), 0.49f * sampleRate), 20.0f);
    smoother.pole = std::exp (-voice::kTwoPi * fc / sampleRate);
}

float NoiseLayer::filtered (float x) noexcept
{
    const float level = sweep.next();
    if (std::fabs (level - lastLevel) > 1e-4f)
    {
        lastLevel = level;
        const float f = startHz * std::exp2 (level * octaves);
        filter1.tune (f, 1.0f / std::max (q, 0.05f));
        filter2.tune (f, 1.4144272f);
    }

    float low1, band1, high1;
    filter1.run (x, low1, band1, high1);
    float low2, band2, high2;
    filter2.run (weights[6] * low1 + weights[7] * band1 + weights[8] * high1, low2, band2, high2);
    smoother.state = flush ((smoother.state - high2) * smoother.pole + high2);

    return gain * (weights[0] * low1 + weights[1] * low2 + weights[2] * band1 + weights[3] * band2 + weights[4] * high1 + weights[5] * smoother.state);
}

void NoiseLayer::resetState() noexcept
{
    filter1.clear();
    filter2.clear();
    smoother.state = 0.0f;
    amp.level = 0.0f;
    amp.progress = 1.0f;
    lastLevel = -1.0f;
}

float NoiseLayer::draw() noexcept
{
    std::uint32_t x = rngB;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rngB = x;
    return noiseScale * (float) (std::int32_t) x * (1.0f / 2147483648.0f);
}

// --- click layer

void ClickLayer::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    filter.sampleRate = rate;
    tailPole = std::exp (-1.0f / (0.0003f * rate));
}

void ClickLayer::configure (float position, float lengthMs, float pitchHz, float sweepSemitones, float newTone) noexcept
{
    const float length = std::max (lengthMs, 0.08f) * 0.001f; // seconds
    step = 1.0f / std::max (length * sampleRate, 2.0f);

    const float fc = std::min (pitchHz, 0.45f * sampleRate);
    tone = voice::clampTo (newTone, 0.0f, 1.0f);
    filter.tune (fc > 10.0f ? fc : 10.0f, 1.0f / std::max (0.7f + 1.6f * tone, 0.05f));

    cycles = std::max (std::min (length * pitchHz, 24.0f), 0.8f);
    sweep = std::min (0.5f * cycles * (std::exp2 (std::max (sweepSemitones, 0.0f) / 12.0f) - 1.0f), 0.8f * cycles);

    const float p = voice::clampTo (position, 0.0f, 3.0f);
    const unsigned i = (unsigned) std::floor (p);
    const float f = p - (float) i;
    weights.fill (0.0f);
    weights[i] = std::cos (f * voice::kPi * 0.5f);
    weights[std::min (i + 1, 3u)] += std::sin (f * voice::kPi * 0.5f);
}

void ClickLayer::trigger() noexcept
{
    tail += last;
    last = 0.0f;
    progress = 0.0f;
}

float ClickLayer::next (float x) noexcept
{
    tail = flush (tail * tailPole);
    float out = 0.0f;
    if (progress < 1.0f)
    {
        const float t = progress;
        progress += step;
        const float rise = 0.5f - 0.5f * std::cos (std::min (14.0f * t, 1.0f) * voice::kPi);
        const float r = rise * (1.0f - t) * (1.0f - t);
        float low, band, high;
        filter.run (x, low, band, high);
        const float a = voice::kTwoPi * t;
        out = r
              * (2.4f * weights[0] * ((1.6f - tone) * band + (0.5f + tone) * high) + weights[1] * std::sin (a)
                 + weights[2] * (0.85f * tone * high + (0.62f - 0.22f * tone) * (0.45f * std::sin (2.0f * a) + 0.55f * std::sin (4.0f * a) + 0.6f * std::sin (8.0f * a)))
                 + weights[3] * std::sin (((1.0f - t) * sweep + cycles) * a));
    }
    last = out;
    return tail + out;
}

void ClickLayer::resetState() noexcept
{
    filter.clear();
    tail = 0.0f;
    last = 0.0f;
    progress = 1.0f;
}

// --- the voice base

float Voice::Blocker::process (float x) noexcept
{
    const float y = flush (pole * out + x - in);
    in = x;
    out = y;
    return y;
}

Voice::Voice (std::uint32_t newSeed) : seed (newSeed)
{
    noise.rngA = noise.rngB = seed | 1u;
}

void Voice::setSampleRate (float rate)
{
    sampleRate = voice::safeRate (rate);
    noise.setSampleRate (sampleRate, seed);
    click.setSampleRate (sampleRate);
    bendEnv.sampleRate = strikeEnv.sampleRate = sampleRate;
    dc1.pole = dc2.pole = 1.0f - 75.398224f / sampleRate;
    dc1.in = dc1.out = dc2.in = dc2.out = 0.0f;
}

void Voice::latchStrike (float velocity, float bend, const StrikeShape& shape) noexcept
{
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    strikeVelocity = v;
    strikeGain = std::pow (v, 0.72f);

    timbreBase = shape.base > 0.0f ? std::min (shape.base, 1.0f) : 0.0f;
    strikeIndexDepth = std::pow (v, 0.85f) * shape.indexDepth * (1.0f - 0.55f * timbreBase);

    const float b = voice::clampTo (bend, 0.0f, 1.0f);
    float semitones;
    if (b < shape.bendCentre)
        semitones = -shape.bendDown * (1.0f - b / shape.bendCentre);
    else
        semitones = shape.bendUp * (b - shape.bendCentre) / (1.0f - shape.bendCentre);
    bendAmount = (0.3f + 0.7f * std::pow (v, 1.15f)) * semitones;

    decayScale = shape.decayFloor + (1.0f - shape.decayFloor) * voice::clampTo ((v - 0.25f) / 0.75f, 0.0f, 1.0f);
}

void Voice::triggerCommon (float noiseAttackMs) noexcept
{
    noise.amp.attackStep = 1.0f / std::max (noiseAttackMs * 0.001f * sampleRate, 2.0f);
    noise.amp.progress = 0.0f;
    noise.amp.start = noise.amp.level;
    noise.sweep.level = 1.0f;
    click.trigger();
    bendEnv.level = 1.0f;
    strikeEnv.level = 1.0f;
}

void Voice::resetCommon() noexcept
{
    noise.resetState();
    click.resetState();
    dc1.in = dc1.out = 0.0f;
    dc2.in = dc2.out = 0.0f;
}

void Voice::silence()
{
    noise.amp.progress = 1.0f;
    noise.amp.decayPole = std::exp (-kSixtyDb / std::max (0.004f * sampleRate, 1.0f));
}

float Voice::finish (float body, float clickIn) noexcept
{
    const float d = dc1.process (body) * drive;
    const float s = (0.78f * std::tanh (d) + 0.22f * std::tanh (0.55f * d + 0.07f * d * d)) * level;
    const float w = (s + voice::softLimit (clickIn)) * outputGain;
    return voice::softLimit (dc2.process (w));
}
} // namespace nord
} // namespace engine
