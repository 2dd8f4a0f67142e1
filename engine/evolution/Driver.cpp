#include "engine/evolution/Driver.h"

#include <cmath>

namespace engine
{
namespace evolution
{
std::uint64_t epochPeriod (Every every) noexcept
{
    switch (every)
    {
        case 0: return 1;
        case 1: return 2;
        case 3: return 8;
        default: return 4;
    }
}

BarPlan planBar (std::uint64_t bar, Every every) noexcept
{
    const std::uint64_t period = epochPeriod (every);
    BarPlan plan;
    plan.barsToEpoch = period - bar % period;
    plan.next = bar + 1;
    plan.epoch = Pattern::isEpoch (plan.next, every);
    plan.epochNumber = plan.next / period;
    return plan;
}

std::uint64_t transportBar (double position, double barLength) noexcept
{
    if (! (barLength > 0.0))
        return 0;
    const double q = std::floor (position / barLength);
    if (! (q >= 0.0) || q >= 9.0e18)
        return 0;
    return (std::uint64_t) q;
}

bool homingNeeded (const GlobalState& s, const std::array<float, kTracks>& distances,
                   std::uint32_t evolvingMask) noexcept
{
    constexpr float slack = 0.0001f;
    float total = 0.0f;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        if ((evolvingMask & (1u << t)) == 0)
            continue;
        if (distances[t] > trackAllowance (s, t) + slack)
            return true;
        total += distances[t];
    }
    return total > allowedDistance (s) + slack;
}

void queueJob (EvolutionJob& job, std::atomic<std::uint32_t>& jobState, bool onWorker) noexcept
{
    jobState.store (jobQueued, std::memory_order_release);
    if (! onWorker)
        serviceJob (job, jobState);
}

bool serviceJob (EvolutionJob& job, std::atomic<std::uint32_t>& jobState) noexcept
{
    std::uint32_t expected = jobQueued;
    if (! jobState.compare_exchange_strong (expected, jobRunning, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        return false;
    job.outcome = evolveGlobal (job.patterns, job.state, job.context, job.memory);
    jobState.store (jobDone, std::memory_order_release);
    return true;
}

Driver::Driver()
    : evolutionJob (std::make_unique<EvolutionJob>())
{
}

Driver::~Driver() = default;

void Driver::updateEvolution (Tracks& tracks, std::uint64_t bar, float tempo, bool rolling) noexcept
{
    const GlobalState& s = evolutionState;
    const bool wander = s.evolve > 0.0f;
    const bool running = evolutionRunning != 0;

    // 1. Which tracks evolve; a track that stops plays its written steps again.
    std::uint32_t evolvingMask = 0;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        const bool deep = s.depth[t] > 0.0f;
        if (wander && deep)
            tracks.syncEvolutionDna (t);
        const bool able = wander && deep && tracks.evolution (t).dnaCount() > 0;
        if (running)
        {
            const bool e = able && ! tracks.silenced (t);
            tracks.setEvolving (t, e);
            if (! e && tracks.evolution (t).diverged())
            {
                tracks.syncEvolutionDna (t);
                tracks.evolution (t).revert();
            }
        }
        else
        {
            tracks.setEvolving (t, able);
        }
        if (tracks.evolving (t))
            evolvingMask |= 1u << t;
    }

    // 2. Conducting or a morph holds the patterns as they are.
    if (! running)
        return;

    EvolutionJob& job = *evolutionJob;

    // 3. Take over a finished pass at the bar line (at once while stopped).
    if (jobState.load (std::memory_order_acquire) == jobDone && (! rolling || bar >= job.nextBar))
    {
        for (unsigned t = 0; t < kTracks; ++t)
        {
            const Pattern& result = job.patterns[t];
            if (job.writeIntoSteps != 0)
            {
                if (! (job.state.depth[t] > 0.0f) || tracks.silenced (t))
                    continue;
                tracks.syncEvolutionDna (t);
                for (unsigned i = 0; i < kPatternSteps; ++i)
                {
                    // Steps edited since the request stay as edited.
                    if (! (tracks.step (t, i) == result.dna[i]))
                        continue;
                    tracks.setStep (t, i, result.live[i]);
                    tracks.writeThrough (t, i);
                }
            }
            else if (tracks.evolving (t))
            {
                tracks.evolution (t).adopt (result);
            }
        }
        evolutionMemory = job.memory;
        lastOutcome = job.outcome;
        outcomesTaken.fetch_add (1, std::memory_order_relaxed);
        if (job.writeIntoSteps != 0 || job.context.now != 0)
            nowOutcomes.fetch_add (1, std::memory_order_relaxed);
        jobState.store (jobIdle, std::memory_order_release);
    }

    // 4. Evolve now.
    if (nowRequested != 0 && jobState.load (std::memory_order_acquire) == jobIdle)
    {
        nowRequested = 0;
        std::uint32_t mask = nowMask.exchange (0) & 0xFFu;
        if (mask == 0)
            mask = 0xFFu;
        const bool intoSteps = evolvingMask == 0;

        for (unsigned t = 0; t < kTracks; ++t)
        {
            tracks.syncEvolutionDna (t);
            job.patterns[t] = tracks.evolution (t);
            if (intoSteps)
                job.patterns[t].revert(); // the pass starts from the written steps
        }
        job.state = s;
        if (intoSteps)
            job.state.evolve = 1.0f;
        for (unsigned t = 0; t < kTracks; ++t)
        {
            if (! intoSteps && (evolvingMask & (1u << t)) == 0)
                job.state.depth[t] = 0.0f;
            if ((mask & (1u << t)) == 0)
                job.state.depth[t] = 0.0f;
        }
        job.memory = evolutionMemory;
        job.context.seedA = seedFromKind (tracks.firstMachineKind());
        job.context.seedB = tracks.patternId();
        job.context.epoch = nowEpoch (bar, nowOutcomes.load (std::memory_order_relaxed));
        job.context.tempo = tempo;
        job.context.atEpoch = 1;
        job.context.now = 1;
        job.nextBar = bar + 1;
        job.writeIntoSteps = intoSteps ? 1 : 0;
        queueJob (job, jobState, evolveOnWorker != 0);
        if (! rolling)
            updateEvolution (tracks, bar, tempo, false); // takes an inline result over at once
        return;
    }

    // 5. At the first update of a bar, schedule a pass for the next bar line.
    if (rolling && evolvingMask != 0)
    {
        const BarPlan plan = planBar (bar, s.every);
        barsToEpoch = plan.barsToEpoch;
        if (lastBarValid != 0 && bar == lastBar)
            return;
        lastBar = bar;
        lastBarValid = 1;
        if (jobState.load (std::memory_order_acquire) != jobIdle)
            return;

        if (! plan.epoch)
        {
            std::array<float, kTracks> distances {};
            for (unsigned t = 0; t < kTracks; ++t)
                if ((evolvingMask & (1u << t)) != 0)
                    distances[t] = distanceOf (tracks.evolution (t));
            if (! homingNeeded (s, distances, evolvingMask))
                return;
        }

        for (unsigned t = 0; t < kTracks; ++t)
        {
            tracks.syncEvolutionDna (t);
            job.patterns[t] = tracks.evolution (t);
        }
        job.state = s;
        for (unsigned t = 0; t < kTracks; ++t)
            if ((evolvingMask & (1u << t)) == 0)
                job.state.depth[t] = 0.0f;
        job.memory = evolutionMemory;
        job.context.seedA = seedFromKind (tracks.firstMachineKind());
        job.context.seedB = tracks.patternId();
        job.context.epoch = plan.epochNumber;
        job.context.tempo = tempo;
        job.context.atEpoch = plan.epoch ? 1 : 0;
        job.context.now = 0;
        job.nextBar = plan.next;
        job.writeIntoSteps = 0;
        queueJob (job, jobState, evolveOnWorker != 0);
        return;
    }

    // 6. Nothing evolves or the transport stands.
    barsToEpoch = 0;
}

void Driver::serviceEvolution() noexcept
{
    serviceJob (*evolutionJob, jobState);
}

void Driver::evolveNow() noexcept
{
    nowMask.store (0xFFu);
    nowRequested = 1;
}

void Driver::evolveNow (unsigned mask) noexcept
{
    nowMask.fetch_or (mask & 0xFFu);
    nowRequested = 1;
}

float Driver::evolutionDistance (const Tracks& tracks) const noexcept
{
    float sum = 0.0f;
    for (unsigned t = 0; t < kTracks; ++t)
        if (tracks.evolving (t))
            sum += distanceOf (tracks.evolution (t));
    return sum;
}

bool Driver::evolvedAway (const Tracks& tracks) const noexcept
{
    for (unsigned t = 0; t < kTracks; ++t)
        if (tracks.evolving (t) && tracks.evolution (t).diverged())
            return true;
    return false;
}

int Driver::evolutionBaseline (Tracks& tracks) noexcept
{
    int changed = 0;
    for (unsigned t = 0; t < kTracks; ++t)
    {
        Pattern& p = tracks.evolution (t);
        if (! p.diverged())
            continue;
        p.rebase();
        for (unsigned i = 0; i < kPatternSteps; ++i)
            tracks.setStep (t, i, p.dna[i]);
        ++changed;
    }
    evolutionMemory = Memory {};
    lastOutcome = Outcome {};
    return changed;
}

void Driver::evolutionHome (Tracks& tracks) noexcept
{
    for (unsigned t = 0; t < kTracks; ++t)
    {
        tracks.syncEvolutionDna (t);
        if (tracks.evolution (t).diverged())
            tracks.evolution (t).revert();
    }
    evolutionMemory = Memory {};
    lastOutcome = Outcome {};
}
} // namespace evolution
} // namespace engine
