#include "engine/dsp/Unison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::deep::UnisonSlot;
using engine::deep::unisonLayout;

TEST (Unison, LayoutTables)
{
    struct Case
    {
        std::uint32_t n;
        std::vector<float> detune, pan;
    };
    const Case cases[] = {
        { 1, { 0.0f }, { 0.0f } },
        { 2, { -1.0f, 1.0f }, { -1.0f, 1.0f } },
        { 3, { -1.0f, 0.0f, 1.0f }, { -1.0f, 0.0f, 1.0f } },
        // D = +-1/3: detune D x (0.72 + 0.28 / 3); inner voices cross over.
        { 4, { -1.0f, -0.271111111f, 0.271111111f, 1.0f }, { -1.0f, 0.271111111f, -0.271111111f, 1.0f } },
        { 5, { -1.0f, -0.43f, 0.0f, 0.43f, 1.0f }, { -1.0f, 0.43f, 0.0f, -0.43f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        std::vector<UnisonSlot> slots (c.n);
        unisonLayout (c.n, slots.data(), 46165);
        for (std::uint32_t e = 0; e < c.n; ++e)
        {
            EXPECT_NEAR (slots[e].detune, c.detune[e], 1e-6f) << e;
            EXPECT_NEAR (slots[e].pan, c.pan[e], 1e-6f) << e;
            EXPECT_NEAR (slots[e].gain, 1.0f / std::sqrt (static_cast<float> (c.n)), 1e-7f) << e;
        }
    }
    std::vector<UnisonSlot> one (1, UnisonSlot { 0.3f, 0.3f, 0.3f, 0.3f });
    unisonLayout (1, one.data(), 99);
    EXPECT_EQ (one[0].phase, 0.0f);
    EXPECT_EQ (one[0].gain, 1.0f);
}

TEST (Unison, StartPhasesAreHashedFromTheSeed)
{
    // Reference values computed independently from the hash.
    struct Case
    {
        std::uint32_t seed;
        float phases[4];
    };
    const Case cases[] = {
        { 46165, { 0.351980388f, 0.891623378f, 0.0730025172f, 0.35456264f } },
        { 30625, { 0.126409709f, 0.504485607f, 0.284019887f, 0.283731818f } },
    };
    for (const auto& c : cases)
    {
        UnisonSlot slots[4];
        unisonLayout (4, slots, c.seed);
        for (int e = 0; e < 4; ++e)
            EXPECT_FLOAT_EQ (slots[e].phase, c.phases[e]) << c.seed << ' ' << e;
    }
}

TEST (Unison, EveryCountIsBalancedAndMirrored)
{
    for (std::uint32_t n = 2; n <= 16; ++n)
    {
        SCOPED_TRACE (n);
        std::vector<UnisonSlot> slots (n);
        unisonLayout (n, slots.data(), 32273);
        double panSum = 0.0;
        for (std::uint32_t e = 0; e < n; ++e)
        {
            const auto& mirror = slots[n - 1 - e];
            EXPECT_NEAR (slots[e].detune, -mirror.detune, 1e-6f);
            EXPECT_NEAR (std::abs (slots[e].pan), std::abs (slots[e].detune), 1e-7f);
            if (e != n - 1 - e)
            {
                EXPECT_NEAR (slots[e].pan, -mirror.pan, 1e-6f) << "voice " << e << " shares a side with its mirror";
            }
            EXPECT_GE (slots[e].phase, 0.0f);
            EXPECT_LT (slots[e].phase, 1.0f);
            panSum += slots[e].pan;
        }
        EXPECT_NEAR (panSum, 0.0, 1e-5);
        EXPECT_EQ (slots[0].detune, -1.0f);
        EXPECT_EQ (slots[n - 1].detune, 1.0f);
    }
}

TEST (Unison, NoVoicesWritesNothing)
{
    UnisonSlot sentinel { 0.5f, 0.5f, 0.5f, 0.5f };
    unisonLayout (0, &sentinel, 1);
    EXPECT_EQ (sentinel.detune, 0.5f);
    EXPECT_EQ (sentinel.gain, 0.5f);
}
