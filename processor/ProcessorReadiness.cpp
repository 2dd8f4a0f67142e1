// Engine readiness: the heavy engines a track chain's settings select (drone,
// spectral and reservoir delays; nimbus and spectral reverbs; the reverb's
// second engine) are made here, on the calling thread, and installed in their
// slots, so that selecting a model on the audio thread never allocates.
// Nothing is replaced or removed: an engine no longer selected stays, and
// switching back costs nothing.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"
#include "fx/reverb/Catalogue.h"

#include <cmath>

namespace
{
using Graph = Processor::Graph;

constexpr int delayTypeIndex = 0;      // "delay_type"
constexpr int reverbTypeIndex = 9;     // "reverb_type"
constexpr int reverbBIndex = 425;      // "reverb_b_engine"
constexpr int delayModeIndex = 466;    // "delay_h1"

constexpr int droneDelay = 11, spectralDelay = 8, reservoirDelay = 9;
constexpr int spectralReverb = 8, nimbusReverb = 9;

struct Wanted
{
    int delay = 0;
    int reverb = 0;
    bool hasB = false;
    int bModel = 0;
};

int rounded (float v) noexcept
{
    return std::isfinite (v) ? static_cast<int> (std::nearbyint (v)) : 0;
}

Wanted wantedOf (const float* values) noexcept
{
    Wanted w;
    w.delay = std::clamp (rounded (values[delayTypeIndex]), 0, 16);
    if (w.delay == 16)
    {
        // The sixteenth model picks its engine by its mode.
        const float mode = values[delayModeIndex];
        w.delay = mode < 1.0f / 3.0f ? 16 : (mode < 2.0f / 3.0f ? 8 : 15);
    }
    w.reverb = rounded (values[reverbTypeIndex]);
    qv::fx::reverb::Model model {};
    w.hasB = qv::fx::reverb::bEngine (values[reverbBIndex], model);
    w.bModel = static_cast<int> (model);
    return w;
}
} // namespace

void Processor::ensureSpectral (Graph& g, bool live)
{
    std::array<Wanted, Graph::kTracks> tracks {};
    Wanted rack;
    {
        auto read = [&] {
            for (unsigned t = 0; t < Graph::kTracks; ++t)
                tracks[t] = wantedOf (g.fxImage[t]);
            rack = wantedOf (g.image.rack);
        };
        if (live)
        {
            const juce::ScopedLock lock (stateLock);
            read();
        }
        else
            read();
    }
    const double rate = graphRate();

    // The install step: under the lock while the audio thread may render the graph; a graph not yet
    // published takes its engines in at once. An engine that lost the race is freed here.
    auto install = [&] (auto&& step) {
        if (live)
        {
            const juce::ScopedLock lock (stateLock);
            step();
        }
        else
            step();
    };

    // Makes an engine the slot lacks off the lock and hands it over, unless another pass was first.
    auto offerOnce = [&] (auto& slot, auto present, auto make, auto offer) {
        if (present())
            return;
        auto made = make (rate);
        install ([&] {
            if (present())
                return;
            offer (std::move (made));
            if (! live)
                slot.adoptEngines();
        });
    };

    // First pass: the drone (withSpectral false); second: the spectral and reservoir engines.
    auto readyDelayHosts = [&] (qv::fx::delay::Slot& slot, const Wanted& w, bool withSpectral) {
        using qv::fx::delay::Slot;
        if (! withSpectral && w.delay == droneDelay)
            offerOnce (slot, [&] { return slot.drone.engine != nullptr; }, &Slot::makeDrone,
                       [&] (auto made) { slot.offerDrone (std::move (made)); });
        if (withSpectral && w.delay == spectralDelay)
            offerOnce (slot, [&] { return slot.spectral != nullptr; }, &Slot::makeSpectral,
                       [&] (auto made) { slot.offerSpectral (std::move (made)); });
        if (withSpectral && w.delay == reservoirDelay)
            offerOnce (slot, [&] { return slot.reservoir != nullptr; }, &Slot::makeReservoir,
                       [&] (auto made) { slot.offerReservoir (std::move (made)); });
    };

    // First pass: the nimbus (withSpectral false); second: the spectral reverb.
    auto readyReverbHosts = [&] (qv::fx::reverb::Slot& slot, int model, bool withSpectral) {
        using qv::fx::reverb::Slot;
        if (! withSpectral && model == nimbusReverb)
            offerOnce (slot, [&] { return slot.nimbus.engine != nullptr; }, &Slot::makeNimbus,
                       [&] (auto made) { slot.offerNimbus (std::move (made)); });
        if (withSpectral && model == spectralReverb)
            offerOnce (slot, [&] { return slot.spectral != nullptr; }, &Slot::makeSpectral,
                       [&] (auto made) { slot.offerSpectral (std::move (made)); });
    };

    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        auto& chain = g.chains[t];
        const auto& w = tracks[t];
        readyDelayHosts (chain.delay, w, false);
        readyReverbHosts (chain.reverb, w.reverb, false);

        if (w.hasB)
        {
            if (chain.reverb.b == nullptr)
            {
                // The second slot is made whole, its own engines in, before it is handed over.
                auto made = qv::fx::reverb::Slot::makeB (rate);
                if (w.bModel == nimbusReverb)
                    made->offerNimbus (qv::fx::reverb::Slot::makeNimbus (rate));
                if (w.bModel == spectralReverb)
                    made->offerSpectral (qv::fx::reverb::Slot::makeSpectral (rate));
                made->adoptEngines();
                install ([&] {
                    if (chain.reverb.b != nullptr)
                        return;
                    chain.reverb.offerB (std::move (made));
                    if (! live)
                        chain.reverb.adoptEngines();
                });
            }
            else
            {
                // A B slot in place only gains the engine its model now needs; it is the chain's own,
                // so a live graph's B slot takes the engine through its own hand-over.
                auto& b = *chain.reverb.b;
                readyReverbHosts (b, w.bModel, false);
                readyReverbHosts (b, w.bModel, true);
            }
        }

        if (t == 0)
        {
            readyDelayHosts (g.rackChain.delay, rack, false);
            readyReverbHosts (g.rackChain.reverb, rack.reverb, false);
        }

        readyDelayHosts (chain.delay, w, true);
        readyReverbHosts (chain.reverb, w.reverb, true);
    }
}
