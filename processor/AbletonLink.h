#pragma once

// Link: the instrument joins a session so that its tempo, bar phase and start
// and stop follow other programs on the network. Three layers:
// - AbletonLink (message thread): the two preferences, the engine's life, peer
//   messages, and keeping "tempo" and the session tempo in step;
// - abletonlink::Engine (both threads): owns the Link instance, turns sample
//   time into host time and holds the atomic hand-over flags;
// - abletonlink::Transport (audio thread, AbletonLinkTransport.h): the plan of
//   each host block.
// The instrument works at the session tempo folded into 40..200 BPM by a power
// of two f; one bar (4 local quarter notes) is 4 / f session beats.

#include "processor/LinkPlan.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace abletonlink
{
class Engine
{
public:
    explicit Engine (double tempo);
    ~Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // Switching on also resynchronises the clock and realigns the transport.
    void enable (bool on);
    bool enabled() const;
    void enableStartStopSync (bool on);
    bool startStopSync() const;
    int peers() const;
    // The application-side session tempo, and setting it now.
    double sessionTempo() const;
    void setSessionTempo (double bpm);
    // Audio thread: the plan of one block.
    Plan process (Block block) noexcept;

    std::atomic<std::int64_t> outputLatencyUs { 0 };
    std::atomic<bool> resync { true };
    std::atomic<bool> realign { true };

    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace abletonlink

class AbletonLink : private juce::Timer
{
public:
    using ShowMessage = std::function<void (const juce::String&)>;

    // standalone: whether this runs inside the stand-alone application (the
    // timer runs and the preferences can be changed only then).
    AbletonLink (juce::AudioProcessorValueTreeState& tree, ShowMessage showMessage, std::function<bool()> isBackground,
                 bool standalone = available());
    ~AbletonLink() override;

    // True only in the stand-alone application.
    static bool available();

    void setEnabled (bool on);
    void setStartStopSync (bool on);
    bool isEnabled() const noexcept { return enabled; }
    bool startStopSyncOn() const noexcept { return startStopSync; }
    // "Enabled, 1 peer", "Enabled, 3 peers" or "Disabled".
    juce::String status() const;

    double tempoParameter() const;
    void setTempoParameter (double bpm);

    // The processor prepares to play: the clock starts again.
    void prepare();
    // Audio thread, once per block while settled.
    abletonlink::Plan process (abletonlink::Block block) noexcept;
    bool isSettled() const noexcept { return settled.load(); }

    // One timer tick (also for tests, which have no message loop running).
    void tick();
    abletonlink::Engine* engineForTest() noexcept { return engine.get(); }

private:
    void timerCallback() override { tick(); }
    void apply();
    void followSession();
    void storePreference (const char* key, bool value);

    juce::AudioProcessorValueTreeState& tree;
    ShowMessage showMessage;
    std::function<bool()> isBackground;
    bool standalone = false;
    std::unique_ptr<abletonlink::Engine> engine;
    bool started = false;
    bool enabled = false;
    bool startStopSync = false;
    double lastTempo = -1.0;
    int lastPeers = -1;
    double settleAt = 0.0;
    std::atomic<bool> settled { false };
    std::atomic<int> peers { 0 };
    std::atomic<double> tempoRequest { 0.0 };
    std::atomic<int> playRequest { 0 };
    std::atomic<double> lastProcessMs { -1.0e9 };
};
