#include "TrackTestMachines.h"

#include "engine/Prepared.h"

#include <gtest/gtest.h>

namespace
{
using namespace tracktest;
namespace prepared = engine::prepared;

engine::Wide baseOf (std::uint8_t v)
{
    engine::Wide w;
    w.fill (v);
    return w;
}

prepared::Locks none()
{
    prepared::Locks l;
    l.fill (-1);
    return l;
}

struct PreparedKeys : ::testing::Test
{
    std::unique_ptr<prepared::Store> store = std::make_unique<prepared::Store>();
    engine::Wide base = baseOf (64);

    engine::Wide play (unsigned track, int key, const prepared::Locks& targets = none(), bool active = false, float weight = 1.0f)
    {
        return prepared::resolve (base, *store, track, (std::int16_t) key, targets, active, weight);
    }
};

TEST_F (PreparedKeys, EmptyStoreAndNoStepLocksGiveTheBaseValues)
{
    for (int key : { 0, 60, 127, -1, 200 })
        EXPECT_EQ (play (3, key), base) << key;
    EXPECT_EQ (store->setCount, 0u);
    EXPECT_EQ (store->on[0], 1);
}

TEST_F (PreparedKeys, SpreadLendsANeighboursLocksByDistance)
{
    store->setLock (1, 60, 3, 100);
    EXPECT_EQ (store->setCount, 1u);

    struct Case
    {
        std::uint8_t spread;
        int key;
        std::uint8_t expected;
    };
    const Case cases[] = {
        { 0, 61, 64 },  // no spread: the neighbour plays its base
        { 1, 61, 82 },  // cos(pi / 4)^2 = 0.5 of the way
        { 1, 59, 82 },
        { 1, 62, 64 },  // beyond the spread
        { 2, 61, 91 },  // cos(pi / 6)^2 = 0.75
        { 2, 62, 73 },  // cos(pi / 3)^2 = 0.25: 64 + 36 x 0.25 = 73
        { 2, 60, 100 }, // the key itself
    };
    for (const Case& c : cases)
    {
        store->spread[1] = c.spread;
        EXPECT_EQ (play (1, c.key)[3], c.expected) << "spread " << int (c.spread) << " key " << c.key;
        EXPECT_EQ (play (1, c.key)[4], 64);
    }
    store->spread[1] = 1;
    EXPECT_EQ (play (2, 61)[3], 64) << "another track has no prepared keys";
}

TEST_F (PreparedKeys, TheLowerNeighbourWinsAtEqualDistanceAndAKeysOwnLockWins)
{
    store->setLock (0, 59, 3, 10);
    store->setLock (0, 61, 3, 110);
    store->setLock (0, 61, 4, 120);
    store->spread[0] = 1;
    const auto v = play (0, 60);
    EXPECT_EQ (v[3], 37) << "64 + (10 - 64) x 0.5, from key 59";
    EXPECT_EQ (v[4], 92) << "only key 61 locks parameter 4";

    store->setLock (0, 60, 3, 0);
    EXPECT_EQ (play (0, 60)[3], 0) << "the key's own lock at full strength";
    EXPECT_EQ (play (0, 60)[4], 92);
}

TEST_F (PreparedKeys, StepLocksAreBlendedOnTopByTheLockWeight)
{
    store->setLock (0, 60, 3, 100);
    auto targets = none();
    targets[3] = 20;
    targets[5] = 200;
    EXPECT_EQ (play (0, 60, targets, true, 1.0f)[3], 20);
    EXPECT_EQ (play (0, 60, targets, true, 1.0f)[5], 127);
    EXPECT_EQ (play (0, 60, targets, true, 0.5f)[3], 60) << "100 + (20 - 100) x 0.5";
    EXPECT_EQ (play (0, 60, targets, false, 1.0f)[3], 100) << "inactive step locks are not used";

    store->on[0] = 0;
    EXPECT_EQ (play (0, 60)[3], 64) << "prepared keys off";
    EXPECT_EQ (play (0, 60, targets, true, 0.5f)[3], 42) << "step locks still apply";
    EXPECT_EQ (play (9, 60, targets, true, 1.0f)[3], 20) << "a track beyond 7";
}

TEST_F (PreparedKeys, SetFlagAndCountFollowLocksAndRatchets)
{
    store->setLock (2, 10, 0, 5);
    store->setLock (2, 10, 1, 300);
    EXPECT_EQ (store->key (2, 10).locks[1], 127);
    EXPECT_EQ (store->setCount, 1u);
    store->setLock (2, 10, 0, -1);
    store->setLock (2, 10, 1, -1);
    EXPECT_EQ (store->key (2, 10).set, 0);
    EXPECT_EQ (store->setCount, 0u);

    store->keyForWrite (2, 11).ratchet = 3;
    store->recount();
    EXPECT_EQ (store->key (2, 11).set, 1);
    EXPECT_EQ (store->setCount, 1u);

    store->setLock (2, 200, 0, 5); // out of range: ignored
    store->setLock (8, 10, 0, 5);
    EXPECT_EQ (store->setCount, 1u);
    EXPECT_EQ (&store->key (2, -1), &store->outside);
    EXPECT_EQ (&store->keyForWrite (2, 128), &store->scratch);
}

TEST (PreparedTrack, ANoteTriggersWithItsKeysLocks)
{
    auto store = std::make_unique<prepared::Store>();
    auto t = makeTrack (poly);
    t->index = 4;
    t->preparedStore = store.get();
    store->setLock (4, 62, 1, 9);
    store->spread[4] = 1;

    t->triggerNote (62, 0.8f, 1.0f, 1.0f, false);
    EXPECT_EQ (voice (*t, t->current)->lastWide[1], 9);
    EXPECT_EQ (t->triggeredParams[1], 9);
    t->triggerNote (63, 0.8f, 1.0f, 1.0f, false);
    EXPECT_EQ (t->triggeredParams[1], 37) << "64 + (9 - 64) x 0.5, rounded half away from zero";
    t->triggerNote (70, 0.8f, 1.0f, 1.0f, false);
    EXPECT_EQ (t->triggeredParams[1], 64);
}
} // namespace
