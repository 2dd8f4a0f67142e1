#include "fx/finish/Duck.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
constexpr std::array<float, 7> g_beats { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 4.0f };
constexpr std::array<std::string_view, 7> g_names { "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2", "1/1" };
constexpr double kPi = 3.141592653589793;

float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

float dbToGain (double db) noexcept { return static_cast<float> (std::pow (10.0, db / 20.0)); }
} // namespace

float duckRateBeats (std::uint32_t rate) noexcept { return g_beats[std::min<std::uint32_t> (rate, 6)]; }

std::string_view duckRateName (std::uint32_t rate) noexcept { return g_names[std::min<std::uint32_t> (rate, 6)]; }

float duckShare (double p, float tempo, const DuckControls& controls) noexcept
{
    if (! std::isfinite (p))
        return 0.0f;
    const double P = duckRateBeats (controls.rate);
    const double B = 60.0 / std::max (static_cast<double> (finite (tempo)), 1.0);
    const double D = P * B;
    const auto C = static_cast<float> ((p - P * std::floor (p / P + 0.5)) * B);
    const auto Df = static_cast<float> (D);
    const float u = std::max (finite (controls.hold) * Df, 0.004f);
    const float w = std::max (finite (controls.rise) * Df, 0.008f);
    const float r = std::max (finite (controls.lead), 0.0f);
    const float E = std::min (r / (r + u), 0.5f);
    const float G = (1.0f - E) * 0.5f;

    const int first = std::max (static_cast<int> (std::floor ((C - u - w) / Df)) + 1, -8);
    const int last = std::min (static_cast<int> (std::floor ((C + r) / Df)), 8);
    float keep = 1.0f;
    for (int j = first; j <= last; ++j)
    {
        const float J = C - static_cast<float> (j) * Df;
        float K = 0.0f;
        if (J < -r || J >= u + w)
            K = 0.0f;
        else if (J < 0.0f)
            K = (J + r) * E / r;
        else if (J < u)
            K = E + G * (1.0f - static_cast<float> (std::cos (kPi * J / u)));
        else
        {
            const float x = (J - u) / w;
            K = (1.0f + 3.0f * x) * (1.0f - x) * (1.0f - x) * (1.0f - x);
        }
        keep *= 1.0f - std::clamp (K, 0.0f, 1.0f);
    }
    return 1.0f - keep;
}

void Duck::prepare (double rate) noexcept
{
    sampleRate = std::isfinite (rate) && rate > 0.0 ? static_cast<float> (rate) : 48000.0f;
    glideLength = std::max<std::uint32_t> (1, static_cast<std::uint32_t> (std::lround (0.025 * sampleRate / 8.0)));
    smoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.015 * sampleRate / 8.0)));
    beatsPerSample = tempo / (60.0 * sampleRate);
    reset();
}

void Duck::reset() noexcept
{
    idle = active = resync = false;
    gain = endGain = 1.0f;
    gainStep = 0.0f;
    lastLawDb = 0.0f;
    glideDb = 0.0f;
    glideCount = 0;
}

void Duck::setTransport (double p, float newTempo, bool isPlaying) noexcept
{
    const float t = std::isfinite (newTempo) && newTempo > 1.0f ? newTempo : 120.0f;
    const double at = std::isfinite (p) ? p : 0.0;
    if (transportKnown && (isPlaying != playing || std::abs (at - position) * 60.0 / t > 0.0005))
        resync = true;
    transportKnown = true;
    position = at;
    tempo = t;
    playing = isPlaying;
    beatsPerSample = tempo / (60.0 * sampleRate);
}

double Duck::lawDb (double p) const noexcept
{
    if (! playing || shaped.depthDb <= 0.0f)
        return 0.0;
    return -static_cast<double> (shaped.depthDb) * duckShare (p, tempo, shaped);
}

void Duck::control (const DuckControls& controls, double p, std::uint32_t samples) noexcept
{
    const float depth = std::clamp (finite (controls.depthDb), 0.0f, 30.0f);

    if (! active)
    {
        resync = false;
        if (depth == 0.0f)
        {
            idle = true;
            return;
        }
        // A start: from depth 0 when it was resting, else at the depth at once.
        shaped = controls;
        shaped.depthDb = idle ? 0.0f : depth;
        shaped.lead = finite (shaped.lead);
        shaped.hold = finite (shaped.hold);
        shaped.rise = finite (shaped.rise);
        glideDb = 0.0f;
        glideCount = 0;
        lastLawDb = static_cast<float> (lawDb (p));
        endGain = dbToGain (lastLawDb);
        idle = true;
        active = true;
    }

    const float startGain = endGain;
    gain = startGain;

    if (controls.rate != shaped.rate)
    {
        resync = true;
        shaped.rate = controls.rate;
    }

    shaped.depthDb += (depth - shaped.depthDb) * smoothing;
    if (std::abs (shaped.depthDb - depth) < 0.001f)
        shaped.depthDb = depth;
    shaped.lead += (finite (controls.lead) - shaped.lead) * smoothing;
    shaped.hold += (finite (controls.hold) - shaped.hold) * smoothing;
    shaped.rise += (finite (controls.rise) - shaped.rise) * smoothing;

    if (resync)
    {
        resync = false;
        glideDb = lastLawDb - static_cast<float> (lawDb (p));
        glideCount = glideLength;
    }

    const double end = p + static_cast<double> (samples) * beatsPerSample;
    auto E = static_cast<float> (lawDb (end));
    if (glideCount != 0)
    {
        --glideCount;
        const float g = static_cast<float> (glideCount) / static_cast<float> (glideLength);
        E += glideDb * g * g * (3.0f - 2.0f * g);
    }

    lastLawDb = E;
    endGain = dbToGain (E);
    gainStep = (endGain - startGain) / static_cast<float> (std::max<std::uint32_t> (samples, 1));

    const double q = end / duckRateBeats (shaped.rate);
    phase = static_cast<float> (q - std::floor (q + 0.5));

    if (depth == 0.0f && shaped.depthDb == 0.0f && glideCount == 0 && std::abs (startGain - 1.0f) < 1e-6f)
    {
        active = false;
        gain = endGain = 1.0f;
        gainStep = 0.0f;
        lastLawDb = 0.0f;
    }
}
} // namespace qv::fx::finish
