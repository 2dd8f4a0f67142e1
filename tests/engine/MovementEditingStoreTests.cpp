#include "engine/Movement.h"

#include <gtest/gtest.h>

#include <memory>

namespace mv = engine::movement;

namespace
{
mv::Movement made (std::uint8_t kind, float amount)
{
    auto m = mv::inactive (kind);
    m.active = 1;
    m.amount = amount;
    m.fast = 1;
    return m;
}
} // namespace

TEST (MovementStoreEditing, KindsRoundTripAndEnvelopesNeverRunFast)
{
    auto store = std::make_unique<mv::Store>();
    store->set (3, 10, 4, made (mv::lfoKind, 0.5f));
    store->set (3, 10, 4, made (mv::envelopeKind, -0.25f));
    const auto lfo = store->get (3, 10, 4, mv::lfoKind);
    const auto env = store->get (3, 10, 4, mv::envelopeKind);
    EXPECT_EQ (lfo.active, 1);
    EXPECT_EQ (lfo.fast, 1);
    EXPECT_NEAR (lfo.amount, 0.5f, 0.002f);
    EXPECT_EQ (env.kind, mv::envelopeKind);
    EXPECT_EQ (env.fast, 0);
    EXPECT_NEAR (env.amount, -0.25f, 0.002f);
    EXPECT_EQ (env.seed, mv::entrySeed (3, 10, 4));
    EXPECT_EQ (env.metaRow, 10);
    EXPECT_EQ (env.metaSlot, 4);
    EXPECT_EQ (store->activeCount, 2u);

    store->setMeta (3, 10, 4, mv::Target::speed, made (mv::lfoKind, 0.5f));
    const auto meta = store->meta (3, 10, 4, mv::Target::speed, mv::lfoKind);
    EXPECT_EQ (meta.fast, 0);
    EXPECT_EQ (meta.seed, mv::entrySeed (3, 10, 4) ^ (3u * 0x51ED27u));
    EXPECT_EQ (store->metaCount, 1u);
}

TEST (MovementStoreEditing, RemovingAnLfoTakesItsMetaMovementsButAnEnvelopeDoesNot)
{
    auto store = std::make_unique<mv::Store>();
    store->set (0, 0, 2, made (mv::lfoKind, 0.4f));
    store->set (0, 0, 2, made (mv::envelopeKind, 0.4f));
    store->setMeta (0, 0, 2, mv::Target::depth, made (mv::lfoKind, 0.5f));
    store->setMeta (0, 0, 2, mv::Target::speed, made (mv::envelopeKind, 0.5f));
    // Another entry's meta stays whatever happens here.
    store->setMeta (1, 0, 2, mv::Target::depth, made (mv::lfoKind, 0.5f));
    ASSERT_EQ (store->metaCount, 3u);

    store->detachAt (0, 0, 2, mv::envelopeKind);
    EXPECT_EQ (store->get (0, 0, 2, mv::envelopeKind).active, 0);
    EXPECT_EQ (store->metaCount, 3u);

    store->detachAt (0, 0, 2, mv::lfoKind);
    EXPECT_EQ (store->get (0, 0, 2, mv::lfoKind).active, 0);
    EXPECT_EQ (store->metaCount, 1u);
    EXPECT_EQ (store->meta (1, 0, 2, mv::Target::depth, mv::lfoKind).active, 1);
    EXPECT_EQ (store->activeCount, 0u);
}

TEST (MovementStoreEditing, OutOfRangeEntriesReadInactiveAndIgnoreWrites)
{
    auto store = std::make_unique<mv::Store>();
    struct Case
    {
        unsigned owner, row, slot;
    };
    for (const auto c : { Case { 9, 0, 0 }, Case { 0, 132, 0 }, Case { 0, 0, 8 } })
    {
        store->set (c.owner, c.row, c.slot, made (mv::lfoKind, 0.5f));
        store->setMeta (c.owner, c.row, c.slot, mv::Target::depth, made (mv::lfoKind, 0.5f));
        store->detachAt (c.owner, c.row, c.slot, mv::lfoKind);
        for (std::uint8_t kind : { mv::lfoKind, mv::envelopeKind, mv::curveKind })
        {
            const auto m = store->get (c.owner, c.row, c.slot, kind);
            EXPECT_EQ (m.active, 0);
            EXPECT_EQ (m.kind, kind);
            EXPECT_EQ (m.length, 3);
        }
    }
    EXPECT_EQ (store->activeCount, 0u);
    EXPECT_EQ (store->metaCount, 0u);
}
