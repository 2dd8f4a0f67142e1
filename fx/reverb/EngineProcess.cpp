#include "fx/reverb/Engine.h"

#include "fx/delay/DelayMath.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::reverb
{
namespace
{
using delay::finiteOr0;
using delay::flush;

constexpr std::array<float, 6> g_bloomFraction { 0.12f, 0.27f, 0.43f, 0.61f, 0.79f, 1.0f };
constexpr std::array<float, 6> g_bloomGain { 0.12f, 0.2f, 0.3f, 0.42f, 0.52f, 0.62f };

inline bool anyAbove (const float* x, unsigned n, float limit) noexcept
{
    for (unsigned i = 0; i < n; ++i)
        if (std::abs (x[i]) > limit)
            return true;
    return false;
}

// Rotates the pair (i, j) by the angle whose cosine and sine are c and s.
inline void rotate (std::array<float, Engine::kLines>& f, unsigned i, unsigned j, float c, float s) noexcept
{
    const float a = f[i];
    const float b = f[j];
    f[i] = c * a - s * b;
    f[j] = s * a + c * b;
}

inline void hadamard4 (std::array<float, Engine::kLines>& f, unsigned o) noexcept
{
    const float a = f[o], b = f[o + 1], c = f[o + 2], d = f[o + 3];
    f[o] = 0.5f * (a + b + c + d);
    f[o + 1] = 0.5f * (a - b + c - d);
    f[o + 2] = 0.5f * (a + b - c - d);
    f[o + 3] = 0.5f * (a - b - c + d);
}
} // namespace

void Engine::mixFeedback (std::array<float, kLines>& f) noexcept
{
    switch (model)
    {
        case Model::FLUX: hadamard4 (f, 0); return;
        case Model::PRISM:
            // The three bands never exchange energy.
            hadamard4 (f, 0);
            hadamard4 (f, 4);
            hadamard4 (f, 8);
            return;
        case Model::ABYSS:
        {
            std::array<float, 8> u {};
            std::copy_n (f.begin(), 8, u.begin());
            householder8 (u);
            std::copy_n (u.begin(), 8, f.begin());
            for (unsigned i = 0; i < 8; i += 2)
                rotate (f, i, i + 1, cosA, sinA);
            return;
        }
        default:
        {
            std::array<float, 8> u {};
            std::copy_n (f.begin(), 8, u.begin());
            hadamard8 (u);
            std::copy_n (u.begin(), 8, f.begin());
            if (velvetMod > 0.0f)
            {
                for (unsigned i = 0; i < 8; i += 2)
                    rotate (f, i, i + 1, cosA, sinA);
                for (unsigned i = 1; i < 8; i += 2)
                    rotate (f, i, (i + 1) & 7u, cosB, sinB);
            }
            return;
        }
    }
}

void Engine::bloomStage (float& xl, float& xr, float& duck) noexcept
{
    const float e = std::max (std::abs (xl), std::abs (xr));
    const auto r = static_cast<float> (48000.0 / sampleRate);
    fastEnv += (e - fastEnv) * (e > fastEnv ? 0.08f : 0.002f) * r;
    slowEnv += (e - slowEnv) * 0.0006f * r;
    const float onset = std::min (1.0f, 6.0f * std::max (0.0f, fastEnv - 1.3f * slowEnv));
    bloomGain -= 0.05f * onset * bloomGain * onsetDepth * r;
    bloomGain += (1.0f - bloomGain) * recovery;
    duckEnv += (e - duckEnv) * (e > duckEnv ? 0.01f : 0.00012f) * r;
    const float duckDepth = bloomDuck.step();

    const std::size_t c = bloomLeft.size();
    bloomLeft[bloomWrite] = std::isfinite (xl) ? xl : 0.0f;
    bloomRight[bloomWrite] = std::isfinite (xr) ? xr : 0.0f;
    if (++bloomWrite >= c)
        bloomWrite = 0;

    const double move = bloomTarget - bloomDelay;
    bloomDelay += move > 0.2 ? 0.2 : (move < -0.2 ? -0.2 : move);

    const double longest = static_cast<double> (c - 4);
    float sl = 0.0f, sr = 0.0f;
    for (unsigned t = 0; t < 6; ++t)
    {
        const double dl = std::clamp (static_cast<double> (g_bloomFraction[t]) * bloomDelay + 2.0, 1.0, longest);
        const double dr = std::clamp (1.013 * dl, 1.0, longest);
        sl += g_bloomGain[t] * ringRead (bloomLeft.data(), c, bloomWrite, dl);
        sr += g_bloomGain[t] * ringRead (bloomRight.data(), c, bloomWrite, dr);
    }
    xl = bloomGain * sl;
    xr = bloomGain * sr;
    duck = 1.0f - 0.9f * std::clamp (4.0f * duckEnv, 0.0f, 1.0f) * duckDepth;
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool live,
                      const float* sendL, const float* sendR) noexcept
{
    const bool sends = sendL != nullptr && sendR != nullptr;
    bool sounding = false;
    if (live || inputLevel > 1e-4f)
    {
        if (sends)
            sounding = anyAbove (sendL, n, 1e-7f) || anyAbove (sendR, n, 1e-7f);
        if (! sounding && (send.target > 0.0f || send.value > 0.0f))
            sounding = anyAbove (inL, n, 1e-7f) || anyAbove (inR, n, 1e-7f);
    }
    if (sounding)
        silentCount = 0;
    else if (silentCount >= tailSamples)
    {
        // Idle: the tail has died away and nothing comes in. Settle every
        // setting so that the next sound starts cleanly, and skip the work.
        for (auto& knob : knobs)
            knob.value = knob.target;
        updateControl();
        for (unsigned j = 0; j < kLines; ++j)
            depth[j] = depthTarget[j];
        bloomDelay = bloomTarget;
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        peak = 0.0f;
        inputLevel = live ? 1.0f : 0.0f;
        return;
    }
    peak = 0.0f;
    if (n == 0)
        return;

    const Model m = model;
    const unsigned count = lineCount;
    const float levelAim = live ? 1.0f : 0.0f;
    std::array<float, kLines> f {};

    for (unsigned i = 0; i < n; ++i)
    {
        if (controlCounter == 0)
            updateControl();
        controlCounter = (controlCounter + 1) & 15u;

        // Input: a sample that is not finite counts as silence, so that no
        // envelope or filter state ever holds one.
        inputLevel += (levelAim - inputLevel) * levelCoef;
        const float sg = send.step();
        float xl = finiteOr0 (inL[i]) * sg;
        float xr = finiteOr0 (inR[i]) * sg;
        if (sends)
        {
            xl += finiteOr0 (sendL[i]);
            xr += finiteOr0 (sendR[i]);
        }
        xl *= inputLevel;
        xr *= inputLevel;

        // The model's input stage.
        float duck = 1.0f;
        if (m == Model::FLUX)
        {
            preLeft.write (xl);
            preRight.write (xr);
            if (preReadLeft.delay > 1.5 || preReadLeft.fading())
            {
                xl = preReadLeft.read (preLeft, 0.0);
                xr = preReadRight.read (preRight, 0.0);
            }
            const float fr = freeze.step();
            xl *= 1.0f - fr;
            xr *= 1.0f - fr;
        }
        else if (m == Model::BLOOM)
            bloomStage (xl, xr, duck);

        // Input diffusion.
        if (m == Model::FLUX)
        {
            const float yl = inLeft[1].next (inLeft[0].next (xl));
            const float yr = inRight[1].next (inRight[0].next (xr));
            xl += stageMix[1] * (yl - xl);
            xr += stageMix[1] * (yr - xr);
            for (unsigned s = 2; s < kStages; ++s)
            {
                xl = inLeft[s].next (xl);
                xr = inRight[s].next (xr);
            }
        }
        else
        {
            for (unsigned s = 0; s < kStages; ++s)
            {
                xl = inLeft[s].next (xl);
                xr = inRight[s].next (xr);
            }
        }

        // The model's line settings for this sample.
        const float hold = m == Model::FLUX ? freeze.value : 0.0f;
        const float shimmer = m == Model::SHIMMER ? shimmerMix.step() : 0.0f;
        const float slither = m == Model::SLITHER ? slitherMix.step() : 0.0f;
        const float drive = m == Model::ABYSS ? abyssDrive.step() : 0.0f;
        const float G = 1.0f + 3.0f * drive;

        // The network.
        float sumL = 0.0f, sumR = 0.0f;
        for (unsigned j = 0; j < count; ++j)
        {
            const float s = lineOsc[j].advance();
            float y = lines[j].read (static_cast<double> (depth[j] * (1.0f + s)));

            if (m == Model::FLUX)
            {
                // A one-pole low-pass that freeze bypasses.
                fluxState[j] = flush (y + (fluxState[j] - y) * fluxPole[j]);
                y = fluxState[j] + hold * (y - fluxState[j]);
            }
            else
            {
                const float a = dampCoef[j];
                dampState[j] = flush (y * (1.0f - a) + dampState[j] * a);
                y = dampState[j];
            }

            float low = 0.0f;
            switch (m)
            {
                case Model::SHIMMER:
                    if (j == 3 || j == 7)
                    {
                        const unsigned h = j == 3 ? 0 : 1;
                        float band = 0.0f, lp = 0.0f;
                        antiAlias[h].tick (y, band, lp);
                        const float hp = lp - shimmerLow[h].lowpass (lp);
                        const float r = ratio[h].step();
                        const float sh = shifters[h].next (hp, r);
                        y += shimmer * (sh - y);
                    }
                    y = lineDc[j].run (y);
                    break;
                case Model::SLITHER:
                {
                    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, lp = 0.0f;
                    bands[0][j].tick (y, b0, lp);
                    bands[1][j].tick (y, b1, lp);
                    bands[2][j].tick (y, b2, lp);
                    const float band = b0 - b1 + b2;
                    y += slither * (band * resonanceNorm * peakNorm - y);
                    break;
                }
                case Model::ABYSS:
                    abyssState[j] = flush (y + (abyssState[j] - y) * abyssPole);
                    low = abyssState[j];
                    if (drive > 1e-4f)
                        y = std::tanh (G * y) / G;
                    y = lineDc[j].run (y);
                    break;
                default: break;
            }

            y = loopB[j].next (loopA[j].next (y));

            if (m == Model::ABYSS)
                f[j] = (y - low) * lineGain[j] + low * lowGain[j];
            else
                f[j] = y * (lineGain[j] + (1.0f - lineGain[j]) * hold);
            sumL += y * tapLeft[j];
            sumR += y * tapRight[j];
        }

        mixFeedback (f);

        // Injection of the diffused input.
        if (m == Model::FLUX)
        {
            f[0] += xl;
            f[1] += xr;
            f[2] -= xl;
            f[3] -= xr;
        }
        else if (m == Model::PRISM)
        {
            float bandL = 0.0f, lowL = 0.0f, bandR = 0.0f, lowR = 0.0f;
            prismLow[0].tick (xl, bandL, lowL);
            prismLow[1].tick (xr, bandR, lowR);
            float hbL = 0.0f, hlL = 0.0f, hbR = 0.0f, hlR = 0.0f;
            prismHigh[0].tick (xl, hbL, hlL);
            prismHigh[1].tick (xr, hbR, hlR);
            const float highL = xl - prismHigh[0].k * hbL - hlL;
            const float highR = xr - prismHigh[1].k * hbR - hlR;
            const float midL = xl - lowL - highL;
            const float midR = xr - lowR - highR;
            f[0] += lowL;
            f[1] += lowR;
            f[2] -= lowL;
            f[3] -= lowR;
            f[4] += midL;
            f[5] += midR;
            f[6] -= midL;
            f[7] -= midR;
            f[8] += highL;
            f[9] += highR;
            f[10] -= highL;
            f[11] -= highR;
        }
        else
        {
            const float gl = inputGain * xl;
            const float gr = inputGain * xr;
            f[0] += gl;
            f[1] += gr;
            f[2] -= gl;
            f[3] -= gr;
            f[4] += gr;
            f[5] += gl;
            f[6] -= gr;
            f[7] -= gl;
        }

        // Write-back: a soft limit keeps every stored value below 4, even at
        // unity feedback.
        for (unsigned j = 0; j < count; ++j)
        {
            float v = std::isfinite (f[j]) ? f[j] : 0.0f;
            const float q = 0.25f * v;
            v = flush (v / std::sqrt (1.0f + q * q));
            lines[j].write (v);
            peak = std::max (peak, std::abs (v));
        }

        // Output.
        float l = outDiffusers[1].next (outDiffusers[0].next (sumL));
        float r = outDiffusers[3].next (outDiffusers[2].next (sumR));
        if (m == Model::FLUX && tilt != 0.0f)
        {
            float band = 0.0f, low = 0.0f;
            if (tilt > 0.0f)
            {
                tilt2000[0].tick (l, band, low);
                l += tilt * (l - tilt2000[0].k * band - low);
                tilt2000[1].tick (r, band, low);
                r += tilt * (r - tilt2000[1].k * band - low);
            }
            else
            {
                tilt500[0].tick (l, band, low);
                l += -tilt * (low - l);
                tilt500[1].tick (r, band, low);
                r += -tilt * (low - r);
            }
        }
        l = outDc[0].run (finiteOr0 (l));
        r = outDc[1].run (finiteOr0 (r));
        const float w = width.step();
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r) * w;
        const float gain = outputGain * duck;
        outL[i] = (mid + side) * gain;
        outR[i] = (mid - side) * gain;

        const float loudest = std::max ({ std::abs (outL[i]), std::abs (outR[i]), peak, std::abs (xl), std::abs (xr) });
        if (loudest > 1e-6f)
            silentCount = 0;
        else if (silentCount < tailSamples)
            ++silentCount;
    }
}
} // namespace qv::fx::reverb
