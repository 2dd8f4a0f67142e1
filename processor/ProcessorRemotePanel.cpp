// The remote panel's client input: queued on the server's threads, applied by
// the audio thread inside a piece, parameter writes made by the message thread.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"
#include "controller/RemotePanelServer.h"

#include <algorithm>
#include <cmath>

namespace
{
bool panelEventWanted (Processor::PanelEventKind kind, int index) noexcept
{
    switch (kind)
    {
        case Processor::PanelEventKind::pad:
        case Processor::PanelEventKind::knob:
        case Processor::PanelEventKind::page:
            return index >= 0 && index < 8;
        case Processor::PanelEventKind::stage:
            return index == 2 || index == 3 || index == 4 || index == 7;
    }
    return false;
}

// The switch that puts a stage in the track's path: SHAPE, FILTER, MOTION and FINISH only.
FxParam stageSwitch (int stage) noexcept
{
    switch (stage)
    {
        case 2: return FxParam { 145 }; // stage_shape
        case 3: return FxParam { 146 }; // stage_filter
        case 4: return FxParam { 144 }; // stage_motion
        case 7: return FxParam { 147 }; // stage_finish
        default: return kFxNone;
    }
}
} // namespace

void Processor::startPanel()
{
    if (panelServer != nullptr)
        return;
    qv::remote::RemotePanelServer::Callbacks callbacks;
    callbacks.padPress = [this] (int pad, float velocity) { queuePanelEvent (PanelEventKind::pad, pad, velocity); };
    callbacks.padRelease = [] (int) {};
    callbacks.knob = [this] (int knob, float delta) { queuePanelEvent (PanelEventKind::knob, knob, delta); };
    callbacks.button = [] (int, bool) {};
    callbacks.page = [this] (int page) { queuePanelEvent (PanelEventKind::page, page, 0.0f); };
    callbacks.stage = [this] (int stage, bool bypassed) {
        queuePanelEvent (PanelEventKind::stage, stage, bypassed ? 1.0f : 0.0f);
    };
    panelServer = std::make_unique<qv::remote::RemotePanelServer> (qv::remote::RemotePanelServer::g_defaultPort,
                                                                   std::move (callbacks));
    panelServer->start();
}

bool Processor::queuePanelEvent (PanelEventKind kind, int index, float value) noexcept
{
    // A client may send anything: only finite values for places that exist get in.
    if (! std::isfinite (value) || ! panelEventWanted (kind, index))
        return false;
    const juce::SpinLock::ScopedLockType lock (panelQueueLock);
    const auto scope = panelFifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        panelEventsDropped.fetch_add (1);
        return false;
    }
    panelEvents[static_cast<std::size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { kind, index, value };
    return true;
}

void Processor::applyPanelEvents() noexcept
{
    const int ready = panelFifo.getNumReady();
    if (ready == 0)
        return;

    auto write = [this] (juce::RangedAudioParameter* param, float value, bool relative) {
        if (param == nullptr)
            return;
        const auto scope = panelWriteFifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            panelEventsDropped.fetch_add (1);
            return;
        }
        panelWrites[static_cast<std::size_t> (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { param, value, relative };
    };

    const auto scope = panelFifo.read (ready);
    scope.forEach ([&] (int i) {
        const auto& e = panelEvents[static_cast<std::size_t> (i)];
        if (! panelEventWanted (e.kind, e.index))
            return;
        const int track = selectedTrack.load();
        switch (e.kind)
        {
            case PanelEventKind::pad:
                if (graph != nullptr)
                    graph->shell.trig (static_cast<unsigned> (e.index), std::clamp (e.value, 0.0f, 1.0f), 0);
                break;
            case PanelEventKind::page:
                controllerPage.exchange (e.index);
                break;
            case PanelEventKind::knob:
            {
                // Only while the controller shows effect parameters.
                if (surfaceFirstParam() == kFxNone)
                    break;
                const FxParam p = surfaceKnobParam (e.index);
                if (! fxValid (p))
                    break;
                if (track == 8)
                    write (rackParams[static_cast<std::size_t> (fxIndex (p))], e.value, true);
                else if (track >= 0 && track < 8)
                    write (fxParams[static_cast<std::size_t> (track)][static_cast<std::size_t> (fxIndex (p))], e.value, true);
                break;
            }
            case PanelEventKind::stage:
            {
                const FxParam p = stageSwitch (e.index);
                if (track < 0 || track > 7 || ! fxValid (p))
                    break;
                auto* param = fxParams[static_cast<std::size_t> (track)][static_cast<std::size_t> (fxIndex (p))];
                if (param != nullptr)
                    write (param, param->convertTo0to1 (e.value > 0.5f ? 0.0f : 1.0f), false);
                break;
            }
        }
    });
}

void Processor::applyPanelWrites()
{
    const int ready = panelWriteFifo.getNumReady();
    if (ready == 0)
        return;
    const auto scope = panelWriteFifo.read (ready);
    scope.forEach ([this] (int i) {
        const auto& w = panelWrites[static_cast<std::size_t> (i)];
        const float target = w.relative ? w.param->getValue() + w.value : w.value;
        w.param->setValueNotifyingHost (std::clamp (target, 0.0f, 1.0f));
    });
}
