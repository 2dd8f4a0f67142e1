// The delay engine's per-sample path: glides, modulated reads, the loop
// character, the feedback matrix with its governor, damping and DC blocker,
// the input drive and stereo matrix, the send bus, SPACE's noise, and the
// silence count that lets an engine sleep.

#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/delay/Engine.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::delay
{
namespace
{
inline double wrap (double phase) noexcept { return phase - std::floor (phase); }

inline float sinTurn (double phase) noexcept { return std::sin (2.0f * kPiF * static_cast<float> (phase)); }

bool anyAbove (const float* l, const float* r, unsigned n) noexcept
{
    for (unsigned i = 0; i < n; ++i)
        if (std::abs (l[i]) > 1e-7f || std::abs (r[i]) > 1e-7f)
            return true;
    return false;
}
} // namespace

float Engine::inputCurve (float x) const noexcept
{
    const float e = clamp01 (10.0f * drive);
    if (e <= 0.0f)
        return x;
    const float g = 2.0f * drive + 1.0f;
    return x + e * (tanhP (g * x) / tanhP (g) - x);
}

float Engine::echoCurve (float x) const noexcept
{
    const float c = echoCeiling;
    if (c >= 0.999f)
        return x;
    const float h = echoHardness;
    const float soft = c * tanhP (x / c);
    const float limit = x >= 0.0f ? c : c * (1.0f - 0.25f * h);
    const float hard = clampTo (x, -limit, limit);
    return soft + h * (hard - soft);
}

float Engine::crushStep (Crush& crush, float x, float amount, float rate) noexcept
{
    float w;
    if (rate > 0.0f)
    {
        crush.phase += 1.0f / (15.0f * rate + 1.0f);
        if (crush.phase >= 1.0f)
        {
            crush.phase -= 1.0f;
            crush.held = x;
        }
        w = crush.held;
    }
    else
    {
        crush.held = x;
        crush.phase = 1.0f;
        w = x;
    }
    const float ax = std::abs (x);
    crush.level += (ax - crush.level) * (ax > crush.level ? 0.01f : 0.0003f);
    if (amount > 1e-4f)
    {
        const float q = std::exp2 (-(13.0f - 12.0f * amount));
        const float r = w / q;
        const float rounded = q * std::trunc (r + (r >= 0.0f ? 0.49999997f : -0.49999997f));
        return w + std::min (20.0f * crush.level, 1.0f) * (rounded - w);
    }
    return w;
}

void Engine::crushIdle (Crush& crush, float x) noexcept
{
    crush.held = x;
    crush.phase = 1.0f;
    const float ax = std::abs (x);
    crush.level += (ax - crush.level) * (ax > crush.level ? 0.01f : 0.0003f);
}

void Engine::pushFresh() noexcept
{
    float f = 1.0f;
    if (totalEnergy > 1e-12f)
        f = clamp01 (freshEnergy / totalEnergy);
    if (! history.empty())
    {
        history[historyPosition] = static_cast<std::uint8_t> (std::floor (255.0f * f + 0.5f));
        if (++historyPosition >= history.size())
            historyPosition = 0;
    }
    freshEnergy = 0.0f;
    totalEnergy = 0.0f;
    historyFresh = false;
}

float Engine::spaceRead (Line& line, double offset, double base) const noexcept
{
    const double w = base >= 0.0 ? base : line.delay + 6.84;
    const double at[3] = { std::max (offset / 3.0 + w / 3.0 - 6.84, 2.0),
                           std::max (2.0 * offset / 3.0 + 2.0 * w / 3.0 - 6.84, 2.0),
                           std::max (offset + w - 6.84, 2.0) };
    float sum = 0.0f;
    for (unsigned h = 0; h < 3; ++h)
        if (heads[h].value > 0.0f)
            sum += heads[h].value * CrossfadingReader::at (line.line, at[h]);
    return sum;
}

int Engine::glideKind() const noexcept
{
    switch (model)
    {
        case Model::BRIGADE:
        case Model::TAPE:
        case Model::SPACE: return 1;
        case Model::ELASTIC:
        case Model::PITCH: return 2;
        case Model::DELAY:
        {
            const float x = clamp01 (params.knobs[14]);
            return x < 0.33333334f ? 0 : (x < 0.6666667f ? 1 : 2);
        }
        default: return 0;
    }
}

void Engine::glideLine (Line& l, double target, int divisionIndex, int kind) noexcept
{
    const double rate = sampleRate;
    const double d = l.delay;
    double next;
    if (kind == 1)
    {
        double step = clampTo ((target - d) / (0.12 * rate), -0.5, 0.5);
        if (model == Model::SPACE || model == Model::DELAY)
        {
            l.velocity += (step - l.velocity) * slewCoef;
            step = l.velocity;
        }
        next = d + step;
    }
    else if (kind == 2)
    {
        double from = d;
        double v = l.velocity;
        if (std::abs (target - d) > 0.25 * rate)
        {
            from = target > d ? target - 0.03 * rate : target + 0.03 * rate;
            v = 0.0;
        }
        l.velocity = clampTo (static_cast<double> (springStiffness) * (target - from)
                                  - static_cast<double> (springDamping) * v + v,
                              -0.8, 0.8);
        next = from + l.velocity;
    }
    else if (divisionIndex < 0 && std::abs (target - d) < 0.25 * d + 32.0)
        next = d + clampTo ((target - d) / (0.02 * rate), -0.1, 0.1);
    else
        next = target;

    const double upper = std::max (static_cast<double> (l.line.buffer.size()) - 12.0, 2.0);
    l.delay = clampTo (next, 2.0, upper);

    auto& reader = l.reader;
    const double tolerance = kind == 0 ? 0.75 : 0.004 * rate;
    if (std::abs (l.delay - reader.delay) < tolerance)
    {
        if (reader.hasPending && reader.fading())
            reader.pendingDelay = l.delay;
        else
            reader.delay = l.delay;
    }
    else if (reader.fading())
    {
        reader.pendingDelay = l.delay;
        reader.hasPending = true;
    }
    else
        reader.start (l.delay);
}

void Engine::advanceTime() noexcept
{
    const int kind = glideKind();
    glideLine (lines[0], targetDelay[0], division, kind);
    glideLine (lines[1], targetDelay[1], sideDivision >= 0 ? sideDivision : division, kind);
}

std::uint32_t Engine::nextNoise() noexcept
{
    std::uint32_t s = noiseSeed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noiseSeed = s;
    return s;
}

void Engine::modulation (double& left, double& right) noexcept
{
    left = right = 0.0;
    const double rate = sampleRate;
    const double stereo = static_cast<double> (params.knobs[3]);
    const auto advance = [rate] (double& phase, double hz) { phase = wrap (phase + hz / rate); };
    switch (model)
    {
        case Model::ECHO:
        {
            const double g = static_cast<double> (modelKnob[3] * modelKnob[3]);
            advance (modPhase[0], 0.47);
            advance (modPhase[2], 5.7);
            if (g <= 0.0)
                break;
            const double slow = 0.0012 * g * rate, fast = 0.00012 * g * rate;
            left = slow * (1.0 + sinTurn (modPhase[0])) + fast * (1.0 + sinTurn (modPhase[2]));
            right = slow * (1.0 + sinTurn (modPhase[0] + stereo / 4.0)) + fast * (1.0 + sinTurn (modPhase[2] + 0.4));
            break;
        }
        case Model::BRIGADE:
        {
            advance (modPhase[0], 0.6);
            advance (modPhase[1], 0.13);
            const double depth = 0.006 * static_cast<double> (modelKnob[3] * modelKnob[3]);
            if (depth <= 0.0)
                break;
            const double v = 1.0 + 0.75 * sinTurn (modPhase[0]) + 0.25 * sinTurn (modPhase[1]);
            left = v * depth * lines[0].delay;
            right = v * depth * lines[1].delay;
            break;
        }
        case Model::TAPE:
        {
            advance (modPhase[0], 0.37);
            advance (modPhase[1], 0.81);
            advance (modPhase[2], 6.3);
            const double m4 = modelKnob[0], m5 = modelKnob[1];
            if (m4 <= 0.0 && m5 <= 0.0)
                break;
            const double flutter = 0.0006 * m4 * (1.0 + sinTurn (modPhase[2]));
            const double w2 = 0.4 * sinTurn (modPhase[1]);
            const double wowL = 0.008 * m5 * m5 * (1.0 + 0.6 * sinTurn (modPhase[0]) + w2);
            const double wowR = 0.008 * m5 * m5 * (1.0 + 0.6 * sinTurn (modPhase[0] + 0.12 * stereo) + w2);
            left = (flutter + wowL) * lines[0].delay;
            right = (flutter + wowR) * lines[1].delay;
            break;
        }
        case Model::SPACE:
        {
            advance (modPhase[0], 0.55);
            advance (modPhase[1], 0.23);
            advance (spacePhase[0], 3.3);
            advance (spacePhase[1], 7.1);
            if (sampleCount % 4096 == 0)
                wanderTarget = static_cast<float> (static_cast<double> (static_cast<std::int32_t> (nextNoise())) * 0x1p-31);
            wander += (wanderTarget - wander) * 5e-5f;
            const double m5 = modelKnob[1];
            if (m5 <= 0.0)
                break;
            const double wow = 0.0045 * m5 * m5 + 0.0006 * m5;
            const double flutterDepth = 0.0005 * m5 + 0.00008 * std::sqrt (m5);
            const double shape = 0.15 * wander + 0.55 * sinTurn (modPhase[0]) + 0.3 * sinTurn (modPhase[1]);
            const double flut = (0.2 * sinTurn (spacePhase[0]) + 0.8) * sinTurn (spacePhase[1]) * flutterDepth;
            left = (wow * shape + flut) * lines[0].delay;
            right = (1.0 + 0.002 * stereo) * (0.9 * wow * shape + flut) * lines[1].delay;
            break;
        }
        default: break;
    }
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool accepting,
                      const float* sendL, const float* sendR) noexcept
{
    if (n == 0)
        return;
    if (! running())
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }
    const bool open = accepting || inputGate > 1e-4f;
    const bool useSend = sendL != nullptr && sendR != nullptr && open;
    const bool sendSignal = useSend && anyAbove (sendL, sendR, n);
    const bool sendOpen = open && (send.target > 0.0f || send.value > 0.0f);
    const bool noiseAudible = model == Model::SPACE && accepting && send.target > 0.0f
                              && spaceNoiseGain (params.knobs[7]) > 0.0f;
    if (sendSignal || (sendOpen && (noiseAudible || anyAbove (inL, inR, n))))
        silentCount = 0;
    else if (silentCount >= tailSamples)
    {
        if (model == Model::DELAY && ! historyFresh)
        {
            std::fill (history.begin(), history.end(), static_cast<std::uint8_t> (255));
            freshEnergy = totalEnergy = 0.0f;
            historyFresh = true;
        }
        updateControl();
        // An idle engine stays idle when its tail grows (a longer time): its
        // lines hold nothing that should sound.
        silentCount = std::max (silentCount, tailSamples);
        // Nothing sounds, so the level glides arrive at once: the first sound
        // after a change made while idle enters at the new levels.
        for (auto* f : { &send, &feedback, &stereoDirect, &stereoCross, &ping, &toMid, &spreadGlide, &heads[0],
                         &heads[1], &heads[2] })
            f->snap (f->target);
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        inputGate = accepting ? 1.0f : 0.0f;
        return;
    }
    historyFresh = false;

    const float gateTarget = accepting ? 1.0f : 0.0f;
    const bool space = model == Model::SPACE;
    const bool drives = model == Model::BRIGADE || model == Model::TAPE || model == Model::PITCH || space;
    const GovernorTune tune = governorTune (model);
    auto& left = lines[0];
    auto& right = lines[1];

    for (unsigned i = 0; i < n; ++i)
    {
        if (controlCount == 0)
        {
            if (model == Model::DELAY)
                pushFresh();
            updateControl();
        }
        controlCount = (controlCount + 1) & 15u;

        advanceTime();

        double offL, offR;
        modulation (offL, offR);
        float l, r;
        if (space)
        {
            for (auto& h : heads)
                h.step();
            headSum = std::max (heads[0].value + heads[1].value + heads[2].value, 1.0f);
            l = spaceRead (left, offL, -1.0) / headSum;
            r = spaceRead (right, offR, -1.0) / headSum;
        }
        else
        {
            l = left.reader.read (left.line, offL);
            r = right.reader.read (right.line, offR);
        }

        loopCharacter (l, r);

        float gain = 1.0f;
        if (model == Model::SLITHER)
            gain = loopGain;
        else if (space)
            gain = std::sqrt (headSum);
        else if (model == Model::ECHO)
            gain = makeup;
        float wetL = l * gain;
        float wetR = finiteOr0 (r * gain);

        inputGate += (gateTarget - inputGate) * inputGateCoef;
        const float xL = finiteOr0 (inL[i]) * inputGate;
        const float xR = finiteOr0 (inR[i]) * inputGate;

        // The right output through its short spread delay.
        spreadLine.write (wetR);
        const double d = static_cast<double> (spreadGlide.step()) + 1.0;
        outL[i] = finiteOr0 (wetL);
        outR[i] = CrossfadingReader::at (spreadLine, d);

        stereoDirect.step();
        stereoCross.step();
        const float f = feedback.step();

        wetPower += ((l * l + r * r) * 0.5f - wetPower) * wetPowerCoef;

        float fL = f * (l * stereoDirect.value + r * stereoCross.value);
        float fR = f * (r * stereoDirect.value + l * stereoCross.value);

        const float strength = clamp01 ((f - 0.985f) / 0.07499993f);
        if (! (strength == 0.0f && governorGain == 0.0f))
        {
            const float rms = std::sqrt (wetPower);
            const float desired = rms > 1e-5f ? std::min (tune.level / std::max (rms, 1e-9f), 1.0f) * tune.scale - 1.0f
                                              : std::min (governorGain, 0.0f);
            const float target = desired * strength;
            governorGain += (target - governorGain) * (governorGain > target ? governorFall : governorRise);
            const float ag = std::abs (governorGain);
            if ((ag < 1e-7f && strength <= 0.0f) || ag < 1e-20f)
                governorGain = 0.0f;
            fL *= 1.0f + governorGain;
            fR *= 1.0f + governorGain;
        }

        fL = fL / std::sqrt (1.0f + 0.25f * fL * fL);
        fR = fR / std::sqrt (1.0f + 0.25f * fR * fR);

        float b[2] = { fL, fR };
        for (unsigned c = 0; c < 2; ++c)
        {
            auto& line = lines[c];
            line.dampState = flush (line.dampCoef * (line.dampState - b[c]) + b[c]);
            const float y = flush (line.dcCoef * line.dcOut + line.dampState - line.dcIn);
            line.dcIn = line.dampState;
            line.dcOut = y;
            b[c] = y;
        }

        const float sendLevel = send.step();
        const float pingValue = ping.step();
        const float midValue = toMid.step();
        const auto matrix = [pingValue, midValue] (float a, float c, float& outA, float& outC) {
            const float mid = 0.5f * (a + c);
            outC = (c + (mid - c) * midValue) * (1.0f - pingValue);
            const float a2 = a + (mid - a) * midValue;
            outA = a2 + (1.41421356f * mid - a2) * pingValue;
        };
        float inA, inC;
        matrix (xL, xR, inA, inC);

        if (drives)
        {
            float lines2[2] = { inA, inC };
            for (unsigned c = 0; c < 2; ++c)
            {
                float a, bb;
                lines[c].inputDrive.up (lines2[c], a, bb);
                if (clamp01 (10.0f * drive) > 0.0f)
                {
                    a = inputCurve (a);
                    bb = inputCurve (bb);
                }
                lines2[c] = lines[c].inputDrive.down (a, bb);
            }
            inA = lines2[0];
            inC = lines2[1];
        }

        float lineL = sendLevel * inA + b[0];
        float lineR = sendLevel * inC + b[1];

        if (useSend)
        {
            float sA, sC;
            matrix (inputGate * finiteOr0 (sendL[i]), inputGate * finiteOr0 (sendR[i]), sA, sC);
            lineL += sA;
            lineR += sC;
        }

        if (space)
        {
            noiseGate.target = accepting && send.target > 0.0f ? 1.0f : 0.0f;
            const float amount = noiseGate.step() * noiseGain;
            if (amount > 0.0f)
            {
                humPhase = wrap (humPhase + 50.0 / sampleRate);
                const float h = 2.0f * kPiF * static_cast<float> (humPhase);
                const float hum = 0.06f * std::sin (h) + 0.025f * std::sin (2.0f * h) + 0.012f * std::sin (3.0f * h);
                const float swell = 1.0f + 0.25f * std::sin (kPiF * static_cast<float> (modPhase[1]));
                float noise[2];
                for (unsigned c = 0; c < 2; ++c)
                {
                    auto& line = lines[c];
                    const float white = static_cast<float> (static_cast<std::int32_t> (nextNoise())) * 0x1p-31f;
                    line.hissLow = flush (line.hissLow + (white - line.hissLow) * hissPoleHigh);
                    line.hissHigh = flush (line.hissHigh + (line.hissLow - line.hissHigh) * hissPoleLow);
                    noise[c] = (line.hissLow - line.hissHigh) * swell + 0.25f * hum;
                }
                outL[i] += 0.5f * amount * noise[0];
                outR[i] += 0.5f * amount * noise[1];
                lineL += amount * noise[0];
                lineR += amount * noise[1];
            }
        }

        if (model == Model::DELAY)
        {
            const float fl = lineL - b[0], fr = lineR - b[1];
            if (std::isfinite (fl) && std::isfinite (fr))
            {
                freshEnergy += fl * fl + fr * fr;
                totalEnergy += lineL * lineL + lineR * lineR;
            }
        }

        left.line.write (lineL);
        right.line.write (lineR);

        const float loudest = std::max ({ std::abs (lineL), std::abs (lineR), std::abs (l), std::abs (r) });
        if (loudest > 1e-6f)
            silentCount = 0;
        else if (silentCount < tailSamples)
            ++silentCount;
        ++sampleCount;
    }
}
} // namespace qv::fx::delay
