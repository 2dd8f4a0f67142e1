// The generic pieces behind the delay slot: the tail pool's hand-over between
// models, the guest's fades and ring-out, the crossfading reader and the
// lock-free engine hand-over.

#include "fx/delay/CrossfadingReader.h"
#include "fx/delay/Guest.h"
#include "fx/delay/Handover.h"
#include "fx/delay/TailPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using qv::fx::TailPool;

// An engine whose output is a constant while it sounds, with a quiet flag the test controls.
struct FakeParameters
{
    int model = 0;
    float knob = 0.0f;
};

struct FakeEngine
{
    int model = 0;
    float knob = 0.0f;
    int resets = 0;
    int restarts = 0;
    bool sounding = false; // keeps ringing until the test makes it quiet
    std::uint64_t silentCount = 1;
    std::uint64_t tailSamples = 1;
    float lastInput = 0.0f;

    void setModel (int m) { model = m; }
    void setParameters (const FakeParameters& p) { knob = p.knob; }
    void reset() { ++resets; }
    void restart()
    {
        ++restarts;
        model = 0;
        knob = 0.0f;
        sounding = false;
        silentCount = tailSamples;
    }
    void process (const float* inL, const float*, float* outL, float* outR, unsigned n, bool, const float*,
                  const float*)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            if (inL[i] != 0.0f)
                sounding = true;
            outL[i] = outR[i] = sounding ? 1.0f : 0.0f;
        }
        lastInput = n > 0 ? inL[n - 1] : 0.0f;
        silentCount = sounding ? 0 : tailSamples;
    }
};

using Pool = TailPool<FakeEngine, FakeParameters, int>;
constexpr double kRate = 48000.0;

struct PoolFixture
{
    Pool pool;
    std::vector<float> in = std::vector<float> (256, 0.5f);
    std::vector<float> outL = std::vector<float> (256), outR = std::vector<float> (256);

    PoolFixture() { pool.start (kRate, {}); }

    // Runs whole pieces of the given length; returns the last output sample.
    float run (unsigned frames, unsigned piece = 256)
    {
        float last = 0.0f;
        while (frames > 0)
        {
            const unsigned m = std::min (frames, piece);
            std::fill (outL.begin(), outL.end(), 0.0f);
            std::fill (outR.begin(), outR.end(), 0.0f);
            pool.process (in.data(), in.data(), outL.data(), outR.data(), m, nullptr, nullptr);
            last = outL[m - 1];
            frames -= m;
        }
        return last;
    }

    void set (int model, float knob = 0.0f) { pool.set ({ model, knob }); }
};

TEST (DelayPool, AKnobChangeUpdatesTheLiveEngineInPlace)
{
    PoolFixture f;
    f.run (512);
    f.set (0, 0.7f);
    EXPECT_EQ (f.pool.live, 0);
    EXPECT_FLOAT_EQ (f.pool.engines[0].knob, 0.7f);
    EXPECT_EQ (f.pool.engines[0].resets, 0);
    EXPECT_FLOAT_EQ (f.pool.gain[0], 1.0f) << "no fade";
}

TEST (DelayPool, ModelChangesStartIdleEnginesThenSacrificeTheOldestTail)
{
    PoolFixture f;
    f.run (512);
    f.set (1);
    EXPECT_EQ (f.pool.live, 1);
    EXPECT_EQ (f.pool.state[0], Pool::RINGING);
    EXPECT_EQ (f.pool.engines[1].resets, 1) << "a fresh engine is cleared";
    f.run (512);
    f.set (2);
    EXPECT_EQ (f.pool.live, 2) << "the idle third engine starts";
    f.run (512);
    EXPECT_EQ (f.pool.state[0], Pool::RINGING);
    EXPECT_EQ (f.pool.state[1], Pool::RINGING);

    // A fourth model: no engine is idle, so the oldest tail (engine 0) dies
    // and the change waits for it.
    f.set (3);
    EXPECT_EQ (f.pool.live, -1);
    EXPECT_TRUE (f.pool.pending);
    EXPECT_EQ (f.pool.state[0], Pool::DYING);
    EXPECT_EQ (f.pool.state[2], Pool::RINGING);
    // A fifth change while it waits replaces the pending one.
    f.set (4, 0.25f);
    EXPECT_TRUE (f.pool.pending);
    EXPECT_EQ (f.pool.pendingParameters.model, 4);

    // 30 ms later the dying engine is free and takes the latest change.
    f.run (static_cast<unsigned> (0.03 * kRate) + 256, 64);
    EXPECT_FALSE (f.pool.pending);
    EXPECT_EQ (f.pool.live, 0);
    EXPECT_EQ (f.pool.engines[0].model, 4);
    EXPECT_FLOAT_EQ (f.pool.engines[0].knob, 0.25f);
}

TEST (DelayPool, ReturningToARingingModelRevivesItsEngine)
{
    PoolFixture f;
    f.run (2048);
    f.set (2);         // engine 1 live, engine 0 rings model 0
    f.run (2048);
    const int resetsBefore = f.pool.engines[0].resets;
    f.set (0, 0.4f);   // back: engine 0 revived, not restarted
    EXPECT_EQ (f.pool.live, 0);
    EXPECT_EQ (f.pool.engines[0].resets, resetsBefore);
    EXPECT_FLOAT_EQ (f.pool.engines[0].knob, 0.4f);
    EXPECT_EQ (f.pool.state[1], Pool::RINGING);
    EXPECT_GT (f.pool.gain[0], 0.0f) << "its gain ramps up from where it was";
    f.run (1024);
    EXPECT_FLOAT_EQ (f.pool.inputGain[0], 1.0f);
    EXPECT_FLOAT_EQ (f.pool.gain[0], 1.0f);
}

TEST (DelayPool, ATailThatNeverQuietensExpires)
{
    PoolFixture f;
    f.run (512);
    f.set (1);
    // Engine 0 keeps sounding: it holds 6 s, then fades out over 2 s.
    f.run (static_cast<unsigned> (6.0 * kRate));
    EXPECT_EQ (f.pool.state[0], Pool::RINGING);
    EXPECT_FLOAT_EQ (f.pool.gain[0], 1.0f);
    f.run (static_cast<unsigned> (1.0 * kRate));
    EXPECT_NEAR (f.pool.gain[0], 0.5f, 0.01f);
    f.run (static_cast<unsigned> (1.01 * kRate));
    EXPECT_EQ (f.pool.state[0], Pool::IDLE);
    EXPECT_EQ (f.pool.state[1], Pool::LIVE) << "the live engine never idles by itself";
}

TEST (DelayPool, AQuietTailGoesIdleAndItsInputFadesOut)
{
    PoolFixture f;
    f.run (512);
    f.set (1);
    f.run (static_cast<unsigned> (0.02 * kRate) + 256);
    EXPECT_FLOAT_EQ (f.pool.inputGain[0], 0.0f) << "20 ms input fade";
    EXPECT_EQ (f.pool.engines[0].lastInput, 0.0f);
    f.pool.engines[0].sounding = false;
    f.run (256);
    EXPECT_EQ (f.pool.state[0], Pool::IDLE);
}

TEST (DelayPool, RestartParksSilentEnginesAndBarsSoundingOnes)
{
    {
        PoolFixture f;
        f.in.assign (256, 0.0f);
        f.set (0);
        f.run (256);
        f.pool.restart();
        EXPECT_EQ (f.pool.live, 0);
        EXPECT_FLOAT_EQ (f.pool.gain[0], 1.0f) << "at once, no fade-in";
        EXPECT_EQ (f.pool.engines[0].restarts, 1);
    }
    {
        PoolFixture f;
        f.set (7);
        f.run (1024); // engine 1 sounds model 7, engine 0 rang out
        f.pool.engines[0].sounding = false;
        f.run (256);
        f.pool.restart();
        EXPECT_EQ (f.pool.state[1], Pool::DYING);
        EXPECT_TRUE (f.pool.noRevive[1]);
        EXPECT_EQ (f.pool.live, 0) << "the first parked engine";
        EXPECT_EQ (f.pool.engines[0].model, 0);
        f.set (7); // may not revive engine 1: the idle engine 2 starts
        EXPECT_EQ (f.pool.live, 2);
        f.run (static_cast<unsigned> (0.03 * kRate) + 256);
        EXPECT_EQ (f.pool.state[1], Pool::IDLE);
        EXPECT_FALSE (f.pool.noRevive[1]);
    }
}

TEST (DelayPool, ResetAppliesAPendingChangeAndKeepsOneLiveEngine)
{
    PoolFixture f;
    f.run (256);
    f.set (1);
    f.run (256);
    f.set (2);
    f.run (256);
    f.set (3); // pending, engine 0 dying
    f.pool.reset();
    EXPECT_FALSE (f.pool.pending);
    EXPECT_EQ (f.pool.live, 0);
    EXPECT_EQ (f.pool.engines[0].model, 3);
    EXPECT_EQ (f.pool.state[0], Pool::LIVE);
    EXPECT_EQ (f.pool.state[1], Pool::IDLE);
    EXPECT_EQ (f.pool.state[2], Pool::IDLE);
}

struct FakeGuestEngine
{
    bool audible = true;
    long long lastClock = -1;
    int calls = 0;
    float lastIn = 0.0f;
    void process (const float* inL, const float*, float* outL, float* outR, unsigned n)
    {
        ++calls;
        lastIn = inL[n - 1];
        std::fill (outL, outL + n, 1.0f);
        std::fill (outR, outR + n, 1.0f);
    }
    bool tailAudible() const { return audible; }
    void setClock (long long frame) { lastClock = frame; }
};

TEST (DelayGuest, FadesInRingsOutAndIsSkippedOnceSilent)
{
    qv::fx::Guest<FakeGuestEngine, 256> guest;
    guest.setTimes (kRate, 0.02, 0.03, 6.0, 2.0, 1.0);
    std::vector<float> in (256, 1.0f), outL (256), outR (256);
    const auto run = [&] (unsigned pieces) {
        for (unsigned p = 0; p < pieces; ++p)
        {
            std::fill (outL.begin(), outL.end(), 0.0f);
            guest.process (in.data(), in.data(), outL.data(), outR.data(), 256);
        }
    };
    run (1);
    EXPECT_EQ (guest.clock, 256u) << "the clock counts without an engine";
    EXPECT_EQ (guest.inputGain, 0.0f);

    guest.engine = qv::fx::Owned<FakeGuestEngine> (new FakeGuestEngine,
                                                   { &qv::fx::destroyEngine<FakeGuestEngine> });
    guest.engine->audible = false;
    run (1);
    EXPECT_EQ (guest.engine->calls, 0) << "inactive and silent: skipped";

    guest.active = true;
    guest.clockDriven = true;
    guest.clock = 5000;
    run (1);
    EXPECT_EQ (guest.engine->lastClock, 5000);
    EXPECT_NEAR (outL[255], 256.0f / 960.0f, 1e-4f) << "20 ms output fade";
    EXPECT_NEAR (guest.engine->lastIn, 256.0f / 1440.0f, 1e-4f) << "30 ms input fade";
    run (10);
    EXPECT_FLOAT_EQ (outL[255], 1.0f);
    EXPECT_FLOAT_EQ (guest.inputGain, 1.0f);

    guest.active = false;
    guest.age = 0;
    guest.engine->audible = true;
    run (static_cast<unsigned> (6.0 * kRate / 256.0));
    EXPECT_FLOAT_EQ (guest.outputGain, 1.0f) << "holds for 6 s";
    EXPECT_EQ (guest.inputGain, 0.0f);
    run (static_cast<unsigned> (1.0 * kRate / 256.0));
    EXPECT_NEAR (guest.outputGain, 0.5f, 0.01f) << "then fades over 2 s";
    guest.engine->audible = false;
    const int calls = guest.engine->calls;
    run (3);
    EXPECT_EQ (guest.engine->calls, calls) << "silent: skipped at once";
    EXPECT_EQ (outL[0], 0.0f);
}

TEST (DelayReader, CrossfadesOverItsLengthAndAppliesAPendingChangeAfterwards)
{
    qv::fx::FractionalDelayLine line;
    line.prepare (kRate, 2000.0);
    for (int i = 0; i < 1000; ++i)
        line.write (static_cast<float> (i));
    qv::fx::CrossfadingReader reader;
    reader.fadeSamples = 720.0f; // 15 ms at 48 kHz
    reader.settle (100.0);
    EXPECT_FLOAT_EQ (reader.read (line, 0.0), 900.0f) << "100 samples behind, 1 is the last written";
    EXPECT_FLOAT_EQ (reader.read (line, 0.5), 899.5f) << "linear data interpolates exactly";

    reader.start (200.0);
    int reads = 0;
    while (reader.previousDelay == 100.0 && reads < 2000)
    {
        reader.read (line, 0.0);
        ++reads;
        if (reads == 360)
        {
            // Halfway: equal power mixes the two positions.
            reader.pendingDelay = 300.0;
            reader.hasPending = true;
            EXPECT_NEAR (reader.progress, 0.5f, 0.01f);
        }
    }
    EXPECT_NEAR (reads, 720, 1);
    EXPECT_DOUBLE_EQ (reader.delay, 300.0) << "the pending change starts when the first fade ends";
    EXPECT_DOUBLE_EQ (reader.previousDelay, 200.0);
    EXPECT_TRUE (reader.fading());

    // A pending change within half a frame of the new delay is dropped.
    while (reader.fading())
        reader.read (line, 0.0);
    reader.start (310.0);
    reader.pendingDelay = 310.3;
    reader.hasPending = true;
    while (reader.fading())
        reader.read (line, 0.0);
    EXPECT_DOUBLE_EQ (reader.delay, 310.0);
    EXPECT_FALSE (reader.hasPending);

    // Reads stay inside the ring whatever the offset.
    EXPECT_FLOAT_EQ (reader.read (line, -1e9), 999.0f);
    EXPECT_TRUE (std::isfinite (reader.read (line, 1e9)));
}

TEST (DelayLine, WritesNonFiniteSamplesAsZeroAndReadsCatmullRom)
{
    qv::fx::FractionalDelayLine line;
    line.prepare (kRate, 16.0);
    EXPECT_EQ (line.buffer.size(), 20u);
    line.write (1.0f);
    line.write (std::nanf (""));
    line.write (std::numeric_limits<float>::infinity());
    EXPECT_EQ (line.buffer[1], 0.0f);
    EXPECT_EQ (line.buffer[2], 0.0f);
    EXPECT_FLOAT_EQ (line.read (3.0), 1.0f);
    line.clear();
    EXPECT_EQ (line.writeIndex, 0u);
    EXPECT_EQ (line.read (3.0), 0.0f);
}

struct Counted
{
    static std::atomic<int> alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int id = 0;
};
std::atomic<int> Counted::alive { 0 };

TEST (DelayHandover, EnginesPassWholeAndTheReplacedOnesAreFreedByTheOwner)
{
    {
        qv::fx::Handover<Counted> handover;
        qv::fx::Owned<Counted> holder;
        auto first = std::make_unique<Counted>();
        first->id = 1;
        handover.offer (std::move (first));
        EXPECT_TRUE (handover.waiting());
        EXPECT_TRUE (handover.take (holder));
        EXPECT_EQ (holder->id, 1);
        EXPECT_FALSE (handover.take (holder)) << "nothing new";

        // An offer the audio thread never took is freed by the next offer.
        auto second = std::make_unique<Counted>();
        second->id = 2;
        handover.offer (std::move (second));
        auto third = std::make_unique<Counted>();
        third->id = 3;
        handover.offer (std::move (third));
        EXPECT_EQ (Counted::alive.load(), 2);
        EXPECT_TRUE (handover.take (holder));
        EXPECT_EQ (holder->id, 3);
        EXPECT_EQ (Counted::alive.load(), 2) << "the replaced engine waits for the owner";

        // The owner's next offer frees engine 1 first.
        handover.offer (std::make_unique<Counted>());
        EXPECT_EQ (Counted::alive.load(), 2);
        EXPECT_TRUE (handover.take (holder));
    }
    EXPECT_EQ (Counted::alive.load(), 0);
}

TEST (DelayHandover, AnOwnerThreadOffersWhileTheAudioThreadTakes)
{
    {
        qv::fx::Handover<Counted> handover;
        qv::fx::Owned<Counted> holder;
        std::atomic<bool> done { false };
        std::thread owner ([&] {
            for (int i = 0; i < 2000; ++i)
            {
                auto e = std::make_unique<Counted>();
                e->id = i;
                handover.offer (std::move (e));
            }
            done = true;
        });
        int taken = 0, last = -1;
        const auto takeOne = [&] {
            if (handover.take (holder))
            {
                ++taken;
                EXPECT_GT (holder->id, last) << "engines arrive in order, whole";
                last = holder->id;
            }
        };
        while (! done.load())
            takeOne();
        owner.join();
        // An engine offered while the replaced one still waited for the owner
        // comes in once the owner has collected.
        handover.collect();
        takeOne();
        EXPECT_GT (taken, 0);
        EXPECT_EQ (last, 1999) << "the latest offer always arrives";
    }
    EXPECT_EQ (Counted::alive.load(), 0);
}
} // namespace
