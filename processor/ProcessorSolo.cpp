// Solo and pattern mutes, and each track's pitch mode and free amount.
//
// The solo set belongs to the pattern: each graph keeps the set it was saved
// with beside its mutes and launching a pattern brings both back. Because a
// pattern can sound in several graphs at once (morphs and timed transitions),
// a change reaches every graph that sounds.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

namespace
{
juce::String trackText (int track) { return "T" + juce::String (track + 1); }
} // namespace

void Processor::toggleSolo (int track)
{
    if (track < 0 || track > 7)
        return;
    juce::String message;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        const auto group = static_cast<std::uint8_t> (graph->shell.sequencer.relations.muteGroup (static_cast<unsigned> (track))
                                                      | (1u << track));
        const auto before = soloMask.load();
        const bool wasSoloed = (before & (1u << track)) != 0;
        const auto after = static_cast<std::uint8_t> (wasSoloed ? (before & ~group) : (before | group));
        setSoloSet (after);
        message = after == 0 ? juce::String ("SOLO OFF")
                             : (wasSoloed ? "SOLO OFF  " : "SOLO  ") + trackText (track);
    }
    flashMessage (message);
}

void Processor::setSoloSet (std::uint8_t mask)
{
    const juce::ScopedLock hold (stateLock);
    if (graph != nullptr)
        graph->soloSet = mask;
    soloMask.store (mask);
    forEachGraph ([mask] (Graph& g) { g.appliedSolo = mask; });
    applySoloEverywhere();
}

void Processor::applySoloEverywhere()
{
    forEachGraph ([this] (Graph& g) { applySolo (g); });
}

void Processor::applySolo (Graph& g)
{
    const auto s = g.appliedSolo;
    for (unsigned t = 0; t < Graph::kTracks; ++t)
        g.shell.tracks[t].setSoloOut (s != 0 && (s & (1u << t)) == 0);
}

void Processor::adoptPatternMutes (Graph& g)
{
    for (unsigned t = 0; t < Graph::kTracks; ++t)
        g.shell.tracks[t].setMuted ((g.muteMask & (1u << t)) != 0);
    g.appliedSolo = g.soloSet;
    soloMask.store (g.soloSet);
    applySolo (g);
}

// ---- Pitch mode and free amount ------------------------------------------------

std::uint8_t Processor::trackPitchMode (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return 1;
    return graph->shell.tracks[static_cast<std::size_t> (track)].pitch;
}

std::uint8_t Processor::trackPitchChoice (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return 0;
    const auto* m = graph->shell.tracks[static_cast<std::size_t> (track)].currentMachine();
    if (m == nullptr || m->tunesItself())
        return 0;
    return m->tunedByNote() ? 1 : 0;
}

void Processor::setTrackPitchMode (int track, std::uint8_t mode)
{
    if (track < 0 || track > 7)
        return;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[static_cast<std::size_t> (track)];
        if (t.pitch == mode)
            return;
        t.pitch = mode;
    }
    noteEdit();
    machineSettingsAgain.store (true);
    flashMessage (trackText (track) + "  PITCH  " + (mode == 1 ? "TUNED" : "SPEED"));
}

std::uint8_t Processor::trackFree (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return 0;
    return graph->shell.tracks[static_cast<std::size_t> (track)].free;
}

bool Processor::trackFreeChoice (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return false;
    const auto* m = graph->shell.tracks[static_cast<std::size_t> (track)].currentMachine();
    return m != nullptr && m->takesFree();
}

void Processor::setTrackFree (int track, int amount)
{
    if (track < 0 || track > 7)
        return;
    const auto value = static_cast<std::uint8_t> (std::clamp (amount, 0, 100));
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[static_cast<std::size_t> (track)];
        if (t.free == value)
            return;
        t.free = value;
    }
    noteEdit();
    machineSettingsAgain.store (true);
    flashMessage (trackText (track) + "  FREE  " + juce::String (value) + " %");
}
