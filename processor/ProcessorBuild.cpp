// Building a graph from a pattern document, whole and prepared, away from the
// audio thread: the audio thread only ever swaps a finished graph in. Every
// allocation (machines, engines, assets, the warm-up block) happens here, so
// the first block rendered from the graph allocates nothing and starts from rest.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"
#include "engine/MachineFactory.h"

#include <cmath>
#include <map>

namespace
{
constexpr FxParam sampleEngineParam = fxParam (498); // "sample_engine"
} // namespace

int Processor::layerEngineFor (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    // Rounded by adding a half and cutting off; the two whole-machine engines are 1 and 2.
    const auto engine = static_cast<long long> (static_cast<double> (value) + 0.5);
    return engine == 1 || engine == 2 ? static_cast<int> (engine) : 0;
}

void Processor::fillImage (Graph& g, const juce::XmlElement& state, std::array<std::uint16_t, 8>& ids,
                           std::array<std::uint32_t, 8>& flavours) const
{
    ids.fill (0);
    flavours.fill (0);

    std::map<juce::String, float> values;
    const juce::String paramsTag = parameters != nullptr ? parameters->state.getType().toString() : "PARAMS";
    if (const auto* params = state.getChildByName (paramsTag))
        for (const auto* p : params->getChildWithTagNameIterator ("PARAM"))
            if (p->hasAttribute ("value"))
                values[p->getStringAttribute ("id")] = static_cast<float> (p->getDoubleAttribute ("value"));

    // The document's value; else the parameter's default; else 0.
    auto lookup = [&] (const juce::String& id) -> float {
        if (const auto found = values.find (id); found != values.end())
            return found->second;
        if (parameters != nullptr)
            if (auto* param = parameters->getParameter (id))
                return param->convertFrom0to1 (param->getDefaultValue());
        return 0.0f;
    };

    const int lastMachine = std::max (0, machineCount() - 1);
    for (int t = 0; t < 8; ++t)
    {
        const auto track = static_cast<std::size_t> (t);
        const auto index = std::clamp (static_cast<int> (std::nearbyint (lookup (machineParamId (t)))), 0, lastMachine);
        ids[track] = machineIdForIndex (index);
        for (int m = 0; m < static_cast<int> (Graph::kWide); ++m)
        {
            g.knobImage[track][m] = lookup (trackParamId (t, m));
            g.layerKnobImage[track][m] = lookup (layerParamId (t, m));
        }
        for (int j = 0; j < static_cast<int> (Graph::kStageParams); ++j)
            g.fxImage[track][j] = lookup (stageParamId (t, fxParam (j)));
    }
    for (int j = 0; j < static_cast<int> (Graph::kStageParams); ++j)
        g.image.rack[j] = lookup (rackParamId (fxParam (j)));
}

std::unique_ptr<Processor::Graph> Processor::buildGraph (const juce::XmlElement& document, int slot,
                                                         std::uint64_t generation,
                                                         std::shared_ptr<const engine::sample::SamplePool> pool,
                                                         unsigned blockSize)
{
    // 1. An older document is brought up to date on a copy first.
    if (document.hasTagName ("KAVRO") && document.getIntAttribute ("version", 0) <= 44)
    {
        juce::XmlElement copy (document);
        if (migrateState (copy).isNotEmpty() || copy.getIntAttribute ("version", 0) <= 44)
            return nullptr; // a document the migration refuses is not played
        return buildGraph (copy, slot, generation, std::move (pool), blockSize);
    }

    // 2-3.
    auto g = std::make_unique<Graph>();
    g->pattern = slot;
    g->buildKey = generation;
    prepareGraph (*g, blockSize);

    // 4.
    std::array<std::uint16_t, 8> ids {};
    std::array<std::uint32_t, 8> flavours {};
    fillImage (*g, document, ids, flavours);

    // 5-6. Assets and hosted instruments come with their own topics; hosting is off in this build, so a
    // "HOSTEDSTATES" child is accepted and left alone.

    // 7. A machine that cannot be made fails the whole build; later tracks are not touched.
    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        if (! g->shell.tracks[t].setMachine (ids[t], flavours[t]))
            return nullptr;
        g->layerEngines[t] = layerEngineFor (g->fxImage[t][fxIndex (sampleEngineParam)]);
    }

    // 8.
    readGraphState (*g, document);

    // 9. What the graph takes from the playing one.
    {
        const juce::ScopedLock lock (stateLock);
        if (pool == nullptr && graph != nullptr)
            pool = graph->samplePool;
        g->samplePool = pool;
        for (unsigned t = 0; t < Graph::kTracks; ++t)
        {
            g->shell.tracks[t].setSamplePool (g->samplePool);
            g->layerShell.tracks[t].setSamplePool (g->samplePool);
        }
        if (graph != nullptr)
        {
            const auto& playing = graph->shell.sequencer;
            g->shell.sequencer.recordLive = playing.recordLive;
            g->shell.sequencer.fill = playing.fill;
            g->shell.sequencer.setTempo (playing.tempo);
        }
    }

    // 10.
    pushParameters (*g);
    pushStageParameters (*g, 0, -1);
    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        g->shell.tracks[t].prepareAssets();
        g->layerShell.tracks[t].prepareAssets();
    }

    // 11.
    ensureSpectral (*g, false);

    // 13. One silent block, so the machines have allocated and settled before the audio thread sees them.
    {
        const unsigned n = std::max (1u, blockSize != 0 ? blockSize : static_cast<unsigned> (bufferFrames));
        std::vector<float> buffers (16u * n, 0.0f);
        std::array<float*, 8> left {}, right {};
        for (unsigned t = 0; t < Graph::kTracks; ++t)
        {
            left[t] = buffers.data() + (2u * t) * n;
            right[t] = buffers.data() + (2u * t + 1u) * n;
        }
        g->shell.processTracks (left.data(), right.data(), n);
    }

    // 14-15.
    for (auto& chain : g->chains)
        chain.settle (true);
    g->chainLevels.fill (1.0f);
    g->shell.sharedPool = renderPool.get();
    return g;
}
