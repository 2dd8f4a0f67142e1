// The processor's evolution commands and its message-thread services of
// evolution. Every call into the live shell holds the graph lock, so the audio
// thread's driver and these calls never touch the tracks at once.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <array>

struct Processor::EvolveSnapshot
{
    std::array<std::array<engine::Step, engine::kPatternSteps>, 8> played {};
    std::array<std::array<engine::Step, engine::kPatternSteps>, 8> baseline {};
    bool valid = false;
};

namespace
{
juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + (n == 1 ? one : many);
}
} // namespace

void Processor::evolveNow()
{
    juce::String message;
    {
        const juce::ScopedLock lock (stateLock);
        if (graph == nullptr)
            return;
        auto& shell = graph->shell;
        if (shell.nowRequested != 0)
            return;
        const auto& s = shell.evolutionState;
        bool anyDepth = false;
        for (float d : s.depth)
            anyDepth = anyDepth || d > 0.0f;
        if (! anyDepth)
            message = "EVOLVE NOW  EVERY DEPTH IS AT NOTHING";
        else if (! (s.mutate > 0.0f))
            message = "EVOLVE NOW  MUTATE IS AT NOTHING";
        else
        {
            shell.evolveNow();
            message = "EVOLVE NOW  ";
            if (transportPlaying)
                message << "AT THE BAR LINE";
            if (! (s.evolve > 0.0f))
                message << "  INTO THE PATTERN";
        }
    }
    flashMessage (message);
}

void Processor::evolveHome()
{
    {
        const juce::ScopedLock lock (stateLock);
        if (graph == nullptr)
            return;
        graph->shell.evolutionState.evolve = 0.0f; // the driver reverts every diverged track
    }
    noteEdit();
    flashMessage ("EVOLVE  HOME");
}

int Processor::evolveBaseline()
{
    int n = 0;
    {
        const juce::ScopedLock lock (stateLock);
        if (graph == nullptr)
            return 0;
        n = graph->shell.evolutionBaseline();
    }
    if (n > 0)
    {
        noteEdit();
        flashMessage ("NEW BASELINE  " + plural (n, " TRACK", " TRACKS") + " WRITTEN AS THEY PLAY.  HOME IS HERE NOW");
    }
    else
    {
        flashMessage ("EVOLVE  NOTHING TO KEEP: IT IS AS WRITTEN");
    }
    return n;
}

bool Processor::evolvedAway()
{
    const juce::ScopedLock lock (stateLock);
    return graph != nullptr && graph->shell.evolvedAway();
}

float Processor::evolveDistance()
{
    const juce::ScopedLock lock (stateLock);
    return graph != nullptr ? graph->shell.evolutionDistance() : 0.0f;
}

void Processor::askConductEvolve (std::uint32_t mask) noexcept
{
    conductEvolveMask.fetch_or (mask & 0xFFu);
}

void Processor::serviceConductMotion()
{
    const std::uint32_t mask = conductEvolveMask.exchange (0);
    if (mask == 0)
        return;
    const juce::ScopedLock lock (stateLock);
    if (graph != nullptr)
        graph->shell.evolveNow (mask);
}

void Processor::serviceEvolveHistory()
{
    // The tracks are copied only when a pass was taken over (and once at the
    // start), so the graph lock is held briefly on most calls.
    if (evolveSnapshot == nullptr)
        evolveSnapshot = std::make_shared<EvolveSnapshot>();
    auto& snap = *evolveSnapshot;
    int changed = 0;
    bool report = false;
    {
        const juce::ScopedLock lock (stateLock);
        if (graph == nullptr)
            return;
        auto& shell = graph->shell;
        const std::uint32_t sum = shell.outcomesTaken.load() + shell.nowOutcomes.load();
        if (sum == evolutionSum && snap.valid)
            return;
        report = snap.valid && sum != evolutionSum;
        evolutionSum = sum;
        for (unsigned t = 0; t < 8; ++t)
        {
            auto& track = shell.tracks[t];
            for (unsigned i = 0; i < engine::kPatternSteps; ++i)
            {
                const engine::Step& played = track.liveStep (i);
                const engine::Step& base = track.evolution.dna[i];
                if (report && (! (played == snap.played[t][i]) || ! (base == snap.baseline[t][i])))
                    ++changed;
                snap.played[t][i] = played;
                snap.baseline[t][i] = base;
            }
        }
        snap.valid = true;
    }
    if (report && changed > 0)
        flashPushMessageFor ("EVOLVED " + plural (changed, " STEP", " STEPS"), 3.0);
}

// An edited track's evolution pattern follows its steps.
void Processor::syncEvolutionDna (int track)
{
    if (graph != nullptr && track >= 0 && track < 8)
        graph->shell.tracks[static_cast<std::size_t> (track)].syncEvolutionDna();
}

// An edit of a step while the track evolves reaches the baseline as well.
void Processor::writeThrough (int track, int step)
{
    if (graph != nullptr && track >= 0 && track < 8 && step >= 0 && step < 16)
        graph->shell.tracks[static_cast<std::size_t> (track)].writeThrough (static_cast<unsigned> (step));
}
