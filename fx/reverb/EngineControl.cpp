#include "fx/reverb/Engine.h"

#include "fx/delay/DelayMath.h"
#include "fx/reverb/Catalogue.h"
#include "fx/reverb/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv::fx::reverb
{
namespace
{
using delay::clamp01;
using delay::kPi;

constexpr double kTwoPi = 2.0 * kPi;

// The smoothstep (3 - 2x) x^2 of x clamped to 0..1.
inline float ss (float x) noexcept
{
    x = clamp01 (x);
    return (3.0f - 2.0f * x) * x * x;
}

constexpr std::array<float, Engine::kStages> g_stageLow { 0.0f, 0.05f, 0.3f, 0.4f, 0.55f, 0.65f };
constexpr std::array<float, Engine::kStages> g_stageHigh { 0.35f, 0.45f, 0.7f, 0.8f, 0.9f, 1.0f };
constexpr std::array<float, 4> g_fluxRates { 1.0f, 0.73f, 1.31f, 0.89f };
constexpr std::array<float, 6> g_tapSigns { 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f };
constexpr std::array<float, 4> g_pairSigns { 1.0f, 1.0f, -1.0f, 1.0f };

// |H| of one normalised resonant band-pass at f for a centre fb and damping k.
std::complex<double> band (double f, double fb, double k) noexcept
{
    const double w = f / fb;
    const std::complex<double> kw (0.0, k * w);
    return kw / (std::complex<double> (1.0 - w * w, 0.0) + kw);
}
} // namespace

void Engine::setPreDelay (double samples) noexcept
{
    const double jump = 0.002 * sampleRate;
    for (auto* reader : { &preReadLeft, &preReadRight })
    {
        if (std::abs (samples - reader->delay) >= jump)
        {
            if (reader->fading())
            {
                reader->pendingDelay = samples;
                reader->hasPending = true;
            }
            else
                reader->start (samples);
        }
        else if (reader->fading() && reader->hasPending)
            reader->pendingDelay = samples;
        else
            reader->delay = samples;
    }
}

void Engine::modelSettings (float& cutoff) noexcept
{
    const double sr = sampleRate;
    switch (model)
    {
        case Model::FLUX:
        {
            freeze.target = ss (2.0f * k[7] - 1.0f);
            const float base = 1500.0f + 16500.0f * k[5];
            cutoff = base + (18000.0f - base) * freeze.target;
            tilt = 2.0f * k[5] - 1.0f;
            outputGain = 1.6f;
            width.target = 1.0f;
            setPreDelay (std::max (1.0, 0.5 * std::pow (static_cast<double> (k[6]), 2.2) * sr));
            break;
        }
        case Model::VELVET:
            cutoff = 2500.0f * std::pow (6.8f, k[5]) * (1.0f + 0.35f * k[7]);
            width.target = std::min (2.0f * k[6], 1.6f);
            if (velvetMod > 0.0f)
            {
                const double a = 0.6 * velvetMod * std::sin (kTwoPi * slowPhase[0]);
                const double b = 0.5 * velvetMod * std::sin (kTwoPi * slowPhase[1]);
                cosA = static_cast<float> (std::cos (a));
                cosB = static_cast<float> (std::cos (b));
                sinA = static_cast<float> (std::sin (a));
                sinB = static_cast<float> (std::sin (b));
            }
            break;
        case Model::SHIMMER:
        {
            const float st = shimmerSemitones (k[4]);
            const float detune = 0.25f * k[7] * k[7];
            ratio[0].target = std::exp2 ((st + detune) / 12.0f);
            ratio[1].target = std::exp2 ((st - detune) / 12.0f);
            shimmerMix.target = k[5];
            const float largest = std::max ({ ratio[0].target, ratio[1].target, 1.0f });
            const float aa = std::min (1500.0f * std::pow (10.666667f, k[6]), static_cast<float> (0.45 * sr) / largest);
            antiAlias[0].set (aa, 1.6666666f);
            antiAlias[1].set (aa, 1.6666666f);
            const float corner = st < 0.0f ? 200.0f : 90.0f;
            shimmerLow[0].setCorner (corner);
            shimmerLow[1].setCorner (corner);
            width.target = 1.0f + 0.4f * k[7];
            cutoff = 11000.0f;
            break;
        }
        case Model::SLITHER:
        {
            const double motion = k[7];
            const double centre = 60.0 * std::pow (200.0, static_cast<double> (k[4]))
                                  * std::exp2 (0.5 * motion * std::sin (kTwoPi * slowPhase[0]));
            const double spread = (2.2 * k[5] + 0.05) * (1.0 + 0.3 * motion * std::sin (kTwoPi * slowPhase[1]));
            const double lo = 30.0, hi = 0.42 * sr;
            const double fl = std::clamp (centre * std::exp2 (-spread), lo, hi);
            const double fm = std::clamp (centre, lo, hi);
            const double fh = std::clamp (centre * std::exp2 (spread), lo, hi);
            const double q = (0.7 + 9.0 * k[6] * k[6]) * (1.0 + 0.15 * motion * std::sin (kTwoPi * slowPhase[2]));
            const double kk = 1.0 / std::max (q, 0.05);
            const std::array<double, 3> centres { fl, fm, fh };
            for (unsigned b = 0; b < 3; ++b)
            {
                auto& first = bands[b][0];
                first.set (static_cast<float> (centres[b]), static_cast<float> (kk));
                for (unsigned j = 1; j < lineCount; ++j)
                {
                    bands[b][j].g = first.g;
                    bands[b][j].k = first.k;
                    bands[b][j].a1 = first.a1;
                    bands[b][j].a2 = first.a2;
                }
            }
            resonanceNorm = static_cast<float> (1.0 / q);
            double most = 0.0;
            for (const double f : { fl, std::sqrt (fl * fm), fm, std::sqrt (fm * fh), fh })
                most = std::max (most, std::abs (band (f, fl, kk) - band (f, fm, kk) + band (f, fh, kk)));
            peakNorm = static_cast<float> (1.0 / std::max (1.0, 1.02 * most));
            slitherMix.target = 0.5f + 0.45f * k[6];
            width.target = 1.2f;
            outputGain = 1.4f + 1.6f * k[6];
            cutoff = 15000.0f;
            break;
        }
        case Model::PRISM:
            width.target = 1.2f;
            cutoff = 17000.0f;
            break;
        case Model::BLOOM:
        {
            cutoff = 2000.0f * std::pow (8.0f, k[7]);
            const double seconds = 0.005 * std::pow (300.0, static_cast<double> (k[4]));
            bloomTarget = seconds * sr;
            recovery = static_cast<float> (1.0 - std::exp (-1.0 / (std::max (0.6 * seconds, 0.003) * sr)));
            onsetDepth = k[5];
            bloomDuck.target = k[6];
            outputGain = 1.8f;
            width.target = 1.2f;
            break;
        }
        case Model::ABYSS:
        {
            cutoff = 700.0f * std::pow (20.0f, 1.0f - k[5]);
            abyssDrive.target = k[6];
            const double a = 0.35 * k[7] * std::sin (kTwoPi * slowPhase[2]);
            cosA = static_cast<float> (std::cos (a));
            sinA = static_cast<float> (std::sin (a));
            cosB = 1.0f;
            sinB = 0.0f;
            width.target = 1.3f;
            outputGain = 1.45f;
            break;
        }
        default: break;
    }
}

void Engine::updateControl() noexcept
{
    const double sr = sampleRate;
    const unsigned mi = std::min (static_cast<unsigned> (model), 7u);
    const bool flux = model == Model::FLUX;
    const bool prism = model == Model::PRISM;
    const bool abyss = model == Model::ABYSS;
    const bool velvet = model == Model::VELVET;

    // 1. The knobs.
    for (unsigned i = 0; i < 8; ++i)
        k[i] = knobs[i].step();
    const float D = k[3];
    const float sizeKnob = clamp01 (parameters.knobs[1]);

    // 2. Diffusion figures.
    const float floorValue = velvet ? 0.5f : (model == Model::BLOOM ? 0.4f : (model == Model::SHIMMER ? 0.35f : 0.0f));
    const float slowDepth = ss ((D - 0.4f) / 0.6f);

    // 3. Input diffusers.
    const auto& table = flux ? g_fluxPreMs : g_preMs;
    const double scale = flux ? 1.0 : 0.6 + 0.8 * sizeKnob;
    for (unsigned j = 0; j < kStages; ++j)
    {
        float coef = 0.0f;
        if (flux && j < 2)
        {
            const float a = std::min (D / 0.65f, 1.0f);
            stageMix[j] = a;
            coef = 0.5f + 0.45f * a - 0.21f * ss ((D - 0.65f) / 0.35f);
        }
        else if (flux)
        {
            coef = 0.62f * ss ((D - (0.4f + 0.06f * static_cast<float> (j - 2))) / 0.4f);
            stageMix[j] = 1.0f;
        }
        else
        {
            coef = std::max (ss ((D - g_stageLow[j]) / (g_stageHigh[j] - g_stageLow[j])), floorValue) * (0.55f + 0.15f * D);
            stageMix[j] = 1.0f;
        }
        const double m = static_cast<double> (stageOsc[j].advance() * slowDepth) * 0.0004 * sr;
        inLeft[j].set (table[j] * scale * sr / 1000.0 + m, coef);
        inRight[j].set (table[j + 6] * scale * sr / 1000.0 - m, coef);
    }

    // 4. In-loop diffuser coefficients.
    const float coefA = 0.6f * (flux ? ss ((D - 0.58f) / 0.32f) : std::max (ss ((D - 0.25f) / 0.5f), 0.8f * floorValue));
    const float coefB = 0.55f * (flux ? ss ((D - 0.7f) / 0.3f) : ss ((D - 0.58f) / 0.37f));

    // 5. Output diffusers.
    float x = ss ((D - 0.78f) / 0.22f);
    if (velvet)
        x = std::max (x, 0.6f * k[7]);
    const double ms = sr / 1000.0;
    outDiffusers[0].set (0.43 * ms, 0.5f * x);
    outDiffusers[1].set (0.97 * ms, 0.5f * x);
    outDiffusers[2].set (0.59 * ms, 0.5f * x);
    outDiffusers[3].set (1.13 * ms, 0.5f * x);

    // 6. Size and decay.
    const double size = sizeSeconds (model, sizeKnob);
    const double T = decaySeconds (k[2]);

    // 7. PRISM's bands.
    std::array<double, 3> decayMult { 1.0, 1.0, 1.0 };
    std::array<double, 3> sizeMult { 1.0, 1.0, 1.0 };
    if (prism)
    {
        const double c = 2.0 * k[4] - 1.0;
        const double p = std::max (c, 0.0), n = std::max (-c, 0.0);
        decayMult = { 1.0 + 1.5 * n - 0.6 * p, 1.0, 1.0 + 1.2 * p - 0.7 * n };
        sizeMult = { 1.0 + 0.9 * k[6], 1.0, 1.0 - 0.55 * k[6] };
        const float e = std::exp2 (1.2f * k[5]);
        for (unsigned c2 = 0; c2 < 2; ++c2)
        {
            prismLow[c2].set (400.0f / e, 1.4144272f);
            prismHigh[c2].set (2200.0f * e, 1.4144272f);
        }
        for (unsigned b = 0; b < 3; ++b)
            prismWobble[b] = static_cast<float> (1.0 + 0.12 * k[7] * std::sin (kTwoPi * slowPhase[b]));
    }

    // 8. VELVET's modulation amount.
    velvetMod = velvet ? ss ((k[4] - 0.6f) / 0.4f) : 0.0f;

    // 9. The lines.
    const SizeBehavior behaviour = (flux || model == Model::SLITHER || abyss) ? SizeBehavior::Glide : SizeBehavior::Crossfade;
    const bool wobble = (velvet && velvetMod > 0.0f) || abyss;
    const double wobbleAmount = velvet ? velvetMod : k[7];
    const double sinOdd = wobble ? std::sin (kTwoPi * slowPhase[0]) : 0.0;
    const double sinEven = wobble ? std::sin (kTwoPi * slowPhase[1]) : 0.0;
    double longest = 0.0;
    for (unsigned j = 0; j < lineCount; ++j)
    {
        const unsigned grp = prism ? j / 4 : 0;
        const unsigned base = prism ? 4 * grp : 0;
        double sec = g_primes[mi][j] / g_primes[mi][base] * size * sizeMult[grp];
        if (abyss)
            sec *= 1.0 + j * k[4] * 0.3 / 7.0;
        if (wobble)
            sec *= 1.0 + 0.015 * wobbleAmount * ((j & 1u) != 0 ? sinOdd : sinEven);
        lines[j].setTarget (sec * sr, behaviour);
        longest = std::max (longest, sec);

        const double d = std::clamp (g_branchFraction[j] * sec, 0.0004, 0.018);
        loopA[j].set (d * sr, coefA);
        loopB[j].set (0.61 * d * sr, coefB);

        const double loop = sec + 1.61 * d;
        if (abyss)
        {
            const double g = k[4];
            lowGain[j] = static_cast<float> (std::min (std::pow (10.0, -3.0 * loop / std::max ((1.0 + 2.5 * g) * T, 0.01)), 0.9995));
            lineGain[j] = static_cast<float> (std::pow (10.0, -3.0 * loop / std::max (T / (1.0 + 1.2 * g), 0.01)));
        }
        else
        {
            lineGain[j] = reverb::lineGain (loop, T * decayMult[grp]);
            lowGain[j] = lineGain[j];
        }

        const double L = sec * sr;
        double hz = 0.0;
        double target = 0.0;
        switch (model)
        {
            case Model::FLUX:
                target = L * k[4] * 0.04;
                hz = 0.4 * g_fluxRates[j % 4];
                break;
            case Model::VELVET:
                target = L * (0.15 + 0.85 * k[4]) * 0.006 + k[7] * 0.0002 * sr;
                hz = 0.09 + 0.031 * j;
                break;
            case Model::SLITHER:
                target = L * 0.001;
                hz = 0.11 + 0.029 * j;
                break;
            case Model::PRISM:
                target = L * (0.2 + 0.8 * k[7]) * 0.008;
                hz = 0.07 + 0.027 * j;
                break;
            case Model::ABYSS:
                target = L * (0.2 + 0.8 * k[7]) * 0.005;
                hz = 0.031 + 0.011 * j;
                break;
            default: // SHIMMER, BLOOM
                target = L * 0.0028;
                hz = 0.13 + 0.031 * j;
                break;
        }
        depthTarget[j] = static_cast<float> (target);
        depth[j] += std::clamp (depthTarget[j] - depth[j], -0.5f, 0.5f);
        lineOsc[j].setRate (hz, sr);
    }

    // 10. Gains the models may change.
    inputGain = lineCount == 4 ? 1.0f : 0.70710677f;
    outputGain = 1.0f;
    tilt = 0.0f;

    // 11. The model's own settings.
    float cutoff = 18000.0f;
    modelSettings (cutoff);

    // 12. Damping: long decays darken.
    cutoff = std::min (cutoff, 18000.0f - 9000.0f * ss ((k[2] - 0.85f) / 0.15f));
    if (flux)
    {
        const double corner = std::max (std::min ({ static_cast<double> (cutoff), 0.45 * sr, 0.49 * sr }), 10.0);
        const auto pole = static_cast<float> (std::exp (-kTwoPi * corner / sr));
        for (unsigned j = 0; j < lineCount; ++j)
        {
            fluxPole[j] = pole;
            dampCoef[j] = 0.0f;
        }
    }
    else
    {
        const double u = clamp01 ((std::log (static_cast<double> (cutoff)) - 6.55108) / 3.247047);
        const double r = 0.07 + 0.83 * u * u;
        for (unsigned j = 0; j < lineCount; ++j)
        {
            const double rj = prism ? (j < 8 ? 0.55 : 0.75) : r;
            const double L = lines[j].current;
            const double gLow = std::pow (10.0, -3.0 * L / (sr * std::max (T, 0.01)));
            const double gHigh = std::pow (10.0, -3.0 * L / (sr * std::max (rj * T, 0.01)));
            const double q = std::min (gHigh / std::max (gLow, 1e-9), 1.0);
            dampCoef[j] = static_cast<float> ((1.0 - q) / (1.0 + q));
        }
    }

    // 13. Output taps.
    if (velvetMod > 0.0f)
    {
        const double theta = 0.8 * velvetMod * std::sin (kTwoPi * slowPhase[2]);
        const auto c = static_cast<float> (0.5 * std::cos (theta));
        const auto s = static_cast<float> (0.5 * std::sin (theta));
        for (unsigned p = 0; p < 4; ++p)
        {
            const float sign = g_pairSigns[p];
            tapLeft[2 * p] = sign * c;
            tapLeft[2 * p + 1] = -sign * s;
            tapRight[2 * p] = sign * s;
            tapRight[2 * p + 1] = sign * c;
        }
    }
    else
    {
        const float gain = lineCount == 12 ? 0.408248f : 0.5f;
        for (unsigned j = 0; j < lineCount; ++j)
        {
            float t = gain * (lineCount == 4 ? 1.0f : g_tapSigns[(j / 2) % 6]);
            if (prism)
                t *= prismWobble[j / 4];
            tapLeft[j] = (j & 1u) == 0 ? t : 0.0f;
            tapRight[j] = (j & 1u) == 0 ? 0.0f : t;
        }
    }

    // 14. How long a tail may ring silent before the engine idles.
    tailSamples = static_cast<std::uint64_t> (sr * (2.0 * longest + 2.65));

    // 15. The slow phases: cycles of 32, 52 and 84 beats.
    const double bpm = parameters.tempo > 20.0f ? static_cast<double> (parameters.tempo) : 20.0;
    const double beats = bpm / 60.0;
    constexpr std::array<double, 3> cycles { 32.0, 52.0, 84.0 };
    for (unsigned b = 0; b < 3; ++b)
    {
        slowPhase[b] += beats / cycles[b] * 16.0 / sr;
        slowPhase[b] -= std::floor (slowPhase[b]);
    }
}
} // namespace qv::fx::reverb
