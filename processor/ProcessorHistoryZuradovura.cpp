// Resampling a step into a zuradovura layer, recorded as its own undo entry,
// and the small pattern-change services beside it.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/NoteCycle.h"
#include "engine/machines/ensemble/Zuradovura.h"

#include <algorithm>

// Set only by tests: a live-pattern landing then holds the processor's landing
// flag while it runs.

namespace
{
constexpr std::uint16_t zuradovuraKind = 2601;
constexpr int zuradovuraLayerEngine = 2;
} // namespace

void Processor::setLandingHoldForTest (bool hold) { landingHoldSwitch.store (hold); }

void Processor::requestZuradovura (int track, int step)
{
    if (track < 0 || track > 7 || step < 0 || step > 15)
        return;
    zuradovuraRequest.exchange (track * 256 + step);
    wakePatternWorker();
}

void Processor::setPatternFade (std::uint32_t setting)
{
    patternFade.store (setting);
    noteEdit();
}

void Processor::zuradovuraPass()
{
    if (swapPending.load() || launchFollowUp.load())
        return;
    const std::int32_t request = zuradovuraRequest.exchange (-1);
    if (request < 0 || request >= 2048 || (request & 0xff) >= 16)
        return;
    const auto t = static_cast<std::size_t> (request >> 8);
    const auto s = static_cast<std::size_t> (request & 0xff);
    const int slot = currentSlot.load();
    const int editPass = editNoteOf (static_cast<int> (t), static_cast<int> (s));

    engine::Step copied;
    engine::zuradovura::RenderRequest job;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        const auto& track = graph->shell.tracks[t];
        copied = track.steps[s];
        if (copied.trig == 0)
            return;
        const auto played = engine::notecycle::played (copied, editPass);
        job.kind = track.machineKind;
        job.flavour = track.flavour;
        job.knobs = track.params;
        std::copy (played.locks.begin(), played.locks.end(), job.stepLocks.begin());
        job.note = std::clamp (static_cast<int> (track.base) + played.pitch, 0, 127);
        const auto& key = graph->shell.prepared.key (static_cast<unsigned> (t), job.note);
        std::copy (key.locks.begin(), key.locks.end(), job.preparedLocks.begin());
        job.velocity = static_cast<float> (played.velocity) / 127.0f;
        job.ratchets = played.ratchetHits();
        job.tempo = graph->shell.sequencer.tempo;
        if (track.machineKind == zuradovuraKind)
            job.asset = track.zuradovuraAsset;
        job.name = std::string (track.machineName()) + " T" + std::to_string (t + 1) + " S" + std::to_string (s + 1);
    }

    auto asset = zuradovuraRender ? zuradovuraRender (job) : engine::zuradovura::renderStep (job);
    if (asset == nullptr)
    {
        flashMessage ("ZURADOVURA FAILED  NOTHING CHANGED");
        return;
    }
    engine::zuradovura::store().add (asset);

    if (historyReady && changePending)
        commitHistory();

    std::array<std::uint8_t, 328> knobs {};
    if (const auto* defaults = machineDefaultsAt (machineIndexForId (zuradovuraKind)))
        std::copy (defaults, defaults + knobs.size(), knobs.begin());

    swapPending.store (true);
    bool same = false;
    {
        const juce::ScopedLock hold (stateLock);
        same = graph != nullptr && currentSlot.load() == slot && graph->shell.tracks[t].machineKind == job.kind
               && graph->shell.tracks[t].steps[s] == copied;
    }
    if (same)
    {
        landLayer (static_cast<int> (t), zuradovuraLayerEngine, knobs, asset);
        noteEdit();
        if (historyReady)
        {
            historyLabel = "RESAMPLE TO ZURADOVURA";
            commitHistory();
            committedEditCount = editCount.load();
            lastSeenEditCount = committedEditCount;
        }
        flashMessage ("ZURADOVURA LAYER  GEN " + juce::String (asset->generation));
    }
    else
        flashMessage ("ZURADOVURA KEPT  TARGET CHANGED");
    swapPending.store (false);
}

std::uint64_t Processor::trackZuradovura (int track) const
{
    if (track < 0 || track > 7)
        return 0;
    const juce::ScopedLock hold (stateLock);
    if (graph == nullptr)
        return 0;
    const auto& tr = graph->shell.tracks[static_cast<std::size_t> (track)];
    return tr.machineKind == zuradovuraKind && tr.zuradovuraAsset != nullptr ? tr.zuradovuraAsset->id : 0;
}

unsigned Processor::continuationCount() const
{
    const juce::ScopedLock hold (stateLock);
    return static_cast<unsigned> (fadeRegistry.fadingCount);
}

double Processor::continuationBarsRemaining (unsigned index) const
{
    const juce::ScopedLock hold (stateLock);
    if (index >= static_cast<unsigned> (fadeRegistry.fadingCount) || beatsPerBar <= 0.0)
        return 0.0;
    const auto& fade = fadeRegistry.fading[index].transition;
    if (fade.kind == 0)
        return 0.0;
    return std::max (0.0, (fade.launchPpq + fade.fadeBeats - transportPpq) / beatsPerBar);
}
