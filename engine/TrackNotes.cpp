// Starting sounds: the slot a note takes, its pitch (by the machine's tuning, a
// semitone offset or resampling at a speed ratio), its velocity level and
// brightness, the wide parameters it starts with, and hushes and chokes.

#include "engine/Prepared.h"
#include "engine/Track.h"
#include "engine/core_tuning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine
{
namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kNeutralVelocity = 100.0f / 127.0f;
} // namespace

void Track::Varispeed::begin (float newRatio) noexcept
{
    ratio = newRatio;
    readPhase = 0.0;
    std::fill (std::begin (historyL), std::end (historyL), 0.0f);
    std::fill (std::begin (historyR), std::end (historyR), 0.0f);
    readIndex = 64;
    std::fill (std::begin (aaState), std::end (aaState), 0.0f);
    aaCoef = newRatio > 1.0f ? (float) (1.0 - std::exp (-kTwoPi * 0.42 / newRatio)) : 1.0f;
}

void Track::startTrigger (std::int16_t note) noexcept
{
    trigPosition = position;
    triggered = 1;
    trigAudioLfos();
    if (trigBoard != nullptr && index < TrigBoard::kTracks)
    {
        trigBoard->trigAt[index] = position;
        trigBoard->trigMarked[index] = 1;
        if (skipNoteBoard == 0)
        {
            trigBoard->noteTrigAt[index] = position;
            trigBoard->noteTrigMarked[index] = 1;
        }
        trigBoard->gateFrom[index] = trigPosition;
        trigBoard->gateBeats[index] = -1.0f;
    }
    gateEnd = -1.0f;
    trigNote = note;
}

unsigned Track::claimSlot (bool keepOthers) noexcept
{
    const Machine* m = currentMachine();
    if (m != nullptr && (m->ownsVoices() || m->oneInstance()))
        return current;
    if (! keepOthers)
        for (auto& s : slots)
            if (s != nullptr && s->audible())
                s->silence();
    const unsigned count = std::clamp (slotCount, 1u, kSlots);
    for (unsigned k = 0; k < count; ++k)
    {
        const unsigned s = (current + k) % count;
        if (slots[s] != nullptr && ! slots[s]->audible())
            return s;
    }
    return (current + 1) % count;
}

void Track::trigAudioLfos() noexcept
{
    for (auto& runner : audioRunners)
        runner.ramp = 0.0f;
}

void Track::triggerNote (std::int16_t note, float velocity, float newLockWeight, float gateScale, bool keepOthers) noexcept
{
    int interval = (int) note - (int) base;
    base = (std::uint8_t) std::clamp<int> (note, 0, 127);
    if (slots[current] == nullptr)
        return;

    startTrigger (note);
    resetHeld();
    const unsigned s = claimSlot (keepOthers);
    Machine* m = slots[s].get();
    if (m == nullptr)
        return;
    current = s;

    slotNotes[s] = note;
    slotRelease[s] = -1.0;
    const bool legato = m->audible();
    beginTone (s, velocity, legato);

    m->setNote (base);
    lastNote = base;

    float devNote = 0.0f, devPrev = 0.0f;
    if (const float* table = tuning::current())
    {
        devNote = table[std::clamp<int> (note, 0, 127)];
        devPrev = table[std::clamp<int> (note - interval, 0, 127)];
    }
    interval = std::clamp (interval, -36, 36);

    bool handed = false;
    if (pitch == 1 && ! m->tunesItself() && m->tunedByNote())
    {
        m->setNoteOffset (pitchNow + centsNow / 100.0f + (devNote - devPrev) / 100.0f + (float) interval);
        handed = true;
    }
    else
    {
        m->setNoteOffset (0.0f);
    }
    const float ratio = handed || m->tunesItself() || m->oneInstance()
                            ? 1.0f
                            : std::exp2 ((pitchNow + centsNow / 100.0f + (float) interval) / 12.0f);
    varispeed[s].begin (ratio);

    m->setHeldKeys (heldKeys);
    m->setGateScale (gateScale);

    if (newLockWeight != lockWeight)
    {
        lockWeight = newLockWeight;
        if (locksActive != 0)
            pushParamsToSoundingMachines();
    }

    // Voice locks shape this one note: merged over the step locks for the call.
    const std::uint8_t kind = m->voiceLocksFor (params);
    const bool merge = kind <= 1 && voiceLocksActive != 0;
    const Locks savedLocks = locks;
    const std::uint8_t savedActive = locksActive;
    WideSet voiceLocked;
    if (merge)
    {
        for (unsigned j = 0; j < kWideParams; ++j)
            if (voiceLocks[j] >= 0)
            {
                locks[j] = voiceLocks[j];
                locksActive = 1;
                voiceLocked.set (j);
            }
        if (kind == 0)
        {
            slotVoiceLocks[s] = voiceLocks;
            slotVoiceLockMask |= 1u << s;
        }
    }
    else if (kind != 1)
    {
        slotVoiceLocks[s].fill (-1);
        slotVoiceLockMask &= ~(1u << s);
    }

    Locks targets = locks;
    Wide baseValues;
    if (locksActive != 0)
    {
        const Wide withLocks = effectiveWide (true);
        for (unsigned j = 0; j < kWideParams; ++j)
            if (targets[j] >= 0)
                targets[j] = withLocks[j];
        baseValues = effectiveWide (false);
    }
    else
    {
        baseValues = effectiveWide (true);
    }

    m->moving = movingParams();
    if (preparedStore != nullptr)
        triggeredParams = prepared::resolve (baseValues, *preparedStore, index, note, targets, locksActive != 0, newLockWeight);
    else
    {
        triggeredParams = baseValues;
        if (locksActive != 0)
            prepared::blendLocks (triggeredParams, targets, newLockWeight);
    }

    if (merge)
    {
        locks = savedLocks;
        locksActive = savedActive;
    }
    if (kind == 1)
        m->holdNextVoice (voiceLocked);

    freeMachine (current);
    m->triggerWide (triggeredParams, velocity);
}

void Track::trigger (float velocity) noexcept
{
    if (slots[current] == nullptr)
        return;
    startTrigger (-1);
    resetHeld();
    const unsigned s = claimSlot (false);
    Machine* m = slots[s].get();
    if (m == nullptr)
        return;
    current = s;

    slotNotes[s] = base;
    slotRelease[s] = -1.0;
    slotVoiceLocks[s].fill (-1);
    slotVoiceLockMask &= ~(1u << s);
    const bool legato = m->audible();
    m->setNote (base);

    bool handed = false;
    if (pitch == 1 && ! m->tunesItself() && m->tunedByNote())
    {
        m->setNoteOffset (pitchNow + centsNow / 100.0f);
        handed = true;
    }
    else
    {
        m->setNoteOffset (0.0f);
    }
    const float ratio = handed || m->tunesItself() || m->oneInstance() ? 1.0f : std::exp2 ((pitchNow + centsNow / 100.0f) / 12.0f);
    varispeed[s].begin (ratio);
    beginTone (s, velocity, legato);

    m->moving = movingParams();
    freeMachine (s);
    m->triggerWide (effectiveWide (true), velocity);
}

bool Track::tuneMachine (unsigned slot, float extra) noexcept
{
    if (slot >= kSlots || slots[slot] == nullptr)
        return false;
    const Machine* m = currentMachine();
    if (pitch == 1 && m != nullptr && ! m->tunesItself() && m->tunedByNote())
    {
        slots[slot]->setNoteOffset (pitchNow + centsNow / 100.0f + extra);
        return true;
    }
    slots[slot]->setNoteOffset (0.0f);
    return false;
}

void Track::resetTone (SlotEnv& env) noexcept
{
    env.lowL = env.lowR = 0.0f;
    env.midPower = env.slopePower = 0.0f;
    env.lastMid = 0.0f;
    env.counter = 0;
    env.coef = env.coefTarget = (float) (1.0 - std::exp (-kTwoPi * 1400.0 / env.rate));
}

void Track::beginTone (unsigned slot, float velocity, bool legato) noexcept
{
    if (slot >= kSlots)
        return;
    SlotEnv& env = slotEnv[slot];
    env.rate = std::max (sampleRate, 8000.0f);
    env.coefSmooth = (float) (1.0 - std::exp (-1.0 / (0.004 * env.rate)));
    env.gainSmooth = (float) (1.0 - std::exp (-1.0 / (0.003 * env.rate)));
    env.powerSmooth = (float) (1.0 - std::exp (-1.0 / (0.025 * env.rate)));

    float gain = 1.0f;
    const Machine* m = slots[slot].get();
    if (m == nullptr || ! m->velocityShapesTone())
    {
        // 100 of 127 is neutral: full velocity about +3 dB, zero about -11 dB.
        const float d = std::clamp (velocity, 0.0f, 1.0f) - kNeutralVelocity;
        gain = std::fabs (d) < 0.0001f ? 1.0f : std::pow (10.0f, d * 14.0f / 20.0f);
    }
    env.gainTarget = gain;
    if (! legato)
    {
        env.gain = gain;
        resetTone (env);
    }
    slotHushing[slot] = 0;
    slotHushGain[slot] = 1.0f;
    slotChoked[slot] = 0;
}

void Track::freeMachine (unsigned slot) noexcept
{
    if (slot >= kSlots)
        return;
    if (Machine* m = slots[slot].get(); m != nullptr && m->takesFree())
        m->setFree (free * 0.01f, freeSeed);
}

void Track::hushSounding (float bars, float beatsPerBar) noexcept
{
    const double samples = std::max (bars, 0.25f) * std::max (beatsPerBar, 0.25f) * 60.0 / std::max (tempo, 20.0) * sampleRate;
    hushStep = (float) (1.0 / std::max (samples, 1.0));
    hushIsChoke = 0;
    for (unsigned k = 0; k < kSlots; ++k)
        if (const Machine* m = slots[k].get(); m != nullptr && (m->audible() || m->continuous()))
        {
            slotHushing[k] = 1;
            slotHushGain[k] = 1.0f;
        }
}

void Track::choke (float seconds) noexcept
{
    release();
    const double samples = std::max ((double) seconds * sampleRate, 1.0);
    hushStep = (float) (1.0 / samples);
    hushIsChoke = 1;
    for (unsigned k = 0; k < kSlots; ++k)
        if (const Machine* m = slots[k].get(); m != nullptr && (m->audible() || m->continuous()))
        {
            slotHushing[k] = 1;
            slotHushGain[k] = 1.0f;
            slotChoked[k] = 0;
        }
}

bool Track::hushing() const noexcept
{
    return std::any_of (std::begin (slotHushing), std::end (slotHushing), [] (std::uint8_t h) { return h != 0; });
}

void Track::setTuneCents (float cents, bool immediate) noexcept
{
    cents = std::clamp (cents, -100.0f, 100.0f);
    if (immediate || fadeOnChange == 0)
    {
        centsNow = centsTarget = cents;
        centsRate = 0.0f;
        return;
    }
    if (cents != centsTarget)
    {
        centsTarget = cents;
        centsRate = (cents - centsNow) / std::max (0.02f * sampleRate, 1.0f);
    }
}

void Track::pitchPoint (float semitones, double samples) noexcept
{
    pitchTarget = semitones;
    if (samples < 1.0)
    {
        pitchNow = semitones;
        pitchRate = 0.0f;
        return;
    }
    pitchRate = (float) ((semitones - pitchNow) / samples);
    if (pitchRate == 0.0f)
        pitchNow = semitones;
}

void Track::advancePitch (std::uint32_t samples) noexcept
{
    const auto glide = [samples] (float& now, float target, float& rate) {
        if (rate == 0.0f)
            return;
        now += (float) samples * rate;
        if ((rate > 0.0f && now >= target) || (rate < 0.0f && now <= target))
        {
            now = target;
            rate = 0.0f;
        }
    };
    glide (pitchNow, pitchTarget, pitchRate);
    glide (centsNow, centsTarget, centsRate);
}
} // namespace engine
