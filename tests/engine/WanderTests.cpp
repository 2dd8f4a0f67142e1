#include "engine/dsp/Wander.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::sound::wanderFor;

TEST (Wander, KnownKeysGiveKnownValues)
{
    // Reference values computed independently from the hash; they must never
    // change, or steered sounds would wander elsewhere after an update.
    struct Case
    {
        std::uint32_t k1, k2;
        std::uint64_t k3;
        float lanes[4];
    };
    const Case cases[] = {
        { 0, 0, 0, { 0.838449235f, 0.551659629f, 0.976504125f, -0.662179516f } },
        { 1, 2, 3, { 0.604865118f, 0.450672783f, -0.825048682f, 0.734697068f } },
        { 7, 300, 0xdeadbeefcafef00dull, { -0.75238352f, 0.522739149f, -0.940287942f, 0.683157292f } },
        { 0xffffffffu, 0xffffffffu, ~0ull, { 0.518797909f, 0.525984477f, -0.88950882f, -0.778163148f } },
    };
    for (const auto& c : cases)
    {
        const auto a = wanderFor (c.k1, c.k2, c.k3);
        const auto b = wanderFor (c.k1, c.k2, c.k3);
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_FLOAT_EQ (a[static_cast<std::size_t> (j)], c.lanes[j]) << c.k1 << ' ' << j;
            EXPECT_EQ (a[static_cast<std::size_t> (j)], b[static_cast<std::size_t> (j)]);
        }
    }
}

TEST (Wander, LanesMoveNoticeablyBothWays)
{
    int negative = 0, total = 0;
    for (std::uint32_t k1 = 0; k1 < 64; ++k1)
        for (std::uint32_t k2 = 0; k2 < 16; ++k2)
            for (std::uint64_t k3 : { 0ull, 5ull, 1ull << 40 })
                for (float v : wanderFor (k1, k2, k3))
                {
                    ASSERT_GE (std::abs (v), 0.35f);
                    ASSERT_LE (std::abs (v), 1.0f);
                    negative += v < 0.0f;
                    ++total;
                }
    EXPECT_NEAR (static_cast<double> (negative) / total, 0.5, 0.03);
    // Different keys lead elsewhere.
    EXPECT_NE (wanderFor (3, 4, 5), wanderFor (3, 4, 6));
    EXPECT_NE (wanderFor (3, 4, 5), wanderFor (3, 5, 5));
}
