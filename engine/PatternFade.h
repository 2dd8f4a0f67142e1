#pragma once

// Pattern launches cross-fade the outgoing graph into the new one. The registry
// holds the playing graph, the one built for the next launch, the graphs still
// fading out and the graphs taken out of use; it never frees anything, so the
// audio thread can run it: the retired graphs are freed by a worker.

#include <array>
#include <cstdint>

namespace engine::patternfade
{
// One running fade.
struct Transition
{
    std::uint8_t kind = 3;            // 0: timed in samples; otherwise in beats
    double launchPpq = 0.0;
    double fadeBeats = 0.0;
    std::uint64_t quickSamples = 0;
    std::uint64_t elapsedSamples = 0;

    bool finishedAt (double position) const noexcept
    {
        if (kind == 0)
            return elapsedSamples >= quickSamples;
        return fadeBeats <= 0.0 || position - launchPpq >= fadeBeats;
    }
};

template <typename GraphPtr>
struct Registry
{
    static constexpr int maxFading = 8;
    static constexpr int maxRetired = 20;
    // Room for graphs retired faster than the worker drains the list; a graph
    // must never be freed on the audio thread, nor be lost.
    static constexpr int maxOverflow = 64;

    struct Fade
    {
        GraphPtr graph {};
        Transition transition {};
    };

    GraphPtr current {};
    GraphPtr ready {};
    bool hasCurrent = false;
    bool hasReady = false;
    std::array<Fade, maxFading> fading {};
    int fadingCount = 0;
    std::array<GraphPtr, maxRetired> retired {};
    int retiredCount = 0;
    std::array<GraphPtr, maxOverflow> overflow {};
    int overflowCount = 0;
    // Last resort when both lists are full: the owner keeps the graph in a
    // list of its own that needs no room (a link inside the graph), so a graph
    // is never lost and never freed by whoever let go of it.
    void (*strand) (void* user, GraphPtr g) noexcept = nullptr;
    void* strandUser = nullptr;

    // Takes a graph out of use; empty pointers are skipped. False only when every
    // list is full and no strand is set (the graph then stays with its caller).
    bool retire (GraphPtr g) noexcept
    {
        if (g == GraphPtr {})
            return true;
        if (retiredCount < maxRetired)
        {
            retired[static_cast<std::size_t> (retiredCount++)] = g;
            return true;
        }
        if (overflowCount < maxOverflow)
        {
            overflow[static_cast<std::size_t> (overflowCount++)] = g;
            return true;
        }
        if (strand != nullptr)
        {
            strand (strandUser, g);
            return true;
        }
        return false;
    }

    // Ends fade i: its graph is retired and the later entries shift down.
    void endFade (int i) noexcept
    {
        retire (fading[static_cast<std::size_t> (i)].graph);
        for (int j = i; j + 1 < fadingCount; ++j)
            fading[static_cast<std::size_t> (j)] = fading[static_cast<std::size_t> (j + 1)];
        fading[static_cast<std::size_t> (--fadingCount)] = Fade {};
    }

    // Retires the ready graph and every fading graph, oldest first.
    void retireInFlight() noexcept
    {
        if (hasReady)
            retire (ready);
        ready = GraphPtr {};
        hasReady = false;
        while (fadingCount > 0)
            endFade (0);
    }

    // Makes the ready graph current; the old current one starts fading.
    bool launch (const Transition& transition, double position) noexcept
    {
        if (! hasReady)
            return false;
        for (int i = 0; i < fadingCount;)
        {
            if (fading[static_cast<std::size_t> (i)].transition.finishedAt (position))
                endFade (i);
            else
                ++i;
        }
        if (hasCurrent)
        {
            if (fadingCount == maxFading)
                endFade (0);
            fading[static_cast<std::size_t> (fadingCount++)] = Fade { current, transition };
        }
        current = ready;
        hasCurrent = true;
        ready = GraphPtr {};
        hasReady = false;
        return true;
    }

    // Hands every retired graph (newest first) to free and empties both lists.
    template <typename Free>
    void drainRetired (Free&& free)
    {
        while (retiredCount > 0)
        {
            auto g = retired[static_cast<std::size_t> (--retiredCount)];
            retired[static_cast<std::size_t> (retiredCount)] = GraphPtr {};
            free (g);
        }
        while (overflowCount > 0)
        {
            auto g = overflow[static_cast<std::size_t> (--overflowCount)];
            overflow[static_cast<std::size_t> (overflowCount)] = GraphPtr {};
            free (g);
        }
    }
};
} // namespace engine::patternfade
