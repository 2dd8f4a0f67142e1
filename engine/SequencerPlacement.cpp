// Placing a sounding step: the pending events (a note or its ratchet hits, or
// arpeggio notes, and a lock release) with their times, velocities, lengths and
// articulation, and the track's open note. In order: the note cycle's pass, the
// bar transposition, the groove, gravity, the conduct and energy lean, the
// ratchet (or the prepared key's), flow, energy ratchets, the ratchet tail, the
// note length and the arpeggiator.

#include "engine/Sequencer.h"

#include "engine/Flow.h"
#include "engine/Prepared.h"
#include "engine/Track.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine
{
namespace
{
std::int8_t clampNote (int note) noexcept
{
    return (std::int8_t) std::clamp (note, -127, 127);
}

bool anyLock (const Step& step) noexcept
{
    return std::any_of (step.locks.begin(), step.locks.end(), [] (std::int16_t v) { return v >= 0; });
}

double frac (double v) noexcept
{
    return v - std::floor (v);
}

// Note length in track steps of a step, -1 for a tie.
float lengthOfStep (const Step& step, std::uint8_t trackDefault) noexcept
{
    const unsigned index = step.lengthIndex (trackDefault);
    return index == notelength::kTie ? -1.0f : (float) notelength::steps ((std::uint8_t) index);
}

// Where hit i of n lands inside the ratchet's span, 0..1, bent by the spacing.
double hitPosition (unsigned i, unsigned hits, int space) noexcept
{
    if (i == 0 || hits < 2)
        return 0.0;
    double f = (double) i / (double) hits;
    const double k = space / 64.0;
    if (k > 0.0)
        f = 1.0 - std::pow (1.0 - f, 1.0 + 2.5 * k);
    else if (k < 0.0)
        f = std::pow (f, 1.0 - 2.5 * k);
    return f;
}

// The velocity factor of a hit at position q (0..1) of a ratchet that falls.
double fallFactor (double q, unsigned fall, unsigned curve) noexcept
{
    const double F = fall / 127.0;
    switch (curve)
    {
        case 0: return 1.0 - q * F;
        case 1: return std::exp (q * std::log (std::max (0.03, 1.0 - 0.97 * F)));
        case 2: return 1.0 - (1.0 - q) * F;
        default: return 1.0;
    }
}
} // namespace

void Sequencer::place (const Placement& at) noexcept
{
    Track& track = *at.track;
    const std::uint32_t t = at.t;
    const std::uint32_t s = at.s;
    const Step& step = *at.step;

    // 1. The cycle's pass plays in place of the step.
    std::optional<Step> passStep;
    if (at.cycle.pass > 0)
        passStep.emplace (notecycle::played (step, at.cycle.pass));
    const Step& P = passStep ? *passStep : step;

    // 2. The bar's transposition, when the track holds it per note.
    const int x = xposeMode[t] == hold ? xposeBars[t][at.bar % 8] : 0;

    // 3. Groove, on the global sixteenth of the tick.
    const unsigned T = pattern::ticksPerStep (track.speed);
    const double S = samplesPerStep * T / kTicksPerStep;
    const groove::Placement g
        = groove::place (*at.field, *at.state, grooveResponses[t], at.globalStep, samplesPerStep / std::max (1.0f, sampleRate));
    double offset = P.micro / 128.0 * S + g.offset * samplesPerStep;
    float V = std::min (1.0f, P.velocity / 127.0f * g.velocity);

    // 4. Gravity.
    if (gravity.on != 0)
    {
        const float weight = std::clamp (0.1f + 0.45f * std::max (V, 0.0f) + (at.globalStep % 4 == 0 ? 0.25f : 0.0f)
                                             + (t == 0 ? 0.25f : (t == 2 || t == 3 ? -0.1f : 0.0f)),
                                         0.0f, 1.0f);
        offset += gravity::displace (gravity, offset / samplesPerStep + at.globalStep, weight, t, at.globalStep,
                                     (std::uint32_t) at.iteration)
                  * samplesPerStep;
    }

    // 5. Lean: the conduct lean of the step (none until the conductor's passes
    // write one) and the track's energy, leaning velocity by metrical weight.
    const float conductLean = 0.0f;
    if (! at.hitsOnly && ! at.audition)
        lastLean[t] = conductLean;
    const float lean = std::clamp (conductLean + energy[t], -1.0f, 1.0f);
    const energy::SequencerLean& es = track.energySequencer;
    if (lean != 0.0f && es.mode != 0)
    {
        if (lean >= 0.0f)
            V = std::min (1.0f, V * (1.0f + es.metricLean * 0.6f * lean));
        else
            V *= 1.0f + (1.0f - sequencing::variedWeight (P, s)) * lean * es.metricLean * 1.6f;
    }

    // 6. Ratchet: the step's own, or the prepared key's when the step has none.
    unsigned hits = P.ratchetHits();
    unsigned span = P.ratchetSpan();
    int space = P.rspace;
    unsigned fall = P.rfall;
    unsigned curve = P.ratchetCurve();
    if (P.ratchet < 2 && track.preparedStore != nullptr)
    {
        const prepared::Store& store = *track.preparedStore;
        const int key = (int) P.pitch + (int) track.base;
        const bool inside = t < prepared::kTracks && store.on[t] != 0 && key >= 0 && key < (int) prepared::kKeys;
        const prepared::PreparedKey& e = inside ? store.key (t, key) : store.outside;
        if (e.ratchet >= 2)
        {
            hits = std::min<unsigned> (e.ratchet, 32);
            span = std::clamp<unsigned> (e.rspan, 1, 16);
            space = e.rspace;
            fall = e.rfall;
            curve = std::min<unsigned> (e.rcurve, 2);
        }
    }

    // 7. Flow.
    double lateness = 0.0;
    float flowGate = 1.0f;
    int octave = 0;
    Machine::Articulation articulation {};
    bool hasArticulation = false;
    float firstSlide = 0.0f;
    if (track.flowKnobs[0] >= 0 || track.flowKnobs[1] >= 0)
    {
        const Wide values = track.effectiveWide (true);
        const auto knob = [&] (unsigned i) noexcept {
            const std::int32_t p = track.flowKnobs[i];
            return p >= 0 && p < (std::int32_t) kWideParams ? values[(unsigned) p] / 127.0f : 0.0f;
        };
        flow::Steps steps {};
        float lengths[kPatternSteps];
        for (unsigned i = 0; i < kPatternSteps; ++i)
        {
            steps[i] = i == s ? &P : &track.playedStep (i);
            lengths[i] = lengthOfStep (*steps[i], track.noteDefaults.length);
        }
        const flow::Flow r = flow::resolve (steps, s, knob (3), (std::uint32_t) chanceHold.seed, (std::uint32_t) patternId, t, lengths);
        const float a = std::min (1.0f, r.accent);
        const float y = std::clamp (knob (2), 0.0f, 1.0f);
        const float u = a <= 0.0f ? 1.0f : 1.0f - a;
        lateness = flow::lateness[s % 4] * y * S;
        flowGate = 1.0f - 0.4f * y * u;
        V *= 1.0f - 0.22f * y * u;
        if (r.hits == 2 && hits < 2)
            hits = 2;
        octave = r.octave;

        const std::int32_t targetBefore = flowTarget[t];
        const float valueBefore = flowValue[t];
        if (! at.hitsOnly && ! at.audition)
        {
            flowStep[t] = s;
            flowValue[t] = r.slide;
            flowTarget[t] = r.slide > 0.0f ? r.target : -1;
        }
        articulation.accent = a;
        firstSlide = targetBefore == (std::int32_t) s && valueBefore > 0.0f ? valueBefore : 0.0f;
        articulation.amount = r.slide;
        articulation.stepSeconds = (float) (S / std::max (1.0f, sampleRate));
        articulation.scale = r.scale;
        articulation.held = 0;
        hasArticulation = true;
    }

    // 8. Energy ratchets: rolls on weak steps as the energy rises. They add
    // hits; a ratchet already longer than they reach keeps its own.
    if (es.roll > 0.0f && es.mode != 0 && at.energy > 0.0f)
    {
        const float w = sequencing::variedWeight (P, s);
        if (hits >= 2 || w < 0.58f)
        {
            const double r = (double) at.energy * es.roll - 0.5 * frac (0.618034 * (s + 1) + 0.381966 * t + 0.5);
            const unsigned n = r >= 0.85 ? 4 : (r >= 0.6 ? 3 : (r >= 0.25 ? 2 : 1));
            hits = hits < 2 ? n : std::max (hits, std::min (8u, hits + n - 1));
        }
    }

    // 9. The ratchet's tail condition.
    bool tailEvaluated = false;
    if (hits > 1 && P.rtail.kind != 0)
    {
        condition::Context c = at.context;
        c.salt = s + kTailSalt;
        tailEvaluated = true;
        if (! condition::evaluate (P.rtail, c))
            hits = P.rfrom < 2 ? 1 : std::min<unsigned> (P.rfrom, hits) - 1;
    }

    // 10. Length. An audition never leaves a note open: its ties and long
    // notes end within four steps.
    const bool arpOn = P.arpOn (track.noteDefaults.arp);
    const unsigned index = P.lengthIndex (track.noteDefaults.length);
    double length = 1.0;
    bool tie = false;
    bool openEnded = false;
    if (! at.audition)
    {
        if (index == notelength::kTie)
        {
            length = 64.0;
            tie = true;
            openEnded = true;
        }
        else if ((P.len & 0x80) != 0 && arpOn)
        {
            length = 64.0;
            openEnded = true;
        }
        else
            length = notelength::steps ((std::uint8_t) index);
    }
    else if (index == notelength::kTie)
        length = std::min<double> (track.stepsToNextTrig (at.counter), 4.0);
    else
        length = std::min (notelength::steps ((std::uint8_t) index), 4.0);
    if (hasArticulation)
    {
        articulation.lengthSteps = (float) length;
        articulation.tie = tie ? 1 : 0;
    }

    // 11. The new note closes the track's open one.
    const double closeAt = at.stepTime + offset + (arpOn ? 0.0 : lateness);
    if (! at.hitsOnly)
        closeOpen (t, closeAt, false, s);

    Pending base;
    base.track = t;
    base.key = (std::int32_t) s;
    base.secondary = (track.muted != 0 || track.soloOut != 0) && track.heard != 0 ? 1 : 0;
    base.hitOnly = at.hitsOnly ? 1 : 0;
    base.audition = at.audition ? 1 : 0;

    const Step& own = step; // the step itself, for a cycle that walks
    const notecycle::Cycle& cycle = own.cycle;
    const bool walk = cycle.roll == 1 && ! arpOn;

    if (arpOn)
    {
        // 12. Arpeggio: the figure's notes, timed, the first with the articulation.
        Track::ArpFigure figure;
        const std::uint32_t notes = track.arpFigure (P, length * S / samplesPerStep, octave, figure);
        for (std::uint32_t i = 0; i < notes; ++i)
        {
            const Track::ArpNote& a = figure[i];
            Pending e = base;
            e.time = at.stepTime + offset + a.time * samplesPerStep;
            e.velocity = std::min (1.0f, a.velocity * V);
            e.locks = P.locks;
            e.note = clampNote ((int) a.note - (int) track.base + x);
            e.timed = 1;
            e.length = (float) (a.length * samplesPerStep / S);
            e.seedSalt = sequencing::noteSalt (at.tick, i);
            if (i == 0 && hasArticulation)
            {
                e.articulation = articulation;
                e.articulation.slide = firstSlide;
                e.hasArticulation = 1;
            }
            push (e);
        }
    }
    else
    {
        // 13. One note per hit.
        const unsigned positions = std::clamp<unsigned> (cycle.count, 1, notecycle::kPasses);
        for (unsigned i = 0; i < hits; ++i)
        {
            const double q = hits > 1 ? (double) i / (double) (hits - 1) : 0.0;
            const double f = hitPosition (i, hits, space);
            Pending e = base;
            e.time = at.stepTime + offset + lateness + f * S * span;
            e.velocity = (float) ((fall > 0 && hits > 1 ? fallFactor (q, fall, curve) : 1.0) * V);
            e.lockDepth = hits > 1 ? (float) (1.0 - q) : 1.0f;
            e.gateScale = g.gate * flowGate;
            e.locks = P.locks;
            e.note = clampNote ((int) P.pitch + x + 12 * octave);
            e.length = hits > 1 ? 1.0f : (float) length;
            e.tie = tie ? 1 : 0;
            e.pass = at.cycle.pass > 0 ? (std::uint8_t) at.cycle.pass : 0;
            if (hasArticulation)
            {
                e.articulation = articulation;
                e.articulation.slide = i == 0 ? firstSlide : 0.0f;
                e.hasArticulation = 1;
            }
            e.seedSalt = sequencing::noteSalt (at.tick, i);
            if (walk)
            {
                // Each hit takes the next position of the cycle.
                unsigned entry = cycle.order[(at.cycle.passes + i) % positions];
                if (entry > 9)
                    entry = 1;
                if (entry == 0)
                    continue;
                const notecycle::Pass* pass = entry >= 2 && ! cycle.passes[entry - 2].empty() ? &cycle.passes[entry - 2] : nullptr;
                e.locks = own.locks;
                int note = own.pitch;
                e.pass = 0;
                if (pass != nullptr)
                {
                    for (unsigned k = 0; k < kWideParams; ++k)
                        if (pass->locks[k] >= 0)
                            e.locks[k] = pass->locks[k];
                    if (pass->note != notecycle::kStepNote)
                        note = pass->note;
                    e.pass = (std::uint8_t) (entry - 1);
                }
                e.note = clampNote (note + x + 12 * octave);
            }
            push (e);
        }
    }

    // 14. The open note and the lock release.
    if (! at.hitsOnly)
    {
        const bool carriesLocks = walk ? notecycle::anyLocked (own) : anyLock (P);
        const bool locksOpen = carriesLocks && openEnded && (hits <= 1 || arpOn);
        const bool arpOpen = openEnded && arpOn;
        if (tie || locksOpen || arpOpen)
        {
            OpenNote& o = open[t];
            o.tie = tie ? 1 : 0;
            o.locksOpen = locksOpen ? 1 : 0;
            o.arpOpen = arpOpen ? 1 : 0;
            o.time = closeAt;
            o.samplesPerTrackStep = S;
            o.step = (std::int32_t) s;
            o.machineKind = track.machineKind;
            o.loopLength = at.loopLength;
            o.speed = track.speed;
        }
        if (carriesLocks && ! locksOpen)
        {
            const double L = hits > 1 && ! arpOn ? 1.0 : length;
            Pending r = base;
            r.release = 1;
            r.velocity = 0.0f;
            r.time = at.stepTime + offset + (L > 1.0 ? L * S - 1.0 : S);
            push (r);
        }
    }

    // 15. A ONCE step (or a ONCE tail) has played.
    if (! at.audition && ! at.hitsOnly
        && (P.cond.kind == condition::once || (tailEvaluated && P.rtail.kind == condition::once)))
        once[t][s] = 1;
}
} // namespace engine
