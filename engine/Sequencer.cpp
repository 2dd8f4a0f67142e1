// The sequencer's clock, the block (`process`) and the scheduling of one tick.

#include "engine/Sequencer.h"

#include "engine/Track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{
namespace
{
constexpr double kLookAheadSteps = 1.05;
constexpr double kGravityLookAheadSteps = 3.15;

std::uint32_t offsetIn (double time, double now, std::uint32_t frames) noexcept
{
    if (frames == 0)
        return 0;
    const double d = std::max (0.0, time - now);
    return d >= (double) (frames - 1) ? frames - 1 : (std::uint32_t) d;
}

// How far ahead of its time a track's keyed events leave; nothing that is not
// a finite positive number.
double aheadOf (double lookAhead, double sendAhead) noexcept
{
    const double a = lookAhead + sendAhead;
    return std::isfinite (a) && a > 0.0 ? a : 0.0;
}

// Rounds to the nearest integer, halves away from zero.
double roundAway (double v) noexcept
{
    return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5);
}
} // namespace

namespace sequencing
{
float metricalWeight (std::uint32_t step) noexcept
{
    const std::uint32_t s = step % kPatternSteps;
    if (s == 0)
        return 1.0f;
    if (s == 8)
        return 0.9f;
    if (s % 8 == 4)
        return 0.8f;
    return s % 2 == 0 ? 0.5f : 0.28f;
}

float variedWeight (const Step& step, std::uint32_t s) noexcept
{
    float w = metricalWeight (s);
    if (step.cond.kind != 0)
        w -= 0.2f;
    if (std::abs ((int) step.micro) >= 25)
        w -= 0.08f;
    if (step.ratchet > 1)
        w -= 0.1f;
    return std::clamp (w, 0.0f, 1.0f);
}

std::uint32_t noteSalt (std::uint64_t tick, std::uint32_t index) noexcept
{
    const auto rounds = [] (std::uint32_t h, std::uint32_t addend) noexcept {
        h = (h * 64u + (h >> 2) + addend) ^ h;
        h = ((h >> 16) ^ h) * 0x7FEB352Du;
        h = ((h >> 15) ^ h) * 0x846CA68Bu;
        return (h >> 16) ^ h;
    };
    std::uint32_t h = (std::uint32_t) (tick >> 32) * 0x9E3779B1u ^ (std::uint32_t) tick;
    h = rounds (h, 0x12A0DD24u);
    h = rounds (h, 0x9E3779BAu + index);
    return h | 1u;
}
} // namespace sequencing

Sequencer::Sequencer()
{
    for (unsigned k = 0; k < kTracks; ++k)
        grooveResponses[k] = groove::defaultResponse (k);
    recomputeStep();
}

const char* Sequencer::glideName (std::uint8_t index) noexcept
{
    static const char* const names[6] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 BAR" };
    return names[index <= 5 ? index : 1];
}

// --- clock

void Sequencer::recomputeStep() noexcept
{
    const double old = samplesPerStep;
    tempo = std::clamp (std::isfinite (tempo) ? tempo : 120.0f, 20.0f, 300.0f);
    samplesPerStep = (double) sampleRate * 60.0 / (double) tempo / 4.0;
    // Keep the next tick where it is, so a change never makes the clock jump.
    if (playing != 0 && samplesPerStep != old)
        origin = nextTickTime - (double) nextTick * samplesPerStep / kTicksPerStep;
}

void Sequencer::setSampleRate (float rate)
{
    if (pending.capacity() < kQueue)
        pending.reserve (kQueue);
    if (live.capacity() < kLiveQueue)
        live.reserve (kLiveQueue);
    if (sortOrder.capacity() < kQueue)
        sortOrder.reserve (kQueue);
    if (sortKeys.capacity() < kQueue)
        sortKeys.reserve (kQueue);
    sampleRate = std::isfinite (rate) && rate > 0.0f ? rate : 44100.0f;
    recomputeStep();
}

void Sequencer::setTempo (float bpm) noexcept
{
    tempo = bpm;
    recomputeStep();
}

void Sequencer::start() noexcept
{
    closeAllOpen (now - 1.0);
    playing = 1;
    currentStep = 0;
    nextTick = 0;
    gestureOriginTick = 0;
    origin = nextTickTime = now;
    lastBarTime = -1.0;
    updateWaiting();
    for (auto& o : once)
        o.fill (0);
    prev.fill (0);
    for (auto& h : stepHits)
        h.fill (0);
    flowStep.fill (0);
    flowTarget.fill (-1);
    flowValue.fill (0.0f);
    auditionPass = -1;
    earlyTick.fill (~0ull);
    grooveCached = 0;
}

void Sequencer::stop() noexcept
{
    playing = 0;
    waitingMask = 0;
    pending.clear();
    closeAllOpen (now - 1.0);
}

void Sequencer::startAlignedTo (const Sequencer& other) noexcept
{
    tempo = other.tempo;
    recomputeStep();
    if (other.playing == 0)
    {
        stop();
        return;
    }
    start();
    origin = now - (other.now - other.origin);
    const double tickLength = samplesPerStep / kTicksPerStep;
    const std::uint64_t A = other.nextTick;
    const double w = other.nextTickTime - other.now;
    std::uint64_t B = 0;
    if (A > 0 && w > 0.0 && tickLength > 0.0)
        B = std::min<std::uint64_t> (A, (std::uint64_t) std::floor (w / tickLength));
    nextTick = A - B;
    gestureOriginTick = nextTick - nextTick % kTicksPerBar;
    nextTickTime = now + w - (double) B * tickLength;
    currentStep = (std::uint32_t) ((nextTick / kTicksPerStep) % kPatternSteps);
    updateWaiting();
}

void Sequencer::updateWaiting() noexcept
{
    waitingMask = 0;
    if (playing == 0 || ! relations.anyLinked())
        return;
    const double ticks = std::floor ((now - origin) / (samplesPerStep / kTicksPerStep));
    const std::uint64_t bar = (ticks > 0.0 ? (std::uint64_t) ticks : 0) / kTicksPerBar;
    for (unsigned t = 0; t < kTracks; ++t)
        if (! relations.turn (t, bar))
            waitingMask |= (std::uint8_t) (1u << t);
}

std::uint64_t Sequencer::iterationAt (double time) const noexcept
{
    if (! (samplesPerStep > 0.0))
        return 0;
    const double i = std::floor ((time - origin) / (16.0 * samplesPerStep));
    return i > 0.0 && std::isfinite (i) ? (std::uint64_t) i : 0;
}

std::uint64_t Sequencer::patternIteration() const noexcept
{
    return playing != 0 ? iterationAt (now) : 0;
}

double Sequencer::recordPosition() const noexcept
{
    return playing != 0 && samplesPerStep > 0.0 ? (now - origin) / samplesPerStep : 0.0;
}

std::uint32_t Sequencer::currentStepAtNow() const noexcept
{
    if (playing == 0 || ! (samplesPerStep > 0.0))
        return 0;
    const double s = std::floor ((now - origin) / samplesPerStep);
    return s > 0.0 ? (std::uint32_t) ((std::uint64_t) s % kPatternSteps) : 0;
}

std::uint32_t Sequencer::currentStepOf (const Track& track) const noexcept
{
    if (playing == 0 || ! (samplesPerStep > 0.0))
        return 0;
    const double ticks = std::floor ((now - origin) / (samplesPerStep / kTicksPerStep));
    const std::uint64_t counter = (ticks > 0.0 ? (std::uint64_t) ticks : 0) / pattern::ticksPerStep (track.speed);
    const pattern::Loop l = track.loop();
    const unsigned lc = pattern::loopLength (l);
    const unsigned b = (l.start + l.phase) % kPatternSteps;
    const unsigned p = (unsigned) ((counter % lc + lc - b % lc) % lc);
    return (l.start + l.phase + p) % kPatternSteps;
}

double Sequencer::samplesUntilNextBar() const noexcept
{
    if (playing == 0)
        return 0.0;
    const double bar = 16.0 * samplesPerStep;
    double e = std::fmod (now - origin, bar);
    if (e < 0.0)
        e += bar;
    return e < 1.0 ? 0.0 : bar - e;
}

double Sequencer::samplesUntilBarLineStep() const noexcept
{
    if (playing == 0)
        return 0.0;
    if (lastBarTime >= now)
        return lastBarTime - now;
    const std::uint64_t barTick = (nextTick + kTicksPerBar - 1) / kTicksPerBar * kTicksPerBar;
    const double at = nextTickTime + (double) (barTick - nextTick) * samplesPerStep / kTicksPerStep;
    return std::max (0.0, at - now);
}

bool Sequencer::chanceHoldState() const noexcept
{
    std::uint64_t period = 0;
    if (samplesPerStep > 0.0)
    {
        const double i = std::floor (std::max (0.0, (now - origin) / (16.0 * samplesPerStep)));
        period = (std::isfinite (i) ? (std::uint64_t) i : 0) / condition::holdIterations (chanceHold.length);
    }
    return condition::holdState (chanceHold, patternId, period);
}

// --- the block

void Sequencer::setCurrentNote (const Pending& p) noexcept
{
    current = Current {};
    current.articulation = p.articulation;
    current.hasArticulation = p.hasArticulation;
    current.timed = p.timed;
    current.length = p.length;
    current.keyUp = p.keyUp;
    current.tie = p.tie;
    current.secondary = p.secondary;
    current.pass = p.pass;
    current.seedSalt = p.seedSalt;
    current.aheadState = p.aheadState;
}

void Sequencer::deliverLive (std::uint32_t frames, const std::vector<Track*>& tracks, NoteCallback& onNote) noexcept
{
    for (const Pending& p : live)
    {
        if (p.track >= kTracks)
            continue;
        current = Current {};
        current.timed = p.timed;
        current.length = p.timed != 0 ? p.length : 1.0f;
        current.keyUp = p.keyUp;
        lastTrigTime[p.track] = p.time;
        onNote (p.track, p.velocity, offsetIn (p.time, now, frames), p.locks, kNoStep, p.note, 1.0f, 1.0f);
        recordLiveNote (p, tracks);
    }
    live.clear();
    current = Current {};
}

void Sequencer::recordLiveNote (const Pending& p, const std::vector<Track*>& tracks) noexcept
{
    if (p.record == 0 || recordLive == 0 || playing == 0 || ! (samplesPerStep > 0.0))
        return;
    if (captureOn != 0)
    {
        if (captureCount < kCapture)
            capture[captureCount++] = CaptureEntry { p.track, (p.time - origin) / samplesPerStep, p.velocity, p.note };
        return;
    }
    Track* track = p.track < tracks.size() ? tracks[p.track] : nullptr;
    if (track == nullptr)
        return;
    // The nearest step of the track: a note played 40% into a step lands on
    // it, one played 60% into it on the next.
    const unsigned T = pattern::ticksPerStep (track->speed);
    const unsigned lc = pattern::loopLength (track->loop());
    const double steps = roundAway ((p.time - origin) / ((double) T * samplesPerStep / kTicksPerStep));
    if (! std::isfinite (steps))
        return;
    const long long span = 16ll * lc;
    long long n = (long long) std::fmod (steps, (double) span);
    if (n < 0)
        n += span;
    Step& step = track->steps[track->stepAt ((std::uint64_t) n)];
    step.trig = 1;
    step.velocity = (std::uint8_t) std::clamp ((int) roundAway ((double) p.velocity * 127.0), 0, 127);
    step.micro = 0;
}

void Sequencer::sortPending() noexcept
{
    const std::size_t n = pending.size();
    if (n < 2)
        return;
    // A time that is not a number is due at once rather than never.
    const auto keyOf = [] (double t) noexcept { return t == t ? t : -std::numeric_limits<double>::infinity(); };
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i)
        sorted = keyOf (pending[i].time) >= keyOf (pending[i - 1].time);
    if (sorted)
        return;

    // Sort indices by (time, position): positions are insertion order, since
    // appends go to the back and every removal keeps the order of the rest.
    sortOrder.resize (n);
    sortKeys.resize (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        sortOrder[i] = (std::uint32_t) i;
        sortKeys[i] = keyOf (pending[i].time);
    }
    const double* keys = sortKeys.data();
    std::sort (sortOrder.begin(), sortOrder.end(), [keys] (std::uint32_t a, std::uint32_t b) noexcept {
        return keys[a] < keys[b] || (keys[a] == keys[b] && a < b);
    });

    // Put every event where the order says, one cycle of the permutation at a time.
    for (std::uint32_t i = 0; i < (std::uint32_t) n; ++i)
    {
        if (sortOrder[i] == i)
            continue;
        const Pending held = pending[i];
        std::uint32_t j = i;
        for (;;)
        {
            const std::uint32_t k = sortOrder[j];
            sortOrder[j] = j;
            if (k == i)
            {
                pending[j] = held;
                break;
            }
            pending[j] = pending[k];
            j = k;
        }
    }
}

void Sequencer::push (const Pending& p) noexcept
{
    pending.push_back (p);
}

void Sequencer::process (std::uint32_t frames, const std::vector<Track*>& tracks, NoteCallback onNote, ReleaseCallback onRelease) noexcept
{
    hitCount.fill (0);
    current = Current {};

    // 1. Live entries, in the order they were played.
    deliverLive (frames, tracks, onNote);

    // 2. The ticks due within the look-ahead.
    if (playing != 0 && samplesPerStep > 0.0)
    {
        double ahead = 0.0;
        for (unsigned t = 0; t < kTracks; ++t)
            ahead = std::max (ahead, aheadOf (lookAhead[t], sendAhead[t]));
        const double horizon
            = now + frames + ahead + (gravity.on != 0 ? kGravityLookAheadSteps : kLookAheadSteps) * samplesPerStep;
        const double tickLength = samplesPerStep / kTicksPerStep;
        while (nextTickTime < horizon)
        {
            if (nextTick % kTicksPerBar == 0)
                lastBarTime = nextTickTime;
            scheduleStep (nextTick, nextTickTime, tracks, -1);
            nextTickTime += tickLength;
            ++nextTick;
            currentStep = (std::uint32_t) ((nextTick / kTicksPerStep) % kPatternSteps);
        }
    }

    // 3. Early copies of the keyed events of tracks whose output must leave early.
    const std::size_t queued = pending.size();
    for (std::size_t i = 0; i < queued; ++i)
    {
        Pending& p = pending[i];
        if (p.track >= kTracks || p.key < 0 || p.hitOnly != 0 || p.aheadState != 0)
            continue;
        const double ahead = aheadOf (lookAhead[p.track], sendAhead[p.track]);
        if (! (ahead > 0.0))
            continue;
        p.aheadState = 2;
        Pending copy = p;
        copy.aheadState = 1;
        copy.dueTime = p.time;
        copy.time = p.time - ahead;
        pending.push_back (copy);
    }

    // 4. Time order; equal times keep the order in which they were queued.
    sortPending();

    // 5. While a launch waits, early copies whose own time lies past the next
    // bar line stay queued: they belong to the pattern that is about to leave.
    double limit = std::numeric_limits<double>::infinity();
    if (launchWaiting != 0)
    {
        double toBar = 0.0;
        if (lastBarTime >= now)
            toBar = lastBarTime - now;
        else
        {
            const std::uint64_t barTick = (nextTick + kTicksPerBar - 1) / kTicksPerBar * kTicksPerBar;
            toBar = std::max (0.0, nextTickTime + (double) (barTick - nextTick) * samplesPerStep / kTicksPerStep - now);
        }
        limit = now + toBar - 0.5;
    }

    const double end = now + frames;
    std::size_t write = 0;
    std::size_t i = 0;
    for (; i < pending.size() && ! (pending[i].time >= end); ++i)
    {
        const Pending& p = pending[i];
        if (p.aheadState == 1 && p.dueTime >= limit)
        {
            if (write != i)
                pending[write] = p;
            ++write;
            continue;
        }
        if (p.track >= kTracks)
            continue;
        const std::uint32_t offset = offsetIn (p.time, now, frames);
        if (p.hitOnly != 0)
        {
            if (hitCount[p.track] < kHitsPerBlock)
                hitOffsets[p.track][hitCount[p.track]++] = offset;
        }
        else if (p.release != 0)
        {
            current = Current {};
            current.endTie = p.endTie;
            current.step = p.keepKey != 0 ? p.key : -1;
            current.aheadState = p.aheadState;
            onRelease (p.track, offset);
        }
        else
        {
            (p.key < 0 ? lastTrigTime : lastKeyedTrigTime)[p.track] = p.time;
            setCurrentNote (p);
            onNote (p.track, p.velocity, offset, p.locks, (std::uint32_t) p.key, p.note, p.lockDepth, p.gateScale);
        }
        current = Current {};
    }
    for (; i < pending.size(); ++i, ++write)
        if (write != i)
            pending[write] = pending[i];
    pending.erase (pending.begin() + (std::ptrdiff_t) write, pending.end());

    // 6. What each track plays next.
    for (auto& n : nextPending)
        n = NextPending {};
    for (const Pending& p : pending)
    {
        if (p.track >= kTracks || p.release != 0 || p.hitOnly != 0 || nextPending[p.track].set != 0)
            continue;
        auto& n = nextPending[p.track];
        n.set = 1;
        n.after = std::max (0.0, p.time - end);
        n.secondary = p.secondary;
        n.key = p.key;
        n.pass = p.pass;
    }

    now = end;
    updateWaiting();
}

// --- scheduling one tick

bool Sequencer::energyGatePasses (const Track& track, std::uint32_t t, std::uint32_t s, const Step& played, float e) const noexcept
{
    const energy::SequencerLean& lean = track.energySequencer;
    if ((lean.mode != 1 && lean.mode != 3) || ! (e < 0.0f) || ! (lean.thinning > 0.0f))
        return true;
    const float w = sequencing::variedWeight (played, s);
    float threshold = -2.0f;
    if (w < 0.8f)
    {
        const std::uint32_t h = (t * 0x9E37u + s * 0x9E3779B1u) >> 24;
        threshold = ((float) h / 255.0f - 0.5f) * 0.1f - (w * 0.9f / 0.8f + 0.08f);
    }
    return ! (e * lean.thinning / 0.6f < threshold);
}

void Sequencer::scheduleStep (std::uint64_t tick, double time, const std::vector<Track*>& tracks, int track) noexcept
{
    const bool all = track < 0;
    const std::uint32_t G = (std::uint32_t) ((tick / kTicksPerStep) % kPatternSteps);
    const std::uint64_t bar = tick / kTicksPerBar;
    const bool barLine = tick % kTicksPerBar == 0;
    const bool auditioning = auditionPass >= 0;

    // The gesture host is busy while a tick for all tracks reads its snapshot.
    struct Busy
    {
        gesture::Host* host = nullptr;
        ~Busy()
        {
            if (host != nullptr)
                host->busy.store (0, std::memory_order_release);
        }
    } busy;
    const gesture::Snapshot* snapshot = nullptr;
    if (all)
    {
        gestures.busy.store (1, std::memory_order_release);
        busy.host = &gestures;
        snapshot = gestures.snapshot();
    }

    // The pattern iteration and its chance hold.
    const std::uint64_t I = iterationAt (time);
    const std::uint64_t holdPeriod = I / condition::holdIterations (chanceHold.length);
    const bool hold = condition::holdState (chanceHold, patternId, holdPeriod);

    // Which tracks fire on this tick, at which counter and step.
    struct Fire
    {
        Track* track = nullptr;
        bool fires = false;
        std::uint64_t counter = 0;
        std::uint32_t step = 0;
        std::uint32_t loopLength = 16;
        std::uint64_t iteration = 0;
    };
    std::array<Fire, kTracks> fire {};
    const unsigned count = (unsigned) std::min<std::size_t> (tracks.size(), kTracks);
    for (unsigned t = 0; t < count; ++t)
    {
        if (! all && (unsigned) track != t)
            continue;
        Track* tr = tracks[t];
        if (tr == nullptr)
            continue;
        Fire& f = fire[t];
        f.track = tr;
        const unsigned T = pattern::ticksPerStep (tr->speed);
        if (tick % T != 0)
            continue;
        if (all && earlyTick[t] == tick)
            continue; // scheduled early already, for its negative micro timing
        f.fires = true;
        f.counter = tick / T;
        f.loopLength = pattern::loopLength (tr->loop());
        f.step = tr->stepAt (f.counter);
        f.iteration = f.counter / f.loopLength;
    }

    // Pass starts: the gesture layers or the conductor rewrite the track's
    // steps for the pass before any of its steps is read.
    if (all)
    {
        std::array<std::uint8_t, kTracks> passStarts {};
        for (unsigned t = 0; t < count; ++t)
        {
            const Fire& f = fire[t];
            if (! f.fires)
                continue;
            const pattern::Loop l = f.track->loop();
            const unsigned b = (l.start + l.phase) % kPatternSteps;
            const unsigned lc = f.loopLength;
            passStarts[t] = (f.counter % lc + lc - b % lc) % lc == 0 ? 1 : 0;
        }
        conductTick (tick, tracks, snapshot, passStarts);
    }

    // The groove field and energy of this bar.
    groove::Field freshField {};
    groove::State freshState {};
    const groove::Field* field = &grooveField;
    const groove::State* grooveState = &grooveFieldState;
    const float* energies = barEnergy.data();
    if (! (grooveCached != 0 && grooveFieldBar == bar))
    {
        freshState = grooveStates[grooveSelect & 1u];
        freshField = groove::field (freshState, I, patternId);
        if (all && (barLine || grooveCached == 0))
        {
            grooveField = freshField;
            grooveFieldState = freshState;
            grooveFieldBar = bar;
            grooveCached = 1;
            barEnergy = energy;
        }
        else
        {
            field = &freshField;
            grooveState = &freshState;
            energies = energy.data();
        }
    }

    const auto contextFor = [&] (unsigned t, const Fire& f, bool kick) noexcept {
        condition::Context c;
        c.seedA = chanceHold.seed;
        c.seedB = patternId;
        c.track = t;
        c.salt = f.step;
        c.iteration = f.iteration;
        c.holdPeriod = holdPeriod;
        c.fill = fill;
        c.prev = prev[t];
        c.kick = kick ? 1 : 0;
        c.hold = hold ? 1 : 0;
        c.once = once[t][f.step];
        c.energy = energies[t];
        const auto mode = f.track->energySequencer.mode;
        c.energyAmount = mode == 2 || mode == 3 ? f.track->energySequencer.chanceLean : 0.0f;
        return c;
    };
    // Everything but the mute that decides whether a fired step sounds.
    const auto passes = [&] (unsigned t, const Fire& f, const Step& played, const condition::Context& c) noexcept {
        return played.trig != 0 && relations.turn (t, bar) && energyGatePasses (*f.track, t, f.step, played, energies[t])
               && condition::evaluate (played.cond, c);
    };
    const auto cycleOf = [&] (unsigned t, const Fire& f, const Step& played) noexcept {
        return auditioning ? cycleSoundsFrom (*f.track, played, (std::uint64_t) auditionPass)
                           : cycleSounds (*f.track, t, f.step, played, f.counter);
    };

    // Whether track 0 sounds on this tick, for the KICK conditions.
    bool kick = false;
    if (all && fire[0].fires)
    {
        const Fire& f = fire[0];
        const Track& k0 = *f.track;
        const Step& played = f.track->playedStep (f.step);
        const condition::Context c = contextFor (0, f, false);
        kick = passes (0, f, played, c) && (k0.muted == 0 && k0.soloOut == 0) && cycleOf (0, f, played).sounds;
    }

    for (unsigned t = 0; t < count; ++t)
    {
        Fire& f = fire[t];
        Track* tr = f.track;
        if (tr == nullptr)
            continue;

        // Open notes end where the track loses its turn, or when the track
        // fires silenced or with another machine, loop length or speed.
        if (all && barLine && ! open[t].empty() && ! relations.turn (t, bar))
            closeOpen (t, time, true, kNoKey);
        if (! f.fires)
            continue;
        if (! open[t].empty())
        {
            const OpenNote& o = open[t];
            const bool keep = ! tr->silent() && o.machineKind == tr->machineKind && o.loopLength == f.loopLength
                              && o.speed == tr->speed;
            if (! keep)
                closeOpen (t, std::min (time, now), true, kNoKey);
        }

        const Step& played = tr->playedStep (f.step);
        const condition::Context c = contextFor (t, f, kick);
        const bool passed = passes (t, f, played, c);
        const bool audible = ! tr->silent();
        const CycleSound cycle = passed ? cycleOf (t, f, played) : CycleSound { false, -1, 0 };

        // The step sounds when it passes and the track is heard; a note cycle
        // may still rest it, and a preview holding the track consumes it.
        const bool sounds = passed && audible;
        if (passed && cycle.sounds)
        {
            Placement at;
            at.track = tr;
            at.t = t;
            at.s = f.step;
            at.step = &played;
            at.cycle = cycle;
            at.tick = tick;
            at.stepTime = time;
            at.globalStep = G;
            at.bar = bar;
            at.counter = f.counter;
            at.iteration = f.iteration;
            at.loopLength = f.loopLength;
            at.field = field;
            at.state = grooveState;
            at.energy = energies[t];
            at.audition = auditioning;
            at.context = c;
            if (! audible)
            {
                // A silenced track's step still marks its hits.
                at.hitsOnly = true;
                place (at);
            }
            else if (previewHeld[t] != 0)
            {
                if (! auditioning
                    && (played.cond.kind == condition::once || (played.ratchetHits() > 1 && played.rtail.kind == condition::once)))
                    once[t][f.step] = 1;
                flowStep[t] = 0;
                flowTarget[t] = -1;
                flowValue[t] = 0.0f;
            }
            else
                place (at);
        }

        // An audition leaves the runtime state as it was. A cycle that advances
        // per hit moves on each time its step sounds, rests included.
        if (! auditioning)
        {
            prev[t] = sounds ? 1 : 0;
            if (sounds && played.cycle.adv != 0)
                ++stepHits[t][f.step];
        }
    }

    // Negative micro timing on slow tracks reaches further back than the
    // look-ahead: such a step is scheduled early, while an earlier tick is.
    if (! all)
        return;
    for (unsigned t = 0; t < count; ++t)
    {
        Track* tr = tracks[t];
        if (tr == nullptr)
            continue;
        const unsigned T = pattern::ticksPerStep (tr->speed);
        if (T < 8)
            continue;
        const std::uint64_t nextCounter = tick / T + 1;
        const std::uint64_t stepTick = nextCounter * T;
        if (earlyTick[t] == stepTick)
            continue;
        const std::uint32_t s = tr->stepAt (nextCounter);
        const Step& played = tr->playedStep (s);
        int micro = played.micro;
        const CycleSound cycle = cycleSounds (*tr, t, s, played, nextCounter);
        if (cycle.pass > 0 && ! played.cycle.passes[(unsigned) cycle.pass - 1].empty())
            micro = played.cycle.passes[(unsigned) cycle.pass - 1].micro;
        if (micro >= 0)
            continue;
        const double d = (double) T * (-micro / 128.0);
        if (d > 3.0 && std::ceil (d - 3.0) >= (double) (stepTick - tick))
        {
            earlyTick[t] = stepTick;
            scheduleStep (stepTick, time + (double) (stepTick - tick) * samplesPerStep / kTicksPerStep, tracks, (int) t);
        }
    }
}
} // namespace engine
