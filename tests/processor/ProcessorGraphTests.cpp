#include "common/TestSupport.h"
#include "presets/TrackPreset.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Graph = Processor::Graph;

std::unique_ptr<Graph> freshGraph()
{
    return std::make_unique<Graph>();
}

TEST (ProcessorGraph, MidiOutTracksStartWithTheDefaultControllersAndNoNamesOrPort)
{
    auto g = freshGraph();
    const std::array<std::uint8_t, 8> defaults { 74, 71, 73, 72, 75, 76, 77, 1 };
    for (const auto& t : g->midiOutTracks)
    {
        EXPECT_EQ (t.cc, defaults);
        for (const auto& n : t.name)
            EXPECT_TRUE (n.isEmpty());
        EXPECT_TRUE (t.portName.isEmpty());
        EXPECT_TRUE (t.portId.isEmpty());
        EXPECT_EQ (t.portSlot, 0);
    }

    auto& t = g->midiOutTracks[3];
    t.cc = { 1, 2, 3, 4, 5, 6, 7, 255 };
    t.name[2] = "CUT";
    t.portName = "Port";
    t.portId = "id";
    t.portSlot = 4;
    t.reset();
    EXPECT_EQ (t.cc, defaults);
    EXPECT_TRUE (t.name[2].isEmpty());
    EXPECT_TRUE (t.portName.isEmpty() && t.portId.isEmpty());
    EXPECT_EQ (t.portSlot, 0);
}

TEST (ProcessorGraph, AFreshGraphHoldsTheDefaultsOfEveryTable)
{
    auto g = freshGraph();
    EXPECT_EQ (g->processor, nullptr);
    EXPECT_EQ (g->serial, 0u);
    EXPECT_EQ (g->pattern, -1);
    EXPECT_EQ (g->buildKey, 0u);
    EXPECT_EQ (g->shell.mirror, &g->layerShell);
    EXPECT_EQ (g->layerShell.mirror, nullptr);
    EXPECT_EQ (g->shell.sharedPool, nullptr);
    EXPECT_EQ (g->samplePool, nullptr);

    bool allNaN = true;
    for (const auto& row : g->noteStageLocks)
        for (const auto& track : row)
            for (float v : track)
                allNaN = allNaN && std::isnan (v);
    EXPECT_TRUE (allNaN) << "no note-stage lock anywhere";

    for (unsigned t = 0; t < Graph::kTracks; ++t)
    {
        for (unsigned p = 0; p < Graph::kWide; ++p)
        {
            ASSERT_EQ (g->layerImages[t][p], 255) << t << " " << p;
            ASSERT_EQ (g->pushedParams[t][p], 255) << t << " " << p;
        }
        EXPECT_EQ (g->ratioNotes[t], 0xffff);
        EXPECT_EQ (g->lastTrigSteps[t], -1);
        EXPECT_EQ (g->lastTrigValues[t], 0.0f);
        EXPECT_FLOAT_EQ (g->chainLevels[t], 1.0f);
        EXPECT_FALSE (g->listening[t]);
        EXPECT_EQ (g->layerEngines[t], 0);
        EXPECT_EQ (g->dormantMachines[t], 0);
        EXPECT_TRUE (g->machineMemory[t].empty());
        EXPECT_EQ (g->midiSinks[t], nullptr);
        EXPECT_EQ (g->trigRecords[t].count, 0);
        EXPECT_EQ (g->trigRecords[t].records[5].note, 60);
        EXPECT_EQ (g->trigRecords[t].records[5].notes, 1);
        EXPECT_EQ (g->trigRecords[t].records[5].step, 255);
        EXPECT_EQ (g->hostedTracks[t].parameters[7], -1);
        EXPECT_EQ (g->midiPluginTracks[t].instance, 0u);
        EXPECT_FLOAT_EQ (g->mixState.lastEnergy[t], -1.0f);
        EXPECT_FLOAT_EQ (g->mixState.trackGains[t], 1.0f);
    }

    bool factorsOne = true;
    for (const auto& track : g->stepStageSlots)
        for (const auto& step : track)
            for (const auto& r : step)
                factorsOne = factorsOne && r.amount == 1.0f && r.on == 0 && r.value == 0.0f;
    for (const auto& track : g->stageSlots)
        for (const auto& r : track)
            factorsOne = factorsOne && r.amount == 1.0f;
    for (const auto& a : g->pairStageSlots)
        for (const auto& b : a)
            for (const auto& r : b)
                factorsOne = factorsOne && r.amount == 1.0f;
    for (const auto& track : g->energyLeans.records)
        for (const auto& r : track)
            factorsOne = factorsOne && r.ceiling == 1.0f && r.depthDown == 0.0f;
    for (const auto& track : g->colourLeans.records)
        for (const auto& r : track)
            factorsOne = factorsOne && r.ceiling == 1.0f;
    EXPECT_TRUE (factorsOne) << "every slot and lean record is neutral";

    EXPECT_FLOAT_EQ (g->mixState.level, 1.0f);
    EXPECT_FLOAT_EQ (g->mixState.glide, 0.02f);
    EXPECT_EQ (g->mixState.composing, 0);
    EXPECT_FLOAT_EQ (g->macroState.lastEnergy, -9.0f);
    EXPECT_FLOAT_EQ (g->macroState.lastColour, -9.0f);
    EXPECT_FLOAT_EQ (g->layerState.floorDb, -60.0f);
    EXPECT_EQ (g->layerState.quiet, 1);
    EXPECT_EQ (g->stepLocks[7][15][327], 0);
    EXPECT_EQ (g->voiceLocks[7][15][7][327], 0);
    EXPECT_EQ (g->motionPad.layers[3].tracks, 255);
    EXPECT_EQ (g->motionPad.layers[3].steps, 16);
    EXPECT_EQ (g->motionPad.layers[3].mask, 4095);
    EXPECT_FLOAT_EQ (g->analysers[0].sampleRate, 48000.0f);
}

TEST (ProcessorGraph, AGraphThatWasNeverPreparedIsDestroyedSafely)
{
    for (int i = 0; i < 2; ++i)
        EXPECT_NO_THROW (freshGraph().reset());
}

TEST (ProcessorGraph, AFreshGraphRendersOfflineWithItsLayersAndChains)
{
    constexpr unsigned kBlock = 256;
    auto g = freshGraph();
    for (auto* s : { &g->shell, &g->layerShell })
        s->setSampleRate (48000.0f);
    g->layerShell.prepareMirrorOutput (kBlock);
    for (auto& chain : g->chains)
        chain.prepare (48000.0, kBlock);

    ASSERT_TRUE (g->shell.tracks[0].setMachine (2801, 0));    // KICK
    ASSERT_TRUE (g->shell.tracks[1].setMachine (2001, 0));    // CIRCUIT
    ASSERT_TRUE (g->layerShell.tracks[1].setMachine (2007, 0)); // PULSE as track 2's layer
    g->shell.setTransport (0.0, 120.0, 4.0, true);

    std::vector<float> memory (16 * kBlock);
    float* left[8];
    float* right[8];
    for (unsigned k = 0; k < 8; ++k)
    {
        left[k] = memory.data() + 2 * k * kBlock;
        right[k] = left[k] + kBlock;
    }
    juce::AudioBuffer<float> out (2, kBlock);
    float peakTracks = 0.0f, peakLayer = 0.0f, peakChains = 0.0f;
    bool finite = true;
    for (unsigned b = 0; b < 16; ++b)
    {
        if (b % 4 == 0)
            for (unsigned t = 0; t < 2; ++t)
            {
                engine::Sequencer::Pending p;
                p.track = t;
                p.velocity = 0.9f;
                p.key = (int) b;
                p.time = g->shell.sequencer.now + 10.0 * t;
                g->shell.sequencer.pending.push_back (p);
            }
        g->shell.processTracks (left, right, kBlock);
        out.clear();
        for (unsigned t = 0; t < 8; ++t)
            g->chains[t].process (left[t], right[t], out.getWritePointer (0), out.getWritePointer (1), kBlock);
        finite = finite && kavrotest::allFinite (out);
        for (float v : memory)
        {
            finite = finite && std::isfinite (v);
            peakTracks = std::max (peakTracks, std::abs (v));
        }
        for (float v : g->layerShell.mirrorOutL[1])
        {
            finite = finite && std::isfinite (v);
            peakLayer = std::max (peakLayer, std::abs (v));
        }
        peakChains = std::max (peakChains, out.getMagnitude (0, kBlock));
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peakTracks, 0.01f);
    EXPECT_GT (peakLayer, 0.001f) << "the layer plays track 2's notes";
    EXPECT_GT (peakChains, 0.001f);
}

TEST (TrackPreset, DefaultHasEmptyTextsA48kSampleAndNoStageValues)
{
    const TrackPreset p;
    EXPECT_TRUE (p.name.isEmpty() && p.tags.isEmpty() && p.saved.isEmpty());
    EXPECT_DOUBLE_EQ (p.sample.sampleRate, 48000.0);
    EXPECT_TRUE (p.stageValues.empty());
    EXPECT_EQ (p.machine.machine, 0);
    EXPECT_EQ (p.layer.version, 1);
    EXPECT_EQ (p.layer.params[319], 64);
    EXPECT_EQ (p.sampler, (std::array<std::int32_t, 8> {}));
}
} // namespace
