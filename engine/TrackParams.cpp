// The track's parameters: base values, step locks, voice locks, movements and
// leans combined into the effective values that reach the machines; the macro
// setters; mute, solo and heard.

#include "engine/Track.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace sound
{
const float g_span[4] = { 0.30f, 0.22f, 0.22f, 0.28f };
}

namespace
{
// Byte of a value in 0..1: truncated after adding a half, inside 0..127.
std::uint8_t leanByte (double x) noexcept
{
    return (std::uint8_t) std::clamp (x * 127.0 + 0.5, 0.0, 127.0);
}

// The six lean curves at a = |macro| (0..1); curve 0 and any above 5 are linear.
std::array<double, 6> curveFactors (double a) noexcept
{
    return { a, a * a, 1.0 - (1.0 - a) * (1.0 - a), a * a * (3.0 - 2.0 * a), (std::exp (3.0 * a) - 1.0) / 19.085537,
             a < 0.5 ? 0.0 : (a - 0.5) * 2.0 };
}

void applyLean (std::uint8_t& value, const energy::Lean& lean, bool up, const std::array<double, 6>& f) noexcept
{
    if (lean.none())
        return;
    double x = value / 127.0;
    if (x <= 0.0005 && lean.keepZero != 0)
        return;
    const std::uint8_t curve = up ? lean.highCurve : lean.lowCurve;
    const double g = f[curve <= 5 ? curve : 0] * (up ? lean.high : lean.low);
    if (g > 0.0)
        x += g * (std::max ((double) lean.ceiling, x) - x);
    else if (g < 0.0)
        x += g * (x - std::min ((double) lean.floor, x));
    value = leanByte (x);
}

bool anyLocked (const Locks& lockSet) noexcept
{
    return std::any_of (lockSet.begin(), lockSet.end(), [] (std::int16_t v) { return v >= 0; });
}
} // namespace

unsigned Track::knobCount() const noexcept
{
    return panelCount() * kKnobsPerPanel;
}

unsigned Track::lockableCount() const noexcept
{
    const Machine* m = currentMachine();
    if (m == nullptr)
        return 0;
    const unsigned base = m->stateBase();
    const unsigned room = base > kWideParams ? 0u : kWideParams - base;
    return std::min ({ room, m->stateParams(), m->lockableStateParams() });
}

void Track::setParam (unsigned index, std::uint8_t value) noexcept
{
    if (index < kWideParams)
        params[index] = value;
}

void Track::applyLocks (const Locks& newLocks) noexcept
{
    locks = newLocks;
    locksActive = anyLocked (locks) ? 1 : 0;
    pushParamsToSoundingMachines();
}

void Track::releaseLocks() noexcept
{
    locks.fill (-1);
    locksActive = 0;
    stepEnergy = 0.0f;
    stepSoundOffset = 0.0f;
    pushParamsToSoundingMachines();
}

void Track::setVoiceLocks (const VoiceLocks& entries) noexcept
{
    voiceLocks.fill (-1);
    voiceLocksActive = 0;
    for (const VoiceLock& e : entries)
    {
        if (e.parameter < 0)
            continue;
        voiceLocks[(unsigned) e.parameter] = (std::int16_t) std::min<int> (e.value, 127);
        voiceLocksActive = 1;
    }
}

std::uint8_t Track::voiceLockKind() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? m->voiceLocksFor (params) : 0;
}

// --- effective values

void Track::leanInto (Wide& values) const noexcept
{
    const unsigned n = knobCount();
    const bool offsets = std::any_of (soundOffsets.begin(), soundOffsets.end(), [] (float o) { return o != 0.0f; })
                         || stepSoundOffset != 0.0f;
    if (offsets)
    {
        for (unsigned j = 0; j < n; ++j)
        {
            const int c = soundClasses[j];
            if (c < 0 || c > 3)
                continue;
            double d = (double) soundOffsets[(unsigned) c] * sound::g_span[c];
            if (c == 3)
                d += (double) stepSoundOffset * 0.3;
            if (d != 0.0)
                values[j] = leanByte (std::clamp (values[j] / 127.0 + d, 0.0, 1.0));
        }
    }

    const float e = std::clamp (energy + stepEnergy, -1.0f, 1.0f);
    if (e != 0.0f)
    {
        const auto f = curveFactors (std::min (std::fabs ((double) e), 1.0));
        const Machine* m = currentMachine();
        if (m != nullptr && m->leansFollowKnobs())
        {
            const Wide copy = values;
            const unsigned limit = std::min (n + lockableCount(), kWideParams);
            for (unsigned j = 0; j < limit; ++j)
                applyLean (values[j], m->energyLeanFor (j, copy), e > 0.0f, f);
        }
        else
        {
            for (unsigned j = 0; j < n; ++j)
                applyLean (values[j], energyLeans[j], e > 0.0f, f);
        }
    }

    if (color != 0.0f)
    {
        const auto f = curveFactors (std::min (std::fabs ((double) color), 1.0));
        for (unsigned j = 0; j < n; ++j)
            applyLean (values[j], colorLeans[j], color > 0.0f, f);
    }
}

Wide Track::effectiveWith (bool withLocks, const Locks& lockSet, bool active) const noexcept
{
    const bool moving = movementActive();
    const bool useLocks = withLocks && active;
    Wide values = params;
    if (! moving && ! useLocks)
    {
        const bool leaning = std::clamp (energy + stepEnergy, -1.0f, 1.0f) != 0.0f || color != 0.0f || stepSoundOffset != 0.0f
                             || std::any_of (soundOffsets.begin(), soundOffsets.end(), [] (float o) { return o != 0.0f; });
        if (leaning)
            leanInto (values);
        return values;
    }

    const unsigned n = knobCount();
    if (moving)
        for (unsigned j = 0; j < n; ++j)
            values[j] = animatedFrom (j, params[j]);
    if (useLocks)
    {
        const unsigned limit = std::min (n + lockableCount(), kWideParams);
        for (unsigned j = 0; j < limit; ++j)
        {
            if (lockSet[j] < 0)
                continue;
            auto v = (std::uint8_t) std::min<int> (lockSet[j], 127);
            if (moving && j < n)
                v = animatedFrom (j, v);
            values[j] = v;
        }
    }
    leanInto (values);
    return values;
}

Wide Track::weightedWith (const Locks& lockSet, bool active) const noexcept
{
    if (! active || lockWeight >= 1.0f)
        return effectiveWith (true, lockSet, active);
    Wide a = effectiveWith (false, lockSet, active);
    const Wide b = effectiveWith (true, lockSet, active);
    for (unsigned j = 0; j < kWideParams; ++j)
        if (lockSet[j] >= 0)
            a[j] = (std::uint8_t) std::lround (std::clamp (a[j] + (b[j] - a[j]) * (double) lockWeight, 0.0, 127.0));
    return a;
}

Wide Track::effectiveWide (bool withLocks) const noexcept
{
    return effectiveWith (withLocks, locks, locksActive != 0);
}

Knobs8 Track::effectiveParams() const noexcept
{
    const Wide wide = effectiveWide (true);
    Knobs8 knobs;
    std::copy_n (wide.begin(), knobs.size(), knobs.begin());
    return knobs;
}

Wide Track::movedWide() const noexcept
{
    return effectiveWide (false);
}

Wide Track::weightedWide() const noexcept
{
    return weightedWith (locks, locksActive != 0);
}

Wide Track::weightedWideWith (const Locks& extra) const noexcept
{
    Locks lockSet = locks;
    bool active = locksActive != 0;
    for (unsigned j = 0; j < kWideParams; ++j)
        if (extra[j] >= 0)
        {
            lockSet[j] = extra[j];
            active = true;
        }
    return weightedWith (lockSet, active);
}

std::uint8_t Track::animatedParam (unsigned index) const noexcept
{
    return index < kWideParams ? animatedFrom (index, params[index]) : 0;
}

movement::Both Track::knobMovements (unsigned j) const noexcept
{
    return movements->both (index, movement::rowOf (j), movement::slotOf (j));
}

std::uint8_t Track::animatedFrom (unsigned j, std::uint8_t value) const noexcept
{
    if (movements == nullptr || j >= kWideParams)
        return value;
    movement::Both both = knobMovements (j);
    if (both.lfo.active == 1 && movements->metaCount != 0 && both.lfo.metaRow != movement::kNoMetaRow)
    {
        const movement::Both meta = movements->metaBoth (index, both.lfo.metaRow, both.lfo.metaSlot, movement::Target::depth);
        if (meta.lfo.live() || meta.envelope.live())
            both.lfo.amount = std::clamp (both.lfo.amount + metaOffsetOf (meta), -1.0f, 1.0f);
    }
    // The audio-rate runner applies a fast LFO of a knob that takes audio-rate modulation.
    if (both.lfo.live() && both.lfo.fast != 0 && audioRateIndex (j))
        both.lfo = movement::Movement {};
    if (! both.lfo.live() && ! both.envelope.live() && ! both.curve.live())
        return value;
    if (j / kKnobsPerPanel >= panelCount())
        return value;
    const ParamInfo* info = paramInfo (j);
    if (info != nullptr && info->choices != nullptr && info->choiceCount > 1)
        return value; // choice knobs never move
    const movement::Spec spec = info != nullptr ? movement::specFor (*info) : movement::Spec {};
    const float moved = std::clamp (animateMoved (value / 127.0f, both, spec), 0.0f, 1.0f);
    return (std::uint8_t) std::lround (moved * 127.0f);
}

bool Track::audioRateIndex (unsigned j) const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && j < knobCount() && m->audioRate (j);
}

bool Track::movingAt (unsigned j) const noexcept
{
    const movement::Both both = knobMovements (j);
    float depth = both.lfo.amount;
    if (both.lfo.active == 1 && movements->metaCount != 0 && both.lfo.metaRow != movement::kNoMetaRow)
    {
        const movement::Both meta = movements->metaBoth (index, both.lfo.metaRow, both.lfo.metaSlot, movement::Target::depth);
        if (meta.lfo.live() || meta.envelope.live())
            depth = std::clamp (depth + metaOffsetOf (meta), -1.0f, 1.0f);
    }
    return (both.lfo.active == 1 && std::fabs (depth) > 0.0001f) || both.envelope.live() || both.curve.live();
}

bool Track::movementActive() const noexcept
{
    if (movements == nullptr || movements->activeCount == 0)
        return false;
    const unsigned n = knobCount();
    for (unsigned j = 0; j < n; ++j)
        if (movingAt (j))
            return true;
    return false;
}

WideSet Track::movingParams() const noexcept
{
    WideSet moving;
    if (movements == nullptr || movements->activeCount == 0)
        return moving;
    const unsigned n = knobCount();
    for (unsigned j = 0; j < n; ++j)
        if (movingAt (j))
            moving.set (j);
    return moving;
}

void Track::pushParamsToSoundingMachines() noexcept
{
    Machine* m = currentMachine();
    if (m == nullptr)
        return;
    const Wide w = weightedWide();
    const WideSet moving = movingParams();
    if (m->oneInstance())
    {
        m->moving = moving;
        m->setWideParamsWhileSounding (w);
        return;
    }
    for (unsigned k = 0; k < kSlots; ++k)
    {
        Machine* s = slots[k].get();
        if (s == nullptr || ! s->sustains())
            continue;
        s->moving = moving;
        if ((slotVoiceLockMask >> k) & 1u)
            s->setWideParamsWhileSounding (weightedWideWith (slotVoiceLocks[k]));
        else
            s->setWideParamsWhileSounding (w);
    }
}

// --- macros

void Track::setEnergy (float x) noexcept
{
    x = std::clamp (x, -1.0f, 1.0f);
    if (x == energy)
        return;
    energy = x;
    if (const Machine* m = currentMachine(); m != nullptr && (m->sustains() || m->oneInstance()))
        pushParamsToSoundingMachines();
}

void Track::setColor (float x) noexcept
{
    x = std::clamp (x, -1.0f, 1.0f);
    if (x == color)
        return;
    color = x;
    if (const Machine* m = currentMachine(); m != nullptr && (m->sustains() || m->oneInstance()))
        pushParamsToSoundingMachines();
}

void Track::setEnvScale (float x) noexcept
{
    x = std::clamp (x, -1.0f, 1.0f);
    if (x == envScale)
        return;
    envScale = x;
    if (const Machine* m = currentMachine(); m != nullptr && (m->sustains() || m->oneInstance()) && movementActive())
        pushParamsToSoundingMachines();
}

void Track::setLfoScale (float x) noexcept
{
    x = std::clamp (x, -1.0f, 1.0f);
    if (x == lfoScale)
        return;
    lfoScale = x;
    if (const Machine* m = currentMachine(); m != nullptr && (m->sustains() || m->oneInstance()) && movementActive())
        pushParamsToSoundingMachines();
}

void Track::setSoundOffsets (const std::array<float, 4>& offsets) noexcept
{
    if (offsets == soundOffsets)
        return;
    soundOffsets = offsets;
    if (const Machine* m = currentMachine(); m != nullptr && (m->sustains() || m->oneInstance()))
        pushParamsToSoundingMachines();
}

// --- mute, solo and heard

void Track::applySilence (bool wasSilent) noexcept
{
    const bool now = silent();
    Machine* m = currentMachine();
    if (m == nullptr || ! m->continuous() || now == wasSilent)
        return;
    const double seconds = fadeOnChange != 0 ? musicalMuteBars * 4.0 * 60.0 / std::max (tempo, 20.0) : 0.0;
    m->musicalMute (now, (float) seconds);
}

void Track::setMuted (bool on) noexcept
{
    const std::uint8_t v = on ? 1 : 0;
    if (v == muted)
        return;
    const bool was = silent();
    muted = v;
    applySilence (was);
}

void Track::setSoloOut (bool on) noexcept
{
    const std::uint8_t v = on ? 1 : 0;
    if (v == soloOut)
        return;
    const bool was = silent();
    soloOut = v;
    applySilence (was);
}

void Track::setHeard (bool on) noexcept
{
    const std::uint8_t v = on ? 1 : 0;
    if (v == heard)
        return;
    const bool was = silent();
    heard = v;
    applySilence (was);
}

void Track::silenceChanged (bool wasSilent) noexcept
{
    applySilence (wasSilent);
}

void Track::release() noexcept
{
    std::fill (std::begin (slotNotes), std::end (slotNotes), (std::int16_t) -1);
    std::fill (std::begin (slotRelease), std::end (slotRelease), -1.0);
    clearNoteGates();
    tieSlots = 0;
    tieRemaining = -1.0;
    for (auto& s : slots)
        if (s != nullptr && s->audible())
            s->release();
}

void Track::kill() noexcept
{
    tieSlots = 0;
    tieRemaining = -1.0;
    for (auto& s : slots)
        if (s != nullptr)
            s->kill();
}
} // namespace engine
