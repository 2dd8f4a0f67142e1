#include "ConductTestSupport.h"

#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/conduct/PatternIntelligence.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace engine::conductpattern;
using conducttest::lineOf;

TEST (ConductVocabulary, NamesCoverEveryValueAndFallBackOutsideTheTables)
{
    EXPECT_STREQ (roleName (Role::Kick), "KICK");
    EXPECT_STREQ (roleName (Role::Texture), "TEXTURE");
    EXPECT_STREQ (roleName (Role::Unknown), "UNKNOWN");
    EXPECT_STREQ (roleName (static_cast<Role> (200)), "UNKNOWN");
    EXPECT_STREQ (kindName (Kind::None), "NONE");
    EXPECT_STREQ (kindName (Kind::Cluster), "CLUSTER");
    EXPECT_STREQ (kindName (static_cast<Kind> (11)), "?");
    EXPECT_STREQ (sourceName (Source::Held), "HELD");
    EXPECT_STREQ (sourceName (static_cast<Source> (6)), "?");
    EXPECT_STREQ (moveName (Move::None), "");
    EXPECT_STREQ (moveName (Move::Turn), "TURN");
    EXPECT_STREQ (moveName (static_cast<Move> (6)), "");
    EXPECT_STREQ (movePhaseName (MovePhase::After), "AFTER");
    EXPECT_STREQ (movePhaseName (static_cast<MovePhase> (5)), "");
    EXPECT_STREQ (moveTagName (MoveTag::LastBeatOut), "LAST BEAT OUT");
    EXPECT_STREQ (moveTagName (MoveTag::FieldUp), "FIELD UP");
    EXPECT_STREQ (moveTagName (MoveTag::Develop), "DEVELOP");
    EXPECT_STREQ (moveTagName (static_cast<MoveTag> (15)), "");

    EXPECT_STREQ (letterName (Letter::A, false), "A");
    EXPECT_STREQ (letterName (Letter::B, true), "B'");
    EXPECT_STREQ (letterName (Letter::C, true), "C'");
    EXPECT_STREQ (letterName (Letter::Home, true), "H");
    EXPECT_STREQ (letterName (static_cast<Letter> (9), false), "H");
}

TEST (ConductVocabulary, NoteTagTakesTheFirstMatchingKindInPriorityOrder)
{
    const auto bitOf = [] (Kind k) { return static_cast<std::uint16_t> (1u << static_cast<unsigned> (k)); };
    struct Case
    {
        std::uint16_t kinds;
        MoveTag expected;
    };
    const Case cases[] = {
        { 0, MoveTag::None },
        { bitOf (Kind::Ghost), MoveTag::None },
        { bitOf (Kind::Accent), MoveTag::Accent },
        { static_cast<std::uint16_t> (bitOf (Kind::Accent) | bitOf (Kind::Anticipate)), MoveTag::Pickup },
        { static_cast<std::uint16_t> (bitOf (Kind::Anticipate) | bitOf (Kind::Fill)), MoveTag::Fill },
        { static_cast<std::uint16_t> (bitOf (Kind::Fill) | bitOf (Kind::Ratchet)), MoveTag::Ratchet },
        { 0x3FE, MoveTag::Out },
    };
    for (const auto& c : cases)
        for (const Role r : { Role::Kick, Role::Melodic, Role::Unknown })
            EXPECT_EQ (noteTag (c.kinds, r), c.expected) << c.kinds;
}

TEST (ConductAnalysis, GravityAndSuitabilityTables)
{
    struct Case
    {
        unsigned step;
        float weight;
    };
    for (const Case c : { Case { 0, 1.0f }, { 16, 1.0f }, { 32, 1.0f }, { 8, 0.88f }, { 24, 0.88f }, { 4, 0.8f },
                          { 12, 0.8f }, { 2, 0.48f }, { 14, 0.48f }, { 1, 0.24f }, { 15, 0.24f } })
        EXPECT_FLOAT_EQ (gravity (c.step), c.weight) << c.step;

    EXPECT_FLOAT_EQ (suitability (Role::Kick, Kind::Anticipate), 1.0f);
    EXPECT_FLOAT_EQ (suitability (Role::Kick, Kind::Ratchet), 0.15f);
    EXPECT_FLOAT_EQ (suitability (Role::Hat, Kind::Omit), 1.0f);
    EXPECT_FLOAT_EQ (suitability (Role::Melodic, Kind::Ghost), 0.3f);
    EXPECT_FLOAT_EQ (suitability (Role::Texture, Kind::Accent), 0.9f);
    EXPECT_FLOAT_EQ (suitability (Role::Unknown, Kind::Cluster), 0.6f);
    EXPECT_FLOAT_EQ (suitability (static_cast<Role> (42), Kind::Ghost), 0.7f);
    EXPECT_FLOAT_EQ (suitability (Role::Snare, Kind::None), 0.0f);
    EXPECT_FLOAT_EQ (suitability (Role::Snare, static_cast<Kind> (11)), 0.0f);
}

TEST (ConductRoles, RoleFromMachineNameFollowsTheRuleOrder)
{
    struct Case
    {
        const char* name;
        bool pitched;
        std::uint8_t note;
        Role expected;
    };
    const Case cases[] = {
        { nullptr, true, 30, Role::Unknown },
        { "--", false, 60, Role::Unknown },
        { "ULTRA SNARE", false, 60, Role::Snare },
        { "BASS KICK", true, 30, Role::Kick },       // the kick rule comes first
        { "KNOT", true, 30, Role::Perc },            // a name rule beats the pitch rule
        { "VOD-B2", true, 40, Role::Kick },
        { "EFM-XT", false, 60, Role::Perc },
        { "PSY SNARL", false, 60, Role::Snare },
        { "ACID 303", true, 60, Role::Bass },
        { "NOISE HAT", false, 60, Role::Hat },       // hats before textures
        { "SPECTRAL", true, 30, Role::Texture },
        { "kick", false, 60, Role::Unknown },        // matching is case-sensitive
        { "SWAVE", true, 47, Role::Bass },
        { "SWAVE", true, 48, Role::Melodic },
        { "SWAVE", false, 48, Role::Unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ (roleFromMachine (c.name, c.pitched, c.note), c.expected) << (c.name ? c.name : "null");
}

TEST (ConductRoles, FactoryMachinesGetTheRolesTheirNamesSuggest)
{
    struct Case
    {
        std::uint16_t id;
        Role expected;
    };
    const Case cases[] = {
        { 2801, Role::Kick },    { 16, Role::Kick },     { 2818, Role::Snare },  { 2809, Role::Snare },
        { 65, Role::Snare },     { 38, Role::Hat },      { 2702, Role::Bass },
        { 2802, Role::Bass },    { 2805, Role::Texture }, { 2807, Role::Texture }, { 2834, Role::Texture },
        { 2008, Role::Perc },    { 2508, Role::Perc },   { 34, Role::Perc },
        // Names no rule covers leave the role to be inferred from the pattern.
        { 2806, Role::Unknown }, { 2810, Role::Unknown },
    };
    for (const auto& c : cases)
    {
        const auto machine = engine::createMachine (c.id, 0);
        ASSERT_NE (machine, nullptr) << c.id;
        EXPECT_EQ (roleFromMachine (machine->name(), machine->pitched(), 60), c.expected)
            << c.id << " " << machine->name();
    }
}

TEST (ConductAnalysis, EmptyPatternKeepsTheGivenRoleAndEveryFigureZero)
{
    for (const Role given : { Role::Unknown, Role::Bass })
    {
        const auto a = analyse (Line {}, 12, given);
        EXPECT_EQ (a.role, given);
        EXPECT_EQ (a.length, 12u);
        EXPECT_EQ (a.density, 0.0f);
        EXPECT_EQ (a.periodicity, 0.0f);
        EXPECT_EQ (a.period, 0u);
        EXPECT_FALSE (a.downbeat);
        for (const auto& r : a.steps)
        {
            EXPECT_EQ (r.weight, 0.0f);
            EXPECT_EQ (r.crowd, 0.0f);
        }
    }
}

TEST (ConductAnalysis, LengthIsReadAsOneToSixteen)
{
    const auto line = lineOf ({ 0, 3, 6, 10, 13 });
    EXPECT_EQ (analyse (line, 0, Role::Unknown).length, 1u);
    EXPECT_EQ (analyse (line, 0, Role::Unknown).density, analyse (line, 1, Role::Unknown).density);
    EXPECT_EQ (analyse (line, 0, Role::Unknown).steps[0].keep, analyse (line, 1, Role::Unknown).steps[0].keep);

    const auto sixteen = analyse (line, 16, Role::Unknown);
    const auto forty = analyse (line, 40, Role::Unknown);
    EXPECT_EQ (forty.length, 16u);
    EXPECT_EQ (forty.role, sixteen.role);
    EXPECT_EQ (forty.syncopation, sixteen.syncopation);
    for (unsigned s = 0; s < 16; ++s)
        EXPECT_EQ (forty.steps[s].keep, sixteen.steps[s].keep) << s;

    // Steps beyond the length are not read.
    EXPECT_EQ (analyse (lineOf ({ 12 }), 8, Role::Kick).density, 0.0f);
}

TEST (ConductAnalysis, FourOnTheFloorIsAnAnchoredKick)
{
    const auto a = analyse (conducttest::fourOnTheFloor(), 16, Role::Unknown);
    EXPECT_EQ (a.role, Role::Kick);
    EXPECT_FLOAT_EQ (a.density, 0.25f);
    EXPECT_EQ (a.period, 4u);
    EXPECT_FLOAT_EQ (a.periodicity, 1.0f);
    EXPECT_EQ (a.syncopation, 0.0f);
    EXPECT_EQ (a.backbeat, 1);
    EXPECT_TRUE (a.downbeat);
    EXPECT_FLOAT_EQ (a.steps[0].keep, 1.0f);
    EXPECT_GE (a.steps[0].hold, 0.97f);
    // keep = 0.3 * 0.9 + 0.3 + 0.2 + 0.15 + 0.05 on the other quarter notes.
    for (const unsigned s : { 4u, 8u, 12u })
    {
        EXPECT_FLOAT_EQ (a.steps[s].weight, 0.9f) << s;
        EXPECT_FLOAT_EQ (a.steps[s].support, 1.0f) << s;
        EXPECT_NEAR (a.steps[s].keep, 0.97f, 1e-5f) << s;
        EXPECT_FLOAT_EQ (a.steps[s].anchor, 1.0f) << s;
        EXPECT_FLOAT_EQ (a.steps[s].ornament, 0.0f) << s;
    }
    EXPECT_NEAR (a.anchorKeep, (1.0f + 3 * 0.97f) / 4.0f, 1e-5f);
    // Empty steps carry only their metrical weight and crowd.
    EXPECT_FLOAT_EQ (a.steps[2].weight, 0.48f);
    EXPECT_FLOAT_EQ (a.steps[2].crowd, 0.5f);
    EXPECT_EQ (a.steps[2].keep, 0.0f);
}

TEST (ConductAnalysis, InferredRolesFromPlacementAndDensity)
{
    struct Case
    {
        const char* what;
        Line line;
        Role expected;
    };
    const Case cases[] = {
        { "eight off-beats are a hat", lineOf ({ 1, 3, 5, 7, 9, 11, 13, 15 }), Role::Hat },
        { "eight clustered hits are a hat", lineOf ({ 0, 1, 2, 3, 4, 5, 6, 7 }), Role::Hat },
        { "backbeat without a downbeat is a snare", lineOf ({ 4, 12 }), Role::Snare },
        { "no first step is percussion", lineOf ({ 2, 7, 11 }), Role::Perc },
        { "a first step without a quarter period is percussion", lineOf ({ 0, 3, 6, 11 }), Role::Perc },
        { "half-bar period with a downbeat is a kick", lineOf ({ 0, 8 }), Role::Kick },
    };
    for (const auto& c : cases)
        EXPECT_EQ (analyse (c.line, 16, Role::Unknown).role, c.expected) << c.what;

    // A given role is kept whatever the placement.
    EXPECT_EQ (analyse (lineOf ({ 1, 3, 5, 7, 9, 11, 13, 15 }), 16, Role::Bass).role, Role::Bass);
}

TEST (ConductAnalysis, OffBeatHitsBeforeEmptyStrongStepsAnticipate)
{
    // 3 leads into the empty 4; 7 is followed by a hit; 14 leads into the next bar's 0.
    const auto a = analyse (lineOf ({ 0, 3, 7, 8, 14 }), 16, Role::Bass);
    EXPECT_NEAR (a.steps[3].push, std::min (1.0f, 1.4f * (0.8f - 0.24f)), 1e-6f);
    EXPECT_EQ (a.steps[7].push, 0.0f);
    EXPECT_EQ (a.steps[14].push, 0.0f); // step 0 sounds
    EXPECT_NEAR (a.syncopation, 1.0f / 5.0f, 1e-6f);

    // With the downbeat empty the last step anticipates it strongly.
    const auto b = analyse (lineOf ({ 4, 15 }), 16, Role::Bass);
    EXPECT_NEAR (b.steps[15].push, 1.0f, 1e-6f);
    EXPECT_NEAR (b.syncopation, 0.5f, 1e-6f);
}

TEST (ConductAnalysis, SoftHitsAreOrnamentsAndSparsePatternsAreKept)
{
    // The same four-hit line, loud and soft: soft hits matter less and are spare.
    auto line = lineOf ({ 0, 6, 10, 13 });
    const auto loud = analyse (line, 16, Role::Perc);
    line[6].velocity = 40;
    const auto soft = analyse (line, 16, Role::Perc);
    EXPECT_NEAR (soft.steps[6].keep, std::max (0.0f, loud.steps[6].keep - 0.25f), 1e-6f);
    EXPECT_GT (soft.steps[6].spare, loud.steps[6].spare);
    EXPECT_GT (soft.steps[6].ornament, loud.steps[6].ornament);
    for (unsigned s : { 0u, 6u, 10u, 13u })
    {
        const auto& r = soft.steps[s];
        EXPECT_NEAR (r.anchor + r.body + r.ornament, 1.0f, 1e-5f) << s;
    }

    // Two syncopated hits: the off-beats are lifted to 0.7 and, with fewer than
    // three hits, every keep is raised by 0.2:
    // 0.3 * 0.7 + 0.3 * 0.3 + 0.2 * 0.3 * 0.5 + 0.15 * 0.7 + 0.05 + 0.2.
    const auto pair = analyse (lineOf ({ 5, 11 }), 16, Role::Melodic);
    EXPECT_FLOAT_EQ (pair.syncopation, 1.0f);
    EXPECT_FLOAT_EQ (pair.periodicity, 0.5f);
    EXPECT_EQ (pair.period, 0u);
    EXPECT_FLOAT_EQ (pair.steps[5].weight, 0.7f);
    EXPECT_NEAR (pair.steps[5].keep, 0.685f, 1e-5f);
}

TEST (ConductAnalysis, DownbeatProtectionDependsOnRoleAndPeriod)
{
    const auto softOne = [] (Line line) {
        line[0].velocity = 40;
        return line;
    };
    struct Case
    {
        const char* what;
        Line line;
        Role role;
        bool downbeat;
    };
    const Case cases[] = {
        { "bass on the one", lineOf ({ 0, 3, 8, 11 }), Role::Bass, true },
        { "periodic percussion", lineOf ({ 0, 4, 8, 12 }), Role::Perc, true },
        { "aperiodic percussion", lineOf ({ 0, 5, 7 }), Role::Perc, false },
        { "a hat is never protected", lineOf ({ 0, 4, 8, 12 }), Role::Hat, false },
        { "melodic lines are not protected", lineOf ({ 0, 4, 8, 12 }), Role::Melodic, false },
        { "no hit on the one", lineOf ({ 4, 8 }), Role::Kick, false },
        { "a soft bass downbeat is not protected", softOne (lineOf ({ 0, 5, 7, 13 })), Role::Bass, false },
    };
    for (const auto& c : cases)
    {
        const auto a = analyse (c.line, 16, c.role);
        EXPECT_EQ (a.downbeat, c.downbeat) << c.what;
        if (a.downbeat)
        {
            EXPECT_GE (a.steps[0].hold, 0.97f) << c.what;
        }
        else
        {
            EXPECT_EQ (a.steps[0].hold, a.steps[0].keep) << c.what;
        }
    }
}
} // namespace
