// What each model does to the two line outputs inside the loop, so that every
// repeat is darker, dirtier, more diffuse or further transposed than the last.

#include "fx/delay/DelayMath.h"
#include "fx/delay/Engine.h"

#include <cmath>

namespace qv::fx::delay
{
namespace
{
// The tone pair: a lowpass, then a highpass made as its input minus a second lowpass.
inline float tonePair (Engine::Line& l, float x) noexcept
{
    const float low = l.toneLow.lowpass (x);
    return low - l.toneHigh.lowpass (low);
}

inline float toneHighOnly (Engine::Line& l, float low) noexcept { return low - l.toneHigh.lowpass (low); }

inline float svfLow (Svf& f, float x) noexcept
{
    float band, low;
    f.tick (x, band, low);
    return low;
}

inline float tanhDrive (float v, float d) noexcept { return std::tanh (d * v) / d; }
} // namespace

float Engine::brigadeCurve (float v, float amount) noexcept
{
    const float d = 1.0f + 4.0f * amount;
    const float u = d * v;
    const float k = u > 0.0f ? 0.75f : 1.0f;
    return u / (1.0f + k * std::abs (u)) / d;
}

float Engine::echoWear (float& level, float& hiss, float x) noexcept
{
    const float gamma = grit;
    if (gamma <= 0.0001f)
        return x;
    const auto f = static_cast<float> (48000.0 / sampleRate);
    const float ax = std::abs (x);
    level = flush (level + (ax - level) * (ax > level ? 0.008f : 0.00015f) * f);
    const float knee = 0.3f - 0.2f * gamma;
    if (level > knee)
        x *= std::pow (knee / level, 0.7f * gamma);
    const float white = static_cast<float> (static_cast<std::int32_t> (nextNoise())) * 0x1p-31f;
    hiss = flush (hiss + (white - hiss) * 0.45f * f);
    float y = x + std::min (0.5f, level) * hiss * 0.09f * gamma * gamma;
    if (gamma > 0.4f)
    {
        const float q = std::exp2 (14.0f * (gamma - 0.4f) - 13.0f);
        y += (std::round (y / q) * q - y) * std::min (20.0f * level, 1.0f);
    }
    return y;
}

float Engine::echoDirt (Line& l, float x) noexcept
{
    float a, b;
    l.characterDrive.up (x, a, b);
    a = echoCurve (a);
    b = echoCurve (b);
    return echoWear (l.wearLevel, l.wearHiss, l.characterDrive.down (a, b));
}

float Engine::transpose (Line& l, float x, float ratio) noexcept
{
    const auto n = static_cast<std::uint32_t> (l.smear.size());
    if (n < 8)
        return x;
    const std::uint32_t mask = n - 1;
    l.smear[l.smearIndex] = finiteOr0 (x);
    l.smearIndex = (l.smearIndex + 1) & mask;
    l.smearRatio += (ratio - l.smearRatio) * pitchGlide;
    const auto window = static_cast<float> (0.05 * sampleRate);
    float phase = l.smearPhase + (1.0f - l.smearRatio) / window;
    phase -= std::floor (phase);
    l.smearPhase = phase;
    float second = phase + 0.5f;
    if (second >= 1.0f)
        second -= 1.0f;
    const float* ring = l.smear.data();
    const auto grain = [&] (float p) {
        const float d = p * window + 3.0f;
        const auto whole = static_cast<std::uint32_t> (d);
        const float t = d - static_cast<float> (whole);
        const std::uint32_t at = l.smearIndex + n - whole;
        return catmullRom (ring[(at + 1) & mask], ring[at & mask], ring[(at - 1) & mask], ring[(at - 2) & mask], t);
    };
    const float s1 = std::sin (kPiF * phase), s2 = std::sin (kPiF * second);
    return grain (phase) * s1 * s1 + grain (second) * s2 * s2;
}

void Engine::loopCharacter (float& left, float& right) noexcept
{
    float* values[2] = { &left, &right };
    for (unsigned c = 0; c < 2; ++c)
    {
        auto& l = lines[c];
        const float x = *values[c];
        float y = x;
        switch (model)
        {
            case Model::ECHO:
            {
                const float tone = tonePair (l, x);
                y = tone;
                if (diffusion > 0.0001f)
                {
                    float d = tone;
                    for (unsigned i = 0; i < 3; ++i)
                        d = l.diffusers[i].tick (d);
                    y = tone + (d - tone) * diffusion;
                }
                y = echoDirt (l, y);
                break;
            }
            case Model::BRIGADE:
            {
                float a, b;
                l.characterDrive.up (x, a, b);
                if (drive > 0.0001f)
                {
                    a = brigadeCurve (a, drive);
                    b = brigadeCurve (b, drive);
                }
                const float v = l.characterDrive.down (a, b);
                y = toneHighOnly (l, svfLow (l.svf[0], v));
                break;
            }
            case Model::TAPE:
            case Model::PITCH:
            case Model::SPACE:
            {
                float a, b;
                l.characterDrive.up (x, a, b);
                if (drive > 0.0001f)
                {
                    const float d = 1.0f + 5.0f * drive;
                    a = tanhDrive (a, d);
                    b = tanhDrive (b, d);
                }
                const float v = l.characterDrive.down (a, b);
                if (model == Model::TAPE)
                    y = tonePair (l, svfLow (l.svf[0], v));
                else if (model == Model::PITCH)
                    y = transpose (l, toneHighOnly (l, svfLow (l.svf[0], v)), c == 0 ? pitchUp : pitchDown);
                else
                {
                    float band, low;
                    l.svf[0].tick (v, band, low);
                    y = tonePair (l, (v + 0.2f * spaceK * band) / 1.2f);
                }
                break;
            }
            case Model::SLITHER:
            {
                float bands[3];
                for (unsigned i = 0; i < 3; ++i)
                {
                    float low;
                    l.svf[i].tick (x, bands[i], low);
                }
                y = std::tanh (slitherNorm * slitherDamping * (bands[0] - bands[1] + bands[2]));
                break;
            }
            case Model::PHASE:
            {
                const float* coefs = phaseCoefs.data() + 12 * c;
                float t[7];
                float u = x + phaseFeedback * l.phaseLast;
                t[0] = u;
                for (unsigned j = 0; j < 12; ++j)
                {
                    const float out = coefs[j] * u + l.phaseState[j];
                    l.phaseState[j] = flush (u - coefs[j] * out);
                    u = out;
                    if (j % 2 == 1)
                        t[(j + 1) / 2] = u;
                }
                const float m = clampTo (0.5f * phaseStages, 1.0f, 6.0f);
                const auto i = static_cast<unsigned> (m);
                const unsigned j = i + 1 < 6 ? i + 1 : 6;
                const float mixed = t[i] + (t[j] - t[i]) * (m - static_cast<float> (i));
                l.phaseLast = flush (mixed);
                y = ((1.0f - phaseMix) * x + phaseMix * mixed) * loopGain;
                break;
            }
            case Model::HOLLOW:
            {
                float band0, low0, band1, low1;
                l.svf[0].tick (x, band0, low0);
                l.svf[1].tick (x, band1, low1);
                const float high = x - l.svf[1].k * band1 - low1;
                const float v = modelKnob[2];
                y = (x + v * (low0 + high - x)) * hollowNorm;
                break;
            }
            case Model::ELASTIC:
            {
                const float low = l.toneLow.lowpass (x);
                y = low;
                if (diffusion > 0.0001f)
                {
                    float d = low;
                    for (auto& a : l.diffusers)
                        d = a.tick (d);
                    y = low + (d - low) * diffusion;
                }
                break;
            }
            default: break; // the flagship's stages are not in the loop yet
        }
        *values[c] = y;
    }
}
} // namespace qv::fx::delay
