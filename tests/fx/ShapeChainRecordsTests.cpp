// The SHAPE stage's records as a new track gets them.

#include "fx/shape/Chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using namespace qv::fx;

void expectFreshSlot (const shape::SlotSettings& slot)
{
    EXPECT_EQ (slot.type, 21);
    EXPECT_EQ (slot.enabled, 1);
    const auto& p = slot.parameters;
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (p.knobs[k], 0.5f);
    EXPECT_EQ (p.knobs[7], 0.0f);
    EXPECT_EQ (p.mix, 0.0f);
    EXPECT_FALSE (p.wetOff);
    EXPECT_EQ (p.noteHz, 261.63f);
    EXPECT_EQ (p.harmony.scale, 4095);
    EXPECT_EQ (p.harmony.root, 0);
    for (const auto& track : p.harmony.notes)
        for (auto note : track)
            EXPECT_EQ (note, 0xFF);
    EXPECT_EQ (p.track, 0);
    EXPECT_EQ (p.projectScale, 4095);

    // The multiband drive record is the engine's own construction record.
    const auto& m = p.multishape;
    for (const auto& band : m.bands)
    {
        EXPECT_EQ (band.model, multishape::Model::TAPE);
        EXPECT_EQ (band.character, 0.5f);
        EXPECT_EQ (band.width, 1.0f);
        EXPECT_EQ (band.driveDb, 0.0f);
        EXPECT_EQ (band.engage, 0.0f);
        EXPECT_EQ (band.levelDb, 0.0f);
        EXPECT_EQ (band.focus, 0.0f);
        EXPECT_EQ (band.convolveFirst, 0);
    }
    EXPECT_EQ (m.lowHz, 180.0f);
    EXPECT_EQ (m.highHz, 2500.0f);
    EXPECT_EQ (m.mix, 0.0f);
    EXPECT_EQ (m.outputDb, 0.0f);
    EXPECT_EQ (m.normalise, 0);
    EXPECT_EQ (m.steepSplit, 0);

    EXPECT_EQ (p.convolve.mix, 0.0f);
    EXPECT_TRUE (p.convolve.enabled);
}

TEST (ShapeChainRecords, ANewChainIsEmptyAndNeutral)
{
    auto chain = std::make_unique<shape::Chain>();
    for (const auto& slot : chain->settings.slots)
        expectFreshSlot (slot);
    EXPECT_EQ (chain->settings.order, 0u);
    EXPECT_EQ (chain->settings.inDb, 0.0f);
    EXPECT_EQ (chain->settings.outDb, 0.0f);
    EXPECT_EQ (chain->settings.mix, 1.0f);
    EXPECT_EQ (chain->settings.autoLevel, 1.0f);
    EXPECT_EQ (chain->settingsChanged, 0);
    const std::array<std::uint8_t, 4> own { 0, 1, 2, 3 };
    EXPECT_EQ (chain->runningOrder, own);
    EXPECT_EQ (chain->nextOrder, own);
    EXPECT_EQ (chain->sampleRate, 48000.0);
    EXPECT_EQ (chain->maxBlock, 0u);
    EXPECT_EQ (chain->rampStep, 0.001f);
    EXPECT_EQ (chain->smoothing, 0.01f);
    for (float gain : { chain->inGain, chain->inGainTarget, chain->outGain, chain->outGainTarget, chain->mixLevel,
                        chain->mixTarget })
        EXPECT_EQ (gain, 1.0f);
    EXPECT_EQ (chain->trimDb, 0.0f);
    EXPECT_EQ (chain->autoDb, 0.0f);

    for (const auto& lane : chain->lanes)
    {
        expectFreshSlot (lane.settings);
        EXPECT_EQ (lane.parameters.knobs[0], 0.5f);
        EXPECT_EQ (lane.parameters.multishape.lowHz, 180.0f);
        EXPECT_EQ (lane.slot.sampleRate, 48000.0);
        EXPECT_EQ (lane.slot.position, 0.0);
        EXPECT_EQ (lane.slot.tempo, 120.0f);
        EXPECT_EQ (lane.slot.numerator, 4u);
        EXPECT_EQ (lane.slot.denominator, 4u);
        EXPECT_EQ (lane.routeLevel, 1.0f);
    }
}

TEST (ShapeChainRecords, PrepareReplacesTheRateDependentValues)
{
    struct Case
    {
        double rate;
        std::uint32_t block;
        double usedRate;
        std::uint32_t usedBlock;
    };
    for (const Case c : { Case { 48000.0, 256, 48000.0, 256 }, Case { 96000.0, 0, 96000.0, 1 },
                          Case { 0.0, 64, 48000.0, 64 } })
    {
        shape::Chain chain;
        chain.prepare (c.rate, c.block);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (chain.sampleRate, c.usedRate);
        EXPECT_EQ (chain.maxBlock, c.usedBlock);
        EXPECT_EQ (chain.laneWarmFrames, static_cast<std::uint32_t> (0.04 * c.usedRate));
        EXPECT_EQ (chain.laneSleepFrames, static_cast<std::uint32_t> (0.3 * c.usedRate));
        EXPECT_FLOAT_EQ (chain.rampStep, static_cast<float> (1.0 / (0.03 * c.usedRate)));
        EXPECT_FLOAT_EQ (chain.smoothing, static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * c.usedRate))));
        for (const auto& lane : chain.lanes)
            EXPECT_EQ (lane.slot.sampleRate, c.usedRate);
    }
}

TEST (ShapeChainRecords, SettingsAreCopiedWholeAndTheEmptyChainPassesThrough)
{
    shape::Chain chain;
    chain.prepare (48000.0, 8);
    shape::Settings settings;
    settings.slots[2].type = 4;
    settings.slots[2].parameters.mix = 0.7f;
    settings.order = 23;
    settings.inDb = 6.0f;
    chain.setSettings (settings);
    EXPECT_EQ (chain.settingsChanged, 1);
    EXPECT_EQ (chain.settings.order, 23u);
    EXPECT_EQ (chain.settings.slots[2].type, 4);
    EXPECT_EQ (chain.lanes[2].settings.parameters.mix, 0.7f);

    float l[8] = { 1, 2, 3, 4, 5, 6, 7, 8 }, r[8] = { -1, -2, -3, -4, -5, -6, -7, -8 };
    chain.process (l, r, l, r, 8);
    EXPECT_EQ (l[7], 8.0f);
    EXPECT_EQ (r[0], -1.0f);
}
} // namespace
