// Link's engine and its message-thread wrapper, and the processor's planning
// of each host block with it.

#include "processor/AbletonLink.h"
#include "processor/AbletonLinkTransport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "sampling/InstrumentPreferences.h"

#include <ableton/Link.hpp>
#include <ableton/link/HostTimeFilter.hpp>

#include <cmath>

namespace abletonlink
{
double fold (double x) noexcept
{
    double f = 1.0;
    if (x > 0.0 && std::isfinite (x))
    {
        if (x > 200.0)
            while (x * f > 200.0)
                f *= 0.5;
        while (x * f < 40.0)
            f *= 2.0;
    }
    return f;
}

struct Engine::Impl
{
    explicit Impl (double tempo) : link (tempo) {}

    ableton::Link link;
    ableton::link::HostTimeFilter<ableton::link::platform::Clock> filter;
    double sampleTime = 0.0;
    Transport<ableton::Link> transport;
};

Engine::Engine (double tempo) : impl (std::make_unique<Impl> (tempo)) {}

Engine::~Engine()
{
    impl->link.enable (false);
}

void Engine::enable (bool on)
{
    if (on && ! impl->link.isEnabled())
    {
        resync.store (true);
        realign.store (true);
    }
    impl->link.enable (on);
}

bool Engine::enabled() const { return impl->link.isEnabled(); }
void Engine::enableStartStopSync (bool on) { impl->link.enableStartStopSync (on); }
bool Engine::startStopSync() const { return impl->link.isStartStopSyncEnabled(); }
int Engine::peers() const { return static_cast<int> (impl->link.numPeers()); }

double Engine::sessionTempo() const
{
    return impl->link.captureAppSessionState().tempo();
}

void Engine::setSessionTempo (double bpm)
{
    auto session = impl->link.captureAppSessionState();
    session.setTempo (bpm, impl->link.clock().micros());
    impl->link.commitAppSessionState (session);
}

Plan Engine::process (Block block) noexcept
{
    if (realign.exchange (false))
        impl->transport.state.first = true;
    if (resync.exchange (false))
    {
        impl->filter.reset();
        impl->sampleTime = 0.0;
    }
    block.hostTime = impl->filter.sampleTimeToHostTime (impl->sampleTime).count() + outputLatencyUs.load();
    impl->sampleTime += block.frames;
    return impl->transport.process (impl->link, block);
}
} // namespace abletonlink

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

AbletonLink::AbletonLink (juce::AudioProcessorValueTreeState& t, ShowMessage show, std::function<bool()> background,
                          bool isStandalone)
    : tree (t), showMessage (std::move (show)), isBackground (std::move (background)), standalone (isStandalone)
{
    if (standalone)
        startTimer (250);
}

AbletonLink::~AbletonLink()
{
    stopTimer();
    settled.store (false);
    engine.reset();
}

bool AbletonLink::available()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

juce::String AbletonLink::status() const
{
    if (! enabled)
        return "Disabled";
    const int count = peers.load();
    return "Enabled, " + juce::String (count) + (count == 1 ? " peer" : " peers");
}

double AbletonLink::tempoParameter() const
{
    auto* value = tree.getRawParameterValue ("tempo");
    return value != nullptr ? static_cast<double> (value->load()) : 120.0;
}

void AbletonLink::setTempoParameter (double bpm)
{
    if (auto* parameter = tree.getParameter ("tempo"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (bpm)));
    lastTempo = tempoParameter();
}

void AbletonLink::prepare()
{
    if (engine != nullptr)
        engine->resync.store (true);
}

void AbletonLink::storePreference (const char* key, bool value)
{
    auto& preferences = instrumentPreferences();
    preferences.setValue (key, value);
    preferences.saveIfNeeded();
}

void AbletonLink::setEnabled (bool on)
{
    if (! standalone || on == enabled)
        return;
    enabled = on;
    storePreference ("abletonLink", on);
    apply();
    showMessage (on ? "ABLETON LINK ENABLED" : "ABLETON LINK DISABLED");
}

void AbletonLink::setStartStopSync (bool on)
{
    if (! standalone || on == startStopSync)
        return;
    startStopSync = on;
    storePreference ("abletonLinkStartStopSync", on);
    apply();
}

void AbletonLink::apply()
{
    if (enabled)
    {
        const double tempo = tempoParameter();
        if (engine == nullptr)
            engine = std::make_unique<abletonlink::Engine> (tempo);
        if (! engine->enabled())
            engine->setSessionTempo (tempo / abletonlink::fold (tempo));
        engine->enableStartStopSync (startStopSync);
        lastTempo = tempo;
        tempoRequest.store (0.0);
        engine->enable (true);
        settleAt = nowMs() + 150.0;
    }
    else if (engine != nullptr)
    {
        settled.store (false);
        engine->enable (false);
        peers.store (0);
        lastPeers = -1;
    }
}

void AbletonLink::tick()
{
    if (! started)
    {
        started = true;
        if (isBackground != nullptr && isBackground())
        {
            stopTimer();
            return;
        }
        auto& preferences = instrumentPreferences();
        enabled = preferences.getBoolValue ("abletonLink", false);
        startStopSync = preferences.getBoolValue ("abletonLinkStartStopSync", false);
        if (standalone)
            startTimerHz (20);
        if (enabled)
            apply();
        return;
    }
    if (engine == nullptr || ! enabled)
        return;

    if (! settled.load() && nowMs() >= settleAt)
        settled.store (true);

    if (Processor::standaloneDevice != nullptr)
    {
        Processor::DeviceFigures figures;
        if (Processor::standaloneDevice (figures) && figures.rate > 0.0)
            engine->outputLatencyUs.store (std::llround (figures.outputLatency * 1.0e6 / figures.rate));
    }

    const int count = engine->peers();
    peers.store (count);
    if (count != lastPeers)
    {
        if (! (lastPeers < 0 && count == 0))
            showMessage ("ABLETON LINK  "
                         + (count == 0 ? juce::String ("NO PEERS")
                                       : juce::String (count) + (count == 1 ? " PEER" : " PEERS")));
        lastPeers = count;
    }

    if (const int request = playRequest.exchange (0); request != 0)
        if (auto* play = tree.getParameter ("play"))
            play->setValueNotifyingHost (request > 0 ? 1.0f : 0.0f);

    followSession();
}

void AbletonLink::followSession()
{
    const double a = tempoParameter();
    const double s = engine->sessionTempo();
    const double f = abletonlink::fold (s);

    if (std::abs (a - lastTempo) > 0.0001)
    {
        lastTempo = a;
        if (nowMs() - lastProcessMs.load() < 500.0)
            tempoRequest.store (a);
        else
            engine->setSessionTempo (a / f);
        return;
    }
    if (tempoRequest.load() != 0.0)
        return;
    const double r = std::clamp (s * f, 40.0, 200.0);
    if (std::abs (r - a) > 0.005)
        setTempoParameter (r);
}

abletonlink::Plan AbletonLink::process (abletonlink::Block block) noexcept
{
    if (engine == nullptr)
        return {};
    lastProcessMs.store (nowMs());
    block.tempoRequest = tempoRequest.exchange (0.0);
    const auto plan = engine->process (block);
    if (plan.playRequest != 0)
        playRequest.store (plan.playRequest);
    return plan;
}

void Processor::planAbletonLink (int frames)
{
    const juce::ScopedLock lock (stateLock);
    abletonlink::Block block;
    block.frames = frames;
    block.sampleRate = sampleRate > 0.0 ? sampleRate : getSampleRate();
    block.playRequested = playValue != nullptr && playValue->load() > 0.5f;
    if (graph != nullptr)
    {
        block.sequencerRunning = graph->shell.sequencer.playing != 0;
        block.sequencerPosition = graph->shell.sequencer.recordPosition() / 4.0;
    }
    block.transportPpq = transportPpq;
    linkPlan = link->process (block);
}
