#include "fx/delay/Slot.h"

#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/delay/Flagship.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::delay
{
namespace
{
constexpr std::array<live::Kind, Slot::kLiveKinds> g_liveKinds { live::Kind::FREEZE, live::Kind::CLOUD,
                                                                 live::Kind::SYMPATHY, live::Kind::KODAMA };

inline Model liveModel (unsigned i) noexcept { return static_cast<Model> (12 + i); }

// The wet bus never leaves +-2.
inline float wetLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 1.5f)
        return x;
    const float y = 1.5f + 0.5f * std::tanh (2.0f * (a - 1.5f));
    return x < 0.0f ? -y : y;
}

// A bleed sum stays within +-4.
inline float bleedLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 2.0f)
        return x;
    const float y = 2.0f + 2.0f * std::tanh ((a - 2.0f) * 0.5f);
    return x < 0.0f ? -y : y;
}
} // namespace

std::unique_ptr<live::Engine> Slot::makeLive (Model model, double rate)
{
    const auto m = static_cast<unsigned> (model);
    if (m < 12 || m > 15)
        return nullptr;
    return live::make (g_liveKinds[m - 12], rate);
}

std::unique_ptr<drone::Engine> Slot::makeDrone (double rate)
{
    auto engine = std::make_unique<drone::Engine>();
    engine->prepare (rate);
    return engine;
}

std::unique_ptr<spectral::Delay> Slot::makeSpectral (double rate)
{
    auto engine = std::make_unique<spectral::Delay>();
    engine->prepare (rate, 8.5);
    return engine;
}

std::unique_ptr<reservoir::Reservoir> Slot::makeReservoir (double rate)
{
    auto engine = std::make_unique<reservoir::Reservoir>();
    engine->prepare (rate);
    return engine;
}

void Slot::offerDrone (std::unique_ptr<drone::Engine> engine) { droneHandover.offer (std::move (engine)); }

void Slot::offerLive (unsigned index, std::unique_ptr<live::Engine> engine)
{
    if (index < kLiveKinds)
        liveHandover[index].offer (std::move (engine));
}

void Slot::offerSpectral (std::unique_ptr<spectral::Delay> engine) { spectralHandover.offer (std::move (engine)); }

void Slot::offerReservoir (std::unique_ptr<reservoir::Reservoir> engine)
{
    reservoirHandover.offer (std::move (engine));
}

void Slot::collectRetired()
{
    droneHandover.collect();
    for (auto& h : liveHandover)
        h.collect();
    spectralHandover.collect();
    reservoirHandover.collect();
}

void Slot::adoptEngines() noexcept
{
    if (droneHandover.take (drone.engine))
    {
        if (droneParametersSet)
            drone.engine->setParameters (droneParameters);
        if (transportSet)
            drone.engine->setTransport (position, tempo, playing);
    }
    for (unsigned i = 0; i < kLiveKinds; ++i)
    {
        if (liveHandover[i].take (live[i].engine))
        {
            if (liveParametersSet[i])
                live[i].engine->setParameters (liveParameters[i]);
            if (transportSet)
                live[i].engine->setTransport (position, tempo, playing);
        }
    }
    if (spectralHandover.take (spectral) && spectralParametersSet)
        spectral->parameters = spectralParameters;
    if (reservoirHandover.take (reservoir))
    {
        if (reservoirParametersSet)
            reservoir->parameters = reservoirParameters;
        if (transportSet)
            reservoir->setTransport (position, tempo, playing);
    }
}

void Slot::prepare (double rate, double seconds)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxSeconds = seconds > 0.0 ? seconds : 5.0;
    const double sr = sampleRate;
    for (auto& e : pool.engines)
        e.prepare (sr, maxSeconds);
    pool.start (sr, {});

    const auto pole = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * sr)));
    fadeInStep = static_cast<float> (1.0 / (0.02 * sr));
    spectralReleaseStep = static_cast<float> (1.0 / (2.0 * sr));
    reservoirReleaseStep = static_cast<float> (1.0 / (1.5 * sr));
    spectralHold = static_cast<std::uint64_t> (6.0 * sr);
    spectralInputStep = static_cast<float> (1.0 / (0.03 * sr));
    levelCoef = bleedCoef = spectralLevelCoef = pole;
    sendCoef = static_cast<float> (std::exp (-1.0 / (0.003 * sr)));

    drone.setTimes (sr, 0.02, 0.03, 6.0, 2.0, pole);
    drone.outputGain = drone.active ? 1.0f : 0.0f;
    for (auto& g : live)
    {
        g.setTimes (sr, 0.02, 0.03, 6.0, 2.0, pole);
        g.outputGain = g.active ? 1.0f : 0.0f;
    }
    prepared = true;
    sendStarted = false;
    levelsSet = false;
}

void Slot::reset() noexcept
{
    adoptEngines();
    pool.reset();
    reservoirFade = reservoirActive ? 1.0f : 0.0f;
    spectralFade = spectralActive ? 1.0f : 0.0f;
    if (reservoir != nullptr)
        reservoir->reset();
    if (drone.engine != nullptr)
        drone.engine->reset();
    drone.inputGain = drone.outputGain = drone.active ? 1.0f : 0.0f;
    for (auto& g : live)
    {
        if (g.engine != nullptr)
            g.engine->reset();
        g.inputGain = g.outputGain = g.active ? 1.0f : 0.0f;
    }
}

void Slot::restart() noexcept
{
    if (! prepared)
        return;
    const bool audible = tailAudible();
    pool.restart();
    restarted = true;
    sendStarted = false;
    if (! audible)
        levelsSet = false;
}

bool Slot::tailAudible() const noexcept
{
    for (const auto& g : live)
        if (g.engine != nullptr && g.outputGain > 0.0f && g.engine->tailAudible())
            return true;
    for (unsigned k = 0; k < pool.kEngines; ++k)
        if (pool.state[k] != pool.IDLE && ! pool.quiet (k))
            return true;
    if (pool.pending)
        return true;
    if (drone.engine != nullptr && drone.outputGain > 0.0f && drone.engine->tailAudible())
        return true;
    if (spectral != nullptr && spectralFade > 0.0f && spectral->holdsSound())
        return true;
    return reservoir != nullptr && reservoirFade > 0.0f;
}

void Slot::setTransport (double newPosition, float newTempo, bool isPlaying) noexcept
{
    position = newPosition;
    tempo = newTempo;
    playing = isPlaying;
    transportSet = true;
    if (reservoir != nullptr)
        reservoir->setTransport (position, tempo, playing);
    if (drone.engine != nullptr)
        drone.engine->setTransport (position, tempo, playing);
    for (auto& g : live)
        if (g.engine != nullptr)
            g.engine->setTransport (position, tempo, playing);
}

void Slot::setSendParameters (const Parameters& p) noexcept
{
    sendTarget = p.model == Model::RESERVOIR ? 0.0f : sendGain (p.knobs[0]);
}

bool Slot::anyGuestActive() const noexcept
{
    if (drone.active)
        return true;
    for (const auto& g : live)
        if (g.active)
            return true;
    return false;
}

void Slot::setParameters (const Parameters& given) noexcept
{
    Parameters p = played (given);
    if (static_cast<unsigned> (p.model) >= kModels)
        p.model = Model::ECHO; // an unknown model plays as ECHO, the name it shows
    const auto& k = p.knobs;

    const bool r = restarted;
    restarted = false;

    const float b = p.bleed;
    bleedTarget = b < 0.02f ? 0.0f : std::pow (10.0f, -40.0f * (1.0f - clamp01 ((b - 0.02f) / 0.98f)) / 20.0f);
    if (! levelsSet)
        bleed = bleedTarget;

    if (p.model == Model::RESERVOIR)
    {
        sendTarget = 0.0f;
        reservoirActive = true;
        dryTarget = 1.0f;
        wetTarget = 1.0f;
    }
    else
    {
        sendTarget = sendGain (k[0]);
        reservoirActive = false;
        const double s = clamp01 (static_cast<double> (k[0]));
        if (s <= 1.0 / 3.0)
            dryTarget = 1.0f;
        else
        {
            const double t = (s - 1.0 / 3.0) / (2.0 / 3.0);
            dryTarget = t >= 1.0 ? 0.0f : static_cast<float> (std::cos (t * kPi * 0.5));
        }
        wetTarget = wetTrim (p.model, k[0], k[2]);
    }
    if (! levelsSet)
    {
        dry = dryTarget;
        wet = wetTarget;
    }
    levelsSet = true;

    // The drone.
    const bool droneOn = p.model == Model::DRONEFIELD;
    if (drone.active && ! droneOn)
        drone.age = 0;
    drone.active = droneOn;
    if (droneOn)
    {
        std::copy (k.begin(), k.begin() + drone::kKnobs, droneParameters.knobs.begin());
        droneParameters.harmony = p.harmony;
        droneParameters.tempo = p.tempo;
        droneParametersSet = true;
        if (drone.engine != nullptr)
            drone.engine->setParameters (droneParameters);
    }

    // The live kinds.
    for (unsigned i = 0; i < kLiveKinds; ++i)
    {
        auto& g = live[i];
        const bool on = p.model == liveModel (i);
        if (g.active && ! on)
            g.age = 0;
        g.active = on;
        if (! on)
            continue;
        auto& lp = liveParameters[i];
        std::copy (k.begin() + 1, k.begin() + 8, lp.knobs.begin());
        lp.send = sendGain (k[0]);
        lp.harmony = p.harmony;
        lp.tempo = p.tempo;
        if (g_liveKinds[i] == live::Kind::KODAMA)
            lp.kodamaExtras = p.kodamaExtras;
        liveParametersSet[i] = true;
        if (g.engine != nullptr)
            g.engine->setParameters (lp);
    }

    // The delay engines and the spectral delay.
    const bool wasSpectral = spectralActive;
    if (p.model == Model::RESERVOIR)
    {
        spectralActive = false;
        if (wasSpectral)
            spectralAge = 0;
        pool.releaseLive();
        std::copy (k.begin(), k.begin() + reservoir::kKnobs, reservoirParameters.knobs.begin());
        reservoirParametersSet = true;
        if (reservoir != nullptr)
            reservoir->parameters = reservoirParameters;
        rescaleTails (p);
        return;
    }
    spectralActive = p.model == Model::SPECTRAL;
    if (anyGuestActive())
    {
        if (wasSpectral)
            spectralAge = 0;
        pool.releaseLive();
        rescaleTails (p);
        return;
    }
    if (spectralActive)
    {
        pool.releaseLive();
        std::copy (k.begin(), k.begin() + spectral::kDelayKnobs, spectralParameters.knobs.begin());
        spectralParameters.tempo = p.tempo;
        spectralParameters.seconds = p.spectralSeconds;
        spectralParametersSet = true;
        if (spectral != nullptr)
            spectral->parameters = spectralParameters;
        rescaleTails (p);
        return;
    }
    if (wasSpectral)
        spectralAge = 0;
    if (r && pool.live >= 0 && ! pool.pending)
        pool.assignLive (p);
    else
        pool.set (p);
    rescaleTails (p);
}

void Slot::rescaleTails (const Parameters& p) noexcept
{
    const float s = p.knobs[0], f = p.knobs[2];
    const float e = reservoirActive ? 1.0f : wetTrim (p.model, s, f);
    if (e < 1e-6f)
    {
        pool.levelTarget.fill (1.0f);
        spectralLevelTarget = 1.0f;
        drone.levelTarget = 1.0f;
        for (auto& g : live)
            g.levelTarget = 1.0f;
        return;
    }
    for (unsigned k = 0; k < pool.kEngines; ++k)
    {
        if (static_cast<int> (k) == pool.live || pool.state[k] == pool.IDLE)
            pool.levelTarget[k] = 1.0f;
        else
            pool.levelTarget[k] = clampTo (wetTrim (pool.engines[k].model, s, f) / e, 0.0f, 4.0f);
    }
    const auto tail = [s, f, e] (Model m) { return std::min (wetTrim (m, s, f) / e, 4.0f); };
    spectralLevelTarget = spectralActive ? 1.0f : tail (Model::SPECTRAL);
    drone.levelTarget = drone.active ? 1.0f : tail (Model::DRONEFIELD);
    for (unsigned i = 0; i < kLiveKinds; ++i)
        live[i].levelTarget = live[i].active ? 1.0f : tail (liveModel (i));
}

void Slot::reportSend (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (! sendStarted)
        send = sendTarget;
    sendStarted = true;
    sendGoal = sendTarget;
    if (sendGoal <= 0.0f && send <= 0.0f)
    {
        std::fill (outL, outL + frames, 0.0f);
        std::fill (outR, outR + frames, 0.0f);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        send = sendGoal + (send - sendGoal) * sendCoef;
        if (std::abs (send - sendGoal) < 1e-5f)
            send = sendGoal;
        send = flush (send);
        outL[i] = inL[i] * send;
        outR[i] = inR[i] * send;
    }
}

void Slot::runSpectral (const float* inL, const float* inR, unsigned m) noexcept
{
    if (spectral == nullptr)
        return;
    if (! spectralActive && ! (spectralFade > 0.0f && spectral->holdsSound()))
    {
        spectralInputFade = 0.0f;
        return;
    }
    const float* l = inL;
    const float* r = inR;
    if (! (spectralActive && spectralInputFade >= 1.0f))
    {
        for (unsigned i = 0; i < m; ++i)
        {
            spectralInputFade += spectralActive ? spectralInputStep : -spectralInputStep;
            spectralInputFade = clamp01 (spectralInputFade);
            spectralInLeft[i] = inL[i] * spectralInputFade;
            spectralInRight[i] = inR[i] * spectralInputFade;
        }
        l = spectralInLeft.data();
        r = spectralInRight.data();
    }
    spectral->process (l, r, spectralOutLeft.data(), spectralOutRight.data(), m, true);
    const bool releasing = ! spectralActive && spectralAge >= spectralHold;
    for (unsigned i = 0; i < m; ++i)
    {
        if (spectralActive)
            spectralFade = std::min (spectralFade + fadeInStep, 1.0f);
        else if (releasing)
            spectralFade = std::max (spectralFade - spectralReleaseStep, 0.0f);
        spectralLevel += (spectralLevelTarget - spectralLevel) * spectralLevelCoef;
        const float g = spectralFade * spectralLevel;
        mixLeft[i] += spectralOutLeft[i] * g;
        mixRight[i] += spectralOutRight[i] * g;
    }
    if (! spectralActive)
    {
        spectralAge += m;
        if (! spectral->holdsSound())
            spectralFade = 0.0f;
    }
}

void Slot::runReservoir (const float* inL, const float* inR, std::uint32_t offset, unsigned m) noexcept
{
    if (reservoir == nullptr || ! (reservoirActive || reservoirFade > 0.0f))
        return;
    reservoir->view = view;
    reservoir->view.offset = view.offset + offset;
    reservoir->process (inL, inR, reservoirLeft.data(), reservoirRight.data(), m, reservoirActive);
    for (unsigned i = 0; i < m; ++i)
    {
        reservoirFade = reservoirActive ? std::min (reservoirFade + fadeInStep, 1.0f)
                                        : std::max (reservoirFade - reservoirReleaseStep, 0.0f);
        mixLeft[i] += reservoirLeft[i] * reservoirFade;
        mixRight[i] += reservoirRight[i] * reservoirFade;
    }
    if (! reservoirActive && reservoirFade <= 0.0f)
        reservoir->reset();
}

void Slot::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                    const float* bleedL, const float* bleedR) noexcept
{
    if (frames == 0)
        return;
    adoptEngines();
    const bool bleedGiven = bleedL != nullptr && bleedR != nullptr;
    for (std::uint32_t o = 0; o < frames; o += kPiece)
    {
        const unsigned m = std::min<std::uint32_t> (kPiece, frames - o);
        // A sample that is not finite counts as silence, on the dry path too.
        for (unsigned i = 0; i < m; ++i)
        {
            inLeft[i] = finiteOr0 (inL[o + i]);
            inRight[i] = finiteOr0 (inR[o + i]);
        }
        const float* l = inLeft.data();
        const float* r = inRight.data();
        std::fill (mixLeft.begin(), mixLeft.begin() + m, 0.0f);
        std::fill (mixRight.begin(), mixRight.begin() + m, 0.0f);

        const float* sendL = nullptr;
        const float* sendR = nullptr;
        if (bleedGiven && (bleedTarget > 0.0f || bleed > 0.0f))
        {
            for (unsigned i = 0; i < m; ++i)
            {
                const float next = bleed + (bleedTarget - bleed) * bleedCoef;
                bleed = (next == bleed || std::abs (next - bleedTarget) < 1e-5f) ? bleedTarget : next;
                const float g = bleed * 0.37796447f;
                const float yl = bleedLimit (finiteOr0 (bleedL[o + i]) * g);
                const float yr = bleedLimit (finiteOr0 (bleedR[o + i]) * g);
                bleedLeft[i] = yl;
                bleedRight[i] = yr;
                bleedPeak = std::max ({ bleedPeak, std::abs (yl), std::abs (yr) });
            }
            sendL = bleedLeft.data();
            sendR = bleedRight.data();
        }

        pool.process (l, r, mixLeft.data(), mixRight.data(), m, sendL, sendR);
        runSpectral (l, r, m);

        if (drone.engine != nullptr)
        {
            drone.engine->interaction = view;
            drone.engine->interaction.offset = view.offset + o;
        }
        drone.process (l, r, mixLeft.data(), mixRight.data(), m);
        for (unsigned i = 0; i < kLiveKinds; ++i)
        {
            auto& g = live[i];
            if (g.engine != nullptr && g.active && ! view.empty() && view.self != liveParameters[i].track)
            {
                liveParameters[i].track = view.self;
                g.engine->setParameters (liveParameters[i]);
            }
            g.process (l, r, mixLeft.data(), mixRight.data(), m);
        }
        runReservoir (l, r, o, m);

        for (unsigned i = 0; i < m; ++i)
        {
            const float nd = dry + (dryTarget - dry) * levelCoef;
            dry = (nd == dry || std::abs (nd - dryTarget) < 1e-6f) ? dryTarget : nd;
            const float nw = wet + (wetTarget - wet) * levelCoef;
            wet = nw == wet ? wetTarget : nw;
            outL[o + i] = l[i] * dry + wetLimit (mixLeft[i]) * wet;
            outR[o + i] = r[i] * dry + wetLimit (mixRight[i]) * wet;
        }
    }
}
} // namespace qv::fx::delay
