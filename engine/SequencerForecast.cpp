// Questions about what will play: whether a step sounds given its note cycle
// and which pass it plays, how many loops a track in a chain really played,
// which position of a step's cycle comes next, which steps of the current loop
// will sound, and how a track's per-bar transposition moves inside a block.

#include "engine/Sequencer.h"

#include "engine/Track.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine
{
namespace
{
bool emptyCycle (const notecycle::Cycle& c) noexcept
{
    return c.count <= 1 && c.order[0] == 1 && std::all_of (c.passes.begin(), c.passes.end(), [] (const notecycle::Pass& p) {
               return p.empty();
           });
}

unsigned positionsOf (const notecycle::Cycle& c) noexcept
{
    return std::clamp<unsigned> (c.count, 1, notecycle::kPasses);
}
} // namespace

Sequencer::CycleSound Sequencer::cycleSoundsFrom (const Track& track, const Step& played, std::uint64_t passes) const noexcept
{
    const notecycle::Cycle& c = played.cycle;
    CycleSound out;
    out.passes = passes;
    if (emptyCycle (c))
        return out;
    const unsigned G = positionsOf (c);
    const unsigned entry = c.order[passes % G];
    if (entry == 0)
        out.pass = -1;
    else if (entry == 1 || entry > 9)
        out.pass = 0;
    else
        out.pass = c.passes[entry - 2].empty() ? 0 : (int) entry - 1;

    if (c.roll == 1 && ! played.arpOn (track.noteDefaults.arp))
    {
        // The hits walk through the cycle: the step sounds when any of the
        // positions its hits take plays something.
        const unsigned M = played.ratchetHits();
        bool any = entry != 0;
        for (unsigned k = 1; k < M && ! any; ++k)
            any = c.order[(passes + k) % G] != 0;
        out.sounds = any;
    }
    else
        out.sounds = out.pass >= 0;
    return out;
}

Sequencer::CycleSound Sequencer::cycleSounds (const Track& track, std::uint32_t t, std::uint32_t step, const Step& played,
                                              std::uint64_t counter) const noexcept
{
    if (emptyCycle (played.cycle))
        return CycleSound {};
    std::uint64_t passes = 0;
    if (played.cycle.adv != 0)
        passes = t < kTracks && step < kPatternSteps ? stepHits[t][step] : 0;
    else
        passes = playedPasses (track, t, counter);
    return cycleSoundsFrom (track, played, passes);
}

std::uint64_t Sequencer::playedPasses (const Track& track, std::uint32_t t, std::uint64_t counter) const noexcept
{
    const std::uint64_t L = pattern::loopLength (track.loop());
    const std::uint64_t n = counter / L;
    const std::uint64_t e = counter % L;
    const relations::Slot slot = relations.slot (t);
    if (slot.cycle == 0)
        return n;

    // Loops of a track in a chain count only when they start in its turn. The
    // pattern of counting loops repeats every P loops.
    const std::uint64_t C = pattern::ticksPerStep (track.speed);
    const std::uint64_t D = L * C;
    const std::uint64_t E = (std::uint64_t) kTicksPerBar * slot.cycle;
    const std::uint64_t P = E / std::gcd (D, E);
    const auto counts = [&] (std::uint64_t j) noexcept {
        const std::uint64_t bar = (C * (e + L * j) / kTicksPerBar) % slot.cycle;
        return bar >= slot.start && bar < (std::uint64_t) slot.start + slot.bars;
    };
    std::uint64_t perPeriod = 0, rest = 0;
    const std::uint64_t tail = n % P;
    for (std::uint64_t j = 0; j < P; ++j)
        if (counts (j))
        {
            ++perPeriod;
            if (j < tail)
                ++rest;
        }
    return (n >= P ? perPeriod * (n / P) : 0) + rest;
}

Sequencer::CycleComing Sequencer::cycleComing (Track& track, std::uint32_t t, std::uint32_t s) const noexcept
{
    if (s >= kPatternSteps)
        return {};
    const Step& played = track.playedStep (s);
    const notecycle::Cycle& c = played.cycle;
    if (emptyCycle (c))
        return {};

    std::uint64_t passes = 0;
    if (c.adv != 0)
        passes = t < kTracks ? stepHits[t][s] : 0;
    else if (playing != 0 && samplesPerStep > 0.0)
    {
        const double ticks = std::floor ((now - origin) / (samplesPerStep / kTicksPerStep));
        const std::uint64_t counter = (ticks > 0.0 ? (std::uint64_t) ticks : 0) / pattern::ticksPerStep (track.speed);
        const std::uint64_t L = pattern::loopLength (track.loop());
        const std::uint64_t loopStart = counter - counter % L;
        std::uint64_t o = loopStart;
        for (std::uint64_t k = 0; k < L; ++k)
            if (track.stepAt (loopStart + k) == s)
            {
                o = loopStart + k;
                break;
            }
        passes = playedPasses (track, t, o);
    }
    else
        passes = playedPasses (track, t, 0);

    CycleComing out;
    out.position = (std::uint8_t) (passes % positionsOf (c));
    const unsigned entry = c.order[out.position];
    if (entry == 0)
        out.pass = 255;
    else if (entry == 1 || entry > 9 || c.passes[entry - 2].empty())
        out.pass = 0;
    else
        out.pass = (std::uint8_t) (entry - 1);
    return out;
}

Sequencer::Forecast Sequencer::forecast (const std::vector<Track*>& tracks, std::uint32_t t) const noexcept
{
    Forecast result {};
    if (t >= kTracks || t >= tracks.size() || tracks[t] == nullptr)
        return result;
    Track& track = *tracks[t];
    const std::uint64_t T = pattern::ticksPerStep (track.speed);
    const std::uint64_t L = pattern::loopLength (track.loop());

    const auto wouldSound = [this] (std::uint32_t k, Track& tr, std::uint32_t i, std::uint64_t H, bool prevSounded,
                                             bool kick) noexcept {
        const Step& played = tr.playedStep (i);
        if (played.trig == 0 || tr.muted != 0 || tr.soloOut != 0 || ! relations.turn (k, H / kTicksPerBar))
            return false;
        if (! energyGatePasses (tr, k, i, played, barEnergy[k]))
            return false;
        const std::uint64_t Tk = pattern::ticksPerStep (tr.speed);
        const std::uint64_t Lk = pattern::loopLength (tr.loop());
        const std::uint64_t period = H / kTicksPerBar / condition::holdIterations (chanceHold.length);
        condition::Context c;
        c.seedA = chanceHold.seed;
        c.seedB = patternId;
        c.track = k;
        c.salt = i;
        c.iteration = H / Tk / Lk;
        c.holdPeriod = period;
        c.fill = fill;
        c.prev = prevSounded ? 1 : 0;
        c.kick = kick ? 1 : 0;
        c.hold = condition::holdState (chanceHold, patternId, period) ? 1 : 0;
        c.once = once[k][i];
        c.energy = barEnergy[k];
        const auto mode = tr.energySequencer.mode;
        c.energyAmount = mode == 2 || mode == 3 ? tr.energySequencer.chanceLean : 0.0f;
        if (! condition::evaluate (played.cond, c))
            return false;
        return cycleSounds (tr, k, i, played, H / Tk).sounds;
    };
    // Whether track 0 sounds at tick H, for the KICK conditions of track t.
    const auto kickAt = [&] (std::uint64_t H) noexcept {
        if (t == 0 || tracks.empty() || tracks[0] == nullptr)
            return false;
        Track& k0 = *tracks[0];
        const std::uint64_t T0 = pattern::ticksPerStep (k0.speed);
        if (H % T0 != 0)
            return false;
        const std::uint64_t c0 = H / T0;
        const bool prev0 = c0 > 0 && k0.playedStep (k0.stepAt (c0 - 1)).trig != 0;
        return wouldSound (0, k0, k0.stepAt (c0), H, prev0, false);
    };

    const std::uint64_t B = nextTick == 0 ? 0 : (nextTick - 1) / T;
    const std::uint64_t D = B - B % L;
    bool prevSounded = false;
    if (B >= L)
    {
        const std::uint64_t H = T * (D - 1);
        prevSounded = wouldSound (t, track, track.stepAt (D - 1), H, false, kickAt (H));
    }
    for (std::uint64_t k = 0; k < L; ++k)
    {
        const std::uint64_t H = T * (D + k);
        const std::uint32_t i = track.stepAt (D + k);
        const bool sounds = wouldSound (t, track, i, H, prevSounded, kickAt (H));
        result[i] = sounds ? 1 : 0;
        prevSounded = sounds;
    }
    return result;
}

Sequencer::XposePlan Sequencer::xposePlan (std::uint32_t track, std::uint32_t frames) const noexcept
{
    XposePlan plan;
    const std::uint32_t t = track % kTracks;
    if (xposeMode[t] == hold)
        return plan;
    const auto& bars = xposeBars[t];
    const double tickLength = samplesPerStep / kTicksPerStep;
    if (playing == 0 || ! (tickLength > 0.0))
    {
        plan.value = bars[0];
        return plan;
    }
    const double b = std::floor (((double) nextTick - (nextTickTime - now) / tickLength) / kTicksPerBar + 0.000000001);
    const std::uint64_t B = b > 0.0 ? (std::uint64_t) b : 0;
    plan.value = bars[B % 8];
    plan.valid = 1;
    plan.bar = B;
    const double u = ((double) (B + 1) * kTicksPerBar - (double) nextTick) * tickLength + nextTickTime;
    if (u >= now && u < now + frames)
    {
        plan.changes = 1;
        plan.offset = (std::uint32_t) std::max (0.0, u - now);
        plan.nextValue = bars[(B + 1) % 8];
    }
    return plan;
}
} // namespace engine
