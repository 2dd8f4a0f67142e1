#include "engine/machines/compact/VodClap.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace vod
{
const ParamPoint g_clapTone[3] = { { 0, 700.0f }, { 64, 2000.0f }, { 127, 4500.0f } };
const ParamPoint g_clapDecay[5] = { { 0, 45.0f }, { 32, 90.0f }, { 64, 180.0f }, { 96, 400.0f }, { 127, 900.0f } };
const ParamPoint g_clapLevel[4] = { { 0, -12.0f }, { 1, -12.0f }, { 109, 0.0f }, { 127, 6.0f } };
const float g_weight[5] = { 1.0f, 0.92f, 0.86f, 0.80f, 0.75f };

namespace
{
const ParamInfo g_knobs[kKnobsPerPanel] = {
    { .name = "TONE", .help = "where the hands sit", .unit = ParamUnit::Hertz, .min = 700.0f, .max = 4500.0f, .curve = ParamCurve::Exponential, .points = g_clapTone, .pointCount = 3 },
    { .name = "DECAY", .help = "the room behind them", .unit = ParamUnit::Millis, .min = 45.0f, .max = 900.0f, .curve = ParamCurve::Exponential, .points = g_clapDecay, .pointCount = 5 },
    { .name = "HANDS", .help = "how many of them there are", .unit = ParamUnit::Floored, .min = 1.0f, .max = 5.96094f, .curve = ParamCurve::Linear },
    { .name = "RATE", .help = "how far apart they arrive", .unit = ParamUnit::Millis, .min = 5.0f, .max = 24.0f, .curve = ParamCurve::Exponential },
    { .name = "WIDTH", .help = "how broad each one is", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
    { .name = "BITE", .help = "a crack driven into each clap of the hands, gone by the room", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Power, .exponent = 1.1f },
    { .name = "LEVEL", .help = "the hands against the room, which moves half as far the other way; zero mutes the hands", .unit = ParamUnit::Decibels, .min = -12.0f, .max = 6.0f, .curve = ParamCurve::Linear, .points = g_clapLevel, .pointCount = 4 },
    { .name = "STEREO", .help = "how wide the hands sit", .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear },
};
} // namespace

Clap::Clap()
{
    applyTuning(); // lists no coefficients: the table changes nothing here
    setSampleRate (44100.0f);
    noise.seed (0x13579BDFu); // until the engine sets the rate
}

Clap::~Clap() = default;

const char* Clap::name() const
{
    return "VOD-CP";
}

const ParamInfo* Clap::paramInfos() const
{
    return g_knobs;
}

Knobs8 Clap::defaults() const
{
    return { 73, 64, 64, 71, 82, 32, 109, 48 };
}

void Clap::sizeDelay()
{
    delay.assign ((std::size_t) std::floor (0.12f * sampleRate) + 8, 0.0f);
    writeIndex = 0;
}

void Clap::setSampleRate (float newSampleRate)
{
    sampleRate = voice::safeRate (newSampleRate);
    tone.sampleRate = sampleRate;
    dc.setRate (sampleRate);
    noiseGain = voice::noiseGain (sampleRate);
    noise.seed (0x0F1E2D3Du);
    sizeDelay();
    tapA = 0.003 * sampleRate;
    tapB = 0.005 * sampleRate;
}

void Clap::trigger (const Knobs8& knobs, float newVelocity)
{
    const bool wasAudible = audible();
    const float sr = sampleRate;
    const auto byte = [&knobs] (unsigned i) { return std::min<int> (knobs[i], 127); };

    float f = voice::breakpoint (g_clapTone, (float) byte (0));
    if (pitchRatio != 1.0f)
        f = std::max (120.0f, std::min (16000.0f, pitchRatio * f));
    tone.set (std::min (f, 0.45f * sr), 1.0f / std::max (4.0f * std::pow (0.175f, (float) byte (4) / 127.0f), 0.05f));

    handCount = 1 + (unsigned) std::min (4, 5 * byte (2) / 128);
    const float spacingMs = 5.0f * std::pow (4.8f, (float) byte (3) / 127.0f);
    const auto spacing = (std::uint32_t) std::floor (spacingMs * 0.001f * sr);

    if (byte (6) == 0)
    {
        handLevel = 0.0f;
        roomLevel = 0.25f;
    }
    else
    {
        const float levelDb = voice::breakpoint (g_clapLevel, (float) byte (6));
        handLevel = std::pow (10.0f, levelDb / 20.0f);
        roomLevel = 0.25f * std::pow (10.0f, -levelDb / 40.0f);
    }

    velocity = voice::clamp01 (newVelocity);

    const float handFactor = std::exp (-1.0f / (0.0030400618f * sr));
    for (unsigned j = 0; j < hands.size(); ++j)
    {
        Burst& hand = hands[j];
        hand.envelope.attackStep = 1.0f / (0.0005f * sr);
        hand.envelope.setFactor (handFactor);
        hand.envelope.hold = 0;
        hand.start = j * spacing;
        hand.started = false;
    }
    const float roomMs = spacingMs * (float) (handCount - 1) + voice::breakpoint (g_clapDecay, (float) byte (1));
    room.envelope.attackStep = 1.0f / (0.002f * sr);
    room.envelope.setFactor (std::exp (-2.302585f / (std::max (roomMs, 0.2f) * 0.001f * sr)));
    room.envelope.hold = 0;
    room.start = 0;
    room.started = false;

    biteAmount = 24.0f * std::pow ((float) byte (5) / 127.0f, 1.1f);
    bite = 1.0f;
    biteFactor = std::exp (-1.0f / (0.006f * sr));
    biteEpsilon = (1.0f - biteFactor) * 0.0001f;

    spread = 9.0f * (float) byte (7) / 127.0f;
    sideLevel = 0.3f * (float) byte (7) / 127.0f;

    if (! wasAudible)
    {
        noise.restart();
        tone.clear();
        dc.clear();
        std::fill (delay.begin(), delay.end(), 0.0f);
        writeIndex = 0;
    }

    tapA = 0.003 * sr;
    tapB = 0.005 * sr;
    sampleCount = 0;
}

bool Clap::audible() const
{
    for (unsigned j = 0; j < handCount; ++j)
        if (! hands[j].started || hands[j].envelope.active())
            return true;
    return ! room.started || room.envelope.active() || dc.ringing();
}

void Clap::silence()
{
    for (Burst& hand : hands)
        hand.envelope.cut (sampleRate);
    room.envelope.cut (sampleRate);
}

float Clap::readDelayed (double distance) const noexcept
{
    const std::size_t length = delay.size();
    if (length == 0)
        return 0.0f;
    double position = (double) writeIndex - distance;
    position -= std::floor (position / (double) length) * (double) length;
    auto i0 = (std::size_t) position;
    if (i0 >= length)
        i0 = 0;
    const std::size_t i1 = i0 + 1 < length ? i0 + 1 : 0;
    const float frac = (float) (position - std::floor (position));
    return delay[i0] + (delay[i1] - delay[i0]) * frac;
}

void Clap::render (float* left, float* right, unsigned frames)
{
    const double drift = std::exp2 (spread / 1200.0) - 1.0;
    const float handWeight = 1.0f / std::sqrt ((float) handCount);
    const std::size_t length = delay.size();
    const double longest = (double) length - 4.0;
    for (unsigned i = 0; i < frames; ++i)
    {
        for (unsigned j = 0; j < handCount; ++j)
        {
            Burst& hand = hands[j];
            if (! hand.started && sampleCount >= hand.start)
            {
                hand.envelope.start (velocity * handLevel * g_weight[j], 0);
                hand.started = true;
                bite = 1.0f;
            }
        }
        if (! room.started && sampleCount >= room.start)
        {
            room.envelope.start (velocity * roomLevel, 0);
            room.started = true;
        }
        ++sampleCount;

        float sum = 0.0f;
        for (unsigned j = 0; j < hands.size(); ++j)
        {
            const float level = hands[j].envelope.next();
            if (j < handCount)
                sum += level;
        }

        tone.process (noiseGain * noise.next());
        const float roomEnvelope = room.envelope.next();

        bite = std::max (0.0f, bite * biteFactor - biteEpsilon);
        const float a = bite * biteAmount / 24.0f;

        float y = tone.band * (roomEnvelope + sum * handWeight);
        if (a > 0.0001f)
            y += (0.25f * std::tanh (16.0f * y) - y) * a;

        float side = 0.0f;
        if (length > 0)
        {
            delay[writeIndex] = y;
            writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
            if (sideLevel > 0.0f)
            {
                side = sideLevel * (readDelayed (tapA) - readDelayed (tapB));
                tapA = std::min (tapA + drift, longest);
                tapB = std::max (tapB - drift, 1.0);
            }
        }

        const float mid = dc.process (voice::clampTo (outputGain * y, -1.0f, 1.0f));
        left[i] += mid + outputGain * side;
        right[i] += mid - outputGain * side;
    }
}
} // namespace vod
} // namespace engine
