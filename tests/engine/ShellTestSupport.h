#pragma once

// A shell on the heap with its 8 + 8 track buffers, a probe machine that shows
// what the shell did to it, and helpers that queue events for the next block.

#include "TrackTestMachines.h"
#include "engine/Sequencer.h"
#include "engine/Shell.h"

#include <cmath>
#include <memory>
#include <vector>

namespace shelltest
{
constexpr float kRate = 48000.0f;

enum ProbeKind : std::uint16_t
{
    probe = 301, // a constant level while on; eight instances
    ramp = 302,  // a continuous taker that plays a ramp and keeps what it hears; one instance
};

struct Probe : engine::Machine
{
    explicit Probe (std::uint16_t k) : probeKind (k)
    {
        if (k == ramp)
        {
            heardExternal.assign (1u << 16, 0.0f);
            heardCross.assign (1u << 16, 0.0f);
        }
    }

    const char* name() const override { return "PROBE"; }
    const engine::ParamInfo* paramInfos() const override { return tracktest::g_infos; }
    void setSampleRate (float rate) override { sampleRate = rate; }
    void trigger (const engine::Knobs8&, float velocity) override { start (velocity); }
    void triggerWide (const engine::Wide& w, float velocity) override
    {
        lastWide = w;
        start (velocity);
    }
    bool audible() const override { return on; }
    void silence() override { on = false; }
    void release() override
    {
        ++releases;
        on = false;
    }
    void setNote (std::uint8_t n) override { note = n; }
    bool takesFree() const override { return true; }
    bool sustains() const override { return sustaining; }
    bool oneInstance() const override { return probeKind == ramp; }
    bool continuous() const override { return probeKind == ramp; }
    float takesFromTrack (unsigned track) const override { return track < 8 ? takes[track] : 0.0f; }
    void setExternalInput (const float* l, const float*, unsigned) override { external = l; }
    void setCrossInput (const float* l, const float*, unsigned) override { cross = l; }
    void setArticulation (const Articulation& a) override
    {
        articulation = a;
        ++articulations;
    }

    void render (float* left, float* right, unsigned frames) override
    {
        for (unsigned i = 0; i < frames; ++i)
        {
            float v = 0.0f;
            if (probeKind == ramp)
            {
                const std::uint64_t at = rendered + i;
                v = (float) (at % 4096) / 4096.0f;
                if (at < heardExternal.size())
                {
                    heardExternal[at] = external != nullptr ? external[i] : 0.0f;
                    heardCross[at] = cross != nullptr ? cross[i] : 0.0f;
                }
            }
            else if (on)
                v = level;
            left[i] += v;
            right[i] += v;
        }
        rendered += frames;
    }

    void start (float velocity)
    {
        on = true;
        lastVelocity = velocity;
        ++triggers;
    }

    std::uint16_t probeKind;
    float sampleRate = 48000.0f;
    bool on = false;
    bool sustaining = false; // a key that goes up releases the note
    float level = 0.25f;
    std::uint8_t note = 60;
    float lastVelocity = 0.0f;
    int triggers = 0, releases = 0, articulations = 0;
    Articulation articulation {};
    engine::Wide lastWide {};
    float takes[8] {};
    const float* external = nullptr;
    const float* cross = nullptr;
    std::uint64_t rendered = 0;
    std::vector<float> heardExternal, heardCross; // per sample since the first render
};

inline std::unique_ptr<engine::Machine> makeProbe (std::uint16_t kind, engine::Flavour)
{
    if (kind == probe || kind == ramp)
        return std::make_unique<Probe> (kind);
    return nullptr;
}

struct Rig
{
    explicit Rig (unsigned frames = 256) : shell (std::make_unique<engine::Shell>())
    {
        shell->setSampleRate (kRate);
        resize (frames);
    }

    void resize (unsigned frames)
    {
        n = frames;
        memory.assign (16u * std::max (frames, 1u), 0.0f);
        for (unsigned k = 0; k < 8; ++k)
        {
            left[k] = memory.data() + 2u * k * std::max (frames, 1u);
            right[k] = left[k] + std::max (frames, 1u);
        }
    }

    void setProbe (unsigned track, std::uint16_t kind = probe) { shell->tracks[track].setMachineFrom (kind, 0, &makeProbe); }

    Probe* probeOf (unsigned track, unsigned slot) const
    {
        return dynamic_cast<Probe*> (shell->tracks[track].slots[slot].get());
    }
    Probe* current (unsigned track) const { return dynamic_cast<Probe*> (shell->tracks[track].currentMachine()); }

    // A note for the next block, `offset` samples after its start; key -1 is a
    // live note without a step.
    engine::Sequencer::Pending& queue (unsigned track, double offset, int key = -1, float velocity = 0.8f)
    {
        engine::Sequencer::Pending p;
        p.time = shell->sequencer.now + offset;
        p.track = track;
        p.velocity = velocity;
        p.key = key;
        shell->sequencer.pending.push_back (p);
        return shell->sequencer.pending.back();
    }

    void block() { shell->processTracks (left, right, n); }

    bool finite() const
    {
        for (float v : memory)
            if (! std::isfinite (v))
                return false;
        return true;
    }

    std::unique_ptr<engine::Shell> shell;
    std::vector<float> memory;
    float* left[8] {};
    float* right[8] {};
    unsigned n = 0;
};
} // namespace shelltest
