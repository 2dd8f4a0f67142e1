// A track's evolution pattern kept in step with the written steps.

#include "engine/Track.h"

namespace engine
{
void Track::syncEvolutionDna() noexcept
{
    if (evolutionSynced == 0)
    {
        for (unsigned s = 0; s < kPatternSteps; ++s)
        {
            evolution.write (s, steps[s]);
            evolutionMirror[s] = steps[s];
        }
        evolutionSynced = 1;
        return;
    }
    for (unsigned s = 0; s < kPatternSteps; ++s)
    {
        if (steps[s] == evolutionMirror[s])
            continue;
        evolution.write (s, steps[s]);
        evolutionMirror[s] = steps[s];
    }
}

void Track::writeThrough (unsigned s) noexcept
{
    if (s >= kPatternSteps)
        return;
    syncEvolutionDna();
    evolution.write (s, steps[s]);
    evolutionMirror[s] = steps[s];
}

bool Track::bakeEvolution() noexcept
{
    if (! evolution.diverged())
        return false;
    evolution.rebase();
    for (unsigned s = 0; s < kPatternSteps; ++s)
        steps[s] = evolution.live[s];
    return true;
}
} // namespace engine
