// The shell's side of evolution: the driver's view of the eight tracks, and the
// queries and commands over them. The driver itself (scheduling, the job and
// its hand-over) lives in engine/evolution/Driver.cpp.

#include "engine/Shell.h"

namespace engine
{
namespace
{
// The driver reaches the shell's tracks through this view; it lives on the
// caller's stack for one call and allocates nothing.
class ShellTracks final : public evolution::Tracks
{
public:
    explicit ShellTracks (const Shell& s) noexcept : shell (const_cast<Shell&> (s)) {}

    evolution::Pattern& evolution (unsigned t) override { return shell.tracks[t].evolution; }
    const evolution::Pattern& evolution (unsigned t) const override { return shell.tracks[t].evolution; }
    bool evolving (unsigned t) const override { return shell.tracks[t].evolving != 0; }
    void setEvolving (unsigned t, bool on) override { shell.tracks[t].evolving = on ? 1 : 0; }
    bool silenced (unsigned t) const override { return shell.tracks[t].muted != 0 || shell.tracks[t].soloOut != 0; }
    void syncEvolutionDna (unsigned t) override { shell.tracks[t].syncEvolutionDna(); }
    const Step& step (unsigned t, unsigned i) const override { return shell.tracks[t].steps[i % kPatternSteps]; }
    void setStep (unsigned t, unsigned i, const Step& s) override { shell.tracks[t].steps[i % kPatternSteps] = s; }
    void writeThrough (unsigned t, unsigned i) override { shell.tracks[t].writeThrough (i); }
    std::uint16_t firstMachineKind() const override { return shell.movements.machineKinds[0]; }
    std::uint64_t patternId() const override { return shell.sequencer.patternId; }

private:
    Shell& shell; // the const queries never reach a mutating member
};
} // namespace

void Shell::updateEvolution (std::uint64_t bar, float tempo, bool rolling) noexcept
{
    ShellTracks view (*this);
    Driver::updateEvolution (view, bar, tempo, rolling);
}

float Shell::evolutionDistance() const noexcept
{
    const ShellTracks view (*this);
    return Driver::evolutionDistance (view);
}

bool Shell::evolvedAway() const noexcept
{
    const ShellTracks view (*this);
    return Driver::evolvedAway (view);
}

int Shell::evolutionBaseline() noexcept
{
    ShellTracks view (*this);
    return Driver::evolutionBaseline (view);
}

void Shell::evolutionHome() noexcept
{
    ShellTracks view (*this);
    Driver::evolutionHome (view);
}
} // namespace engine
