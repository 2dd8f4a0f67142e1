#pragma once

// Small machines for the track tests: a voice whose behaviour flags each test
// sets through its kind, that records what the track asks of it and renders a
// constant level while it sounds. Nothing here allocates after construction.

#include "engine/Machine.h"
#include "engine/Movement.h"
#include "engine/Track.h"
#include "engine/machines/ensemble/MidiOut.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tracktest
{
// The kinds the test maker knows.
enum Kind : std::uint16_t
{
    poly = 101,      // eight instances, one voice each, released at the gate
    owns = 102,      // owns its voices: two instances
    one = 103,       // one instance only
    drone = 104,     // continuous
    flaky = 105,     // the maker fails after g_flakyLeft instances
    gated = 106,     // per-note gates, sustains, owns its voices
    tuned = 107,     // tuned by note offsets
    sine = 108,      // renders a sine at its note while sounding
    midi = 109,      // a MIDI-out machine that claims to sound
    wide = 110,      // three panels, sustains, takes audio-rate modulation on knob 0
    selfTuned = 111, // tunes itself
    shaped = 112,    // velocity shapes its own tone
    square = 113     // renders a square wave at its note while sounding
};

inline int g_flakyLeft = 0;

inline const char* const g_modeChoices[] = { "A", "B", "C" };

// Knob 0 a cutoff in Hz, 1 a level in percent, 2 a choice, 3 a semitone knob
// spanning -24..24, the rest plain counts.
inline const engine::ParamInfo g_infos[8] = {
    { .name = "CUTOFF", .unit = engine::ParamUnit::Hertz, .min = 20.0f, .max = 20000.0f },
    { .name = "LEVEL", .unit = engine::ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = engine::ParamCurve::Linear },
    { .name = "MODE", .choices = g_modeChoices, .choiceCount = 3 },
    { .name = "TUNE", .unit = engine::ParamUnit::Semitones, .min = -24.0f, .max = 24.0f, .curve = engine::ParamCurve::Linear },
    { .name = "K4" },
    { .name = "K5" },
    { .name = "K6" },
    { .name = "K7" },
};

struct Voice : engine::Machine
{
    explicit Voice (std::uint16_t k) : testKind (k) {}

    const char* name() const override { return "TEST"; }
    const engine::ParamInfo* paramInfos() const override { return g_infos; }
    void setSampleRate (float rate) override { sampleRate = rate; }
    void trigger (const engine::Knobs8& knobs, float velocity) override { start (velocity); }
    void triggerWide (const engine::Wide& w, float velocity) override
    {
        lastWide = w;
        start (velocity);
    }
    bool audible() const override { return on; }
    void silence() override
    {
        on = false;
        ++silences;
    }
    void release() override
    {
        ++releases;
        if (! tail)
            on = false;
    }
    void kill() override
    {
        ++kills;
        on = false;
    }
    void render (float* left, float* right, unsigned frames) override
    {
        rendered += frames;
        if (renderCalls < calls.size())
            calls[renderCalls] = { frames, audioRateIn != nullptr };
        ++renderCalls;
        if (audioRateIn != nullptr && audioRateIn->present.test (0))
            lastModulation = audioRateIn->buffers[0][frames - 1];
        if (! on && ! (testKind == drone && ! sleeping))
            return;
        for (unsigned i = 0; i < frames; ++i)
        {
            float v = level;
            if (testKind == sine || testKind == square)
            {
                const float s = (float) std::sin (phase);
                v = testKind == sine ? level * s : (s >= 0.0f ? level : -level);
                phase += 2.0 * 3.141592653589793 * 440.0 * std::exp2 ((note - 69) / 12.0) / sampleRate;
            }
            left[i] += v;
            right[i] += v;
        }
    }
    void setNote (std::uint8_t n) override { note = n; }
    bool tunesItself() const override { return testKind == selfTuned; }
    bool tunedByNote() const override { return testKind == tuned; }
    bool velocityShapesTone() const override { return testKind == shaped; }
    bool sustains() const override { return testKind == gated || testKind == wide || testKind == one || testKind == drone; }
    bool releasesAtGate() const override { return true; }
    bool holdsOver (bool) const override { return true; }
    bool gatesPerNote() const override { return testKind == gated; }
    void gateLast (unsigned gate) override
    {
        if (tagged < tags.size())
            tags[tagged++] = gate;
    }
    void releaseGate (unsigned gate) override
    {
        if (gateReleases < released.size())
            released[gateReleases++] = gate;
    }
    void setWideParamsWhileSounding (const engine::Wide& w) override
    {
        pushed = w;
        ++pushes;
    }
    unsigned panelCount() const override { return testKind == wide ? 3u : 1u; }
    const engine::ParamInfo* panelInfos (unsigned) const override { return g_infos; }
    bool ownsVoices() const override { return testKind == owns || testKind == gated; }
    bool oneInstance() const override { return testKind == one; }
    bool continuous() const override { return testKind == drone; }
    bool asleep() const override { return sleeping; }
    bool audioRate (unsigned index) const override { return testKind == wide && index == 0; }
    void musicalMute (bool mute, float seconds) override
    {
        ++mutes;
        lastMute = mute;
        lastMuteSeconds = seconds;
    }
    void holdNextVoice (const engine::WideSet& kept) override { held = kept; }
    std::uint8_t voiceLocksFor (const engine::Wide&) const override { return voiceKind; }

    void start (float velocity)
    {
        on = true;
        lastVelocity = velocity;
        ++triggers;
    }

    std::uint16_t testKind;
    float sampleRate = 48000.0f;
    bool on = false;
    bool sleeping = false;
    bool tail = false; // keeps sounding after a release
    float level = 0.25f;
    double phase = 0.0;
    std::uint8_t note = 60;
    std::uint8_t voiceKind = 0;
    engine::Wide lastWide {};
    engine::Wide pushed {};
    engine::WideSet held;
    float lastVelocity = 0.0f;
    int triggers = 0, silences = 0, releases = 0, kills = 0, pushes = 0, mutes = 0;
    bool lastMute = false;
    float lastMuteSeconds = -1.0f;
    std::uint64_t rendered = 0;
    std::array<unsigned, 64> tags {};
    unsigned tagged = 0;
    std::array<unsigned, 64> released {};
    unsigned gateReleases = 0;
    struct Call
    {
        unsigned frames;
        bool modulated;
    };
    std::array<Call, 64> calls {};
    unsigned renderCalls = 0;
    float lastModulation = 0.0f;
};

// A MIDI-out machine that says it sounds, to show that machine changes leave it out of the fade.
struct LoudMidiOut : engine::midiout::MidiOut
{
    bool audible() const override { return true; }
    void silence() override { ++silences; }
    int silences = 0;
};

inline std::unique_ptr<engine::Machine> make (std::uint16_t kind, engine::Flavour)
{
    switch (kind)
    {
        case flaky:
            if (g_flakyLeft <= 0)
                return nullptr;
            --g_flakyLeft;
            return std::make_unique<Voice> (kind);
        case midi:
            return std::make_unique<LoudMidiOut>();
        case poly:
        case owns:
        case one:
        case drone:
        case gated:
        case tuned:
        case sine:
        case square:
        case wide:
        case selfTuned:
        case shaped:
            return std::make_unique<Voice> (kind);
        default:
            return nullptr;
    }
}

inline Voice* voice (const engine::Track& track, unsigned slot)
{
    return dynamic_cast<Voice*> (track.slots[slot].get());
}

// A track with a test machine, at 48 kHz, on the heap (a track is large).
inline std::unique_ptr<engine::Track> makeTrack (std::uint16_t kind = poly, float rate = 48000.0f)
{
    auto track = std::make_unique<engine::Track>();
    track->setSampleRate (rate);
    if (kind != 0)
        track->setMachineFrom (kind, 0, &make);
    return track;
}

// Renders n samples into fresh buffers and checks nothing but their finiteness.
struct Block
{
    explicit Block (unsigned n) : left (std::make_unique<float[]> (n)), right (std::make_unique<float[]> (n)), frames (n) {}
    void clear()
    {
        std::fill_n (left.get(), frames, 0.0f);
        std::fill_n (right.get(), frames, 0.0f);
    }
    bool finite() const
    {
        for (unsigned i = 0; i < frames; ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }
    std::unique_ptr<float[]> left, right;
    unsigned frames;
};

inline void render (engine::Track& track, Block& block)
{
    block.clear();
    track.render (block.left.get(), block.right.get(), block.frames);
}
} // namespace tracktest
