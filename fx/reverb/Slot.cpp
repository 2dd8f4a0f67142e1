#include "fx/reverb/Slot.h"

#include "fx/delay/DelayMath.h"
#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::reverb
{
namespace
{
using delay::clampTo;
using delay::finiteOr0;
using delay::flush;

// The wet bus never leaves +-2.
inline float wetLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 1.5f)
        return x;
    const float y = 1.5f + 0.5f * std::tanh (2.0f * (a - 1.5f));
    return x < 0.0f ? -y : y;
}

// A bleed sample stays within +-4.
inline float bleedLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 2.0f)
        return x;
    const float y = 2.0f + 2.0f * std::tanh ((a - 2.0f) * 0.5f);
    return x < 0.0f ? -y : y;
}

template <class T>
Owned<T> own (T* p) noexcept
{
    return Owned<T> (p, ErasedDelete<T> { &destroyEngine<T> });
}
} // namespace

void Glide::setTime (double seconds, double rate) noexcept
{
    coef = static_cast<float> (1.0 - std::exp (-1.0 / (seconds * rate)));
    floor = static_cast<float> (0.01 / (seconds * rate));
}

// Factories and hand-over.

std::unique_ptr<nimbus::Engine> Slot::makeNimbus (double rate)
{
    auto engine = std::make_unique<nimbus::Engine>();
    engine->prepare (rate);
    return engine;
}

std::unique_ptr<convreverb::Engine> Slot::makeConvolve (double rate)
{
    auto engine = std::make_unique<convreverb::Engine>();
    engine->prepare (rate);
    return engine;
}

std::unique_ptr<spectral::Reverb> Slot::makeSpectral (double rate)
{
    auto engine = std::make_unique<spectral::Reverb>();
    engine->prepare (rate);
    return engine;
}

std::unique_ptr<Slot> Slot::makeB (double rate)
{
    auto slot = std::make_unique<Slot>();
    slot->flagshipOff = true;
    slot->prepare (rate);
    return slot;
}

void Slot::offerNimbus (std::unique_ptr<nimbus::Engine> engine) { nimbusHandover.offer (std::move (engine)); }
void Slot::offerConvolve (std::unique_ptr<convreverb::Engine> engine) { convolveHandover.offer (std::move (engine)); }
void Slot::offerSpectral (std::unique_ptr<spectral::Reverb> engine) { spectralHandover.offer (std::move (engine)); }
void Slot::offerB (std::unique_ptr<Slot> slot) { bHandover.offer (std::move (slot)); }

void Slot::collectRetired()
{
    nimbusHandover.collect();
    convolveHandover.collect();
    spectralHandover.collect();
    bHandover.collect();
}

void Slot::adoptEngines() noexcept
{
    if (nimbusHandover.take (nimbus.engine) && nimbusSet)
        nimbus.engine->setParameters (nimbusParameters);
    if (convolveHandover.take (convolve.engine) && convolveSet)
        convolve.engine->setParameters (convolveParameters);
    if (spectralHandover.take (spectral) && current.model == Model::SPECTRAL)
    {
        std::copy (current.knobs.begin(), current.knobs.end(), spectral->knobTarget.begin());
        spectral->tempo = current.tempo;
    }
    if (bHandover.take (b))
    {
        if (bValid)
            b->setParameters (bRecord, true);
        bSelected = bChosen;
    }
}

// Lifecycle.

void Slot::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const double sr = sampleRate;
    for (auto& e : pool.engines)
        e.prepare (sr);
    pool.start (sr, { 0.02, 0.03, 8.0, 3.0, 0.01 });

    const double pole = 1.0 - std::exp (-1.0 / (0.01 * sr));
    nimbus.setTimes (sr, 0.02, 0.03, 8.0, 3.0, pole);
    nimbus.outputGain = nimbus.active ? 1.0f : 0.0f;
    convolve.setTimes (sr, 0.02, 0.03, 8.0, 3.0, pole);
    convolve.outputGain = convolve.active ? 1.0f : 0.0f;
    spectralOutputStep = static_cast<float> (1.0 / (0.02 * sr));
    spectralInputStep = static_cast<float> (1.0 / (0.03 * sr));
    spectralExpiryStep = static_cast<float> (1.0 / (3.0 * sr));
    spectralHold = static_cast<std::uint64_t> (8.0 * sr);
    spectralLevelCoef = static_cast<float> (pole);
    spectralOutputGain = spectralActive ? 1.0f : 0.0f;

    if (room.engine == nullptr)
        room.engine = own (new room::Engine());
    room.engine->prepare (sr);
    if (roomSet)
        room.engine->setParameters (roomParameters);
    room.setTimes (sr, 0.02, 0.03, 8.0, 3.0, pole);
    room.outputGain = room.active ? 1.0f : 0.0f;

    levelCoef = static_cast<float> (pole);
    levelsSet = false;
    sendCut.prepare (sr);
    bleedCoef = static_cast<float> (pole);
    sendCoef = static_cast<float> (std::exp (-1.0 / (0.003 * sr)));
    sendStarted = false;
    prepareFlagship (sr);
}

void Slot::reset() noexcept
{
    adoptEngines();
    pool.reset();
    if (spectral != nullptr)
        spectral->reset();
    spectralOutputGain = spectralInputGain = spectralActive ? 1.0f : 0.0f;
    nimbus.inputGain = nimbus.outputGain = nimbus.active ? 1.0f : 0.0f;
    if (nimbus.engine != nullptr)
        nimbus.engine->reset();
    convolve.inputGain = convolve.outputGain = convolve.active ? 1.0f : 0.0f;
    if (convolve.engine != nullptr)
        convolve.engine->reset();
    room.inputGain = room.outputGain = room.active ? 1.0f : 0.0f;
    if (room.engine != nullptr)
        room.engine->reset();
    sendCut.settle();
    resetFlagship();
}

bool Slot::tailAudible() const noexcept
{
    for (unsigned k = 0; k < pool.kEngines; ++k)
        if (pool.state[k] != pool.IDLE && ! pool.quiet (k))
            return true;
    if (pool.pending)
        return true;
    if (nimbus.engine != nullptr && nimbus.outputGain > 0.0f && nimbus.engine->tailAudible())
        return true;
    if (convolve.engine != nullptr && convolve.outputGain > 0.0f && convolve.engine->tailAudible())
        return true;
    if (room.engine != nullptr && room.outputGain > 0.0f && room.engine->tailAudible())
        return true;
    if (spectral != nullptr && spectralOutputGain > 0.0f && spectral->tailRunning())
        return true;
    if (b != nullptr && b->tailAudible())
        return true;
    return freezeEngaged || freezeGain > 0.0f;
}

// Settings.

void Slot::setParameters (const Parameters& given, bool withSend) noexcept
{
    Parameters p = given;
    p.model = normalised (given.model);
    current = p;

    dryTarget = dryGain (p.knobs[0]);
    wetTarget = wetTrim (p.model, p.knobs[0], p.knobs[2]);
    if (withSend)
        setSendParameters (p);
    bleedTarget = bleedGain (p.bleed);
    if (! levelsSet)
    {
        dry = dryTarget;
        wet = wetTarget;
        bleed = bleedTarget;
    }
    levelsSet = true;

    flagshipSet (p);
    applyModel (p);
    rescaleTails (p);
}

void Slot::setSendParameters (const Parameters& p) noexcept
{
    sendCut.set (p.lowCut);
    if (! levelsSet)
        sendCut.mix = sendCut.on ? 1.0f : 0.0f;
    sendTarget = sendGain (p.knobs[0]);
}

void Slot::applyModel (const Parameters& p) noexcept
{
    const Model m = normalised (p.model);

    const bool nimbusOn = m == Model::NIMBUS;
    if (nimbus.active && ! nimbusOn)
        nimbus.age = 0;
    nimbus.active = nimbusOn;
    if (nimbusOn)
    {
        std::copy (p.knobs.begin(), p.knobs.begin() + nimbus::kKnobs, nimbusParameters.knobs.begin());
        nimbusParameters.tempo = p.tempo;
        nimbusSet = true;
        if (nimbus.engine != nullptr)
            nimbus.engine->setParameters (nimbusParameters);
    }

    const bool convolveOn = m == Model::CONVOLVE;
    if (convolve.active && ! convolveOn)
        convolve.age = 0;
    convolve.active = convolveOn;
    if (convolveOn)
    {
        std::copy (p.knobs.begin(), p.knobs.begin() + convreverb::kKnobs, convolveParameters.knobs.begin());
        const float low = p.lowDecay;
        convolveParameters.knobs[8] = std::abs (low - 0.5f) <= 0.0005f ? 0.5f : low;
        convolveParameters.tempo = p.tempo;
        convolveSet = true;
        if (convolve.engine != nullptr)
            convolve.engine->setParameters (convolveParameters);
    }

    const bool roomOn = m == Model::ROOM;
    if (room.active && ! roomOn)
        room.age = 0;
    room.active = roomOn;
    if (roomOn)
    {
        std::copy (p.knobs.begin(), p.knobs.begin() + room::kKnobs, roomParameters.knobs.begin());
        roomParameters.tempo = p.tempo;
        roomSet = true;
        if (room.engine != nullptr)
            room.engine->setParameters (roomParameters);
    }

    const bool wasSpectral = spectralActive;
    spectralActive = m == Model::SPECTRAL;
    if (nimbusOn || convolveOn || roomOn)
    {
        if (wasSpectral)
            spectralAge = 0;
        pool.releaseLive();
    }
    else if (spectralActive)
    {
        pool.releaseLive();
        if (spectral != nullptr)
        {
            std::copy (p.knobs.begin(), p.knobs.end(), spectral->knobTarget.begin());
            spectral->tempo = p.tempo;
        }
    }
    else
    {
        if (wasSpectral)
            spectralAge = 0;
        Parameters q = p;
        q.model = m;
        pool.set (q);
    }
}

void Slot::rescaleTails (const Parameters& p) noexcept
{
    const float s = p.knobs[0], d = p.knobs[2];
    const float a = wetTrim (p.model, s, d);
    if (a < 0.000001f)
    {
        pool.levelTarget.fill (1.0f);
        spectralLevelTarget = nimbus.levelTarget = convolve.levelTarget = room.levelTarget = 1.0f;
        return;
    }
    for (unsigned k = 0; k < pool.kEngines; ++k)
    {
        if (static_cast<int> (k) == pool.live || pool.state[k] == pool.IDLE)
            pool.levelTarget[k] = 1.0f;
        else
            pool.levelTarget[k] = clampTo (wetTrim (pool.engines[k].model, s, d) / a, 0.0f, 4.0f);
    }
    const auto tail = [s, d, a] (Model m) { return std::min (wetTrim (m, s, d) / a, 4.0f); };
    spectralLevelTarget = spectralActive ? 1.0f : tail (Model::SPECTRAL);
    nimbus.levelTarget = nimbus.active ? 1.0f : tail (Model::NIMBUS);
    convolve.levelTarget = convolve.active ? 1.0f : tail (Model::CONVOLVE);
    room.levelTarget = room.active ? 1.0f : tail (Model::ROOM);
}

// Audio.

void Slot::send (const float* inL, const float* inR, float* cutL, float* cutR, float* sendL, float* sendR,
                 std::uint32_t frames) noexcept
{
    if (! sendStarted)
        sendLevel = sendTarget;
    sendStarted = true;
    sendAim = sendTarget;
    for (std::uint32_t o = 0; o < frames; o += kPiece)
    {
        const unsigned n = std::min<std::uint32_t> (kPiece, frames - o);
        for (unsigned i = 0; i < n; ++i)
        {
            dryLeft[i] = finiteOr0 (inL[o + i]);
            dryRight[i] = finiteOr0 (inR[o + i]);
        }
        if (! sendCut.process (dryLeft.data(), dryRight.data(), cutL + o, cutR + o, n))
        {
            std::copy_n (dryLeft.data(), n, cutL + o);
            std::copy_n (dryRight.data(), n, cutR + o);
        }
    }
    if (sendAim <= 0.0f && sendLevel <= 0.0f)
    {
        std::fill (sendL, sendL + frames, 0.0f);
        std::fill (sendR, sendR + frames, 0.0f);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        sendLevel = sendAim + (sendLevel - sendAim) * sendCoef;
        if (std::abs (sendLevel - sendAim) < 0.00001f)
            sendLevel = sendAim;
        sendLevel = flush (sendLevel);
        sendL[i] = cutL[i] * sendLevel;
        sendR[i] = cutR[i] * sendLevel;
    }
}

void Slot::piece (const float* dryL, const float* dryR, const float* sendL, const float* sendR, std::uint32_t o,
                  unsigned n, const float*& inL, const float*& inR) noexcept
{
    // A sample that is not finite counts as silence, on the dry path too.
    for (unsigned i = 0; i < n; ++i)
    {
        dryLeft[i] = finiteOr0 (dryL[o + i]);
        dryRight[i] = finiteOr0 (dryR[o + i]);
    }
    if (sendL != nullptr && sendR != nullptr)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            sendInLeft[i] = finiteOr0 (sendL[o + i]);
            sendInRight[i] = finiteOr0 (sendR[o + i]);
        }
        inL = sendInLeft.data();
        inR = sendInRight.data();
        return;
    }
    if (sendCut.process (dryLeft.data(), dryRight.data(), cutLeft.data(), cutRight.data(), n))
    {
        inL = cutLeft.data();
        inR = cutRight.data();
        return;
    }
    inL = dryLeft.data();
    inR = dryRight.data();
}

void Slot::run (const float* dryL, const float* dryR, const float* sendL, const float* sendR, const float* bleedL,
                const float* bleedR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    adoptEngines();
    if (! flagshipIdle())
        runFlagship (dryL, dryR, sendL, sendR, bleedL, bleedR, outL, outR, frames);
    else
    {
        const bool bleeds = bleedL != nullptr && bleedR != nullptr;
        for (std::uint32_t o = 0; o < frames; o += kPiece)
        {
            const unsigned n = std::min<std::uint32_t> (kPiece, frames - o);
            const float* inL = nullptr;
            const float* inR = nullptr;
            piece (dryL, dryR, sendL, sendR, o, n, inL, inR);
            engines (inL, inR, bleeds ? bleedL + o : nullptr, bleeds ? bleedR + o : nullptr, n);
            for (unsigned i = 0; i < n; ++i)
            {
                const float nd = dry + (dryTarget - dry) * levelCoef;
                dry = (nd == dry || std::abs (nd - dryTarget) < 0.000001f) ? dryTarget : nd;
                const float nw = wet + (wetTarget - wet) * levelCoef;
                wet = nw == wet ? wetTarget : nw;
                const float wl = wetLimit (wetLeft[i]) * wet;
                const float wr = wetLimit (wetRight[i]) * wet;
                outL[o + i] = dryLeft[i] * dry + wl;
                outR[o + i] = dryRight[i] * dry + wr;
                if (! flagshipOff)
                    loop.capture (wl, wr);
            }
            viewFrames += n;
        }
    }
    // The view points into buffers of this block only.
    view = {};
}

void Slot::engines (const float* inL, const float* inR, const float* bleedL, const float* bleedR,
                    unsigned n) noexcept
{
    std::fill_n (wetLeft.begin(), n, 0.0f);
    std::fill_n (wetRight.begin(), n, 0.0f);

    const float* bl = nullptr;
    const float* br = nullptr;
    if (bleedL != nullptr && bleedR != nullptr && (bleedTarget > 0.0f || bleed > 0.0f))
    {
        for (unsigned i = 0; i < n; ++i)
        {
            const float next = bleed + (bleedTarget - bleed) * bleedCoef;
            bleed = (next == bleed || std::abs (next - bleedTarget) < 0.00001f) ? bleedTarget : next;
            const float g = bleed * 0.37796447f;
            float yl = bleedLimit (finiteOr0 (bleedL[i]) * g);
            float yr = bleedLimit (finiteOr0 (bleedR[i]) * g);
            if (bleedWindowOn)
            {
                yl *= bleedWindow[i];
                yr *= bleedWindow[i];
            }
            bleedLeft[i] = yl;
            bleedRight[i] = yr;
        }
        bl = bleedLeft.data();
        br = bleedRight.data();
    }

    pool.process (inL, inR, wetLeft.data(), wetRight.data(), n, bl, br);
    runSpectral (inL, inR, n);
    nimbus.process (inL, inR, wetLeft.data(), wetRight.data(), n);
    if (bl != nullptr && convolve.active && convolve.engine != nullptr)
    {
        convolve.engine->bleedL = bl;
        convolve.engine->bleedR = br;
    }
    convolve.process (inL, inR, wetLeft.data(), wetRight.data(), n);
    if (bl != nullptr && room.active && room.engine != nullptr)
    {
        room.engine->bleedL = bl;
        room.engine->bleedR = br;
    }
    room.process (inL, inR, wetLeft.data(), wetRight.data(), n);
}

void Slot::runSpectral (const float* inL, const float* inR, unsigned n) noexcept
{
    if (spectral == nullptr)
    {
        spectralInputGain = 0.0f;
        return;
    }
    if (! spectralActive && (spectralOutputGain <= 0.0f || ! spectral->tailRunning()))
    {
        spectralInputGain = 0.0f;
        return;
    }
    const float* l = inL;
    const float* r = inR;
    if (! (spectralActive && spectralInputGain >= 1.0f))
    {
        for (unsigned i = 0; i < n; ++i)
        {
            spectralInputGain += spectralActive ? spectralInputStep : -spectralInputStep;
            spectralInputGain = spectralInputGain > 0.0f ? std::min (spectralInputGain, 1.0f) : 0.0f;
            spectralInLeft[i] = inL[i] * spectralInputGain;
            spectralInRight[i] = inR[i] * spectralInputGain;
        }
        l = spectralInLeft.data();
        r = spectralInRight.data();
    }
    spectral->process (l, r, spectralOutLeft.data(), spectralOutRight.data(), n, true);
    const bool expired = ! spectralActive && spectralAge >= spectralHold;
    for (unsigned i = 0; i < n; ++i)
    {
        if (spectralActive)
            spectralOutputGain = std::min (spectralOutputGain + spectralOutputStep, 1.0f);
        else if (expired)
            spectralOutputGain = std::max (spectralOutputGain - spectralExpiryStep, 0.0f);
        spectralLevel += (spectralLevelTarget - spectralLevel) * spectralLevelCoef;
        const float g = spectralOutputGain * spectralLevel;
        wetLeft[i] += spectralOutLeft[i] * g;
        wetRight[i] += spectralOutRight[i] * g;
    }
    if (! spectralActive)
    {
        spectralAge += n;
        if (! spectral->tailRunning())
            spectralOutputGain = 0.0f;
    }
}
} // namespace qv::fx::reverb
