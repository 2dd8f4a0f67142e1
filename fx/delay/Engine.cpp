#include "fx/delay/Engine.h"

#include "fx/HalfBandNear.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/delay/Flagship.h"
#include "fx/delay/Time.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::delay
{
void OnePole::setCorner (float hz) noexcept
{
    const float corner = clampTo (hz, 10.0f, 0.49f * rate);
    coef = std::exp (-2.0f * kPiF * corner / rate);
}

void Svf::set (float hz, float damping) noexcept
{
    const float f = clampTo (hz, 5.0f, 0.49f * rate);
    g = std::tan (kPiF * f / rate);
    k = damping;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
}

HalfBand::HalfBand() noexcept
{
    for (unsigned i = 0; i < 3; ++i)
    {
        upA[i].c = downA[i].c = g_halfBandNear[2 * i];
        upB[i].c = downB[i].c = g_halfBandNear[2 * i + 1];
    }
}

void HalfBand::clear() noexcept
{
    for (auto* chain : { &upA, &upB, &downA, &downB })
        for (auto& s : *chain)
            s.x1 = s.y1 = 0.0f;
    lastB = 0.0f;
}

Engine::Engine()
{
    for (auto& f : heads)
        f.snap (1.0f);
}

double Engine::room() const noexcept
{
    return static_cast<double> (lines[0].line.buffer.size()) - 4.0 - 8.0;
}

void Engine::prepare (double rate, double seconds)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxSeconds = seconds > 0.0 ? seconds : 5.0;
    const double sr = sampleRate;
    const auto pole = [sr] (double tau) { return static_cast<float> (1.0 - std::exp (-1.0 / (tau * sr))); };
    const auto glide = [sr] (double tau) { return static_cast<float> (std::exp (-1.0 / (tau * sr))); };
    const auto controlGlide = [sr] (double tau) { return static_cast<float> (std::exp (-1.0 / (tau * sr / 16.0))); };

    wetPowerCoef = pole (0.1);
    slewCoef = 1.0 - std::exp (-1.0 / (0.03 * sr));
    governorFall = pole (0.06);
    governorRise = pole (0.4);
    inputGateCoef = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * std::max (sr, 8000.0))));

    std::size_t smearLength = 1024;
    const auto smearNeed = static_cast<std::size_t> (2 * static_cast<std::size_t> (0.05 * sr) + 16);
    while (smearLength < smearNeed)
        smearLength *= 2;

    for (auto& l : lines)
    {
        l.line.prepare (sr, std::floor (maxSeconds * sr));
        l.reader = {};
        l.reader.sampleRate = sr;
        l.reader.fadeSamples = static_cast<float> (std::max (0.015 * sr, 1.0));
        l.dcCoef = static_cast<float> (1.0 - 2.0 * kPi * 10.0 / sr);
        l.rate = static_cast<float> (sr);
        for (auto& f : l.svf)
            f.rate = static_cast<float> (sr);
        for (auto* p : { &l.toneLow, &l.toneHigh, &l.toneLow2, &l.toneHigh2 })
            p->rate = static_cast<float> (sr);
        for (auto& a : l.diffusers)
            a.prepare (sr, 0.08);
        l.smear.assign (smearLength, 0.0f);
    }

    for (auto& f : modelKnobGlide)
        f.coef = controlGlide (0.025);
    for (auto& f : knobGlide)
        f.coef = controlGlide (0.025);
    history.assign (static_cast<std::size_t> (std::floor (maxSeconds * sr / 16.0)) + 64, 255);

    spreadLine.prepare (sr, std::floor (0.02 * sr));
    for (auto& h : heads)
        h.coef = glide (0.02);
    for (auto* f : { &stereoDirect, &stereoCross, &ping, &toMid })
        f->coef = glide (0.02);
    noiseGate.coef = glide (0.04);
    spreadGlide.coef = glide (0.03);
    send.coef = glide (0.003);
    feedback.coef = glide (0.01);
    hissPoleLow = static_cast<float> (1.0 - std::exp (-2.0 * kPi * 350.0 / sr));
    hissPoleHigh = static_cast<float> (1.0 - std::exp (-2.0 * kPi * 7500.0 / sr));

    reset();
}

void Engine::reset() noexcept
{
    for (unsigned c = 0; c < 2; ++c)
    {
        auto& l = lines[c];
        l.line.clear();
        l.dcIn = l.dcOut = l.dampState = 0.0f;
        l.velocity = 0.0;
        for (auto& f : l.svf)
            f.clear();
        for (auto* p : { &l.toneLow, &l.toneHigh, &l.toneLow2, &l.toneHigh2 })
            p->state = 0.0f;
        for (auto& a : l.diffusers)
            a.clear();
        l.phaseState.fill (0.0f);
        l.phaseLast = 0.0f;
        l.crush = {};
        l.wearLevel = l.wearHiss = 0.0f;
        std::fill (l.smear.begin(), l.smear.end(), 0.0f);
        l.smearIndex = 0;
        l.smearPhase = c == 0 ? 0.0f : 0.25f;
        l.smearRatio = 1.0f;
        l.characterDrive.clear();
        l.inputDrive.clear();
        l.hissLow = l.hissHigh = 0.0f;
    }
    governorGain = 0.0f;
    wetPower = 0.0f;

    const auto& k = params.knobs;
    const unsigned mask = spaceHeadMask (spaceHeadCombo (k[4]));
    for (unsigned h = 0; h < 3; ++h)
        heads[h].snap ((mask >> h) & 1u ? 1.0f : 0.0f);
    headSum = std::max (heads[0].value + heads[1].value + heads[2].value, 1.0f);
    noiseGate.snap (k[0] > 0.0f ? 1.0f : 0.0f);
    humPhase = 0.0;
    spacePhase = { 0.0, 0.37 };
    wander = wanderTarget = 0.0f;

    spreadLine.clear();
    spreadGlide.snap (0.0f);
    spreadTarget = 0.0f;

    // The times as TIME and SIDE ask, with no hysteresis and no folding.
    division = -1;
    const double rate = sampleRate;
    const double tempo = params.tempo > 20.0f ? static_cast<double> (params.tempo) : 20.0;
    const float time = k[1];
    double seconds;
    if (time < 0.4f)
        seconds = static_cast<double> (freeMilliseconds (time)) * 0.001;
    else
    {
        const auto d = static_cast<unsigned> (
            std::min (std::floor ((static_cast<double> (time) - 0.4) / 0.6 * 26.0), 25.0));
        seconds = static_cast<double> (divisionBeats (d)) * 60.0 / tempo;
    }
    const double upper = std::max (static_cast<double> (lines[0].line.buffer.size()) - 12.0, 2.0);
    const double left = std::min (std::max (seconds * rate, 2.0), upper);
    double right = left;
    sideDivision = -2;
    const auto s = static_cast<unsigned> (std::floor (27.0 * static_cast<double> (clamp01 (params.side))));
    if (s != 0)
    {
        const double beats = static_cast<double> (divisionBeats (std::min (s - 1, 25u)));
        right = std::min (std::max (beats * 60.0 / tempo * rate, 2.0), upper);
    }
    targetDelay = { left, right };
    lines[0].delay = left;
    lines[1].delay = right;
    for (auto& l : lines)
    {
        l.reader.settle (l.delay);
        l.reader.step = 0.0f;
    }

    send.snap (sendGain (k[0]));
    feedback.snap (feedbackGain (k[2]));
    const Stereo st = stereoFor (k[3]);
    stereoDirect.snap (st.direct);
    stereoCross.snap (st.cross);
    ping.snap (st.ping);
    toMid.snap (st.toMid);
    for (unsigned i = 0; i < 4; ++i)
    {
        modelKnobGlide[i].snap (clamp01 (k[4 + i]));
        modelKnob[i] = modelKnobGlide[i].value;
    }
    for (unsigned i = 0; i < 56; ++i)
    {
        knobGlide[i].snap (clamp01 (k[i]));
        knobView[i] = knobGlide[i].value;
    }

    pitchActive = false;
    std::fill (history.begin(), history.end(), static_cast<std::uint8_t> (255));
    historyPosition = 0;
    historyFresh = true;
    freshEnergy = totalEnergy = 0.0f;

    lfoPhase = { 0.11, 0.47, 0.83 };
    modPhase = { 0.0, 0.31, 0.0, 0.0, 0.0 };
    controlCount = 0;
    sampleCount = 0;
    noiseSeed = 0x9e3779b9u;
    silentCount = tailSamples;
}

void Engine::restart() noexcept
{
    model = Model::ECHO;
    params = Parameters {};
    reset();
}

void Engine::setParameters (const Parameters& p) noexcept
{
    params = p;
    params.model = model;
    if (model == Model::DELAY)
        params = flagshipEffective (params);
    const auto& k = params.knobs;
    send.target = sendGain (k[0]);
    feedback.target = feedbackGain (k[2]);
    const Stereo st = stereoFor (k[3]);
    stereoDirect.target = st.direct;
    stereoCross.target = st.cross;
    ping.target = st.ping;
    toMid.target = st.toMid;
    for (unsigned i = 0; i < 4; ++i)
        modelKnobGlide[i].target = clamp01 (k[4 + i]);
    for (unsigned i = 0; i < 56; ++i)
        knobGlide[i].target = clamp01 (k[i]);
}
} // namespace qv::fx::delay
