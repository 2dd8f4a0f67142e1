#include "engine/machines/drums/Kick.h"

#include "engine/MachineFactory.h"
#include "engine/machines/drums/DrumPanels.h"
#include "engine/machines/drums/KickMath.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace kick
{
namespace
{
using namespace kickmath;

constexpr float kVelocity100 = 0.78740156f; // 100 of 127: unity gain

// Output gain of each body model's renderer (0 and the own-voice models 1).
constexpr float g_modelGain[10] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.966f, 3.63f, 0.625f, 1.14f };
constexpr float kMonoGain = 1.14f;

// The kinds of the engine slots' machines: CIRCUIT, VOD, PI.
constexpr std::uint16_t g_engineKinds[Kick::kEngines] = { 2001, 16, 64 };

constexpr std::uint8_t g_decayPanelParams[8] = { 3, 19, 20, 23, 21, 22, 22, 22 };
constexpr std::uint8_t g_pitchPanelParams[8] = { 1, 2, 24, 25, 26, 27, 28, 29 };

// The three presets that show the DECAY panel, laid over the defaults with MONO.
struct DecayPreset
{
    const char* name;
    std::uint8_t pitch, curve, length, body, color, drive, tone, punch, bite, fall, tail, rise;
};
constexpr DecayPreset g_decayPresets[3] = {
    { "BOOMY SOFT KICK", 46, 30, 100, 100, 25, 80, 30, 48, 44, 63, 48, 64 },
    { "DEEP SHORT THUD KICK", 51, 20, 42, 95, 0, 20, 64, 46, 10, 87, 32, 64 },
    { "SLOW KICK", 52, 40, 75, 90, 0, 72, 100, 98, 44, 100, 57, 112 },
};

std::uint8_t byteOf (const Wide& wide, unsigned i) noexcept
{
    return wide[i] > 127 ? 127 : wide[i];
}

float unit (const Wide& wide, unsigned i) noexcept
{
    return byteOf (wide, i) / 127.0f;
}

std::uint8_t knobByte (float x) noexcept
{
    return (std::uint8_t) std::lround (clamp01 (x) * 127.0f);
}

// A bipolar knob: 64 is 0, 127 is +1, 0 is -1.
float toneOf (std::uint8_t v) noexcept
{
    v = v > 127 ? 127 : v;
    return v >= 65 ? (v - 64) / 63.0f : (v - 64) / 64.0f;
}

// The knob 0..127 whose value on the record is nearest to x, the lowest on ties.
std::uint8_t nearestKnob (const ParamInfo& info, float x) noexcept
{
    std::uint8_t best = 0;
    float bestDistance = -1.0f;
    for (unsigned j = 0; j < 128; ++j)
    {
        const float d = std::fabs (format::physical (info, (std::uint8_t) j) - x);
        if (bestDistance < 0.0f || d < bestDistance)
        {
            bestDistance = d;
            best = (std::uint8_t) j;
        }
    }
    return best;
}

const ParamInfo& pitchKnob()
{
    return bodyPanel()[1];
}

const ParamInfo& lengthKnob()
{
    return bodyPanel()[3];
}

const ParamInfo& attackDecayKnob()
{
    return attackPanel()[3];
}

// The seeded draws of the randomiser and the free variation.
std::uint32_t lowBias (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    return x;
}

float unitOf (std::uint32_t x) noexcept
{
    return (float) ((x >> 8) ^ (x >> 24)) * (1.0f / 16777216.0f);
}

// The shape of an engine slot: the fall only, starting 10 ms in.
kickdecay::Shape slotShape (const Kick::Hit& hit, float rate) noexcept
{
    kickdecay::Shape s;
    if (hit.noTail || hit.tail != 0.0f)
    {
        s.on = true;
        s.fallStart = (std::uint32_t) std::lround (0.01f * rate);
        s.fallLength = std::max (8.0f, hit.fall * rate);
        s.fallSmooth = std::min (0.25f, 0.005f * rate / s.fallLength);
        s.noTail = hit.noTail;
        s.tail = hit.noTail ? -60.0f : hit.tail;
        s.tailGain = hit.noTail ? 0.0f : std::pow (10.0f, hit.tail / 20.0f);
    }
    return s;
}

float softLimit (float out) noexcept
{
    if (! std::isfinite (out))
        return 0.0f;
    const float a = std::fabs (out);
    if (a <= 0.75f)
        return out;
    // The excess is capped so that the curve stays below 1 in float arithmetic.
    const float e = std::min (a - 0.75f, 1e4f);
    const float limited = 0.75f + 0.25f * e / (e + 0.25f);
    return out < 0.0f ? -limited : limited;
}
} // namespace

// --- the MONO adaptor

monolith::Params monoParamsOf (const Wide& wide) noexcept
{
    monolith::Spec s {};
    s[1] = unit (wide, 2);
    s[2] = 1.0f - unit (wide, 13);
    s[3] = unit (wide, 5);
    s[4] = unit (wide, 12);
    s[5] = 0.5f - 0.5f * toneOf (wide[7]);
    s[6] = unit (wide, 14);
    const std::uint8_t body = byteOf (wide, 4);
    s[7] = body < 96 ? body / 95.0f : (body - 96) / 31.0f;
    s[8] = unit (wide, 15);
    s[9] = 1.0f;
    s[10] = (float) (byteOf (wide, 17) ^ 64) / 127.0f;
    s[11] = unit (wide, 6);
    s[12] = (float) (byteOf (wide, 18) ^ 64) / 127.0f;
    s[13] = unit (wide, 9);
    s[14] = unit (wide, 10);
    const bool loud = body > 95;

    const unsigned number = byteOf (wide, 16) ^ 64u;
    const monolith::Settings settings = number >= 1 && number <= 41 ? monolith::preset (number - 1).settings : monolith::Settings {};
    monolith::Params p = monolith::paramsOfSpec (s, loud, settings);

    p.tune = format::physical (pitchKnob(), wide[1]);
    // The KICK's LENGTH is the whole hit: the engine's hard length plus its fade.
    const float b = format::physical (lengthKnob(), wide[3]);
    const monolith::Range& f = monolith::lengthFadeRange();
    const monolith::Range& r = monolith::range (monolith::SpecKnob::Length);
    const float c = std::min ((b - r.min - f.min) / ((f.max - f.min) + (r.max - r.min) / 0.9f), 1.0f);
    const float fade = monolith::valueOf (f, std::max (c, 0.0f) * 0.9f);
    p.lengthFade = fade;
    p.length = std::max (b - fade, 1.0f);
    p.clickLength = std::max (format::physical (attackDecayKnob(), wide[11]) * 0.5f, 1.0f);
    return p;
}

Wide monoWideOf (const monolith::Spec& spec, bool loud, unsigned presetNumber) noexcept
{
    Wide w;
    w.fill (64);
    w[0] = 120;
    w[8] = 27;
    const monolith::Params p = monolith::paramsOfSpec (spec, loud, monolith::Settings {});
    w[1] = nearestKnob (pitchKnob(), p.tune);
    w[2] = knobByte (spec[1]);
    w[3] = p.length > 0.0f ? nearestKnob (lengthKnob(), p.length + p.lengthFade) : 127;
    w[4] = loud ? (std::uint8_t) (std::lround (clamp01 (spec[7]) * 31.0f) + 96) : (std::uint8_t) std::lround (clamp01 (spec[7]) * 95.0f);
    w[5] = knobByte (spec[3]);
    w[6] = knobByte (spec[11]);
    w[9] = knobByte (spec[13]);
    w[10] = knobByte (spec[14]);
    w[12] = knobByte (spec[4]);
    w[14] = knobByte (spec[6]);
    w[15] = knobByte (spec[8]);
    w[13] = (std::uint8_t) std::lround ((1.0f - clamp01 (spec[2])) * 127.0f);
    const float h = 1.0f - 2.0f * clamp01 (spec[5]);
    w[7] = (std::uint8_t) (64 + std::lround (h * (h > 0.0f ? 63.0f : 64.0f)));
    w[11] = nearestKnob (attackDecayKnob(), 2.0f * p.clickLength);
    w[16] = (std::uint8_t) (std::min (presetNumber, 41u) ^ 64u);
    w[17] = (std::uint8_t) ((knobByte (spec[10]) & 127) ^ 64);
    w[18] = (std::uint8_t) ((knobByte (spec[12]) & 127) ^ 64);
    return w;
}

Wide monoPreset (unsigned index) noexcept
{
    const unsigned i = std::min (index, monolith::presetCount() - 1);
    const monolith::Preset& preset = monolith::preset (i);
    return monoWideOf (preset.spec, preset.toneDecay, i + 1);
}

// --- the machine

Kick::Kick()
{
    // The shared tables are built here, off the audio thread, if no one has yet.
    (void) bodyPanel();
    (void) attackPanel();
    (void) decayPanel();
    (void) pitchPanel();
    (void) faces (0);
    wide = Kick::wideDefaults();
    for (unsigned e = 0; e < kEngines; ++e)
        for (Slot& slot : slots[e])
            slot.machine = createMachine (g_engineKinds[e], 0);
    Kick::setSampleRate (48000.0f);
}

Kick::~Kick() = default;

const char* Kick::name() const
{
    return "KICK";
}

void Kick::setSampleRate (float newRate)
{
    rate = newRate > 8000.0f ? newRate : 8000.0f;
    for (Voice& v : voices)
        v.setSampleRate (rate);
    for (auto& engine : slots)
        for (Slot& slot : engine)
            if (slot.machine != nullptr)
                slot.machine->setSampleRate (rate);
    dcCoef = 1.0f - 50.265484f / rate; // 8 Hz
    mono.setSampleRate (rate);
    mono.setLevelDb (-6.0f);
}

bool Kick::audible() const
{
    for (const Voice& v : voices)
        if (v.active)
            return true;
    for (const auto& engine : slots)
        for (const Slot& slot : engine)
            if (slot.active)
                return true;
    if (mono.audible())
        return true;
    return mainDc[1] != 0.0f || mainDc[3] != 0.0f;
}

void Kick::silence()
{
    for (Voice& v : voices)
        if (v.active)
            v.fade (0.002f);
    fadeEngines (0.002f);
    mono.silence (0.002f);
}

const char* Kick::panelName (unsigned panel) const
{
    static const char* const names[4] = { "BODY", "ATTACK", "DECAY", "PITCH" };
    return panel < 4 ? names[panel] : "";
}

const ParamInfo* Kick::panelInfos (unsigned panel) const
{
    switch (panel)
    {
        case 1: return attackPanel();
        case 2: return decayPanel();
        case 3: return pitchPanel();
        default: return bodyPanel();
    }
}

const ParamInfo* Kick::panelInfosFor (unsigned panel, const Wide& wideValues) const
{
    const unsigned step = wideValues[0] < 114 ? (wideValues[0] * 9u) >> 7 : 8u;
    return faces (step) + kKnobsPerPanel * std::min (panel, 3u);
}

unsigned Kick::panelParam (unsigned panel, unsigned knob) const
{
    if (knob < kKnobsPerPanel && panel == 2)
        return g_decayPanelParams[knob];
    if (knob < kKnobsPerPanel && panel == 3)
        return g_pitchPanelParams[knob];
    return panel * kKnobsPerPanel + knob;
}

Wide Kick::wideDefaults() const
{
    Wide w;
    w.fill (64);
    static constexpr std::uint8_t head[16] = { 7, 59, 64, 67, 84, 43, 46, 64, 27, 66, 70, 60, 46, 44, 96, 64 };
    std::copy (std::begin (head), std::end (head), w.begin());
    return w;
}

Kick::Hit Kick::hitOf (const Wide& w, float velocity) noexcept
{
    Hit h;
    h.bodyModel = (std::uint8_t) bodyOfChoice (std::min ((byteOf (w, 0) * 9u) >> 7, 8u));
    h.attackModel = (std::uint8_t) std::min ((byteOf (w, 8) * 7u) >> 7, 6u);
    h.pitch = format::physical (pitchKnob(), w[1]);
    h.curve = unit (w, 2);
    h.length = format::physical (lengthKnob(), w[3]) * 0.001f;
    h.body = unit (w, 4);
    h.color = unit (w, 5);
    h.drive = unit (w, 6);
    h.tone = toneOf (w[7]);
    h.punch = unit (w, 9);
    h.attackTone = unit (w, 10);
    h.attackDecay = format::physical (attackDecayKnob(), w[11]) * 0.001f;
    h.knock = unit (w, 12);
    h.bite = unit (w, 13);
    h.cohere = unit (w, 14);
    h.shape = unit (w, 15);

    const float v = clamp01 (velocity);
    h.velocityGain = std::fabs (v - kVelocity100) < 0.0001f ? 1.0f : v / kVelocity100;

    const Decay d = decayOf (w);
    h.fall = d.fall;
    h.tail = d.tail;
    h.noTail = d.noTail;
    h.rise = d.rise;
    h.late = d.late;
    h.start = d.start;
    h.glide = w[24] == 64 ? 0.0f : glideSemitonesOf (w[24]);
    h.glideTime = glideMsOf (w[25]) * 0.001f;
    return h;
}

unsigned Kick::engineOf (unsigned model) noexcept
{
    switch (model)
    {
        case bodyCircuit: return 0;
        case bodyVod: return 1;
        case bodyPi: return 2;
        default: return 3;
    }
}

Knobs8 Kick::engineParams (unsigned engine, const Wide& w) const
{
    Knobs8 k;
    k.fill (64);
    if (engine >= kEngines || slots[engine][0].machine == nullptr)
        return k;
    const Machine& m = *slots[engine][0].machine;
    k = m.defaults();
    const ParamInfo* infos = m.paramInfos();
    if (infos == nullptr)
        return k;

    const float pitch = format::physical (pitchKnob(), w[1]);
    const float length = format::physical (lengthKnob(), w[3]);
    switch (engine)
    {
        case 0:
        {
            const std::uint8_t t = byteOf (w, 7);
            k[0] = nearestKnob (infos[0], pitch / 1.023f);
            k[1] = byteOf (w, 4);
            k[2] = byteOf (w, 9);
            k[3] = (std::uint8_t) std::lround (std::min (std::max (length / 600.0f, 0.2f), 1.0f) * byteOf (w, 2));
            k[4] = nearestKnob (infos[4], 0.9f * length);
            k[5] = byteOf (w, 13);
            k[6] = (std::uint8_t) (t <= 64 ? ((t * 63) >> 6) + 32 : (t * 32 - 2048) / 63 + 95);
            k[7] = byteOf (w, 6);
            break;
        }
        case 1:
            k[0] = nearestKnob (infos[0], pitch);
            k[1] = nearestKnob (infos[1], 0.6f * length);
            k[2] = byteOf (w, 2);
            k[3] = nearestKnob (infos[3], format::physical (attackDecayKnob(), w[11]));
            k[4] = byteOf (w, 4);
            k[5] = byteOf (w, 6);
            k[6] = byteOf (w, 9);
            k[7] = byteOf (w, 15);
            break;
        default:
            k[0] = nearestKnob (infos[0], pitch);
            k[1] = nearestKnob (infos[1], 0.5f * length);
            k[2] = byteOf (w, 5);
            k[3] = (std::uint8_t) (127 - byteOf (w, 7));
            k[4] = byteOf (w, 9);
            k[5] = byteOf (w, 10);
            k[6] = byteOf (w, 6);
            k[7] = byteOf (w, 15);
            break;
    }
    return k;
}

monolith::Params Kick::monoTuned (const Wide& w) const noexcept
{
    monolith::Params p = monoParamsOf (w);
    if (pitchRatio != 1.0f)
        p.tune *= pitchRatio;
    return p;
}

float Kick::engineDc (unsigned channel, float x) noexcept
{
    return blocked (mainDc, channel, x);
}

float Kick::blocked (std::array<float, 4>& state, unsigned channel, float x) const noexcept
{
    float& in = state[2 * channel];
    float& out = state[2 * channel + 1];
    float y = dcCoef * out + (x - in);
    if (std::fabs (y) < 1e-20f)
        y = 0.0f;
    in = x;
    out = y;
    if (x == 0.0f && std::fabs (y) < 1e-7f)
        in = out = 0.0f;
    return y;
}

void Kick::fadeEngines (float seconds)
{
    for (auto& engine : slots)
        for (Slot& slot : engine)
            if (slot.active && slot.fadeRate <= 0.0f)
                slot.fadeRate = 1.0f / std::max (1.0f, seconds * rate);
}

void Kick::drain (Slot& slot)
{
    // A stopped machine plays its tail into scratch, so that it starts its next
    // hit clean; bounded to 50 ms of audio.
    const unsigned limit = (unsigned) (0.05f * rate);
    for (unsigned done = 0; done < limit && slot.machine->audible(); done += kChunk)
    {
        drainLeft.fill (0.0f);
        drainRight.fill (0.0f);
        slot.machine->render (drainLeft.data(), drainRight.data(), kChunk);
    }
}

void Kick::stopSlot (Slot& slot, unsigned frame)
{
    slot.machine->silence();
    drain (slot);
    slot.active = false;
    slot.fadeLevel = 1.0f;
    slot.fadeRate = 0.0f;
    if (slot.shape.on)
    {
        // The slot's DC blocker state moves into the main blocker, so the mix
        // goes on without a step.
        const float g = kickdecay::gainAt (slot.shape, slot.counter);
        HandOver& h = handOvers[handOverCount++];
        h.frame = frame;
        for (unsigned i = 0; i < 4; ++i)
            h.dc[i] = g * slot.dc[i];
        slot.dc.fill (0.0f);
        slot.shape = kickdecay::Shape {};
    }
}

void Kick::triggerWide (const Wide& wideValues, float velocity)
{
    wide = wideValues;
    sinceTrigger = 0;
    lastVelocity = clamp01 (velocity);

    Hit hit = hitOf (wideValues, velocity);
    if (pitchRatio != 1.0f)
        hit.pitch *= pitchRatio;
    if (freeAmount > 0.0f)
    {
        hit.freeAmount = freeAmount;
        hit.freeSeed = freeSeed;
    }
    hit.attackAlone = attackAlone;
    lastHit = hit;

    if (hit.bodyModel == bodyMono)
    {
        for (Voice& v : voices)
            if (v.active)
                v.fade (0.004f);
        fadeEngines (0.004f);

        mono.scatter = hit.freeAmount;
        mono.seed = hit.freeSeed;

        kickdecay::Shape s;
        const std::uint32_t late = (std::uint32_t) std::lround (hit.late * rate);
        if (hit.noTail || hit.tail != 0.0f || hit.rise > 0.0f)
        {
            s.on = true;
            if (hit.rise > 0.0f)
            {
                s.riseLength = std::max (8.0f, hit.rise * rate);
                s.riseSmooth = std::min (0.25f, 0.005f * rate / s.riseLength);
                s.start = hit.start;
            }
            s.riseStart = late;
            s.fallStart = (std::uint32_t) std::lround (s.riseLength) + late + (std::uint32_t) std::lround (0.01f * rate);
            if (hit.noTail || hit.tail != 0.0f)
            {
                s.fallLength = std::max (8.0f, hit.fall * rate);
                s.fallSmooth = std::min (0.25f, 0.005f * rate / s.fallLength);
                s.noTail = hit.noTail;
                s.tail = hit.noTail ? -60.0f : hit.tail;
                s.tailGain = hit.noTail ? 0.0f : std::pow (10.0f, hit.tail / 20.0f);
            }
        }
        // A late start holds the body back whether or not the shape is on.
        s.delay = late;
        mono.shape = s;
        mono.glide = glideOf (wideValues, rate);

        float gain = hit.velocityGain;
        const unsigned number = byteOf (wideValues, 16) ^ 64u;
        if (number >= 1 && number <= 41)
        {
            const float trim = monolith::preset (number - 1).trimDb;
            if (trim != 0.0f)
                gain *= std::pow (10.0f, trim / 20.0f);
        }
        mono.trigger (monoTuned (wideValues), gain);
        return;
    }

    mono.silence (0.015f);

    const unsigned engine = engineOf (hit.bodyModel);
    if (engine >= kEngines)
    {
        fadeEngines (0.004f);
        if (voices[currentVoice].active)
        {
            voices[currentVoice].fade (0.004f);
            currentVoice ^= 1u;
        }
        voices[currentVoice].start (hit);
        return;
    }

    for (Voice& v : voices)
        if (v.active)
            v.fade (0.004f);
    fadeEngines (0.004f);

    if (slots[engine][currentSlot[engine]].active)
        currentSlot[engine] ^= 1u;
    Slot& slot = slots[engine][currentSlot[engine]];

    bool anyActive = false;
    for (const auto& e : slots)
        for (const Slot& s : e)
            anyActive = anyActive || s.active;
    if (! anyActive && ! mono.audible())
        mainDc.fill (0.0f);

    if (slot.machine == nullptr)
        return;
    slot.machine->silence();
    drain (slot);
    slot.machine->setNoteOffset (noteOffset);
    slot.machine->setFree (freeAmount, freeSeed);
    slot.machine->trigger (engineParams (engine, wideValues), velocity);

    slot.active = true;
    slot.position = kChunk;
    slot.counter = 0;
    slot.length = (std::uint32_t) std::max (0.0f, hit.length * rate);
    slot.fadeStart = slot.length * 3 / 4;
    slot.gain = g_modelGain[hit.bodyModel];
    slot.dc.fill (0.0f);
    slot.fadeLevel = 1.0f;
    slot.fadeRate = 0.0f;
    slot.shape = slotShape (hit, rate);
}

void Kick::setWideParamsWhileSounding (const Wide& wideValues)
{
    wide = wideValues;
    voices[currentVoice].live (toneOf (wideValues[7]), unit (wideValues, 5), unit (wideValues, 6));
    if (wideValues[0] >= 114)
        mono.setParams (monoTuned (wideValues));
}

void Kick::render (float* left, float* right, unsigned frames)
{
    bool anySlot = false;
    for (const auto& engine : slots)
        for (const Slot& slot : engine)
            anySlot = anySlot || slot.active;
    if (! voices[0].active && ! voices[1].active && ! anySlot && ! mono.audible() && mainDc[1] == 0.0f && mainDc[3] == 0.0f)
    {
        sinceTrigger += frames;
        levelFollower = 0.0f;
        return;
    }

    float peak = 0.0f;
    for (unsigned offset = 0; offset < frames;)
    {
        const unsigned n = std::min (kChunk, frames - offset);
        std::fill_n (mixLeft.begin(), n, 0.0f);
        std::fill_n (mixRight.begin(), n, 0.0f);
        handOverCount = 0;
        bool shaped = false;

        for (auto& engine : slots)
        {
            for (Slot& slot : engine)
            {
                if (! slot.active || slot.machine == nullptr)
                    continue;
                for (unsigned i = 0; i < n; ++i)
                {
                    if (slot.position >= kChunk)
                    {
                        const bool faded = slot.fadeRate > 0.0f && slot.fadeLevel <= 0.0f;
                        if (! slot.machine->audible() || faded || slot.counter >= slot.length)
                        {
                            stopSlot (slot, i);
                            break;
                        }
                        slot.left.fill (0.0f);
                        slot.right.fill (0.0f);
                        slot.machine->render (slot.left.data(), slot.right.data(), kChunk);
                        slot.position = 0;
                    }

                    float gain = slot.gain;
                    if (slot.counter >= slot.fadeStart)
                    {
                        const float span = std::max (1.0f, (float) (slot.length - slot.fadeStart));
                        const float g = std::max (0.0f, 1.0f - (float) (slot.counter - slot.fadeStart) / span);
                        gain *= smoothstep (g);
                    }
                    if (slot.fadeRate > 0.0f)
                    {
                        slot.fadeLevel = std::max (0.0f, slot.fadeLevel - slot.fadeRate);
                        gain *= smoothstep (slot.fadeLevel);
                    }
                    const float l = slot.left[slot.position] * gain;
                    const float r = slot.right[slot.position] * gain;
                    ++slot.position;

                    if (! slot.shape.on)
                    {
                        mixLeft[i] += l;
                        mixRight[i] += r;
                    }
                    else
                    {
                        if (! shaped)
                        {
                            shapedLeft.fill (0.0f);
                            shapedRight.fill (0.0f);
                            shaped = true;
                        }
                        const float g = kickdecay::gainAt (slot.shape, slot.counter);
                        shapedLeft[i] += blocked (slot.dc, 0, l) * g;
                        shapedRight[i] += blocked (slot.dc, 1, r) * g;
                    }
                    ++slot.counter;
                }
            }
        }

        if (mono.audible())
        {
            std::fill_n (monoLeft.begin(), n, 0.0f);
            std::fill_n (monoRight.begin(), n, 0.0f);
            mono.render (monoLeft.data(), monoRight.data(), n);
            for (unsigned i = 0; i < n; ++i)
            {
                mixLeft[i] += kMonoGain * monoLeft[i];
                mixRight[i] += kMonoGain * monoRight[i];
            }
        }

        for (unsigned i = 0; i < n; ++i)
        {
            const float v = voices[0].next() + voices[1].next();
            for (unsigned h = 0; h < handOverCount; ++h)
                if (handOvers[h].frame == i)
                    for (unsigned j = 0; j < 4; ++j)
                        mainDc[j] += handOvers[h].dc[j];

            float outLeft = engineDc (0, mixLeft[i]) + v;
            float outRight = engineDc (1, mixRight[i]) + v;
            if (shaped)
            {
                outLeft += shapedLeft[i];
                outRight += shapedRight[i];
            }
            outLeft = softLimit (outLeft);
            outRight = softLimit (outRight);
            left[offset + i] += outLeft;
            right[offset + i] += outRight;
            peak = std::max (peak, std::fabs (outLeft + outRight) * 0.5f);
        }
        offset += n;
    }

    levelFollower = std::max (peak, levelFollower * std::exp (-(float) frames / (0.05f * rate)));
    sinceTrigger += frames;
}

// --- presets, randomiser, leans, view

unsigned Kick::factoryPresetCount() const
{
    return monolith::presetCount() + 3;
}

const char* Kick::factoryPresetName (unsigned index) const
{
    if (index < monolith::presetCount())
        return monolith::preset (index).name;
    return g_decayPresets[std::min (index - monolith::presetCount(), 2u)].name;
}

Wide Kick::factoryPreset (unsigned index) const
{
    if (index < monolith::presetCount())
        return monoPreset (index);
    const DecayPreset& p = g_decayPresets[std::min (index - monolith::presetCount(), 2u)];
    Wide w = wideDefaults();
    w[0] = 120;
    w[1] = p.pitch;
    w[2] = p.curve;
    w[3] = p.length;
    w[4] = p.body;
    w[5] = p.color;
    w[6] = p.drive;
    w[7] = p.tone;
    w[9] = p.punch;
    w[13] = p.bite;
    w[19] = p.fall;
    w[20] = p.tail;
    w[23] = p.rise;
    return w;
}

bool Kick::randomiseWide (unsigned seed, Wide& out) const
{
    const std::uint32_t s = seed;
    const std::uint32_t b = s * 64u + s / 4u;
    auto u = [s, b] (std::uint32_t k) { return unitOf (lowBias (s ^ (b - (1640504064u + k)))); };
    auto tri = [&u] (std::uint32_t j, std::uint32_t k) { return u (j) + u (k) - 1.0f; };
    auto store = [&out] (unsigned i, float v) { out[i] = knobByte (v); };

    const Wide defaults = wideDefaults();
    out.fill (64);
    for (unsigned i : { 1u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 14u })
        out[i] = defaults[i];
    out[2] = 64;

    // Body model, weighted towards the plainer kicks.
    static constexpr float bodyBounds[9] = { 0.24f, 0.44f, 0.53f, 0.62f, 0.70f, 0.84f, 0.93f, 1.00f, 1.12f };
    const float bodyDraw = u (43) * 1.12f;
    unsigned bodyStep = 8;
    for (unsigned i = 0; i < 9; ++i)
        if (bodyDraw <= bodyBounds[i])
        {
            bodyStep = i;
            break;
        }
    out[0] = (std::uint8_t) ((bodyStep * 932096u + 466048u) >> 16);

    static constexpr float attackBounds[6] = { 0.18f, 0.38f, 0.54f, 0.70f, 0.82f, 0.92f };
    const float attackDraw = u (42);
    unsigned attackStep = 6;
    for (unsigned i = 0; i < 6; ++i)
        if (attackDraw <= attackBounds[i])
        {
            attackStep = i;
            break;
        }
    out[8] = (std::uint8_t) ((attackStep * 1198464u + 599232u) >> 16);

    // PITCH and LENGTH move around the sounding kick within musical bounds.
    auto knobWithin = [] (const ParamInfo& info, float value, float lo, float hi)
    {
        int k = (int) std::lround (127.0f * std::log (value / info.min) / std::log (info.max / info.min));
        k = std::clamp (k, 0, 127);
        while (k < 127 && format::physical (info, (std::uint8_t) k) < lo)
            ++k;
        while (k > 0 && format::physical (info, (std::uint8_t) k) > hi)
            --k;
        return (std::uint8_t) k;
    };
    const float pitch = std::clamp (format::physical (pitchKnob(), wide[1]), 40.0f, 65.0f);
    const float newPitch = std::clamp (pitch * std::exp (tri (40, 41) * 0.14440566f), 40.0f, 65.0f);
    out[1] = knobWithin (pitchKnob(), newPitch, 40.0f, 65.0f);
    const float length = format::physical (lengthKnob(), wide[3]) * std::pow (1.35f, tri (38, 39));
    out[3] = knobWithin (lengthKnob(), std::clamp (length, 180.0f, 900.0f), 180.0f, 900.0f);

    store (2, bodyStep == 0 ? 0.45f + 0.15f * tri (36, 37) : 0.5f + 0.35f * tri (36, 37));
    store (4, 0.62f + 0.3f * tri (34, 35));

    store (9, 0.5f + 0.35f * tri (24, 25));
    store (7, 0.47f + 0.2f * tri (28, 29));
    store (14, 0.72f + 0.3f * tri (16, 17));
    store (12, 0.38f + 0.35f * tri (18, 19));
    store (11, 0.48f + 0.3f * tri (20, 21));
    store (10, 0.5f + 0.4f * tri (22, 23));
    // Colour, drive and bite together are kept from all being high at once.
    float color = clamp01 (0.36f + 0.35f * tri (32, 33));
    float drive = clamp01 (0.32f + 0.3f * tri (30, 31));
    const float bite = clamp01 (0.38f + 0.35f * tri (26, 27));
    const float excess = color + drive + bite - 1.7f;
    if (excess > 0.0f)
    {
        color -= 0.5f * excess;
        drive -= 0.5f * excess;
    }
    store (5, color);
    store (6, drive);
    store (13, bite);
    store (15, u (15));

    if (bodyStep == 8)
    {
        store (2, u (14));
        store (5, u (13));
        store (10, u (9));
        store (9, u (10));
        store (7, u (11));
        store (6, u (12));
        store (15, u (5));
        store (14, u (6));
        store (13, u (7));
        store (12, u (8));
        out[11] = nearestKnob (attackDecayKnob(), 2.0f * monolith::valueOf (monolith::range (monolith::SpecKnob::ClickLength), u (4)));
        out[17] = (std::uint8_t) (knobByte (u (3)) ^ 64);
        out[18] = (std::uint8_t) (knobByte (u (2)) ^ 64);
        out[16] = 64;
        if (u (1) < 0.5f)
            out[4] = (std::uint8_t) (std::lround (u (0) * 31.0f) + 96);
        else
        {
            const monolith::Range& decay = monolith::range (monolith::SpecKnob::Decay);
            const float lengthMs = format::physical (lengthKnob(), out[3]);
            const float h = clamp01 (monolith::knobOf (decay, std::max (0.25f * lengthMs, decay.min)));
            out[4] = (std::uint8_t) std::lround ((h + (1.0f - h) * u (0)) * 95.0f);
        }

        // Take the front's sweeps down until the body has landed well before
        // the middle of the hit.
        for (int pass = 0; pass < 24; ++pass)
        {
            const monolith::Params p = monoParamsOf (out);
            const float t = std::min (0.45f * format::physical (lengthKnob(), out[3]), 150.0f) * 0.001f;
            const float left = p.punch * std::exp (-t / (p.punchTime * 0.001f)) + p.drop * std::exp (-t / (p.dropTime * 0.001f));
            if (0.02f * p.tune > left)
                break;
            out[5] = (std::uint8_t) ((out[5] * 3) >> 2);
            out[12] = (std::uint8_t) ((out[12] * 3) >> 2);
            out[13] = (std::uint8_t) std::min (out[13] + 8, 127);
        }
    }
    return true;
}

energy::Lean Kick::energyLean (unsigned index) const
{
    auto lean = [] (float low, float high, float floor = 0.0f)
    {
        energy::Lean l;
        l.low = low;
        l.high = high;
        l.floor = floor;
        return l;
    };
    switch (index)
    {
        case 2: return lean (0.0f, 0.15f);
        case 3: return lean (0.10f, -0.12f, 0.08f);
        case 5: return lean (-0.35f, 0.35f);
        case 6: return lean (-0.40f, 0.45f);
        case 7: return lean (-0.25f, 0.0f);
        case 9: return lean (-0.30f, 0.30f);
        case 13: return lean (-0.40f, 0.45f);
        case 4:
        case 10:
        case 11:
        case 12:
        case 14:
        case 15: return Machine::energyLean (index);
        default: return {};
    }
}

bool Kick::voiceView (VoiceView& view) const
{
    const bool sounding = audible();
    view.sounding = sounding ? 1u : 0u;
    view.note = note;
    view.velocity = lastVelocity;
    view.age = (float) ((double) sinceTrigger / rate);
    view.pitch = (float) note;
    view.level = sounding ? std::min (levelFollower, 1.0f) : 0.0f;
    view.stage = ! sounding ? 0 : ((double) sinceTrigger < 0.01 * rate ? 1 : 2);
    view.values.fill (0.0f);
    view.values[0] = (float) lastHit.bodyModel;
    view.values[1] = levelFollower;
    view.values[2] = lastHit.length;
    view.values[3] = lastHit.pitch;
    view.filled = 1;
    return true;
}
} // namespace kick
} // namespace engine
