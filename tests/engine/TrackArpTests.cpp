#include "TrackTestMachines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace tracktest;
using engine::Step;
using engine::Track;
namespace arp = engine::arp;

std::vector<int> notesOf (const arp::Pool& pool)
{
    return std::vector<int> (pool.notes.begin(), pool.notes.begin() + pool.count);
}

TEST (ArpPool, PathsOrderTheHeldNotesOverTheOctaves)
{
    const std::int16_t held[] = { 64, 60, 67 };
    struct Case
    {
        std::uint8_t octaves, path;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 1, arp::up, { 60, 64, 67 } },
        { 0, arp::up, { 60, 64, 67 } },
        { 2, arp::up, { 60, 64, 67, 72, 76, 79 } },
        { 1, arp::down, { 67, 64, 60 } },
        { 2, arp::upDown, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { 2, arp::played, { 64, 60, 67, 76, 72, 79 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ (notesOf (arp::poolFrom (held, 3, c.octaves, c.path, 1)), c.expected) << int (c.path) << "/" << int (c.octaves);

    // Notes stay at or below 127 and a pool holds 24 at most.
    const std::int16_t high[] = { 120 };
    EXPECT_EQ (notesOf (arp::poolFrom (high, 1, 4, arp::up, 1)), (std::vector<int> { 120 }));
    std::int16_t many[30];
    for (int i = 0; i < 30; ++i)
        many[i] = (std::int16_t) (30 + i);
    EXPECT_EQ (arp::poolFrom (many, 30, 2, arp::up, 1).count, 24u);
    EXPECT_EQ (arp::poolFrom (many, 30, 2, arp::upDown, 1).count, 24u);
    EXPECT_EQ (arp::poolFrom (held, 0, 1, arp::up, 1).count, 0u);

    // RANDOM shuffles the UP order repeatably by seed.
    const auto shuffled = notesOf (arp::poolFrom (many, 12, 2, arp::random, 5));
    EXPECT_EQ (shuffled, notesOf (arp::poolFrom (many, 12, 2, arp::random, 5)));
    EXPECT_NE (shuffled, notesOf (arp::poolFrom (many, 12, 2, arp::up, 5)));
    auto sorted = shuffled;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, notesOf (arp::poolFrom (many, 12, 2, arp::up, 5)));
}

TEST (TrackArp, HeldNotesFollowKeysAndTheLatch)
{
    auto t = makeTrack (poly);
    t->arpNoteOn (60);
    t->arpNoteOn (60);
    EXPECT_EQ (t->arpHeldCount, 1u) << "a held note is not added twice";
    t->arpNoteOn (64);
    t->arpNoteOn (67);
    t->arpNoteOff (64);
    std::int16_t out[24];
    ASSERT_EQ (t->arpHeldNotes (out, 24), 2u);
    EXPECT_EQ (out[0], 60);
    EXPECT_EQ (out[1], 67);
    EXPECT_EQ (t->arpHeldNotes (out, 1), 1u);

    for (int i = 0; i < 30; ++i)
        t->arpNoteOn ((std::int16_t) (20 + i));
    EXPECT_EQ (t->arpHeldCount, 24u) << "a 25th note is ignored";
    t->arpClear();
    EXPECT_EQ (t->arpHeldCount, 0u);
    EXPECT_EQ (t->arpPressed, 0u);

    // Latched: releasing keeps the chord, the next key after all were up replaces it.
    t->arpSettings.latch = 1;
    for (std::int16_t n : { 60, 64, 67 })
        t->arpNoteOn (n);
    for (std::int16_t n : { 60, 64, 67 })
        t->arpNoteOff (n);
    EXPECT_EQ (t->arpHeldCount, 3u);
    t->arpNoteOn (62);
    ASSERT_EQ (t->arpHeldNotes (out, 24), 1u);
    EXPECT_EQ (out[0], 62);
}

TEST (TrackArp, StepOverridesReplaceTheTracksSettings)
{
    auto t = makeTrack (poly);
    Step s;
    const auto a = t->arpFor (s);
    EXPECT_EQ (a.rate, 3);
    EXPECT_EQ (a.stride, 1);

    s.arpl = { 9, 0, 7, 3, 0, 127, 127, 40 };
    const auto b = t->arpFor (s);
    EXPECT_EQ (b.rate, 5);
    EXPECT_EQ (b.octaves, 1);
    EXPECT_EQ (b.path, 4);
    EXPECT_EQ (b.stride, 1);
    EXPECT_FLOAT_EQ (b.gate, 0.05f);
    EXPECT_FLOAT_EQ (b.accent, 1.0f);
    EXPECT_FLOAT_EQ (b.feel, 127.0f / 63.5f - 1.0f);
    EXPECT_EQ (b.rotate, 15);

    struct Case
    {
        std::int8_t v, stride;
    };
    for (const Case& c : { Case { 0, -3 }, { 2, -1 }, { 3, 1 }, { 4, 1 }, { 5, 2 }, { 6, 3 }, { 100, 3 } })
    {
        s.arpl[3] = c.v;
        EXPECT_EQ (t->arpFor (s).stride, c.stride) << int (c.v);
    }
}

TEST (TrackArp, FiguresSpreadTheStepOverItsLength)
{
    auto t = makeTrack (poly);
    Step s;
    s.arpl[0] = 5; // 1/32: half a step per tick
    Track::ArpFigure figure;

    ASSERT_EQ (t->arpFigure (s, 1.0, 0, figure), 2u);
    EXPECT_EQ (figure[0].time, 0.0);
    EXPECT_EQ (figure[1].time, 0.5);
    EXPECT_EQ (figure[0].length, 0.25) << "the default gate is half a tick";
    EXPECT_EQ (figure[0].note, 60);
    EXPECT_FLOAT_EQ (figure[0].velocity, 1.0f) << "neutral DNA plays at the step's velocity";

    EXPECT_EQ (t->arpFigure (s, 64.0, 0, figure), 128u);
    EXPECT_EQ (t->arpFigure (s, 500.0, 0, figure), 128u) << "a figure holds 128 notes at most";
    EXPECT_EQ (figure[127].time, 63.5);

    // The chord and the pitch give the pool; the octave shift moves the root.
    s.pitch = 2;
    s.chord = { 3, 7, 0 };
    s.arpl[0] = 3;
    ASSERT_EQ (t->arpFigure (s, 4.0, 1, figure), 4u);
    EXPECT_EQ (figure[0].note, 74);
    EXPECT_EQ (figure[1].note, 77);
    EXPECT_EQ (figure[2].note, 81);
    EXPECT_EQ (figure[3].note, 74);

    // DNA: cycle masks skip notes per pass through the pool; accents and timing.
    t->arpDna[1].cycleMask = 0x0001;
    t->arpDna[0].accentAmount = 1.0f;
    t->arpDna[0].timing = 4.0f;
    ASSERT_EQ (t->arpFigure (s, 6.0, 0, figure), 5u) << "position 1 plays only in the first cycle";
    EXPECT_FLOAT_EQ (figure[0].velocity, 0.98f / 0.8f) << "1 x 0.3 x 0.6 + 0.8, over 0.8";
    EXPECT_FLOAT_EQ ((float) figure[0].time, 0.45f) << "timing is capped at 0.45 of a tick";
    EXPECT_EQ (figure[3].note, 62);
    EXPECT_EQ (figure[4].note, 69) << "the second cycle skips position 1";
    EXPECT_EQ (figure[4].time, 5.0);
    t->arpDna[0].accentAmount = 10.0f;
    t->arpFigure (s, 1.0, 0, figure);
    EXPECT_FLOAT_EQ (figure[0].velocity, 1.25f) << "velocity is capped at 1, over 0.8";
}

TEST (TrackArp, LiveTicksFollowTheTransportAndCatchUpAtMost64)
{
    auto t = makeTrack (poly);
    t->arpSettings.on = 1;
    t->arpSettings.rate = 3; // one step per tick
    for (std::int16_t n : { 60, 64, 67 })
        t->arpNoteOn (n);

    std::vector<arp::Tick> ticks;
    auto collect = [&ticks] (const arp::Tick& tick) { ticks.push_back (tick); };
    t->runArp (0.5, collect);
    ASSERT_EQ (ticks.size(), 1u) << "tick 0";
    EXPECT_EQ (ticks[0].note, 60);
    EXPECT_FLOAT_EQ (ticks[0].velocity, 0.8f) << "a neutral record";
    EXPECT_EQ (ticks[0].timing, 0.0f);
    t->runArp (3.2, collect);
    ASSERT_EQ (ticks.size(), 4u);
    EXPECT_EQ (ticks[1].note, 64);
    EXPECT_EQ (ticks[3].note, 60);
    EXPECT_EQ (ticks[3].position, 0u);
    t->runArp (3.9, collect);
    EXPECT_EQ (ticks.size(), 4u) << "nothing new is due";

    ticks.clear();
    t->runArp (103.5, collect);
    EXPECT_EQ (ticks.size(), 64u) << "a jump of 100 ticks plays only the last 64";
    EXPECT_EQ (t->arpLastTick, 103);

    ticks.clear();
    t->runArp (10.0, collect);
    EXPECT_EQ (ticks.size(), 1u) << "the transport went back: play from there";
    EXPECT_EQ (t->arpLastTick, 10);

    t->arpSettings.on = 0;
    ticks.clear();
    t->runArp (20.0, collect);
    EXPECT_TRUE (ticks.empty());
    EXPECT_EQ (t->arpLastPosition, 20.0);
}

TEST (TrackArp, StepMeasuresFollowTheLoopAndThePlayedSteps)
{
    auto t = makeTrack (poly);
    for (unsigned s : { 0u, 4u, 9u })
        t->steps[s].trig = 1;
    EXPECT_EQ (t->stepsToNextTrig (0), 4u);
    EXPECT_EQ (t->stepsToNextTrig (4), 5u);
    EXPECT_EQ (t->stepsToNextTrig (9), 7u) << "wraps to step 0";
    t->gestureMask = 1u << 2; // the gesture inverts step 2's trig
    EXPECT_EQ (t->stepsToNextTrig (0), 2u);
    EXPECT_EQ (t->gestureSteps[2].trig, 1);
    t->conductBypass = 1;
    EXPECT_EQ (t->stepsToNextTrig (0), 4u);
    t->conductBypass = 0;
    t->gestureMask = 0;
    t->conductMask = 1u << 1;
    t->conductSteps[1].trig = 1;
    EXPECT_EQ (t->stepsToNextTrig (0), 1u);
    t->morphing = 1;
    EXPECT_EQ (t->stepsToNextTrig (0), 16u) << "morph steps play instead of all the rest";
    t->morphing = 0;
    t->conductMask = 0;

    Step s;
    s.len = 20; // until the next trig
    EXPECT_EQ (t->lengthOf (s, 9), 7.0);
    s.len = 10;
    EXPECT_EQ (t->lengthOf (s, 9), 4.0);
    s.len = 0xFF;
    EXPECT_EQ (t->lengthOf (s, 9), 1.0);
    t->noteDefaults.length = 20;
    EXPECT_EQ (t->lengthOf (s, 4), 5.0);
    s.len = 60;
    EXPECT_EQ (t->lengthOf (s, 4), 1.0);

    t->length = 1;
    EXPECT_EQ (t->stepsToNextTrig (3), 1u);
    t->length = 4;
    t->start = 8;
    s.len = 20;
    EXPECT_EQ (t->lengthOf (s, 1), 4.0) << "at the pattern's last trig the note lasts the loop";

    t->noteDefaults.velocity = 90;
    t->noteDefaults.pitch = 5;
    const Step placed = t->placedStep();
    EXPECT_EQ (placed.trig, 1);
    EXPECT_EQ (placed.velocity, 90);
    EXPECT_EQ (placed.pitch, 5);
    EXPECT_EQ (placed.len, 0xFF);
}

TEST (TrackArp, HitsMarkTheTrigBoardAtTheirPlaceInTheBlock)
{
    auto t = makeTrack (poly);
    engine::TrigBoard board;
    t->trigBoard = &board;
    t->index = 6;
    t->blockStart = 4.0;
    t->tempo = 120.0;
    t->markTrigBoard (24000);
    EXPECT_EQ (board.trigAt[6], 4.0) << "stopped: the block's start";
    t->playing = 1;
    t->markTrigBoard (24000);
    EXPECT_DOUBLE_EQ (board.trigAt[6], 5.0);
    EXPECT_EQ (board.trigMarked[6], 1);
    EXPECT_EQ (board.noteTrigMarked[6], 0);
}
} // namespace
