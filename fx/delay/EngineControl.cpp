// The delay engine's control step: every 16 samples (and once per block while
// idle) the knobs become target delays, the spread delay, the feedback
// damping, the tail length and each model's loop coefficients.

#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/delay/Engine.h"
#include "fx/delay/Time.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv::fx::delay
{
namespace
{
inline float sine2 (float x) noexcept
{
    const float s = std::sin (kPiF * x);
    return s * s;
}

inline float sinTurn (double phase) noexcept { return static_cast<float> (std::sin (2.0 * kPi * phase)); }

// Band-pass response of a state-variable filter at x = f / corner.
inline std::complex<double> bandpass (double x, double k) noexcept
{
    const std::complex<double> jxk (0.0, x * k);
    return jxk / (1.0 - x * x + jxk);
}

inline double wrap (double phase) noexcept { return phase - std::floor (phase); }
} // namespace

void Engine::setToneCorners (float x, float lowEnd, float highEnd) noexcept
{
    const float low = x < 0.5f ? 18000.0f * std::pow (lowEnd / 18000.0f, 2.0f * (0.5f - x)) : 18000.0f;
    const float high = x > 0.5f ? 20.0f * std::pow (highEnd / 20.0f, 2.0f * (x - 0.5f)) : 20.0f;
    for (auto& l : lines)
    {
        l.toneLow.setCorner (low);
        l.toneHigh.setCorner (high);
        l.toneLow2.setCorner (low);
        l.toneHigh2.setCorner (high);
    }
}

void Engine::updateControl() noexcept
{
    const double rate = sampleRate;
    const auto& k = params.knobs;
    const double tempo = params.tempo > 20.0f ? static_cast<double> (params.tempo) : 20.0;
    const double ringRoom = std::max (room(), 2.0);

    // Step 1: the model knobs glide.
    for (unsigned i = 0; i < 4; ++i)
        modelKnob[i] = modelKnobGlide[i].step();
    const float m4 = modelKnob[0], m5 = modelKnob[1], m6 = modelKnob[2], m7 = modelKnob[3];

    // Step 2: the flagship's page knobs glide.
    if (model == Model::DELAY)
    {
        knobView[5] = knobGlide[5].step();
        knobView[6] = knobGlide[6].step();
        for (unsigned i = 8; i < 56; ++i)
            knobView[i] = knobGlide[i].step();
        const bool shift = std::lround (24.0f * (k[40] - 0.5f)) != 0;
        const float fine = 100.0f * std::abs (k[41] - 0.5f);
        const bool fineOn = fine >= (pitchActive ? 0.4f : 0.6f);
        pitchActive = (shift || fineOn || k[45] > 0.02f) && k[47] > 0.01f;
    }

    // Step 3: the main time.
    double main;
    double stretch = 1.0;
    const float time = k[1];
    if (time < 0.4f)
    {
        division = -1;
        main = static_cast<double> (freeMilliseconds (time)) * 0.001 * rate;
    }
    else
    {
        division = divisionFor (time, division);
        double v = static_cast<double> (divisionBeats (static_cast<unsigned> (division))) * 60.0 / tempo;
        if (model == Model::BRIGADE)
        {
            stretch = 1.0 + std::max (static_cast<double> (m4) - 0.5, 0.0);
            v *= stretch;
        }
        v = foldToFit (v, ringRoom / rate);
        main = v / stretch * rate;
    }

    // Step 4: the side time of the right line.
    double side = main;
    const bool engineModel = static_cast<unsigned> (model) <= 7 || model == Model::SPACE || model == Model::DELAY;
    if (engineModel)
    {
        sideDivision = sideDivisionFor (params.side, sideDivision);
        if (sideDivision >= 0)
        {
            const double v = static_cast<double> (divisionBeats (static_cast<unsigned> (sideDivision))) * 60.0 / tempo;
            side = foldToFit (v, ringRoom / rate) * rate;
        }
    }
    else
        sideDivision = -1;

    // Step 5: the spread of the right output.
    const float stereo = clamp01 (k[3]);
    spreadTarget = sine2 (stereo) * static_cast<float> (std::min (0.004 * rate, 0.3 * main));
    spreadGlide.target = spreadTarget;

    // Step 6: per-model adjustment of the pair.
    double left = main, right = side;
    switch (model)
    {
        case Model::DELAY:
            left *= 1.0 + (static_cast<double> (knobView[12]) - 0.5);
            if (pitchActive)
            {
                left = std::max (left - 0.025 * rate, 8.0);
                right = std::max (right - 0.025 * rate, 8.0);
            }
            break;
        case Model::PITCH:
            left = std::max (left - 0.025 * rate, 8.0);
            right = std::max (right - 0.025 * rate, 8.0);
            break;
        case Model::TAPE: right *= 1.0 + 0.003 * static_cast<double> (m4 * sine2 (stereo)); break;
        case Model::BRIGADE: left *= 1.0 + (static_cast<double> (m4) - 0.5); break;
        default: break;
    }
    switch (model)
    {
        case Model::ECHO:
        case Model::BRIGADE:
        case Model::TAPE:
        case Model::PITCH:
        case Model::DELAY:
            left -= 2.84;
            right -= 2.84;
            break;
        case Model::SPACE:
            left -= 6.84;
            right -= 6.84;
            break;
        default: break;
    }
    targetDelay[0] = clampTo (left, 2.0, ringRoom);
    targetDelay[1] = clampTo (right, 2.0, ringRoom);

    // Step 7: feedback damping, open up to FEEDBK 0.9, closing to 7 kHz at 1.
    {
        const double a = std::min (0.45 * rate, 19000.0);
        const double w = clamp01 ((static_cast<double> (k[2]) - 0.9) / 0.1);
        const double corner = a * std::pow (7000.0 / a, w);
        const auto coef = static_cast<float> (std::exp (-2.0 * kPi * clampTo (corner, 10.0, 0.49 * rate) / rate));
        for (auto& l : lines)
            l.dampCoef = coef;
    }

    // Step 8: the tail length.
    tailSamples = static_cast<std::uint64_t> (0.25 * rate + std::max (targetDelay[0], targetDelay[1])
                                              + std::max (lines[0].delay, lines[1].delay));

    // Step 9: the model.
    drive = 0.0f;
    loopGain = 1.0f;
    if (model == Model::DELAY)
    {
        // The flagship's own control of its stages arrives with them; its
        // tone pair and drive curve follow the GRIT page meanwhile.
        setToneCorners (knobView[34], 600.0f, 1200.0f);
        const float d = knobView[32];
        curveCeiling = 1.0f / (5.0f * d * d + 1.0f);
        curveHardness = clamp01 ((d - 0.4f) / 0.6f);
        makeup = std::pow (curveCeiling, -0.7f);
        grit = knobView[33];
    }
    else
        controlClassic (m4, m5, m6, m7, stereo);

    // Step 11: closing steps.
    if (model != Model::DELAY)
    {
        echoCeiling = curveCeiling;
        echoHardness = curveHardness;
    }
    float j = 0.0f;
    if (model == Model::ELASTIC)
        j = m6;
    else if (model == Model::PITCH)
        j = m5;
    else if (model == Model::DELAY)
        j = knobView[50];
    const double omega = 2.0 * kPi * (12.0 - 9.5 * static_cast<double> (j)) / rate;
    springStiffness = static_cast<float> (omega * omega);
    springDamping = static_cast<float> (2.0 * (1.0 - 0.78 * static_cast<double> (j)) * omega);
    const double beatsPerSecond = tempo / 60.0;
    lfoPhase[0] = wrap (lfoPhase[0] + 0.0625 * beatsPerSecond * 16.0 / rate);
    lfoPhase[1] = wrap (lfoPhase[1] + beatsPerSecond / 26.0 * 16.0 / rate);
    lfoPhase[2] = wrap (lfoPhase[2] + beatsPerSecond / 44.0 * 16.0 / rate);
}

void Engine::controlClassic (float m4, float m5, float m6, float m7, float stereo) noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    const float p = clamp01 (m4), q = clamp01 (m5);
    const auto& k = params.knobs;
    switch (model)
    {
        case Model::ECHO:
        {
            setToneCorners (m4, 600.0f, 1200.0f);
            diffusion = m5;
            static constexpr float delaysMs[3][2] = { { 4.65f, 5.55f }, { 7.95f, 9.15f }, { 13.35f, 14.55f } };
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned d = 0; d < 3; ++d)
                {
                    auto& a = lines[c].diffusers[d];
                    a.delay = static_cast<double> (delaysMs[d][c]) * 0.001 * sampleRate;
                    a.gain = 0.62f;
                }
            curveCeiling = 1.0f / (5.0f * m6 * m6 + 1.0f);
            curveHardness = clamp01 ((m6 - 0.4f) / 0.6f);
            makeup = std::pow (curveCeiling, -0.7f);
            grit = m7;
            break;
        }
        case Model::BRIGADE:
        {
            const double t = std::max (lines[0].delay, lines[1].delay) / sampleRate;
            const double c = clampTo (14000.0 * std::pow (0.05 / std::max (t, 0.002), 0.35), 3000.0, 14000.0);
            const auto corner = static_cast<float> ((1.0 - 0.75 * static_cast<double> (m5)) * c);
            for (auto& l : lines)
            {
                l.svf[0].set (corner, 1.6129032f);
                l.toneHigh.setCorner (45.0f);
            }
            drive = m6 + 0.15f * m5;
            break;
        }
        case Model::TAPE:
            for (auto& l : lines)
                l.svf[0].set (16000.0f * std::pow (0.1875f, p), 1.6666666f);
            setToneCorners (m7, 400.0f, 800.0f);
            drive = m6;
            break;
        case Model::SLITHER:
        {
            const float o1 = sinTurn (lfoPhase[0]), o2 = sinTurn (lfoPhase[1]), o3 = sinTurn (lfoPhase[2]);
            const float top = 0.42f * rate;
            float centre = 40.0f * std::pow (350.0f, p) * std::exp2 (0.7f * m7 * o1);
            const float spread = (2.35f * m5 + 0.15f) * (1.0f + 0.35f * m7 * o2);
            const float quality = (13.0f * m6 * m6 + 0.8f) * (1.0f + 0.2f * m7 * o3);
            const float damping = 1.0f / std::max (quality, 0.05f);
            float lower = centre * std::exp2 (-spread);
            float upper = centre * std::exp2 (spread);
            centre = clampTo (centre, 25.0f, top);
            lower = clampTo (lower, 25.0f, top);
            upper = std::max (std::min (upper, top), 25.0f);
            const float shift = std::exp2 (0.05f * sine2 (stereo));
            for (unsigned c = 0; c < 2; ++c)
            {
                const float f = c == 0 ? 1.0f : shift;
                lines[c].svf[0].set (lower * f, damping);
                lines[c].svf[1].set (centre * f, damping);
                lines[c].svf[2].set (upper * f, damping);
            }
            double peak = 0.0;
            const double at[5] = { lower, std::sqrt (static_cast<double> (lower) * centre), centre,
                                   std::sqrt (static_cast<double> (centre) * upper), upper };
            for (double f : at)
            {
                const auto r = bandpass (f / lower, damping) - bandpass (f / centre, damping)
                               + bandpass (f / upper, damping);
                peak = std::max (peak, std::abs (r));
            }
            slitherNorm = static_cast<float> (1.0 / std::max (1.02 * peak, 1.0));
            slitherDamping = 1.0f / quality;
            loopGain = 1.0f + 0.6f * m6;
            break;
        }
        case Model::PHASE:
        {
            const float centre = 50.0f * std::pow (240.0f, p);
            const float sweep = 1.5f * m7 * sinTurn (lfoPhase[0]);
            const float rightOffset = 0.3f * sine2 (stereo) * sinTurn (lfoPhase[1]);
            static constexpr float offsets[12] = { -1.1f, -0.9f, -0.7f, -0.5f, -0.3f, -0.1f,
                                                   0.1f,  0.3f,  0.5f,  0.7f,  0.9f,  1.1f };
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned n = 0; n < 12; ++n)
                {
                    const float o = sweep + offsets[n] + (c == 0 ? 0.0f : rightOffset);
                    const float f = clampTo (centre * std::exp2 (o), 20.0f, 0.45f * rate);
                    const float t = std::tan (kPiF * f / rate);
                    phaseCoefs[12 * c + n] = (t - 1.0f) / (t + 1.0f);
                }
            phaseStages = 10.0f * m6 + 2.0f;
            phaseFeedback = 0.45f * m5;
            phaseMix = 0.5f * m5;
            loopGain = 1.0f / (phaseMix / (1.0f - phaseFeedback) + 1.0f - phaseMix);
            break;
        }
        case Model::HOLLOW:
        {
            const float top = 0.42f * rate;
            const float centre = 60.0f * std::pow (166.66667f, p) * std::exp2 (0.6f * m7 * sinTurn (lfoPhase[0]));
            const float gap = 3.5f * m5 - 1.0f + 0.4f * m7 * sinTurn (lfoPhase[1]);
            const float lower = clampTo (centre * std::exp2 (-gap), 25.0f, top);
            const float upper = clampTo (centre * std::exp2 (gap), 25.0f, top);
            const float shift = std::exp2 (0.06f * sine2 (stereo));
            constexpr float root2 = 1.41421356f;
            for (unsigned c = 0; c < 2; ++c)
            {
                const float f = c == 0 ? 1.0f : shift;
                lines[c].svf[0].set (lower * f, root2);
                lines[c].svf[1].set (upper * f, root2);
            }
            double peak = 0.0;
            const double at[5] = { lower / 2.0, lower, std::sqrt (static_cast<double> (lower) * upper), upper,
                                   2.0 * upper };
            const double v = m6;
            for (double f : at)
            {
                const double x = f / lower, y = f / upper;
                const std::complex<double> lp = 1.0 / std::complex<double> (1.0 - x * x, std::sqrt (2.0) * x);
                const std::complex<double> hp = -y * y / std::complex<double> (1.0 - y * y, std::sqrt (2.0) * y);
                peak = std::max (peak, std::abs (1.0 - v + v * (lp + hp)));
            }
            hollowNorm = static_cast<float> (1.0 / std::max (1.02 * peak, 1.0));
            break;
        }
        case Model::ELASTIC:
        {
            diffusion = m4;
            const double size = 3.7 * static_cast<double> (m5) + 0.3;
            static constexpr double delaysMs[4][2] = { { 3.1, 3.7 }, { 5.3, 6.1 }, { 8.9, 9.7 }, { 13.7, 14.9 } };
            for (unsigned c = 0; c < 2; ++c)
            {
                for (unsigned d = 0; d < 4; ++d)
                {
                    auto& a = lines[c].diffusers[d];
                    a.delay = std::min (delaysMs[d][c] * size, 75.0) * 0.001 * sampleRate;
                    a.gain = 0.62f;
                }
                lines[c].toneLow.setCorner (1500.0f * std::pow (12.0f, clamp01 (m7)));
            }
            break;
        }
        case Model::PITCH:
        {
            const float e = 2.0f * (p - 0.5f);
            const float m = std::abs (e);
            const float sign = e > 0.0f ? 1.0f : -1.0f;
            float semis = 0.0f;
            if (m >= 0.25f)
                semis = sign * std::min (std::floor (11.999f * (m - 0.25f) / 0.75f) + 1.0f, 12.0f);
            else if (m >= 0.02f)
                semis = sign * 0.99f * (m - 0.02f) / 0.23f;
            const float r = 0.5f * m6 * m6;
            pitchUp = std::exp2 ((semis + r) / 12.0f);
            pitchDown = std::exp2 ((semis - r) / 12.0f);
            pitchGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * std::pow (225.0, static_cast<double> (q)) * sampleRate)));
            float low = m7 < 0.5f ? 18000.0f * std::pow (0.05f, 2.0f * (0.5f - m7)) : 18000.0f;
            low = std::min (low, 0.45f * rate / std::max ({ pitchUp, pitchDown, 1.0f }));
            const float high = m7 > 0.5f ? 20.0f * std::pow (45.0f, 2.0f * (m7 - 0.5f)) : 20.0f;
            for (auto& l : lines)
            {
                l.svf[0].set (low, 1.6666666f);
                l.toneHigh.setCorner (high);
            }
            drive = 0.6f * std::max (m7 - 0.5f, 0.0f);
            break;
        }
        case Model::SPACE:
        {
            for (auto& l : lines)
            {
                l.toneLow.setCorner (6500.0f * std::pow (0.4923077f, q));
                l.toneHigh.setCorner (70.0f);
                l.svf[0].set (120.0f, 0.9090909f);
            }
            spaceK = 0.9090909f;
            drive = 0.6f * m6 + 0.1f;
            const float noise = std::min (m7, 1.0f);
            noiseGain = m7 > 0.0f ? 0.045f * noise * noise : 0.0f;
            const unsigned mask = spaceHeadMask (spaceHeadCombo (std::min (k[4], 1.0f)));
            for (unsigned h = 0; h < 3; ++h)
                heads[h].target = (mask >> h) & 1u ? 1.0f : 0.0f;
            break;
        }
        default: break;
    }
}
} // namespace qv::fx::delay
