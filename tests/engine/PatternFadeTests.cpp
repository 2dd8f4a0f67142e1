#include "engine/PatternFade.h"

#include <gtest/gtest.h>

#include <map>

using engine::patternfade::Registry;
using engine::patternfade::Transition;

namespace
{
struct FakeGraph
{
    int id = 0;
};

std::map<int, int> drain (Registry<FakeGraph*>& r)
{
    std::map<int, int> freed;
    r.drainRetired ([&] (FakeGraph* g) { ++freed[g->id]; });
    return freed;
}
} // namespace

TEST (PatternFade, RetiringMoreThanTheListHoldsLosesNothing)
{
    Registry<FakeGraph*> r;
    std::vector<FakeGraph> graphs (30);
    for (int i = 0; i < 30; ++i)
    {
        graphs[(size_t) i].id = i;
        EXPECT_TRUE (r.retire (&graphs[(size_t) i]));
    }
    EXPECT_TRUE (r.retire (nullptr)) << "an empty pointer is skipped";
    EXPECT_EQ (r.retiredCount, 20);
    const auto freed = drain (r);
    ASSERT_EQ (freed.size(), 30u);
    for (const auto& [id, times] : freed)
        EXPECT_EQ (times, 1) << id;
    EXPECT_EQ (r.retiredCount + r.overflowCount, 0);
    EXPECT_TRUE (drain (r).empty());
}

TEST (PatternFade, LaunchesFadeTheOutgoingGraphAndRetireFinishedOnes)
{
    Registry<FakeGraph*> r;
    std::vector<FakeGraph> graphs (12);
    for (int i = 0; i < 12; ++i)
        graphs[(size_t) i].id = i;

    Transition beats;
    beats.kind = 1;
    beats.fadeBeats = 4.0;

    EXPECT_FALSE (r.launch (beats, 0.0)) << "nothing ready";
    r.ready = &graphs[0];
    r.hasReady = true;
    ASSERT_TRUE (r.launch (beats, 0.0));
    EXPECT_EQ (r.current, &graphs[0]);
    EXPECT_EQ (r.fadingCount, 0);

    // Nine launches in one beat: the list holds 8 fades, the oldest is retired early.
    for (int i = 1; i <= 10; ++i)
    {
        r.ready = &graphs[(size_t) i];
        r.hasReady = true;
        beats.launchPpq = 0.0;
        ASSERT_TRUE (r.launch (beats, 0.5));
    }
    EXPECT_EQ (r.fadingCount, 8);
    EXPECT_EQ (r.retiredCount, 2);
    EXPECT_EQ (r.fading[0].graph, &graphs[2]);

    // Four beats later every fade has finished and goes at the next launch.
    r.ready = &graphs[11];
    r.hasReady = true;
    ASSERT_TRUE (r.launch (beats, 4.0));
    EXPECT_EQ (r.fadingCount, 1);
    EXPECT_EQ (r.fading[0].graph, &graphs[10]);
    EXPECT_EQ (r.retiredCount, 10);

    // Retiring what is in flight empties the fades and resets their entries.
    r.retireInFlight();
    EXPECT_EQ (r.fadingCount, 0);
    EXPECT_EQ (r.fading[0].graph, nullptr);
    EXPECT_EQ (r.fading[0].transition.kind, 3);
    EXPECT_EQ (drain (r).size(), 11u);
}
