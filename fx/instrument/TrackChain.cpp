// The track chain's object, its lifecycle, note triggers, transport and front
// half. The back half is in TrackChainBack.cpp.

#include "fx/instrument/TrackChain.h"

#include <algorithm>
#include <cmath>

namespace qv::instrument
{
namespace
{
constexpr float kSilence = 1e-7f;
constexpr double kTwoPi = 6.283185307179586;

// Velocity 100/127 plays the sample layer as it is.
constexpr float kUnityVelocity = 0.787401557f;

constexpr std::array<const char*, kStages> g_stageNames {
    "SYNTH", "SAMPLE", "SHAPE", "FILTER", "MOTION", "DELAY", "REVERB", "FINISH"
};

inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline std::uint32_t addSaturated (std::uint32_t a, std::uint32_t b) noexcept
{
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

// Copies a block, writing anything not finite as 0.
void copyFinite (const float* in, float* out, std::uint32_t frames) noexcept
{
    for (std::uint32_t i = 0; i < frames; ++i)
        out[i] = finite (in[i]);
}
} // namespace

const char* stageName (std::uint8_t stage) noexcept
{
    return stage < kStages ? g_stageNames[stage] : "?";
}

const char* stageName (std::uint8_t stage, int variant) noexcept
{
    if (stage == SAMPLE && variant == 1)
        return "VOLQ";
    if (stage == SAMPLE && variant == 2)
        return "ZURADOVURA";
    return stageName (stage);
}

TrackChain::TrackChain()
{
    deriveTiming (sampleRate);
    // Until the block path hands it settings, FINISH stands at its front
    // panel's defaults, which leave the sound as it is.
    finish.setParameters (fx::finish::engineOf (fx::finish::defaultFront()));
}

void TrackChain::deriveTiming (double rate) noexcept
{
    holdSamples = static_cast<std::uint32_t> (0.025 * rate);
    sleepAfter = static_cast<std::uint32_t> (0.25 * rate);
    warmUp = static_cast<std::uint32_t> (0.04 * rate);
    slowCoef = static_cast<float> (std::exp (-1.0 / (0.012 * rate)));
    fastCoef = static_cast<float> (std::exp (-1.0 / (0.0025 * rate)));
    hurryWindow = static_cast<std::uint32_t> (0.05 * rate);
    hurryHold = static_cast<std::uint32_t> (0.002 * rate);
}

void TrackChain::snapStageGains() noexcept
{
    for (unsigned s = 0; s < kStages; ++s)
        stageGain[s] = bypass[s] ? 0.0f : 1.0f;
}

void TrackChain::prepare (double rate, std::uint32_t block)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    maxBlock = std::max<std::uint32_t> (block, 1);

    sampler.setSampleRate (static_cast<float> (sampleRate));
    interact.prepare (sampleRate);
    shape.prepare (sampleRate, maxBlock);
    motion.prepare (sampleRate);
    slither.prepare (sampleRate);
    filterSlot.prepare (sampleRate);
    dual.prepare (sampleRate);
    delay.prepare (sampleRate, 5.0);
    reverb.prepare (sampleRate);
    finish.prepare (sampleRate);

    for (auto* buffer : { &synthL, &synthR, &sampleL, &sampleR, &backL, &backR, &dryL, &dryR, &engineInL,
                          &engineInR, &engineOutL, &engineOutR, &silence })
        buffer->assign (maxBlock, 0.0f);

    deriveTiming (sampleRate);
    frontQuiet = 0;
    hurryCountdown = 0;
    snapStageGains();
    reset();
}

void TrackChain::resetFilterStage() noexcept
{
    filterSlot.clear();
}

void TrackChain::reset() noexcept
{
    sampler.silence();
    interact.reset();
    shape.reset();
    motion.reset();
    slither.reset();
    resetFilterStage();
    dual.reset();
    delay.reset();
    reverb.reset();
    finish.reset();
    for (auto* buffer : { &synthL, &synthR, &sampleL, &sampleR, &backL, &backR })
        std::fill (buffer->begin(), buffer->end(), 0.0f);
}

void TrackChain::settle (bool silentKeys)
{
    snapStageGains();
    slept = {};
    if (maxBlock == 0)
        return;

    std::vector<float> inL (maxBlock, 0.0f), inR (maxBlock, 0.0f), outL (maxBlock, 0.0f), outR (maxBlock, 0.0f);
    std::array<fx::interaction::TrackFeed, fx::interaction::kTracks> keys {};
    for (auto& key : keys)
        key = { inL.data(), inR.data(), nullptr };

    const auto total = static_cast<std::uint64_t> (0.25 * sampleRate);
    for (std::uint64_t done = 0; done < total; done += maxBlock)
    {
        if (silentKeys)
            finish.view = { keys.data(), 0, 0 };
        std::fill (outL.begin(), outL.end(), 0.0f);
        std::fill (outR.begin(), outR.end(), 0.0f);
        processFront (inL.data(), inR.data(), backL.data(), backR.data(), maxBlock);
        processBack (backL.data(), backR.data(), outL.data(), outR.data(), maxBlock, nullptr, 1.0f, 1.0f);
    }
    if (silentKeys)
        finish.view = {};
}

void TrackChain::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (! takes (frames))
        return;
    processFront (inL, inR, backL.data(), backR.data(), frames);
    processBack (backL.data(), backR.data(), outL, outR, frames, nullptr, 1.0f, 1.0f);
}

bool TrackChain::silent (const float* left, const float* right, std::uint32_t frames) noexcept
{
    for (std::uint32_t i = 0; i < frames; ++i)
        if (std::abs (left[i]) > kSilence || std::abs (right[i]) > kSilence)
            return false;
    return true;
}

void TrackChain::mixSources (const float* inL, const float* inR, std::uint32_t frames) noexcept
{
    if (frames > maxBlock)
        frames = 0;
    std::fill_n (sampleL.data(), frames, 0.0f);
    std::fill_n (sampleR.data(), frames, 0.0f);
    if (! bypass[SAMPLE])
    {
        sampler.render (sampleL.data(), sampleR.data(), frames);
        if (tone.gainTarget != 1.0f || tone.gain != 1.0f)
            tone.process (sampleL.data(), sampleR.data(), frames);
        if (layerInput[0] != nullptr && layerInput[1] != nullptr && frames > 0)
            for (std::uint32_t i = 0; i < frames; ++i)
            {
                sampleL[i] += finite (layerInput[0][i]);
                sampleR[i] += finite (layerInput[1][i]);
            }
    }
    layerInput = {};

    if (bypass[SYNTH] || inL == nullptr || inR == nullptr)
    {
        std::fill_n (synthL.data(), frames, 0.0f);
        std::fill_n (synthR.data(), frames, 0.0f);
    }
    else
    {
        copyFinite (inL, synthL.data(), frames);
        copyFinite (inR, synthR.data(), frames);
    }
}

void TrackChain::processFront (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) noexcept
{
    if (! takes (frames))
        return;
    mixSources (inL, inR, frames);

    const bool quietIn = silent (synthL.data(), synthR.data(), frames) && silent (sampleL.data(), sampleR.data(), frames);
    if (quietIn && frontQuiet >= sleepAfter)
    {
        std::fill_n (outL, frames, 0.0f);
        std::fill_n (outR, frames, 0.0f);
        return;
    }

    if (frontQuiet >= sleepAfter && warmUp > 0)
    {
        // Sound after sleep: let the combiner's smoothers and envelopes settle on silence first.
        const float* zero = silence.data();
        for (std::uint32_t ran = 0; ran < warmUp; ran += frames)
            interact.process (zero, zero, zero, zero, outL, outR, frames);
    }

    interact.process (synthL.data(), synthR.data(), sampleL.data(), sampleR.data(), outL, outR, frames);

    if (quietIn)
        frontQuiet = silent (outL, outR, frames) ? addSaturated (frontQuiet, frames) : 0;
    else
        frontQuiet = 0;
}

void TrackChain::setBypassed (std::uint8_t stage, bool on) noexcept
{
    if (stage < kStages)
        bypass[stage] = on;
}

bool TrackChain::bypassed (std::uint8_t stage) const noexcept
{
    return stage < kStages ? bypass[stage] : true;
}

void TrackChain::triggerFront (const engine::Knobs8& knobs, std::uint8_t note, float velocity, int articulation,
                               float cents) noexcept
{
    if (bypass[SAMPLE])
    {
        interact.trigger();
        return;
    }

    const double r = std::max (sampleRate, 8000.0);
    tone.sampleRate = static_cast<float> (r);
    tone.detectGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.025 * r)));
    tone.coefGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * r)));
    tone.gainGlide = static_cast<float> (1.0 - std::exp (-1.0 / (0.003 * r)));

    const bool wasSounding = sampler.audible();

    // 14 dB per unit of velocity around 100/127.
    const float v = std::clamp (finite (velocity), 0.0f, 1.0f) - kUnityVelocity;
    tone.gainTarget = std::abs (v) < 1e-4f ? 1.0f : std::pow (10.0f, v * 14.0f / 20.0f);

    if (! wasSounding)
    {
        tone.gain = tone.gainTarget;
        tone.lowL = tone.lowR = 0.0f;
        tone.power = tone.slopePower = 0.0f;
        tone.lastMid = 0.0f;
        tone.counter = 0;
        tone.coef = tone.coefTarget = static_cast<float> (1.0 - std::exp (-kTwoPi * 1400.0 / r));
    }

    sampler.setNote (note);
    sampler.fineCents = finite (cents);
    if (articulation >= 0)
    {
        const int mode = articulation & 0x3F;
        sampler.mode = mode >= 10 ? 0 : mode;
        sampler.hits = (articulation & 0x40) != 0;
        sampler.quantize = (articulation & 0x80) != 0;
    }
    sampler.trigger (knobs, velocity);
    interact.trigger();
}

void TrackChain::trigger (const engine::Knobs8& knobs, std::uint8_t note, float velocity, int articulation,
                          float cents) noexcept
{
    triggerFront (knobs, note, velocity, articulation, cents);
    slither.trigger (velocity);
    dual.trigger (fx::dual::Trig {});
    filterSlot.restartLfos();
}

void TrackChain::triggerBack (float velocity, const fx::dual::Trig& trig) noexcept
{
    if (! trig.tie)
        slither.trigger (velocity);
    dual.trigger (trig);
    filterSlot.restartLfos();
}

void TrackChain::release() noexcept
{
    sampler.release();
}

void TrackChain::setTransport (double newPosition, float newTempo, bool isPlaying, double barBeats) noexcept
{
    position = std::isfinite (newPosition) ? newPosition : 0.0;
    tempo = finite (newTempo);
    playing = isPlaying;

    // The bar in sixteenths: a bar of 3 beats is 12/16; shorter than a sixteenth counts as one.
    const double bar = std::isfinite (barBeats) ? barBeats : 0.0;
    const auto sixteenths = static_cast<std::uint32_t> (std::lround (std::max (bar, 0.25) * 4.0));

    shape.setTransport (position, tempo, playing);
    shape.setTimeSignature (sixteenths, 16);
    motion.setTransport (position, tempo, playing);
    motion.setTimeSignature (sixteenths, 16);
    delay.setTransport (position, tempo, playing);
    slither.setTransport (position, tempo, playing);
    dual.setTransport (position, tempo, playing);
    filterSlot.transport.position = position;
    filterSlot.transport.barBeats = bar;
    filterSlot.transport.tempo = tempo;
    filterSlot.transport.playing = playing;
    finish.ducker.setTransport (position, tempo, playing);
}

bool TrackChain::audible() const noexcept
{
    return sampler.audible() || delay.tailAudible() || reverb.tailAudible();
}
} // namespace qv::instrument
