// The flagship reverb inside the reverb slot: its settings from the page
// knobs, the idle test that lets the slot take its plain path, the B engine
// and the chain of wet-path blocks.

#include "fx/reverb/Slot.h"

#include "fx/delay/DelayMath.h"
#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::reverb
{
namespace
{
using delay::clamp01;
using delay::finiteOr0;
using delay::flush;
using delay::kPi;
using delay::kPiF;
using namespace flagship;

inline float wetLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 1.5f)
        return x;
    const float y = 1.5f + 0.5f * std::tanh (2.0f * (a - 1.5f));
    return x < 0.0f ? -y : y;
}

inline int roundedIndex (float scale, float v, int most) noexcept
{
    return std::clamp (static_cast<int> (std::lround (scale * clamp01 (v))), 0, most);
}

// A modulated copy of a record: SIZE (not on CONVOLVE) and the tone knob
// moved by a quarter of their depth times the LFO.
Parameters moved (Parameters p, float size, float tone, float lfo) noexcept
{
    if (p.model != Model::CONVOLVE)
        p.knobs[1] = clamp01 (p.knobs[1] + 0.25f * size * lfo);
    const unsigned t = toneKnob (p.model);
    p.knobs[t] = clamp01 (p.knobs[t] + 0.25f * tone * lfo);
    return p;
}
} // namespace

void Slot::prepareFlagship (double rate)
{
    flagshipRate = rate;
    if (flagshipOff)
        return;
    if (b != nullptr)
        b->prepare (rate);
    bFadeStep = static_cast<float> (1.0 / (0.04 * rate));
    bFade = 0.0f;
    bSelected = false;

    for (auto* g : { &blend, &parallel, &series, &split })
        g->setTime (0.04, rate);
    for (auto* g : { &width, &tilt, &level, &duckDepth, &layer })
        g->setTime (0.03, rate);
    for (auto* g : { &wobbleDepth, &modSize, &modTone, &modBlend, &modPan })
        g->setTime (0.05, rate);
    xoverS1.fill (0.0f);
    xoverS2.fill (0.0f);
    tiltState.fill (0.0f);
    tiltPole = static_cast<float> (std::exp (-2.0 * kPi * std::max (std::min (1000.0, 0.49 * rate), 10.0) / rate));

    offset.prepare (rate, 0.25);
    highCut.prepare (rate);
    pre.prepare (rate, 0.5);
    lfo.prepare (rate);
    loop.prepare (rate);

    wobbleGain = 0.0f;
    wobbleOn = false;
    for (auto& ring : wobbleRing)
        ring.assign (static_cast<std::size_t> (0.032 * rate) + 4, 0.0f);
    wobbleWrite = 0;
    wobbleStep = static_cast<float> (1.0 / (0.04 * rate));
    wobbleWarmLimit = static_cast<std::uint64_t> (0.027 * rate) + 8;
    wobbleCoef = static_cast<float> (1.0 - std::exp (-1.0 / (0.05 * rate)));
    duckCoef = static_cast<float> (1.0 - std::exp (-1.0 / (0.002 * rate)));

    freezeGain = 0.0f;
    freezeStep = static_cast<float> (1.0 / (0.1 * rate));
    freezeEngaged = false;
    width.set (1.0f);
    level.set (1.0f);
    parallel.set (1.0f);
    blend.set (0.5f);
    glidesPrimed = false;
    resetFlagship();
}

void Slot::resetFlagship() noexcept
{
    if (b != nullptr)
        b->reset();
    if (flagshipOff)
        return;
    bFade = bSelected ? 1.0f : 0.0f;
    bSounding = bSelected;
    bCutOff = false;
    bSilent = 0;

    for (auto* g : { &blend, &parallel, &series, &split, &width, &tilt, &level, &duckDepth, &layer, &wobbleDepth,
                     &modSize, &modTone, &modBlend, &modPan })
        g->jump();
    xoverCurrent = xoverTarget;
    xoverS1.fill (0.0f);
    xoverS2.fill (0.0f);
    offset.reset();
    pre.reset();
    highCut.reset();
    lfo.reset();
    tiltState.fill (0.0f);

    wobbleGain = wobbleOn ? 1.0f : 0.0f;
    wobbleWarm = 0;
    for (auto& ring : wobbleRing)
        std::fill (ring.begin(), ring.end(), 0.0f);
    wobbleWrite = 0;

    loop.reset();
    freezeEngaged = false;
    freezeGain = 0.0f;
    duckEnv = 0.0f;
    duckGain = 1.0f;
    duckPrimed = false;
}

void Slot::flagshipSet (const Parameters& p) noexcept
{
    flagshipParameters = p;
    if (flagshipOff)
        return;

    // Knobs within 0.0005 of their default sit exactly on it; switched-off
    // pages play their defaults.
    Knobs k = p.flagship;
    for (unsigned page = 0; page < kPages; ++page)
        for (unsigned i = 0; i < kPageKnobs; ++i)
        {
            float& v = k.values[kPageKnobs * page + i];
            const float d = knobDefault (static_cast<Page> (page), i);
            if (std::abs (v - d) <= 0.0005f || ! std::isfinite (v))
                v = d;
        }
    if (! k.sendOn)
        for (unsigned i = HIGH_CUT; i <= LEVEL; ++i)
            k.values[i] = knobDefault (Page::SEND, i);
    if (! k.modOn)
        for (unsigned i = 0; i < kPageKnobs; ++i)
            k.values[RATE + i] = knobDefault (Page::MOD, i);
    if (! k.holdOn)
        for (unsigned i = 0; i < kPageKnobs; ++i)
            k.values[FREEZE + i] = knobDefault (Page::HOLD, i);
    effective = k;
    const auto& v = k.values;
    const double rate = flagshipRate;

    // SEND.
    highCut.set (v[HIGH_CUT]);
    const float prePlus = std::min (v[PRE_PLUS], 1.0f);
    pre.set (v[PRE_PLUS] <= 0.0f ? 0.0f : 0.5f * prePlus * prePlus);
    width.target = v[WIDTH] <= 0.0f ? 0.0f : 2.0f * std::min (v[WIDTH], 1.0f);
    tilt.target = v[TILT] <= 0.0f ? -1.0f : std::clamp (2.0f * v[TILT] - 1.0f, -1.0f, 1.0f);
    level.target = v[LEVEL] == 0.75f ? 1.0f : std::pow (10.0f, (24.0f * clamp01 (v[LEVEL]) - 18.0f) / 20.0f);

    // MOD.
    lfo.rateHz = rateHz (static_cast<unsigned> (roundedIndex (7.0f, v[RATE], 7)), p.tempo);
    lfo.shapeIndex = static_cast<unsigned> (roundedIndex (4.0f, v[SHAPE], 4));
    lfo.offset = 0.25f * static_cast<float> (roundedIndex (2.0f, v[LR], 2));
    const float wob = clamp01 (v[WOBBLE]);
    wobbleDepth.target = 20.0f * wob * wob;
    wobbleOn = v[WOBBLE] > 0.0f;
    const auto depth = [] (float x) { return x == 0.5f ? 0.0f : 2.0f * clamp01 (x) - 1.0f; };
    modSize.target = depth (v[MOD_SIZE]);
    modTone.target = depth (v[MOD_TONE]);
    modBlend.target = depth (v[MOD_BLEND]);
    modPan.target = clamp01 (v[MOD_PAN]);

    // HOLD.
    const Model m = normalised (p.model);
    const bool wanted = m != Model::FLUX && m != Model::SPECTRAL && m != Model::NIMBUS && v[FREEZE] >= 0.5f;
    freezeStep = static_cast<float> (1.0 / std::max (0.02 * std::pow (200.0, static_cast<double> (clamp01 (v[FADE]))) * rate, 1.0));
    loop.setFall (freezeSeconds (v[FREEZE]));
    if (wanted && ! freezeEngaged && freezeGain <= 0.0f)
        loop.engage();
    freezeEngaged = wanted;
    layer.target = clamp01 (v[LAYER]);
    duckDepth.target = clamp01 (v[DUCK]);
    const double attack = clamp01 (v[ATTACK]);
    attackCoef = static_cast<float> (1.0 - std::exp (-1.0 / (std::max (0.2 * attack * attack, 0.0002) * rate)));
    releaseCoef = static_cast<float> (
        1.0 - std::exp (-1.0 / (0.02 * std::pow (150.0, static_cast<double> (clamp01 (v[RELEASE]))) * rate)));
    threshold = 48.0f * clamp01 (v[THRESH]) - 48.0f;
    duckSource = static_cast<unsigned> (roundedIndex (8.0f, v[SOURCE], 8));

    // BLEND.
    bChosen = bEngine (v[B_ENGINE], bModel);
    blend.target = clamp01 (v[BLEND]);
    const int route = roundedIndex (2.0f, v[ROUTE], 2);
    parallel.target = route <= 0 ? 1.0f : 0.0f;
    series.target = route == 1 ? 1.0f : 0.0f;
    split.target = route >= 2 ? 1.0f : 0.0f;
    xoverTarget = 80.0f * std::pow (50.0f, clamp01 (v[XOVER]));
    offset.set (0.25f * clamp01 (v[OFFSET]));

    if (bChosen)
    {
        Parameters r;
        r.model = bModel;
        for (unsigned i = 0; i < kBKnobs; ++i)
            r.knobs[i] = v[B_KNOBS + i];
        r.lowCut = 0.0f;
        r.bleed = 0.0f;
        r.lowDecay = bModel == Model::CONVOLVE ? v[B_KNOBS + 8] : 0.5f;
        r.tempo = p.tempo;
        bRecord = r;
        bValid = true;
        if (b != nullptr)
        {
            // A B slot stopped while it still rang starts clean.
            if (bCutOff && ! bSounding && ! bSelected && bFade <= 0.0f)
            {
                b->reset();
                bCutOff = false;
            }
            b->setParameters (bRecord, true);
        }
    }
    bSelected = bChosen && b != nullptr;

    if (! glidesPrimed)
    {
        for (auto* g : { &blend, &parallel, &series, &split, &width, &tilt, &level, &duckDepth, &layer, &wobbleDepth,
                         &modSize, &modTone, &modBlend, &modPan })
            g->jump();
        glidesPrimed = true;
    }
}

bool Slot::flagshipIdle() const noexcept
{
    if (flagshipOff)
        return true;
    if (bSelected || bFade > 0.0f || bSounding || (bChosen && b != nullptr))
        return false;
    if (highCut.on || highCut.fade > 0.0f || pre.on || pre.gain > 0.0f)
        return false;
    return width.at (1.0f) && tilt.at (0.0f) && level.at (1.0f) && wobbleDepth.at (0.0f) && ! wobbleOn
           && wobbleGain <= 0.0f && modSize.at (0.0f) && modTone.at (0.0f) && modBlend.at (0.0f) && modPan.at (0.0f)
           && ! modulated && duckDepth.at (0.0f) && ! freezeEngaged && freezeGain <= 0.0f;
}

void Slot::runWet (const float* inL, const float* inR, float* outL, float* outR, unsigned frames) noexcept
{
    adoptEngines();
    frames = std::min (frames, kPiece);
    engines (inL, inR, nullptr, nullptr, frames);
    for (unsigned i = 0; i < frames; ++i)
    {
        const float nd = dry + (dryTarget - dry) * levelCoef;
        dry = (nd == dry || std::abs (nd - dryTarget) < 0.000001f) ? dryTarget : nd;
        const float nw = wet + (wetTarget - wet) * levelCoef;
        wet = nw == wet ? wetTarget : nw;
        outL[i] = wetLimit (wetLeft[i]) * wet;
        outR[i] = wetLimit (wetRight[i]) * wet;
    }
}

void Slot::modulate() noexcept
{
    if (modSize.current != 0.0f || modTone.current != 0.0f)
    {
        applyModel (moved (flagshipParameters, modSize.current, modTone.current, lfoLast));
        if (bSelected)
            b->setParameters (moved (bRecord, modSize.current, modTone.current, lfoLast), true);
        modulated = true;
    }
    else if (modulated)
    {
        applyModel (flagshipParameters);
        if (bValid && b != nullptr)
            b->setParameters (bRecord, true);
        modulated = false;
    }
}

void Slot::runB (unsigned n) noexcept
{
    for (unsigned i = 0; i < n; ++i)
    {
        bFade = bSelected ? std::min (bFade + bFadeStep, 1.0f) : std::max (bFade - bFadeStep, 0.0f);
        bFades[i] = bFade;
        bInLeft[i] = (outWetLeft[i] * seriesWeights[i] + xLeft[i] * parallelWeights[i] + highLeft[i] * splitWeights[i]) * bFade;
        bInRight[i] = (outWetRight[i] * seriesWeights[i] + xRight[i] * parallelWeights[i] + highRight[i] * splitWeights[i]) * bFade;
    }
    offset.process (bInLeft.data(), bInRight.data(), n);
    b->runWet (bInLeft.data(), bInRight.data(), bOutLeft.data(), bOutRight.data(), n);
    for (unsigned i = 0; i < n; ++i)
    {
        const float bl = blend.step();
        const float mb = modBlend.step();
        const float share = clamp01 (clamp01 (bl + 0.5f * mb * lfoLeft[i]) * bFades[i]);
        if (share <= 0.0f)
            continue;
        const float c = std::cos (share * kPiF * 0.5f);
        const float s = std::sin (share * kPiF * 0.5f);
        outWetLeft[i] = outWetLeft[i] * c + bOutLeft[i] * s;
        outWetRight[i] = outWetRight[i] * c + bOutRight[i] * s;
    }
    if (bFade > 0.0f)
    {
        bSounding = true;
        bSilent = 0;
    }
    else
    {
        bSilent += n;
        const bool ringing = b->tailAudible();
        if (! ringing || static_cast<double> (bSilent) >= 8.0 * flagshipRate)
        {
            bSounding = false;
            bCutOff = ringing;
        }
    }
}

void Slot::wetStages (unsigned n) noexcept
{
    float* l = outWetLeft.data();
    float* r = outWetRight.data();
    const double rate = flagshipRate;

    // The pitch wobble: the wet read from a short ring at a delay the LFO moves.
    if (! wobbleOn && wobbleGain <= 0.0f)
    {
        wobbleWarm = 0;
        wobblePrimed = false;
        for (unsigned i = 0; i < n; ++i)
            wobbleDepth.step();
    }
    else
    {
        const std::size_t size = wobbleRing[0].size();
        const double base = 0.015 * rate;
        const double most = 0.012 * rate;
        const double limit = static_cast<double> (size) - 4.0;
        const double perCent = rate / (2.0 * kPi * std::max (static_cast<double> (lfo.rateHz), 0.01));
        float cents = -1.0f;
        float raw = 0.0f;
        for (unsigned i = 0; i < n; ++i)
        {
            const float c = wobbleDepth.step();
            if (c != cents)
            {
                cents = c;
                raw = static_cast<float> (std::min ((std::exp2 (static_cast<double> (c) / 1200.0) - 1.0) * perCent, most));
            }
            if (! wobblePrimed)
            {
                wobbleDev = raw;
                wobblePrimed = true;
            }
            else
                wobbleDev += (raw - wobbleDev) * wobbleCoef;
            wobbleRing[0][wobbleWrite] = finiteOr0 (l[i]);
            wobbleRing[1][wobbleWrite] = finiteOr0 (r[i]);
            if (++wobbleWrite >= size)
                wobbleWrite = 0;
            const double dl = std::clamp (base + static_cast<double> (lfoLeft[i] * wobbleDev), 1.0, limit);
            const double dr = std::clamp (base + static_cast<double> (lfoRight[i] * wobbleDev), 1.0, limit);
            const float yl = ringRead (wobbleRing[0].data(), size, wobbleWrite, dl);
            const float yr = ringRead (wobbleRing[1].data(), size, wobbleWrite, dr);
            if (wobbleGain <= 0.0f && wobbleWarm < wobbleWarmLimit)
            {
                ++wobbleWarm;
                continue;
            }
            wobbleGain = wobbleOn ? std::min (wobbleGain + wobbleStep, 1.0f) : std::max (wobbleGain - wobbleStep, 0.0f);
            if (wobbleGain >= 1.0f)
            {
                l[i] = yl;
                r[i] = yr;
            }
            else if (wobbleGain > 0.0f)
            {
                const float co = std::cos (wobbleGain * kPiF * 0.5f);
                const float si = std::sin (wobbleGain * kPiF * 0.5f);
                l[i] = l[i] * co + yl * si;
                r[i] = r[i] * co + yr * si;
            }
        }
    }

    // >PAN.
    if (! modPan.at (0.0f))
        for (unsigned i = 0; i < n; ++i)
        {
            const float p = modPan.step() * lfoLeft[i];
            l[i] *= std::min (1.0f - p, 1.0f);
            r[i] *= std::min (1.0f + p, 1.0f);
        }

    // WIDTH.
    if (! width.at (1.0f))
        for (unsigned i = 0; i < n; ++i)
        {
            const float w = width.step();
            const float mid = 0.5f * (l[i] + r[i]);
            const float side = 0.5f * (l[i] - r[i]) * w;
            l[i] = mid + side;
            r[i] = mid - side;
        }

    // TILT: +-3 dB about 1 kHz.
    if (! tilt.at (0.0f))
    {
        float t = 2.0f;
        float g = 1.0f;
        for (unsigned i = 0; i < n; ++i)
        {
            const float now = tilt.step();
            if (now != t)
            {
                t = now;
                g = std::pow (10.0f, 6.0f * t / 40.0f);
            }
            for (unsigned c = 0; c < 2; ++c)
            {
                float& x = c == 0 ? l[i] : r[i];
                const float low = flush (x + (tiltState[c] - x) * tiltPole);
                tiltState[c] = low;
                x = low / g + (x - low) * g;
            }
        }
    }
    else
        tiltState.fill (0.0f);

    // DUCK: from this track's dry input or another track's signal.
    if (! duckDepth.at (0.0f))
    {
        const float* srcL = dryLeft.data();
        const float* srcR = dryRight.data();
        if (duckSource >= 1 && view.tracks != nullptr && duckSource - 1 != view.self)
        {
            const auto& feed = view.tracks[duckSource - 1];
            if (feed.left != nullptr && feed.right != nullptr)
            {
                srcL = feed.left + view.offset + viewFrames;
                srcR = feed.right + view.offset + viewFrames;
            }
        }
        const auto peakAt = [srcL, srcR] (unsigned i) {
            return std::max (std::abs (finiteOr0 (srcL[i])), std::abs (finiteOr0 (srcR[i])));
        };
        for (unsigned i = 0; i < n; ++i)
        {
            const float peak = peakAt (i);
            if (! duckPrimed)
            {
                const unsigned ahead = std::min (static_cast<unsigned> (0.02 * rate), n - i);
                float most = 0.0f;
                for (unsigned j = 0; j < ahead; ++j)
                    most = std::max (most, peakAt (i + j));
                duckEnv = most;
                duckPrimed = true;
            }
            else
                duckEnv = flush (duckEnv + (peak - duckEnv) * (peak > duckEnv ? attackCoef : releaseCoef));
            const float over = clamp01 ((20.0f * std::log10 (std::max (duckEnv, 0.000001f)) - threshold) / 12.0f);
            const float d = duckDepth.step();
            duckGain += (1.0f - over * d - duckGain) * duckCoef;
            l[i] *= duckGain;
            r[i] *= duckGain;
        }
    }
    else
    {
        duckEnv = 0.0f;
        duckGain = 1.0f;
        duckPrimed = false;
    }

    // Freeze: the captured loop replaces the tail, LAYER keeps some new sound.
    if (! freezeEngaged && freezeGain <= 0.0f)
        for (unsigned i = 0; i < n; ++i)
            loop.capture (l[i], r[i]);
    else
        for (unsigned i = 0; i < n; ++i)
        {
            float ll = 0.0f, lr = 0.0f;
            loop.read (ll, lr);
            const float f = freezeValues[i];
            const float s = std::sin (f * kPiF * 0.5f);
            const float c = std::cos (f * kPiF * 0.5f);
            const float keep = (1.0f - c) * layerValues[i] + c;
            l[i] = l[i] * keep + ll * s;
            r[i] = r[i] * keep + lr * s;
        }

    // LEVEL.
    if (! level.at (1.0f))
        for (unsigned i = 0; i < n; ++i)
        {
            const float g = level.step();
            l[i] *= g;
            r[i] *= g;
        }
}

void Slot::runFlagship (const float* dryL, const float* dryR, const float* sendL, const float* sendR,
                        const float* bleedL, const float* bleedR, float* outL, float* outR,
                        std::uint32_t frames) noexcept
{
    const bool bleeds = bleedL != nullptr && bleedR != nullptr;
    const double rate = flagshipRate;
    for (std::uint32_t o = 0; o < frames; o += kPiece)
    {
        const unsigned n = std::min<std::uint32_t> (kPiece, frames - o);

        // 1-2. The input, through HIGH CUT and PRE+.
        const float* inL = nullptr;
        const float* inR = nullptr;
        piece (dryL, dryR, sendL, sendR, o, n, inL, inR);
        std::copy_n (inL, n, xLeft.data());
        std::copy_n (inR, n, xRight.data());
        highCut.process (xLeft.data(), xRight.data(), n);
        pre.process (xLeft.data(), xRight.data(), n);

        // 3. The LFO.
        const bool still = modSize.at (0.0f) && modTone.at (0.0f) && wobbleDepth.at (0.0f) && ! wobbleOn
                           && wobbleGain <= 0.0f && modBlend.at (0.0f) && modPan.at (0.0f);
        if (still)
        {
            std::fill_n (lfoLeft.begin(), n, 0.0f);
            std::fill_n (lfoRight.begin(), n, 0.0f);
        }
        else
        {
            for (unsigned i = 0; i < n; ++i)
            {
                lfo.next (lfoLeft[i], lfoRight[i]);
                modSize.step();
                modTone.step();
            }
            lfoLast = lfoLeft[n - 1];
        }

        // 4. Modulated engine settings, once per piece.
        modulate();

        // 5. The freeze closes the input (and the bleed) down to LAYER.
        bleedWindowOn = false;
        if (freezeEngaged || freezeGain > 0.0f)
        {
            for (unsigned i = 0; i < n; ++i)
            {
                freezeGain = freezeEngaged ? std::min (freezeGain + freezeStep, 1.0f)
                                           : std::max (freezeGain - freezeStep, 0.0f);
                const float ly = layer.step();
                const float k = 1.0f - freezeGain * (1.0f - ly);
                xLeft[i] *= k;
                xRight[i] *= k;
                bleedWindow[i] = k;
                freezeValues[i] = freezeGain;
                layerValues[i] = ly;
            }
            bleedWindowOn = true;
        }
        else
        {
            layer.jump();
            std::fill_n (freezeValues.begin(), n, 0.0f);
            std::fill_n (layerValues.begin(), n, layer.current);
        }

        // 6. The B section's crossover and route weights.
        const bool bRuns = b != nullptr && (bChosen || bFade > 0.0f || bSounding);
        const float* aL = xLeft.data();
        const float* aR = xRight.data();
        if (bRuns)
        {
            const float move = std::min (static_cast<float> (n / (0.03 * rate)), 1.0f);
            const float lc = std::log (xoverCurrent);
            xoverCurrent = std::exp (lc + (std::log (xoverTarget) - lc) * move);
            if (std::abs (xoverCurrent - xoverTarget) < 0.01f)
                xoverCurrent = xoverTarget;
            const double f = std::min (static_cast<double> (xoverCurrent), 0.49 * rate);
            const auto g = static_cast<float> (std::tan (kPi * (f > 5.0 ? f : 5.0) / rate));
            const float a1 = 1.0f / ((g + 2.0f) * g + 1.0f);
            const float a2 = g * a1;
            for (unsigned i = 0; i < n; ++i)
            {
                parallelWeights[i] = parallel.step();
                seriesWeights[i] = series.step();
                const float sw = splitWeights[i] = split.step();
                for (unsigned c = 0; c < 2; ++c)
                {
                    const float x = c == 0 ? xLeft[i] : xRight[i];
                    const float band = a1 * xoverS1[c] + (x - xoverS2[c]) * a2;
                    const float low = g * band + xoverS2[c];
                    xoverS1[c] = flush (2.0f * band - xoverS1[c]);
                    xoverS2[c] = flush (2.0f * low - xoverS2[c]);
                    const float high = x - low;
                    (c == 0 ? highLeft : highRight)[i] = high;
                    (c == 0 ? aLeft : aRight)[i] = x - high * sw;
                }
            }
            aL = aLeft.data();
            aR = aRight.data();
        }

        // 7. The A engines.
        engines (aL, aR, bleeds ? bleedL + o : nullptr, bleeds ? bleedR + o : nullptr, n);
        for (unsigned i = 0; i < n; ++i)
        {
            const float nd = dry + (dryTarget - dry) * levelCoef;
            dry = (nd == dry || std::abs (nd - dryTarget) < 0.000001f) ? dryTarget : nd;
            const float nw = wet + (wetTarget - wet) * levelCoef;
            wet = nw == wet ? wetTarget : nw;
            outWetLeft[i] = wetLimit (wetLeft[i]) * wet;
            outWetRight[i] = wetLimit (wetRight[i]) * wet;
            dryGains[i] = dry;
        }

        // 8. The B engine, blended in.
        if (bRuns)
            runB (n);
        else
            for (unsigned i = 0; i < n; ++i)
                modBlend.step();

        // 9-15. The wet path.
        wetStages (n);

        // 16. Out.
        for (unsigned i = 0; i < n; ++i)
        {
            outL[o + i] = dryLeft[i] * dryGains[i] + outWetLeft[i];
            outR[o + i] = dryRight[i] * dryGains[i] + outWetRight[i];
        }
        viewFrames += n;
    }
}
} // namespace qv::fx::reverb
