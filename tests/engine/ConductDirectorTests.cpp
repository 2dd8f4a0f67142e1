#include "AllocationCounter.h"

#include "engine/conduct/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
using namespace engine::conductpattern;
using Tracks = std::array<DirectorTrack, 16>;

struct TrackSetup
{
    float motion;
    std::uint8_t turn;
    Role role;
};

Tracks tracksOf (std::initializer_list<TrackSetup> setups)
{
    Tracks t {};
    unsigned i = 0;
    for (const auto& s : setups)
        t[i++] = DirectorTrack { s.motion, s.turn, s.role };
    return t;
}

std::unique_ptr<Director> directorWith (std::uint32_t seed, DirectorSettings settings = {})
{
    auto d = std::make_unique<Director>();
    d->live = settings;
    d->reset (seed);
    return d;
}

TEST (ConductDirector, LandingGridAndLandingBars)
{
    struct Grid
    {
        unsigned n, bars;
    };
    for (const Grid g : { Grid { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 11, 8 }, { 12, 16 }, { 99, 16 } })
        EXPECT_EQ (Director::landOf (g.n), g.bars) << g.n;

    struct Case
    {
        double t;
        unsigned n;
        bool now;
        std::int64_t bar;
    };
    const Case cases[] = {
        { 6.3, 4, false, 8 },  { 7.0, 4, false, 8 },   { 7.5, 4, false, 12 }, { 6.3, 4, true, 7 },
        { -3.0, 4, false, 4 }, { -1.0, 1, true, 1 },   { 0.0, 1, false, 1 },  { 15.0, 16, false, 16 },
        { 15.5, 16, false, 32 }, { 3.0, 2, false, 4 }, { 3.99, 3, false, 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Director::landingFor (c.t, c.n, c.now), c.bar) << c.t << " " << c.n << " " << c.now;
}

TEST (ConductDirector, AskQueuesCancelsAndExtends)
{
    DirectorSettings s;
    s.landing = 4;
    auto d = directorWith (1, s);

    d->ask (Move::Tide, 6.3, false);
    EXPECT_EQ (d->pending, Move::Tide);
    EXPECT_EQ (d->landingBar, 8);
    EXPECT_DOUBLE_EQ (d->askedAt, 6.3);
    EXPECT_FALSE (d->automatic);
    d->ask (Move::Tide, 6.9, false);
    EXPECT_EQ (d->pending, Move::None) << "asking the pending move again cancels it";

    d->ask (Move::None, 1.0, false);
    d->ask (static_cast<Move> (6), 1.0, false);
    EXPECT_EQ (d->pending, Move::None) << "values outside 1..5 are ignored";

    d->ask (Move::Sink, 5.0, false);
    d->ask (Move::Turn, 9.2, false);
    EXPECT_EQ (d->pending, Move::Turn);
    EXPECT_EQ (d->landingBar, 8) << "a replaced request keeps its landing bar";
    d->ask (Move::Turn, 9.2, false);

    d->ask (Move::Sink, -2.0, true);
    EXPECT_EQ (d->landingBar, 1);
    EXPECT_DOUBLE_EQ (d->askedAt, -2.0);
    d->ask (Move::Sink, 0.0, true);

    // A running hollow is extended instead of queued again.
    d->active = Move::Hollow;
    d->moveStart = 8;
    d->moveEnd = 12;
    d->ask (Move::Hollow, 10.5, false);
    EXPECT_EQ (d->pending, Move::None);
    EXPECT_EQ (d->moveEnd, 16);
    d->ask (Move::Hollow, 16.2, false);
    EXPECT_EQ (d->pending, Move::Hollow) << "after its end a hollow queues anew";
    EXPECT_EQ (d->landingBar, 20);
    EXPECT_EQ (d->moveEnd, 16);
}

TEST (ConductDirector, FormYArcAndAutoDepth)
{
    auto d = directorWith (1);
    d->applied.y = -0.4f;
    EXPECT_FLOAT_EQ (d->formY (0b1), -0.4f) << "the global axis as it is";
    d->applied.perTrack = 1;
    d->applied.trackY[0] = 0.2f;
    d->applied.trackY[1] = 0.7f;
    d->applied.trackY[2] = -0.5f;
    EXPECT_FLOAT_EQ (d->formY (0b101), 0.2f);
    EXPECT_FLOAT_EQ (d->formY (0b100), 0.0f) << "never below 0";
    EXPECT_FLOAT_EQ (d->formY (0), 0.7f) << "no track: the largest of all";
    EXPECT_FLOAT_EQ (d->formY (0x8000), 0.0f);

    Plan p;
    p.active = true;
    p.letter = Letter::B;
    p.cycleLength = 5;
    p.position = 0;
    EXPECT_FLOAT_EQ (Director::arcOf (p), 0.45f);
    p.position = 1;
    EXPECT_NEAR (Director::arcOf (p), 0.45f + 0.55f * std::pow (1.0f / 3.0f, 1.5f), 1e-6f);
    p.position = 3;
    EXPECT_FLOAT_EQ (Director::arcOf (p), 1.0f);
    p.position = 4;
    EXPECT_FLOAT_EQ (Director::arcOf (p), 1.0f);
    Plan home = p;
    home.letter = Letter::Home;
    EXPECT_EQ (Director::arcOf (home), 0.0f);
    Plan idle = p;
    idle.active = false;
    EXPECT_EQ (Director::arcOf (idle), 0.0f);
    Plan single = p;
    single.cycleLength = 1;
    EXPECT_EQ (Director::arcOf (single), 0.0f);

    EXPECT_FLOAT_EQ (Director::autoDepth (0.8f, -0.2f, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ (Director::autoDepth (-0.8f, 0.5f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ (Director::autoDepth (-1.0f, 2.0f, 1.5f), 1.0f);
}

TEST (ConductDirector, AMoveWaitsApproachesLandsAndEnds)
{
    DirectorSettings s;
    s.landing = 4;
    auto d = directorWith (3, s);
    Conductor c;
    c.reset (3);
    const auto tracks = tracksOf ({ { 0.5f, 1, Role::Kick }, { -0.6f, 1, Role::Melodic } });
    d->plan (c, 5, 0.8f, 0b11, tracks);
    d->ask (Move::Sink, 5.5, false);
    ASSERT_EQ (d->landingBar, 8);

    struct Expect
    {
        std::uint64_t bar;
        MovePhase phase;
        Move planMove;
        MoveTag kickTag;
        MoveTag melodicTag;
    };
    const Expect expected[] = {
        { 6, MovePhase::Waiting, Move::None, MoveTag::None, MoveTag::None },
        { 7, MovePhase::Approach, Move::Hollow, MoveTag::Out, MoveTag::FieldUp },
        { 8, MovePhase::Landing, Move::Turn, MoveTag::None, MoveTag::None },
        { 9, MovePhase::After, Move::None, MoveTag::None, MoveTag::None },
        { 11, MovePhase::After, Move::None, MoveTag::None, MoveTag::None },
        { 12, MovePhase::None, Move::None, MoveTag::None, MoveTag::None },
    };
    for (const auto& e : expected)
    {
        const Plan& p = d->plan (c, e.bar, 0.8f, 0b11, tracks);
        EXPECT_EQ (d->phase, e.phase) << e.bar;
        EXPECT_EQ (p.move, e.planMove) << e.bar;
        const bool leadTag = e.phase == MovePhase::Landing || e.phase == MovePhase::After;
        for (unsigned i = 0; i < 2; ++i)
        {
            const MoveTag want = leadTag && static_cast<int> (i) == p.lead ? MoveTag::Full : (i == 0 ? e.kickTag : e.melodicTag);
            EXPECT_EQ (d->tags[i], want) << e.bar << " track " << i;
        }
        if (e.bar >= 8 && e.bar < 12)
        {
            EXPECT_EQ (d->active, Move::Sink);
            ASSERT_GE (p.lead, 0);
            const auto lead = static_cast<unsigned> (p.lead);
            const float m = tracks[lead].motion;
            EXPECT_EQ (d->drives[lead], (Drive { 1, std::fabs (m), m < 0 ? -1.0f : 1.0f, 0, 0 })) << e.bar;
            EXPECT_EQ (d->drives[1 - lead], Drive {}) << "other tracks conduct by their own settings";
        }
    }
    EXPECT_EQ (d->active, Move::None);
    EXPECT_EQ (d->landed, Move::Sink);
    EXPECT_EQ (d->landedAt, 8);
    EXPECT_EQ (d->moveStart, 8);
    EXPECT_EQ (d->moveEnd, 12);
}

TEST (ConductDirector, HollowRestsTheBeatAndHalvesTheMelodicTracks)
{
    for (const std::uint8_t autoSteer : { 0, 1 })
    {
        DirectorSettings s;
        s.autoSteer = autoSteer;
        s.y = 1.0f;
        s.held = 0b1100;
        auto d = directorWith (5, s);
        Conductor c;
        c.reset (5);
        const auto tracks = tracksOf ({ { 0.6f, 1, Role::Kick },
                                        { 0.8f, 1, Role::Melodic },
                                        { 0.5f, 1, Role::Texture },
                                        { 0.4f, 1, Role::Hat },
                                        { -0.7f, 0, Role::Bass },
                                        { -0.9f, 1, Role::Texture } });
        d->plan (c, 0, 0.8f, 0b11, tracks);
        d->ask (Move::Hollow, 0.5, true);
        const Plan& p = d->plan (c, 1, 0.8f, 0b11, tracks);
        ASSERT_EQ (d->active, Move::Hollow) << int (autoSteer);
        EXPECT_EQ (d->phase, MovePhase::Landing);

        const Drive held { 1, 0.0f, 0.0f, 0, 1 };
        EXPECT_EQ (d->drives[0].rest, 1) << "kick rests";
        EXPECT_EQ (d->drives[3], (Drive { 1, 0.0f, 0.0f, 1, 1 })) << "a held hat rests too";
        EXPECT_EQ (d->drives[4].rest, 1) << "bass rests";
        EXPECT_EQ (d->drives[2], held) << "a held texture is left alone";
        EXPECT_EQ (d->drives[7].rest, 1) << "tracks without a role rest";
        if (autoSteer == 0)
        {
            EXPECT_EQ (d->drives[1], (Drive { 1, 0.4f, 1.0f, 0, 0 }));
            EXPECT_EQ (d->drives[5], (Drive { 1, 0.45f, -1.0f, 0, 0 }));
        }
        else
        {
            // Half of the automatic depth: |m| * g * arc / 2 with g = 1.
            EXPECT_NEAR (d->drives[1].amount, std::min (1.0f, 0.8f * d->arc) / 2.0f, 1e-6f);
            EXPECT_EQ (d->drives[1].rest, 0);
            EXPECT_NEAR (d->drives[5].amount, std::min (1.0f, 0.9f * d->arc) / 2.0f, 1e-6f);
        }
        EXPECT_EQ (d->tags[0], MoveTag::Rest);
        EXPECT_EQ (d->tags[1], MoveTag::Half);
        EXPECT_EQ (d->tags[2], MoveTag::None) << "held and not resting";
        EXPECT_EQ (d->tags[3], MoveTag::Rest);
        EXPECT_EQ (d->tags[4], MoveTag::Rest) << "every track for hollow, turn or not";
        EXPECT_EQ (p.move, Move::None);

        d->plan (c, 2, 0.8f, 0b11, tracks);
        d->plan (c, 3, 0.8f, 0b11, tracks);
        EXPECT_EQ (d->plan (c, 4, 0.8f, 0b11, tracks).move, Move::Sink) << "the last bar of a hollow sinks";
        EXPECT_EQ (d->plan (c, 5, 0.8f, 0b11, tracks).move, Move::None);
        EXPECT_EQ (d->drives[0].rest, 0);
    }
}

TEST (ConductDirector, AutoSteerChoosesTheTakingPartTracksAndTheLead)
{
    DirectorSettings s;
    s.autoSteer = 1;
    s.y = 0.6f;
    auto d = directorWith (7, s);
    Conductor c;
    c.reset (7);

    // No track may play: the plan is idle whatever the caller says.
    const auto silent = tracksOf ({ { 0.7f, 0, Role::Kick }, { 0.9f, 0, Role::Bass } });
    const Plan& idle = d->plan (c, 0, 0.9f, 0b11, silent);
    EXPECT_FALSE (idle.active);
    EXPECT_EQ (d->mask, 0);

    const auto tracks = tracksOf ({ { 0.2f, 1, Role::Kick },
                                    { 0.9f, 1, Role::Snare },
                                    { -0.5f, 1, Role::Hat },
                                    { 0.02f, 1, Role::Perc },
                                    { 0.8f, 0, Role::Bass } });
    const Plan& p = d->plan (c, 4, 0.0f, 0, tracks);
    EXPECT_TRUE (p.active);
    EXPECT_EQ (d->mask, 0b0111) << "turn set, moving and not held";
    EXPECT_EQ (p.lead, 1) << "the strongest motion leads";
    EXPECT_EQ (d->ledAt[1], 1u);
    // Drives follow the axes: amount |m| * g * arc, drive x * sign.
    const float g = 0.75f * 0.6f + 0.25f;
    EXPECT_NEAR (d->drives[2].amount, std::min (1.0f, 0.5f * g * d->arc), 1e-6f);
    EXPECT_EQ (d->drives[2].drive, -0.0f);
    EXPECT_EQ (d->drives[2].on, 1);

    // A held user lead gives way to the automatic lead; a free one is taken.
    for (const bool heldLead : { true, false })
    {
        DirectorSettings u = s;
        u.lead = 2;
        u.held = heldLead ? 0b100 : 0;
        auto e = directorWith (7, u);
        Conductor k;
        k.reset (7);
        const Plan& q = e->plan (k, 0, 0.0f, 0, tracks);
        EXPECT_EQ (q.lead, heldLead ? 1 : 2) << heldLead;
        EXPECT_EQ (q.held, u.held);
        if (heldLead)
        {
            EXPECT_EQ (e->drives[2], (Drive { 1, 0.0f, 0.0f, 0, 1 }));
        }
    }
}

TEST (ConductDirector, SettingsLatchPerPhraseButEnergyMayDropAtOnce)
{
    DirectorSettings s;
    s.y = 0.8f;
    s.x = 0.1f;
    auto d = directorWith (9, s);
    Conductor c;
    c.reset (9);
    auto tracks = tracksOf ({ { 0.8f, 1, Role::Kick } });
    d->plan (c, 0, 0.5f, 1, tracks);
    EXPECT_FLOAT_EQ (d->motion[0], 0.8f);

    struct Step
    {
        std::uint64_t bar;
        float liveY, liveX, motion;
        std::uint16_t held;
        float appliedY, appliedX, latchedMotion;
        std::uint16_t appliedHeld;
    };
    const Step steps[] = {
        { 1, 0.3f, 0.5f, 0.5f, 0, 0.3f, 0.1f, 0.5f, 0 },      // energy and motion drop at once, x waits
        { 2, 0.9f, 0.5f, 0.9f, 0b10, 0.3f, 0.1f, 0.5f, 0b10 }, // they do not rise again; holds apply
        { 3, 0.9f, 0.5f, -0.3f, 0, 0.3f, 0.1f, 0.0f, 0b10 },   // a flip of direction stops the track
        { 4, 0.9f, 0.5f, -0.3f, 0, 0.9f, 0.5f, -0.3f, 0 },     // the next phrase takes everything
    };
    for (const auto& st : steps)
    {
        d->live.y = st.liveY;
        d->live.x = st.liveX;
        d->live.held = st.held;
        tracks[0].motion = st.motion;
        d->plan (c, st.bar, 0.5f, 1, tracks);
        EXPECT_FLOAT_EQ (d->applied.y, st.appliedY) << st.bar;
        EXPECT_FLOAT_EQ (d->applied.x, st.appliedX) << st.bar;
        EXPECT_FLOAT_EQ (d->motion[0], st.latchedMotion) << st.bar;
        EXPECT_EQ (d->applied.held, st.appliedHeld) << st.bar;
    }

    // Planning the same bar again changes nothing.
    const auto before = *d;
    d->live.y = 0.1f;
    d->plan (c, 4, 0.5f, 1, tracks);
    EXPECT_FLOAT_EQ (d->applied.y, before.applied.y);
    EXPECT_EQ (d->lastBar, before.lastBar);
}

TEST (ConductDirector, TideIsFeltAtOnceAndFreshOnlyFromAPhraseStart)
{
    const auto tracks = tracksOf ({ { 0.6f, 1, Role::Kick }, { -0.4f, 1, Role::Melodic }, { 0.01f, 1, Role::Hat } });
    struct Case
    {
        double at;
        bool now;
        std::int64_t lands;
        bool fresh;
    };
    for (const Case k : { Case { 5.5, false, 8, true }, { 5.5, true, 6, false } })
    {
        DirectorSettings s;
        s.landing = 4;
        auto d = directorWith (11, s);
        Conductor c;
        c.reset (11);
        d->plan (c, 5, 0.7f, 0b11, tracks);
        d->ask (Move::Tide, k.at, k.now);
        d->plan (c, 5, 0.7f, 0b11, tracks);
        EXPECT_EQ (d->phase, MovePhase::Approach) << "a pending tide shows at once";
        EXPECT_EQ (d->drives[0], (Drive { 1, 0.6f, 1.0f, 0, 0 }));
        EXPECT_EQ (d->drives[1], (Drive { 1, 0.4f, 1.0f, 0, 0 }));
        EXPECT_EQ (d->tags[0], MoveTag::Full);
        EXPECT_EQ (d->tags[1], MoveTag::Full);
        EXPECT_EQ (d->tags[2], MoveTag::None) << "too little motion";

        for (std::uint64_t bar = 6; bar < static_cast<std::uint64_t> (k.lands + 4); ++bar)
        {
            const Plan& p = d->plan (c, bar, 0.7f, 0b11, tracks);
            const bool inWindow = static_cast<std::int64_t> (bar) >= k.lands;
            if (static_cast<std::int64_t> (bar) + 1 == k.lands)
            {
                EXPECT_EQ (p.move, Move::Tide) << bar;
            }
            EXPECT_EQ (p.fresh, inWindow && k.fresh && bar < 12) << bar;
            if (inWindow && static_cast<std::int64_t> (bar) == k.lands && k.fresh)
            {
                EXPECT_EQ (d->tags[static_cast<unsigned> (p.lead)], MoveTag::Fresh);
            }
        }
    }
}

TEST (ConductDirector, TurnHandsTheLeadOnAndSendsTheOthersHome)
{
    const auto tracks = tracksOf ({ { 0.6f, 1, Role::Kick },
                                    { 0.5f, 1, Role::Snare },
                                    { 0.7f, 1, Role::Hat },
                                    { 0.4f, 1, Role::Melodic } });
    DirectorSettings s;
    s.landing = 4;
    s.lead = 0;
    auto d = directorWith (13, s);
    Conductor c;
    c.reset (13);
    for (std::uint64_t bar = 0; bar < 8; ++bar)
        d->plan (c, bar, 0.7f, 0b1111, tracks);
    d->ask (Move::Turn, 7.2, false);
    ASSERT_EQ (d->landingBar, 12);
    // Track 3 sits out the phrase before the turn, so it does not count as taking part.
    auto later = tracks;
    later[3].motion = 0.0f;
    for (std::uint64_t bar = 8; bar < 12; ++bar)
        d->plan (c, bar, 0.7f, 0b1111, later);

    const Plan& p = d->plan (c, 12, 0.7f, 0b1111, tracks);
    EXPECT_EQ (d->activeMask, 0b0111);
    ASSERT_EQ (d->active, Move::Turn);
    EXPECT_NE (p.lead, 0) << "a turn hands the user's lead on";
    ASSERT_GE (p.lead, 0);
    const auto lead = static_cast<unsigned> (p.lead);
    EXPECT_EQ (d->ledAt[lead], 3u);
    for (unsigned i = 0; i < 4; ++i)
    {
        if (i == lead)
        {
            EXPECT_EQ (d->drives[i], (Drive { 1, tracks[i].motion, 1.0f, 0, 0 })) << i;
            EXPECT_EQ (d->tags[i], MoveTag::Lead) << i;
        }
        else if (i < 3)
        {
            EXPECT_EQ (d->drives[i], (Drive { 1, 0.0f, 1.0f, 0, 1 })) << i;
            EXPECT_EQ (d->tags[i], MoveTag::Home) << i;
        }
        else
        {
            EXPECT_EQ (d->drives[i], (Drive { 1, 0.1f, 1.0f, 0, 0 })) << "|m| * g with g = 0.25";
            EXPECT_EQ (d->tags[i], MoveTag::Develop) << i;
        }
    }
    // The new lead holds for the whole window.
    for (std::uint64_t bar = 13; bar < 16; ++bar)
        EXPECT_EQ (d->plan (c, bar, 0.7f, 0b1111, tracks).lead, static_cast<int> (lead));
    EXPECT_EQ (d->plan (c, 16, 0.7f, 0b1111, tracks).lead, 0) << "after the window the user's lead returns";
}

TEST (ConductDirector, BarsGroupIntoPhrasesOfFourAndCyclesOfTwoToEightPhrases)
{
    for (const float y : { 0.1f, 0.5f, 0.95f })
    {
        DirectorSettings s;
        s.autoSteer = 1;
        s.y = y;
        auto d = directorWith (29, s);
        Conductor c;
        c.reset (29);
        const auto tracks = tracksOf ({ { 0.8f, 1, Role::Kick } });
        std::set<std::uint64_t> cyclePhrases;
        std::uint32_t cycle = 0;
        std::uint64_t cycleStart = 0;
        for (std::uint64_t bar = 0; bar < 2000; ++bar)
        {
            const Plan& p = d->plan (c, bar, 0.0f, 0, tracks);
            EXPECT_EQ (p.phrase, bar / 4);
            EXPECT_EQ (p.passInPhrase, bar % 4);
            EXPECT_EQ (p.phraseLength, 4u);
            if (p.cycle != cycle)
            {
                EXPECT_EQ (bar % 4, 0u) << "cycles start with a phrase";
                if (cycle != 0)
                    cyclePhrases.insert ((bar - cycleStart) / 4);
                cycle = p.cycle;
                cycleStart = bar;
            }
        }
        EXPECT_GE (*cyclePhrases.begin(), 2u) << y;
        EXPECT_LE (*cyclePhrases.rbegin(), 8u) << y;
    }
}

TEST (ConductDirector, RoundsGroupCyclesIntoSetsOfRisingIntensity)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        auto d = directorWith (seed);
        EXPECT_TRUE (d->rounds >= 3 && d->rounds <= 5) << seed;
    }

    DirectorSettings s;
    s.autoSteer = 1;
    s.y = 0.1f;
    const auto tracks = tracksOf ({ { 0.9f, 1, Role::Kick }, { 0.5f, 1, Role::Bass } });
    std::set<std::uint32_t> sizes;
    unsigned peaksOfFive = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
    {
        auto d = directorWith (seed, s);
        Conductor c;
        c.reset (seed);
        std::uint32_t lastCycle = 0;
        std::uint32_t lastRound = 0;
        std::uint32_t lastRounds = 0;
        for (std::uint64_t bar = 0; bar < 1200; ++bar)
        {
            const Plan& p = d->plan (c, bar, 0.0f, 0, tracks);
            ASSERT_TRUE (p.active);
            EXPECT_TRUE (d->rounds >= 3 && d->rounds <= 5);
            EXPECT_LT (d->round, d->rounds);
            EXPECT_NEAR (p.intensity, 0.8f + 0.35f * static_cast<float> (d->round) / static_cast<float> (d->rounds - 1), 1e-6f);
            EXPECT_EQ (p.peak, d->round + 1 == d->rounds);
            if (p.cycle != lastCycle)
            {
                // One round per cycle; a set ends after its last round.
                if (lastCycle != 0)
                {
                    EXPECT_EQ (d->round, lastRound + 1 == lastRounds ? 0u : lastRound + 1) << bar;
                }
                lastCycle = p.cycle;
                lastRound = d->round;
                lastRounds = d->rounds;
                sizes.insert (d->rounds);
                if (d->rounds == 5 && d->round == 4)
                {
                    EXPECT_NEAR (p.intensity, 1.15f, 1e-6f);
                    ++peaksOfFive;
                }
            }
            EXPECT_GE (p.intensity, 0.8f - 1e-6f);
            EXPECT_LE (p.intensity, 1.15f + 1e-6f);
        }
    }
    EXPECT_EQ (sizes, (std::set<std::uint32_t> { 3, 4, 5 }));
    EXPECT_GT (peaksOfFive, 0u);
}

TEST (ConductDirector, AutomaticMovesAimAtTheChangeOfLetterOnTheGrid)
{
    const auto formPlan = [] (std::uint32_t cycle, bool peak) {
        Plan p;
        p.active = true;
        p.cycle = cycle;
        p.cycleLength = 5;
        p.position = 0;
        p.form = { 2, 2, 4, 2 }; // A A B A
        p.peak = peak;
        return p;
    };
    struct Case
    {
        const char* what;
        std::uint8_t moves;
        std::uint8_t landing;
        bool peak;
        std::uint64_t bar;
        std::int64_t lands; // -1: never scheduled
    };
    const Case cases[] = {
        { "first change of letter", 2, 4, false, 4, 12 },
        { "peak aims at the last section", 1, 4, true, 4, 16 },
        { "grid of 8 skips to a section on the grid", 2, 8, false, 4, 16 },
        { "grid of 16 from bar 0 finds nothing before home", 2, 16, false, 0, -1 },
        { "no automatic moves", 0, 4, false, 4, -1 },
    };
    for (const auto& k : cases)
    {
        unsigned scheduled = 0;
        for (std::uint32_t cycle = 1; cycle <= 200; ++cycle)
        {
            DirectorSettings s;
            s.moves = k.moves;
            s.landing = k.landing;
            s.y = 0.9f;
            auto d = directorWith (17, s);
            d->scheduleAutomatic (formPlan (cycle, k.peak), k.bar);
            if (d->pending == Move::None)
                continue;
            ++scheduled;
            EXPECT_EQ (d->landingBar, k.lands) << k.what;
            EXPECT_TRUE (d->automatic);
            EXPECT_DOUBLE_EQ (d->askedAt, static_cast<double> (k.bar));
            if (k.moves == 1)
            {
                EXPECT_TRUE (d->pending == Move::Tide || d->pending == Move::Sink || d->pending == Move::Scatter);
            }
        }
        if (k.lands < 0)
        {
            EXPECT_EQ (scheduled, 0u) << k.what;
        }
        else if (k.moves == 1)
        {
            EXPECT_TRUE (scheduled > 35 && scheduled < 85) << k.what << " " << scheduled; // about 30 %
        }
        else
        {
            EXPECT_TRUE (scheduled > 115 && scheduled < 165) << k.what << " " << scheduled; // about 70 %
        }
    }

    // Nothing is scheduled over a pending or active move, for short cycles or idle plans.
    DirectorSettings s;
    s.moves = 2;
    for (std::uint32_t cycle = 1; cycle <= 40; ++cycle)
    {
        auto d = directorWith (17, s);
        d->ask (Move::Scatter, 0.0, false);
        d->scheduleAutomatic (formPlan (cycle, false), 4);
        EXPECT_EQ (d->pending, Move::Scatter);
        EXPECT_FALSE (d->automatic);
        auto e = directorWith (17, s);
        Plan p = formPlan (cycle, false);
        p.cycleLength = 2;
        e->scheduleAutomatic (p, 4);
        p = formPlan (cycle, false);
        p.active = false;
        e->scheduleAutomatic (p, 4);
        EXPECT_EQ (e->pending, Move::None);
    }
}

TEST (ConductDirector, AutomaticMovesLandOnPhraseStartsWhilePlaying)
{
    DirectorSettings s;
    s.autoSteer = 1;
    s.y = 0.95f;
    s.moves = 2;
    auto d = directorWith (19, s);
    Conductor c;
    c.reset (19);
    const auto tracks = tracksOf ({ { 0.9f, 1, Role::Kick }, { 0.7f, 1, Role::Bass }, { 0.8f, 1, Role::Melodic } });
    std::set<int> moves;
    std::int64_t lastLanding = -1;
    for (std::uint64_t bar = 0; bar < 1500; ++bar)
    {
        d->plan (c, bar, 0.0f, 0, tracks);
        if (d->landedAt != lastLanding)
        {
            lastLanding = d->landedAt;
            EXPECT_EQ (lastLanding, static_cast<std::int64_t> (bar));
            EXPECT_EQ (lastLanding % 4, 0);
            moves.insert (static_cast<int> (d->landed));
        }
    }
    EXPECT_GE (moves.size(), 3u) << "several kinds of automatic move land";
}

TEST (ConductDirector, SameSeedReplaysAndPlanningDoesNotAllocate)
{
    DirectorSettings s;
    s.autoSteer = 1;
    s.y = 0.7f;
    s.x = -0.3f;
    s.moves = 2;
    const auto tracks = tracksOf ({ { 0.9f, 1, Role::Kick },
                                    { -0.5f, 1, Role::Snare },
                                    { 0.6f, 1, Role::Hat },
                                    { 0.4f, 1, Role::Melodic },
                                    { 0.3f, 0, Role::Texture } });
    const auto runAll = [&] (Director& d, Conductor& c, std::vector<Plan>* plans) {
        for (std::uint64_t bar = 0; bar < 600; ++bar)
        {
            if (bar % 37 == 5)
                d.ask (static_cast<Move> (1 + (bar / 37) % 5), static_cast<double> (bar) + 0.3, bar % 2 == 0);
            if (bar % 50 == 0)
                d.live.held = static_cast<std::uint16_t> ((bar / 50) % 3 == 1 ? 0b100 : 0);
            const Plan& p = d.plan (c, bar, 0.0f, 0, tracks);
            if (plans != nullptr)
                plans->push_back (p);
        }
    };
    auto a = directorWith (23, s);
    auto b = directorWith (23, s);
    auto other = directorWith (24, s);
    Conductor ca, cb, co;
    ca.reset (23);
    cb.reset (23);
    co.reset (24);
    std::vector<Plan> pa, po;
    pa.reserve (600);
    po.reserve (600);
    runAll (*a, ca, &pa);
    runAll (*other, co, &po);

    const auto before = kavrotest::allocations();
    runAll (*b, cb, nullptr);
    EXPECT_EQ (kavrotest::allocations(), before);

    EXPECT_EQ (a->drives, b->drives);
    EXPECT_EQ (a->tags, b->tags);
    EXPECT_EQ (a->landedAt, b->landedAt);
    EXPECT_EQ (a->planned.cycle, b->planned.cycle);
    bool differs = false;
    for (std::size_t i = 0; i < pa.size(); ++i)
        differs = differs || pa[i].lead != po[i].lead || pa[i].form != po[i].form || pa[i].move != po[i].move;
    EXPECT_TRUE (differs);
}
} // namespace
