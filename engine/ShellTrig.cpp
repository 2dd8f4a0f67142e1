// Applying one trig or release event to its track while the track renders.
// The first application resolves the trig (note, chord, lean, wander, seed,
// legato, gate) and stores the results in the event, so the mirror and the
// replay of a recording apply exactly the same note again.

#include "engine/Shell.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
std::uint32_t mix (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t combine (std::uint32_t h, std::uint32_t v, std::uint32_t k) noexcept
{
    return mix (h ^ (v + (h << 6) + (h >> 2) + k));
}

std::uint32_t hi (std::uint64_t x) noexcept { return (std::uint32_t) (x >> 32); }
std::uint32_t lo (std::uint64_t x) noexcept { return (std::uint32_t) x; }

// The sound wander of a step trig: about a third of the steps get one, the
// same for the same track, step, seed and salt.
float stepWander (const Track& track, std::uint32_t step) noexcept
{
    std::uint32_t s = (std::uint32_t) track.wanderSalt ^ 0xacc3u;
    if (s == 0)
        s = 1;
    std::uint64_t x = (((std::uint64_t) track.index * 256u) | step) * 0xbf58476d1ce4e5b9ull
                      ^ track.wanderSeed * 0x94d049bb133111ebull ^ (std::uint64_t) s * 0x9e3779b97f4a7c15ull;
    x ^= x >> 31;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    const double u = (double) ((hi (x) ^ lo (x)) >> 8) * 0x1p-24;
    return u < 0.33 ? (float) (track.wanderAmount * (0.4 + 0.6 * u / 0.33)) : 0.0f;
}

float leanOf (int v) noexcept
{
    const float raw = v < 100 ? (float) (v - 100) / 100.0f : (float) (v - 100) / 27.0f;
    return 0.25f * std::clamp (raw, -1.0f, 1.0f);
}
} // namespace

std::uint32_t Shell::trigSeed (unsigned track, std::uint32_t r) const noexcept
{
    const std::uint64_t id = sequencer.patternId;
    const std::uint32_t p = hi (id) * 0x9e3779b1u ^ lo (id);
    std::uint32_t h = combine (seed, p, 0x9e3779b9u);
    h = combine (h, track, 0x9e3779bau);
    return combine (h, r, 0x9e3779b9u) | 1u;
}

void Shell::applyTrig (unsigned i, TrackEvent& E, unsigned n) noexcept
{
    Track& track = tracks[i];
    const unsigned t = std::min (n, E.offset);
    const bool stepSet = E.step != kNoStep;
    const bool stepTrig = E.step < kPatternSteps;
    const double stepLength = trackStepSamples (track);
    const double margin = stepLength / 32.0;
    const std::uint64_t patternId = sequencer.patternId;
    const std::uint8_t baseBefore = track.base;

    const Step* played = stepTrig ? &track.playedStep (E.step) : nullptr;
    const notecycle::Pass* pass = nullptr;
    if (played != nullptr && E.cyclePass >= 1 && E.cyclePass <= notecycle::kPasses
        && ! played->cycle.passes[E.cyclePass - 1u].empty())
        pass = &played->cycle.passes[E.cyclePass - 1u];

    // 1. Note and chord.
    const int key = std::clamp ((int) track.base + E.noteOffset + (stepSet ? (int) track.transpose : 0), 0, 127);
    const std::int16_t note = E.resolved != 0 ? E.note : (std::int16_t) key;
    E.note = note;
    std::array<std::int8_t, 3> chord {};
    if (E.resolved != 0)
        chord = E.chord;
    else if (E.timed == 0 && played != nullptr)
        chord = pass != nullptr && (pass->flags & notecycle::kOwnChord) != 0 ? pass->chord : played->chord;
    E.chord = chord;

    // 2. Does the trig continue the note that already sounds?
    bool firstHold = false, secondHold = false;
    if (stepSet && E.timed == 0 && E.lockDepth >= 1.0f && ! (E.resolved != 0 && E.held != 0))
    {
        const bool tieFlag = E.tie != 0 && E.held == 0;
        firstHold = track.holdsOver (E.step, patternId, note, chord, tieFlag, margin);
        if (E.mode != 2 && ! firstHold)
            secondHold = track.continuesTie (note, chord, margin);
    }
    const bool continues = firstHold || secondHold;
    const bool newNote = ! continues && E.mode != 2;
    if (newNote)
        track.endTie();

    // 3. Live state and lean.
    bool held = false;
    if (E.resolved != 0)
        held = E.held != 0;
    else
    {
        held = ! stepSet && E.timed == 0;
        int v = 0;
        if (played != nullptr)
            v = pass != nullptr && (pass->flags & notecycle::kOwnVelocity) != 0 ? pass->velocity : played->velocity;
        else
            v = std::clamp ((int) std::lround (E.velocity * 127.0f), 0, 127);
        E.lean = std::clamp (leanOf (v) + E.layerLean, -1.0f, 1.0f);
    }
    if (held)
        keyShift[i][key] = (std::int8_t) std::clamp ((int) note - key, -127, 127);

    // 4. Position, lean and wander.
    track.position = track.playing != 0
                         ? track.blockStart + t * track.tempo / 60.0 / std::max ((double) track.sampleRate, 1.0)
                         : track.blockStart;
    track.stepEnergy = std::clamp (E.lean, -1.0f, 1.0f);
    lastLean[i] = E.lean;
    float wander = 0.0f;
    if (E.resolved != 0)
        wander = E.wander;
    else if (stepTrig && track.wanderAmount > 0.0f)
        wander = stepWander (track, E.step);
    E.wander = wander;
    track.stepSoundOffset = std::clamp (wander, 0.0f, 1.0f);
    lastSecondary[i] = E.secondary;
    lastHeld[i] = continues ? 1 : 0;
    lastCyclePass[i] = E.cyclePass;
    lastLength[i] = E.length;
    track.skipNoteBoard = E.secondary;

    // 5. Locks.
    Machine* machine = track.currentMachine();
    const bool anyVoiceLock
        = std::any_of (E.voiceLocks.begin(), E.voiceLocks.end(), [] (const VoiceLock& v) { return v.parameter >= 0; });
    if (! anyVoiceLock)
    {
        track.voiceLocksActive = 0;
        track.applyLocks (E.locks);
    }
    else if (machine != nullptr && machine->voiceLocksFor (track.params) > 1)
    {
        track.voiceLocksActive = 0;
        Locks merged = E.locks;
        for (const VoiceLock& v : E.voiceLocks)
            if (v.parameter >= 0)
                merged[(unsigned) v.parameter] = (std::int16_t) std::min<int> (v.value, 127);
        track.applyLocks (merged);
    }
    else
    {
        track.setVoiceLocks (E.voiceLocks);
        track.applyLocks (E.locks);
    }

    // 6. Articulation.
    if (machine != nullptr)
    {
        Machine::Articulation a {};
        if (E.hasArticulation != 0)
            a = E.articulation;
        else if (held)
            a.held = 1;
        else
        {
            a.stepSeconds = (float) (std::max (0.05f, E.gateScale) * stepLength / std::max (1.0f, sampleRate));
            a.lengthSteps = E.length;
            a.tie = E.tie;
        }
        machine->setArticulation (a);
    }

    // 7.
    if (E.mode != 1 && beforeTrig != nullptr)
        beforeTrig (hookUser, i, E.step);

    // 8. Seed.
    if (E.seed == 0)
    {
        std::uint32_t c = 0, k = 0;
        if (E.resolved != 0)
        {
            const std::uint64_t L = (std::uint64_t) std::llround (track.position * 3840.0);
            c = hi (L) * 0x9e3779b1u ^ lo (L);
            k = 0xea3db1cu;
        }
        else
        {
            c = ++trigCount[i];
            k = 0xaa0f01eu;
        }
        const std::uint32_t r = mix (c ^ ((c << 6) + k + (c >> 2))) | 1u;
        E.seed = trigSeed (i, r);
    }
    track.freeSeed = E.seed;

    // 9. Legato.
    bool legato = false;
    if (E.resolved != 0)
        legato = E.legato != 0;
    else if (! stepSet)
    {
        legato = track.padPressed != 0 || track.heldKeys >= 2;
        track.padPressed = 0;
    }
    E.legato = legato ? 1 : 0;

    // 10. Gate.
    double gate = 0.0;
    if (E.resolved != 0)
        gate = E.gateSamples;
    else if (! held && E.tie == 0)
        gate = E.length * std::max (0.05f, E.gateScale) * stepLength;
    E.gateSamples = gate;

    // 11.
    std::uint32_t slotMask = 0;
    if (newNote)
    {
        track.triggerNote (note, E.velocity, E.lockDepth, E.gateScale, legato);
        slotMask |= 1u << (track.current % kSlots);
    }

    // 12. Gates, ties and held keys.
    const bool tied = E.tie != 0 && ! held;
    if (E.mode != 2)
    {
        if (firstHold)
            track.holdOver (tied, gate);
        else if (secondHold)
            track.continueTie (tied, gate, E.step, patternId);
        else if (tied)
            track.holdTie();
        else if (! held)
            track.armGate (gate);
        else if (E.keyUp != 0)
            track.releaseNoteAfter (note, std::max (1.0, (double) sampleRate * 0.01));
    }

    // 13. Chord notes, each with its own seed.
    if (! continues && ! held && E.mode != 2)
        for (unsigned k = 0; k < 3; ++k)
        {
            if (chord[k] == 0)
                continue;
            track.base = baseBefore;
            track.freeSeed = mix (E.seed ^ ((E.seed << 6) + (E.seed >> 2) + 346481437u + k)) | 1u;
            track.triggerNote ((std::int16_t) std::clamp (note + chord[k], 0, 127), E.velocity, E.lockDepth, E.gateScale, true);
            slotMask |= 1u << (track.current % kSlots);
            if (tied)
                track.holdTie();
            else
                track.armGate (gate);
        }

    // 14.
    if (gate > 0.0 && ! tied)
        track.setCurveGate (gate);

    // 15.
    if (! continues && ! held && stepSet && E.timed == 0 && E.lockDepth >= 1.0f)
        track.rememberHeld (E.step, patternId, note, chord, tied, slotMask);

    // 16. Finish.
    E.resolved = 1;
    E.held = held ? 1 : 0;
    track.voiceLocksActive = 0;
    track.base = baseBefore;
    if (E.mode != 1 && onTrig != nullptr)
    {
        const Wide wide = track.effectiveWide (true);
        Knobs8 first {};
        std::copy_n (wide.begin(), first.size(), first.begin());
        onTrig (hookUser, i, t, (std::uint8_t) std::clamp<int> (note, 0, 127), E.velocity, first, E.step, E.lockDepth);
    }
    track.skipNoteBoard = 0;
    track.position = track.blockStart;
}

void Shell::applyRelease (unsigned i, const TrackEvent& E) noexcept
{
    if (E.mode == 2)
        return;
    Track& track = tracks[i];
    if (E.endTie != 0)
    {
        track.endTie();
        return;
    }
    if (E.step == kNoStep || ! track.holdingFrom (E.step, sequencer.patternId, trackStepSamples (track) / 32.0))
        track.releaseLocks();
}
} // namespace engine
