#pragma once

// Small signal blocks shared by the compact voices: break-point lookup, the
// knob descriptions of the voices that build their tables from coefficients, the
// per-hit free draws, white noise, a state-variable filter, band-limited pulse
// edges, the hit envelope and strike bump of the drum voices, their drive stage,
// DC blocker and output saturator, the decaying resonators of the struck voices
// and the decay envelope of the VOD voices.
// Everything here is plain state and arithmetic: nothing allocates or locks.

#include "engine/ParamInfo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine
{
namespace voice
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kLn10 = 2.302585093f;

// tanh (1.25): the output saturator's divisor.
constexpr float kSoftLimitDivisor = 0.84828363995751f;

// The last stage of most compact voices: tanh (1.25 x) / tanh (1.25). Passes +-1
// unchanged and rounds off what lies beyond.
inline float softLimit (float x) noexcept
{
    return std::tanh (1.25f * x) / kSoftLimitDivisor;
}

inline float clamp01 (float x) noexcept
{
    return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}

inline float clampTo (float x, float lo, float hi) noexcept
{
    return x > hi ? hi : (x > lo ? x : lo);
}

// A knob byte read as 0..1 (bytes above 127 count as 127).
inline float unit (std::uint8_t byte) noexcept
{
    return (float) (byte > 127 ? 127 : byte) / 127.0f;
}

// What lies above the floor of x: 0 <= result < 1 for ordinary values.
inline float fraction (float x) noexcept
{
    return x - std::floor (x);
}

// A lo/hi pair of coefficients is usable when both ends are positive and hi is
// at least `ratio` times lo.
inline bool usable (float lo, float hi, float ratio) noexcept
{
    return lo > 0.0f && hi > 0.0f && hi / lo >= ratio;
}

// A knob described by its range, as the voices whose ranges are coefficients
// build their tables; ratios show two decimals.
inline ParamInfo rangeKnob (const char* name, const char* help, ParamUnit unit, float min, float max, ParamCurve curve) noexcept
{
    ParamInfo info;
    info.name = name;
    info.help = help;
    info.unit = unit;
    info.min = min;
    info.max = max;
    info.curve = curve;
    if (unit == ParamUnit::Ratio)
        info.decimals = 2;
    return info;
}

// The name of a voice's kind from the table of its names; the first name for a
// kind beyond the table.
template <class Kind, std::size_t N>
const char* kindName (const char* const (&names)[N], Kind kind) noexcept
{
    const auto index = static_cast<std::size_t> (kind);
    return index < N ? names[index] : names[0];
}

// A sample rate made safe to divide by: at least 1 Hz, and 44.1 kHz for NaN.
inline float safeRate (float sampleRate) noexcept
{
    if (! (sampleRate == sampleRate))
        return 44100.0f;
    return sampleRate > 1.0f ? sampleRate : 1.0f;
}

// The value of a break-point table at knob position x (0..127): the end values
// at and beyond the ends, geometric between two positive neighbours, else linear.
float breakpoint (const ParamPoint* points, unsigned count, float x) noexcept;

template <unsigned N>
float breakpoint (const ParamPoint (&points)[N], float x) noexcept
{
    return breakpoint (points, N, x);
}

// Partials fade out towards the top of the band: 1 up to 0.215 sr, falling
// linearly to 0 at 0.43 sr, 0 above.
inline float nyquistFade (float frequency, float sampleRate) noexcept
{
    const float top = 0.43f * sampleRate;
    const float half = 0.5f * top;
    if (frequency <= half)
        return 1.0f;
    if (frequency >= top)
        return 0.0f;
    return 1.0f - (frequency - half) / half;
}

// --- free (humanisation) draws: the same seed and salt always give the same number

inline std::uint32_t freeHash (std::uint32_t seed, std::uint32_t salt) noexcept
{
    std::uint32_t h = seed ^ ((seed << 6) + (seed >> 2) + salt);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

// In [0, 1).
inline float freeUnit (std::uint32_t seed, std::uint32_t salt) noexcept
{
    const std::uint32_t h = freeHash (seed, salt);
    return (float) ((h >> 8) ^ (h >> 24)) * (1.0f / 16777216.0f);
}

// In [-1, 1).
inline float freeSigned (std::uint32_t seed, std::uint32_t salt) noexcept
{
    return 2.0f * freeUnit (seed, salt) - 1.0f;
}

// --- white noise: 32-bit xorshift

struct Noise
{
    std::uint32_t state = 0x13579BDFu;
    std::uint32_t reset = 0x13579BDFu;

    void seed (std::uint32_t value) noexcept
    {
        state = value;
        reset = value;
    }
    void restart() noexcept { state = reset; }

    std::uint32_t step() noexcept
    {
        std::uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return x;
    }

    // In [-1, 1), before the voice's noise gain.
    float next() noexcept { return (float) (std::int32_t) step() * (1.0f / 2147483648.0f); }
};

// The noise gain that keeps the level per hertz the same at every sample rate.
inline float noiseGain (float sampleRate) noexcept
{
    return std::sqrt ((sampleRate > 1.0f ? sampleRate : 1.0f) / 44100.0f);
}

// --- state-variable filter (topology-preserving form)

struct Svf
{
    float sampleRate = 44100.0f;
    float g = 0.0f;
    float k = 1.4144272f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float band = 0.0f;
    float low = 0.0f;
    float high = 0.0f;

    // Corner limited to 10 Hz .. 0.45 sr.
    void set (float frequency, float damping) noexcept
    {
        float f = frequency > 10.0f ? frequency : 10.0f;
        const float top = 0.45f * sampleRate;
        if (f > top)
            f = top;
        g = std::tan (kPi * f / sampleRate);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
    }

    void clear() noexcept
    {
        s1 = s2 = 0.0f;
        band = low = high = 0.0f;
    }

    void process (float x) noexcept
    {
        band = a1 * s1 + a2 * (x - s2);
        low = s2 + g * band;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        if (std::fabs (s1) < 1e-20f)
            s1 = 0.0f;
        if (std::fabs (s2) < 1e-20f)
            s2 = 0.0f;
        high = x - k * band - low;
    }
};

// --- band-limited edges

// The step correction (polyBLEP residual) at phase t (0..1) advancing by dt per
// sample.
inline float stepCorrection (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// A band-limited pulse of width A at phase t.
inline float pulseWave (float t, float dt, float width) noexcept
{
    float falling = t - width;
    if (falling < 0.0f)
        falling += 1.0f;
    return (t < width ? 1.0f : -1.0f) + stepCorrection (t, dt) - stepCorrection (falling, dt);
}

// Keeps a phase in [0, 1).
inline float wrapPhase (float phase) noexcept
{
    if (phase >= 1.0f || phase < 0.0f)
        phase -= std::floor (phase);
    return phase >= 1.0f ? 0.0f : phase;
}

// --- the drum voices' hit envelope

struct HitEnvelope
{
    float level = 0.0f;
    bool attacking = false;
    float attackStep = 1.0f;
    float position = 1.0f; // decay position 0..1; 1 is idle
    float length = 1.0f;   // decay length in samples
    float curve = 0.0f;    // 0 a pure exponential fall, higher holds the body up
    bool cleanEnd = false; // scale the fall so it ends exactly at 0

    // Re-attacks from the present level.
    void start (float step, float decaySamples, float curveMix) noexcept
    {
        attackStep = step;
        length = decaySamples;
        curve = curveMix;
        attacking = true;
        position = 0.0f;
    }

    // Dies within about a millisecond from where it is.
    void fastRelease (float sampleRate) noexcept
    {
        const float attackSamples = 0.0005f * sampleRate;
        attackStep = 1.0f / (attackSamples > 1.0f ? attackSamples : 1.0f);
        const float decaySamples = 0.001f * sampleRate;
        length = decaySamples > 1.0f ? decaySamples : 1.0f;
        curve = 0.0f;
    }

    bool idle() const noexcept { return ! attacking && position >= 1.0f; }

    float next() noexcept
    {
        if (attacking)
        {
            level += attackStep;
            if (level >= 1.0f)
            {
                level = 1.0f;
                attacking = false;
            }
        }
        else if (position < 1.0f)
        {
            position += 1.0f / length;
            if (position >= 1.0f)
            {
                position = 1.0f;
                level = 0.0f;
            }
            else
            {
                const float e = std::exp (-5.0f * position);
                level = (1.0f - position * position * position - e) * curve + e;
                if (cleanEnd)
                {
                    const float z = (1.0f - curve) * 0.006737947f;
                    level = (level - z) / (1.0f - z);
                    if (level < 0.0f)
                        level = 0.0f;
                }
            }
        }
        if (level < 1e-20f)
            level = 0.0f;
        return level;
    }
};

// A short rise and fall: min (12 p, 1) (1 - p)^2 over its length, then 0.
struct StrikeBump
{
    float position = 1.0f;
    float step = 1.0f;

    void start (float lengthSamples) noexcept
    {
        step = 1.0f / (lengthSamples > 1.0f ? lengthSamples : 1.0f);
        position = 0.0f;
    }

    float next() noexcept
    {
        if (position >= 1.0f)
            return 0.0f;
        const float rise = 12.0f * position;
        const float fall = 1.0f - position;
        const float value = (rise < 1.0f ? rise : 1.0f) * fall * fall;
        position += step;
        return value;
    }

    bool running() const noexcept { return position < 1.0f; }
};

// The DRIVE knob's saturation: a pre gain into two tanh curves, a lower post gain.
struct Drive
{
    float pre = 1.0f;
    float post = 1.0f;

    // knob01 is the DRIVE knob read as 0..1.
    void set (float knob01) noexcept
    {
        const float d = 20.0f * std::pow (clamp01 (knob01), 1.1f);
        pre = std::pow (10.0f, d / 20.0f);
        post = std::pow (10.0f, -0.6f * d / 20.0f);
    }

    // The curve alone, on a signal that already carries the pre gain.
    static float shape (float x) noexcept
    {
        return 0.85f * std::tanh (x) + 0.15f * std::tanh (0.55f * x + 0.1f * x * x);
    }

    float process (float x) const noexcept { return shape (x * pre) * post; }
};

// A 12 Hz DC blocker.
struct DcBlocker
{
    float pole = 0.999f;
    float lastIn = 0.0f;
    float lastOut = 0.0f;

    void setRate (float sampleRate) noexcept
    {
        pole = 1.0f - 75.398224f / sampleRate;
        clear();
    }
    void clear() noexcept { lastIn = lastOut = 0.0f; }

    float process (float x) noexcept
    {
        float y = x - lastIn + pole * lastOut;
        if (std::fabs (y) < 1e-20f)
            y = 0.0f;
        lastIn = x;
        lastOut = y;
        return y;
    }

    // Still carrying a tail worth rendering.
    bool ringing() const noexcept { return std::fabs (lastIn) >= 1e-10f || std::fabs (lastOut) >= 1e-10f; }
};

// --- the struck voices' modes

// One sample of a decaying complex resonator: the state (re, im) turns by the
// angle whose cosine and sine are given, shrinks by `radius` and takes `drive`
// into its real part. Values too small to hear are flushed to 0.
inline void resonate (float& re, float& im, float cosine, float sine, float radius, float drive) noexcept
{
    float nextRe = (cosine * re - sine * im) * radius + drive;
    float nextIm = (sine * re + cosine * im) * radius;
    if (std::fabs (nextRe) < 1e-20f)
        nextRe = 0.0f;
    if (std::fabs (nextIm) < 1e-20f)
        nextIm = 0.0f;
    re = nextRe;
    im = nextIm;
}

// A decaying complex resonator: each sample the state turns by w and shrinks by
// the radius.
struct Resonator
{
    float re = 0.0f;
    float im = 0.0f;
    float cosW = 1.0f;
    float sinW = 0.0f;
    float radius = 0.0f;

    void next (float drive) noexcept { resonate (re, im, cosW, sinW, radius, drive); }
    float magnitude() const noexcept { return std::sqrt (re * re + im * im); }
};

// The end of a struck voice that rings on by itself: once it has been quiet for
// 20 ms it is released, and a released voice fades out over 2 ms and ends.
struct QuietEnd
{
    std::uint32_t quietCount = 0;
    std::uint32_t quietLimit = 882;
    float fade = 0.0f;
    float fadeStep = 1.0f;
    bool released = true;
    bool ended = true;

    void setRate (float sampleRate) noexcept
    {
        quietLimit = (std::uint32_t) std::floor (0.02f * sampleRate);
        const float fadeSamples = 0.002f * sampleRate;
        fadeStep = 1.0f / (fadeSamples < 1.0f ? 1.0f : fadeSamples);
    }

    // A strike from silence: sounding, at full level.
    void start() noexcept
    {
        quietCount = 0;
        fade = 1.0f;
        released = false;
        ended = false;
    }

    // One sample before the end; `busy` while the voice is still heard or struck.
    void next (bool busy) noexcept
    {
        if (busy)
            quietCount = 0;
        else if (++quietCount >= quietLimit)
            released = true;
        if (released)
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                fade = 0.0f;
                ended = true;
            }
        }
    }

    // x through the fade, eased at both ends; 0 once ended.
    float apply (float x) const noexcept
    {
        const float q = ended ? 0.0f : clamp01 (fade);
        return x * q * q * (3.0f - 2.0f * q);
    }
};

// --- the VOD voices' decay envelope: attack to a target, hold, exponential fall to exactly 0

struct DecayEnvelope
{
    float level = 0.0f;
    float target = 0.0f;
    bool attacking = false;
    std::uint32_t hold = 0;
    float attackStep = 1.0f;
    float factor = 0.0f;
    float epsilon = 0.0f;

    // A fall with time constant tau seconds.
    void setTimeConstant (float tau, float sampleRate) noexcept
    {
        setFactor (std::exp (-1.0f / (tau * sampleRate)));
    }
    void setFactor (float decayFactor) noexcept
    {
        factor = decayFactor;
        epsilon = (1.0f - decayFactor) * 0.0001f;
    }

    void start (float newTarget, std::uint32_t holdSamples) noexcept
    {
        target = newTarget;
        attacking = true;
        hold = holdSamples;
    }

    // Stops attacking and holding and dies with a 1 ms time constant.
    void cut (float sampleRate) noexcept
    {
        attacking = false;
        hold = 0;
        setTimeConstant (0.001f, sampleRate);
    }

    bool active() const noexcept { return attacking || hold > 0 || level > 0.0f; }

    float next() noexcept
    {
        if (attacking)
        {
            level += attackStep * target;
            if (level >= target)
            {
                level = target;
                attacking = false;
            }
        }
        else if (hold > 0)
        {
            --hold;
        }
        else
        {
            const float l = level * factor - epsilon;
            level = l > 0.0f ? l : 0.0f;
        }
        return level;
    }
};
} // namespace voice
} // namespace engine
