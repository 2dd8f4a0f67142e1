#pragma once

// A shell on the heap whose sequencer is run directly: each block's delivered
// notes and releases are kept with their absolute sample times. At 48 kHz and
// 120 BPM a sixteenth is 6000 samples and a tick 1000.

#include "engine/Sequencer.h"
#include "engine/Shell.h"

#include <memory>
#include <vector>

namespace seqtest
{
constexpr float kRate = 48000.0f;
constexpr double kStep = 6000.0; // samples per sixteenth
constexpr double kTick = 1000.0;

struct Delivered
{
    std::uint32_t track = 0;
    double time = 0.0; // the block start plus the offset
    float velocity = 0.0f;
    std::uint32_t key = 0;
    std::int8_t note = 0;
    float lockDepth = 1.0f;
    float gateScale = 1.0f;
    bool release = false;
    std::int16_t firstLock = -1; // the event's lock of parameter 0
    engine::Sequencer::Current current {};
};

struct Rig
{
    Rig() : shell (std::make_unique<engine::Shell>()), seq (shell->sequencer)
    {
        shell->setSampleRate (kRate);
        seq.setTempo (120.0f);
    }

    engine::Track& track (unsigned k) { return shell->tracks[k]; }
    engine::Step& step (unsigned track, unsigned s) { return shell->tracks[track].steps[s]; }
    const std::vector<engine::Track*>& tracks() const { return shell->trackList; }

    void block (unsigned n = 256)
    {
        auto onNote = [this] (std::uint32_t track, float velocity, std::uint32_t offset, const engine::Sequencer::Locks& locks,
                              std::uint32_t key, std::int8_t note, float depth, float gate) {
            Delivered d;
            d.track = track;
            d.time = seq.now + offset;
            d.velocity = velocity;
            d.key = key;
            d.note = note;
            d.lockDepth = depth;
            d.gateScale = gate;
            d.firstLock = locks[0];
            d.current = seq.current;
            delivered.push_back (d);
        };
        auto onRelease = [this] (std::uint32_t track, std::uint32_t offset) {
            Delivered d;
            d.track = track;
            d.time = seq.now + offset;
            d.release = true;
            d.current = seq.current;
            delivered.push_back (d);
        };
        seq.process (n, shell->trackList, onNote, onRelease);
    }

    // Blocks until the sequencer's clock has passed `samples`.
    void runTo (double samples, unsigned n = 256)
    {
        while (seq.now < samples)
            block (n);
    }

    std::vector<Delivered> notes (unsigned track) const
    {
        std::vector<Delivered> out;
        for (const auto& d : delivered)
            if (d.track == track && ! d.release)
                out.push_back (d);
        return out;
    }

    std::vector<Delivered> releases (unsigned track) const
    {
        std::vector<Delivered> out;
        for (const auto& d : delivered)
            if (d.track == track && d.release)
                out.push_back (d);
        return out;
    }

    // The queued pattern notes of a track, in queue order.
    std::vector<engine::Sequencer::Pending> queued (unsigned track, bool releases = false) const
    {
        std::vector<engine::Sequencer::Pending> out;
        for (const auto& p : seq.pending)
            if (p.track == track && (p.release != 0) == releases)
                out.push_back (p);
        return out;
    }

    std::unique_ptr<engine::Shell> shell;
    engine::Sequencer& seq;
    std::vector<Delivered> delivered;
};
} // namespace seqtest
