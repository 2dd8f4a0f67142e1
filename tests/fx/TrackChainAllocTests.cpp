// Nothing on the chain's audio path allocates once it is prepared.

#include "AllocCounter.h"
#include "fx/instrument/TrackChain.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace qv::instrument;

TEST (TrackChainAlloc, TheCounterSeesAllocations)
{
    kavrotest::AllocationCounter counter;
    void* p = ::operator new (64);
    ::operator delete (p);
    EXPECT_EQ (counter.count(), 1u);
}

TEST (TrackChainAlloc, BlocksTriggersAndTransportDoNotAllocate)
{
    constexpr std::uint32_t block = 256;
    auto chain = std::make_unique<TrackChain>();
    chain->prepare (48000.0, block);
    MotionTrace trace;
    trace.watchers = 1;
    chain->trace = &trace;
    chain->clocked = true;

    std::vector<float> inL (block), inR (block), outL (block), outR (block), layer (block, 0.1f);
    std::vector<float> preL (block), preR (block), sendL (block), sendR (block), cutL (block), cutR (block),
        rsendL (block), rsendR (block);
    for (std::uint32_t i = 0; i < block; ++i)
        inL[i] = inR[i] = (i % 32 < 16) ? 0.3f : -0.3f;
    const std::vector<float> zero (block, 0.0f);
    std::array<qv::fx::interaction::TrackFeed, 8> feeds {};
    const TrackChain::View view { feeds.data(), 0, 1 };

    kavrotest::AllocationCounter counter;
    for (int round = 0; round < 200; ++round)
    {
        // Switch stages in and out, sleep and wake, change engines and hurry.
        if (round % 40 == 0)
            for (std::uint8_t s = 0; s < kStages; ++s)
                chain->setBypassed (s, (round / 40) % 2 == 1 && s >= SHAPE);
        if (round % 25 == 0)
            chain->useDual = ! chain->useDual;
        if (round % 60 == 0)
            chain->hurryCountdown = chain->hurryWindow;
        chain->setTransport (round * 0.02, 124.0f, true, 4.0);
        if (round % 8 == 0)
            chain->trigger ({}, 60, 0.9f, 0x45, 3.0f);
        if (round % 8 == 4)
            chain->triggerBack (0.5f, { 0.3f, 0.0f, false });
        chain->layerInput = { layer.data(), layer.data() };
        const bool loud = (round / 70) % 2 == 0;
        const float* l = loud ? inL.data() : zero.data();
        const float* r = loud ? inR.data() : zero.data();
        if (round % 3 == 0)
        {
            chain->process (l, r, outL.data(), outR.data(), block);
        }
        else
        {
            TrackChain::BackPiece piece;
            chain->processFront (l, r, chain->backL.data(), chain->backR.data(), block);
            chain->processBackToDelay (chain->backL.data(), chain->backR.data(), preL.data(), preR.data(), sendL.data(),
                                       sendR.data(), block, &view, 0.5f, 1.0f, piece);
            chain->processBackDelay (preL.data(), preR.data(), sendL.data(), sendR.data(), cutL.data(), cutR.data(),
                                     rsendL.data(), rsendR.data(), block, &view, piece);
            chain->processBackFromReverb (preL.data(), preR.data(), cutL.data(), cutR.data(), rsendL.data(),
                                          rsendR.data(), outL.data(), outR.data(), block, &view, piece);
        }
        chain->release();
        (void) chain->audible();
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (trace.writeIndex, 0u);
}
} // namespace
