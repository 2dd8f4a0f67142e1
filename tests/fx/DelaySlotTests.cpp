// The delay slot: dry and wet levels, model changes that keep tails ringing,
// hosted engines and their hand-over, the bleed path and sends, pieces,
// restarts, bad samples and allocation.

#include "AllocCounter.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/Slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace qv::fx::delay;

constexpr double kRate = 48000.0;

std::unique_ptr<Slot> preparedSlot()
{
    auto slot = std::make_unique<Slot>();
    slot->prepare (kRate, 5.0);
    slot->reset();
    return slot;
}

Parameters echo (float send, float feedback = 0.5f)
{
    Parameters p;
    p.model = Model::ECHO;
    p.knobs[0] = send;
    p.knobs[1] = 0.4f + 8.5f / 26.0f * 0.6f; // 1/8: 0.25 s at 120 BPM
    p.knobs[2] = feedback;
    return p;
}

// A live engine that answers with a constant and records what it was given.
class FakeLive : public qv::fx::live::Engine
{
public:
    explicit FakeLive (std::vector<unsigned>* pieces = nullptr) : sizes (pieces) {}
    qv::fx::live::Kind kind() const noexcept override { return qv::fx::live::Kind::KODAMA; }
    void prepare (double) override {}
    void reset() noexcept override { ++resets; }
    void setParameters (const qv::fx::live::Parameters& p) noexcept override
    {
        parameters = p;
        ++sets;
    }
    void setClock (long long frame) noexcept override { clock = frame; }
    void setTransport (double, float t, bool) noexcept override { tempo = t; }
    void process (const float* inL, const float*, float* outL, float* outR, unsigned n) noexcept override
    {
        if (sizes != nullptr)
            sizes->push_back (n);
        lastIn = inL[n - 1];
        std::fill (outL, outL + n, 0.25f);
        std::fill (outR, outR + n, 0.25f);
    }
    bool tailAudible() const noexcept override { return true; }
    unsigned latencySamples() const noexcept override { return 0; }
    bool asleep() const noexcept override { return false; }

    std::vector<unsigned>* sizes;
    qv::fx::live::Parameters parameters;
    int sets = 0, resets = 0;
    long long clock = -1;
    float tempo = 0.0f;
    float lastIn = 0.0f;
};

struct Block
{
    std::vector<float> l, r;
    explicit Block (std::size_t n, float v = 0.0f) : l (n, v), r (n, v) {}
};

Block process (Slot& slot, const Block& in, const float* bleedL = nullptr, const float* bleedR = nullptr)
{
    Block out (in.l.size());
    slot.process (in.l.data(), in.r.data(), out.l.data(), out.r.data(), static_cast<std::uint32_t> (in.l.size()),
                  bleedL, bleedR);
    return out;
}

TEST (DelaySlot, SendSetsTheDryAndWetLevels)
{
    struct Case
    {
        float send, feedback;
        float dry, sendLevel, wetDb;
    };
    const Case cases[] = {
        { 0.2f, 0.5f, 1.0f, std::pow (0.6f, 2.6f), -7.0f },
        { 0.5f, 0.5f, 0.9238795f, 1.0f, -7.0f + 6.0f * std::sin (0.25f * 1.5707964f) },
        { 1.0f, 1.0f, 0.0f, 1.0f, -3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.send);
        auto slot = preparedSlot();
        slot->setParameters (echo (c.send, c.feedback));
        EXPECT_NEAR (slot->dry, c.dry, 1e-5f) << "the first parameters snap";
        EXPECT_NEAR (slot->sendTarget, c.sendLevel, 1e-5f);
        EXPECT_NEAR (20.0f * std::log10 (slot->wet), c.wetDb, 0.01f);
    }
}

TEST (DelaySlot, ADryLevelChangeGlides)
{
    auto slot = preparedSlot();
    slot->setParameters (echo (0.2f));
    slot->setParameters (echo (1.0f));
    EXPECT_EQ (slot->dry, 1.0f);
    EXPECT_EQ (slot->dryTarget, 0.0f);
    const Block in (480, 0.5f);
    const Block out = process (*slot, in);
    EXPECT_NEAR (slot->dry, std::exp (-1.0f), 0.01f) << "10 ms";
    EXPECT_GT (out.l[0], 0.49f);
}

// Switching ECHO -> TAPE -> ECHO within a few seconds revives the first
// engine (its echoes continue) instead of starting a third one.
TEST (DelaySlot, ReturningToAModelRevivesItsRingingEngine)
{
    auto slot = preparedSlot();
    slot->setParameters (echo (1.0f / 3.0f, 0.8f));
    process (*slot, Block (512)); // the send glides up from 0
    Block click (256);
    click.l[0] = click.r[0] = 0.8f;
    process (*slot, click);
    process (*slot, Block (24000));

    Parameters tape = echo (1.0f / 3.0f, 0.8f);
    tape.model = Model::TAPE;
    slot->setParameters (tape);
    EXPECT_EQ (slot->pool.live, 1);
    process (*slot, Block (12000));

    slot->setParameters (echo (1.0f / 3.0f, 0.8f));
    EXPECT_EQ (slot->pool.live, 0) << "revived";
    EXPECT_EQ (slot->pool.state[2], slot->pool.IDLE) << "no third engine";
    EXPECT_EQ (slot->pool.state[1], slot->pool.RINGING);

    // The first engine's echoes go on: one comes at 1.25 s after the click.
    const Block out = process (*slot, Block (24000));
    float peak = 0.0f;
    for (std::size_t i = 11000; i < 13000; ++i)
        peak = std::max (peak, std::abs (out.l[i]));
    EXPECT_GT (peak, 0.01f);
    EXPECT_TRUE (slot->tailAudible());
}

TEST (DelaySlot, AHostedModelLeavesTheEchoRingingAtItsOwnLevel)
{
    auto slot = preparedSlot();
    slot->setParameters (echo (1.0f / 3.0f, 0.8f));
    process (*slot, Block (512)); // the send glides up from 0
    Block click (256);
    click.l[0] = 0.8f;
    process (*slot, click);

    Parameters r = echo (0.25f, 0.8f);
    r.model = Model::RESERVOIR;
    slot->setParameters (r);
    EXPECT_EQ (slot->pool.live, -1);
    EXPECT_EQ (slot->pool.state[0], slot->pool.RINGING);
    EXPECT_TRUE (slot->reservoirActive);
    EXPECT_EQ (slot->sendTarget, 0.0f);
    EXPECT_EQ (slot->dryTarget, 1.0f);
    EXPECT_EQ (slot->wetTarget, 1.0f);
    EXPECT_FLOAT_EQ (slot->pool.levelTarget[0], wetTrim (Model::ECHO, 0.25f, 0.8f));
    const Block out = process (*slot, Block (13000));
    float peak = 0.0f;
    for (std::size_t i = 11000; i < 13000; ++i)
        peak = std::max (peak, std::abs (out.l[i]));
    EXPECT_GT (peak, 0.005f) << "the echo still comes back";
    EXPECT_FLOAT_EQ (slot->reservoirParameters.knobs[0], 0.25f);
}

TEST (DelaySlot, BleedBelowTwoPercentIsIgnoredAndLargeSumsAreLimited)
{
    auto quiet = preparedSlot();
    auto plain = preparedSlot();
    for (auto* s : { quiet.get(), plain.get() })
    {
        auto p = echo (1.0f / 3.0f);
        p.bleed = 0.01f;
        s->setParameters (p);
    }
    const Block in (512, 0.1f), loud (512, 10.0f);
    for (int b = 0; b < 30; ++b)
    {
        const Block a = process (*quiet, in, loud.l.data(), loud.r.data());
        const Block c = process (*plain, in);
        ASSERT_EQ (a.l, c.l);
    }

    auto full = preparedSlot();
    auto p = echo (1.0f / 3.0f);
    p.bleed = 1.0f;
    full->setParameters (p);
    process (*full, in, loud.l.data(), loud.r.data());
    EXPECT_NEAR (full->bleedLeft[0], 2.0f + 2.0f * std::tanh ((10.0f / std::sqrt (7.0f) - 2.0f) / 2.0f), 1e-4f);
    EXPECT_NEAR (full->bleedLeft[0], 3.42f, 0.01f);
    EXPECT_NEAR (full->bleedPeak, full->bleedLeft[0], 1e-6f);
}

TEST (DelaySlot, SendsStartAtTheirTargetAfterARestart)
{
    auto slot = preparedSlot();
    slot->setParameters (echo (0.1f));
    const Block in (64, 1.0f);
    Block send (64);
    slot->reportSend (in.l.data(), in.r.data(), send.l.data(), send.r.data(), 64);
    EXPECT_FLOAT_EQ (send.l[0], sendGain (0.1f)) << "first use: no glide";
    slot->setParameters (echo (0.3f));
    slot->reportSend (in.l.data(), in.r.data(), send.l.data(), send.r.data(), 64);
    EXPECT_LT (send.l[0], sendGain (0.3f)) << "later changes glide";
    slot->restart();
    slot->setParameters (echo (0.05f));
    slot->reportSend (in.l.data(), in.r.data(), send.l.data(), send.r.data(), 64);
    EXPECT_FLOAT_EQ (send.l[0], sendGain (0.05f));

    Parameters r = echo (1.0f);
    r.model = Model::RESERVOIR;
    slot->setSendParameters (r);
    EXPECT_EQ (slot->sendTarget, 0.0f);
}

TEST (DelaySlot, RestartParksTheEnginesAndLetsTheNextParametersReuseThem)
{
    Slot never;
    never.restart();
    EXPECT_FALSE (never.restarted) << "an unprepared slot ignores restart";

    auto slot = preparedSlot();
    Parameters tape = echo (0.2f);
    tape.model = Model::TAPE;
    slot->setParameters (tape);
    process (*slot, Block (256));
    slot->restart();
    EXPECT_TRUE (slot->restarted);
    EXPECT_FALSE (slot->levelsSet) << "nothing was audible: the next levels snap";
    slot->setParameters (echo (0.6f));
    EXPECT_FALSE (slot->restarted);
    EXPECT_EQ (slot->pool.engines[static_cast<unsigned> (slot->pool.live)].model, Model::ECHO);
    EXPECT_EQ (slot->pool.state[1], slot->pool.IDLE) << "no crossfade from a parked engine";
    EXPECT_NEAR (slot->dry, slot->dryTarget, 1e-6f);
}

TEST (DelaySlot, ABlockIsCutIntoPiecesOf256)
{
    auto slot = preparedSlot();
    std::vector<unsigned> sizes;
    slot->offerLive (3, std::make_unique<FakeLive> (&sizes));
    Parameters k = echo (0.5f);
    k.model = Model::KODAMA;
    slot->setParameters (k);
    process (*slot, Block (1000));
    EXPECT_EQ (sizes, (std::vector<unsigned> { 256, 256, 256, 232 }));
    process (*slot, Block (0));
    EXPECT_EQ (sizes.size(), 4u) << "an empty block does nothing";
}

TEST (DelaySlot, HostedEnginesGetTheParametersTheSlotAlreadyHolds)
{
    auto slot = preparedSlot();
    slot->setTransport (4.0, 133.0f, true);
    Parameters d = echo (0.5f);
    d.model = Model::DRONEFIELD;
    d.knobs[5] = 0.77f;
    d.harmony.root = 7;
    slot->setParameters (d);
    EXPECT_TRUE (slot->drone.active);
    EXPECT_TRUE (slot->droneParametersSet);
    const Block out = process (*slot, Block (256, 0.5f));
    EXPECT_FLOAT_EQ (out.l[0], 0.5f * slot->dry) << "no drone yet: no wet sound";

    slot->offerDrone (Slot::makeDrone (kRate));
    slot->adoptEngines();
    ASSERT_NE (slot->drone.engine, nullptr);
    EXPECT_FLOAT_EQ (slot->drone.engine->parameters.knobs[5], 0.77f);
    EXPECT_EQ (slot->drone.engine->parameters.harmony.root, 7);
    EXPECT_FLOAT_EQ (slot->drone.engine->tempo, 133.0f);

    // A live kind: the knobs after SEND, the send level, the harmony; KODAMA takes its extras.
    Parameters k = echo (0.2f);
    k.model = Model::KODAMA;
    k.knobs[1] = 0.11f;
    k.knobs[7] = 0.22f;
    k.kodamaExtras = { 0.1f, 0.2f, 0.9f };
    slot->setParameters (k);
    EXPECT_FALSE (slot->drone.active);
    EXPECT_EQ (slot->drone.age, 0u);
    auto fake = std::make_unique<FakeLive>();
    auto* engine = fake.get();
    slot->offerLive (3, std::move (fake));
    qv::fx::interaction::View view {};
    std::array<qv::fx::interaction::TrackFeed, 8> feeds {};
    view.tracks = feeds.data();
    view.self = 5;
    slot->view = view;
    process (*slot, Block (256, 0.5f));
    EXPECT_EQ (slot->live[3].engine.get(), engine);
    EXPECT_FLOAT_EQ (engine->parameters.knobs[0], 0.11f);
    EXPECT_FLOAT_EQ (engine->parameters.knobs[6], 0.22f);
    EXPECT_FLOAT_EQ (engine->parameters.send, sendGain (0.2f));
    EXPECT_FLOAT_EQ (engine->parameters.kodamaExtras[2], 0.9f);
    EXPECT_EQ (engine->parameters.track, 5u) << "the track index comes from the view";
    EXPECT_FLOAT_EQ (engine->tempo, 133.0f);

    // The flagship's MODE hands the stage to KODAMA like a model change.
    Parameters flag = echo (0.2f);
    flag.model = Model::DELAY;
    flag.knobs[56] = 0.9f;
    flag.knobs[57] = 0.44f;
    slot->setParameters (flag);
    EXPECT_TRUE (slot->live[3].active);
    EXPECT_FLOAT_EQ (engine->parameters.knobs[3], 0.44f) << "BLUR is KODAMA's knob 3";
}

TEST (DelaySlot, ALiveGuestFadesInAndRingsOutAfterItIsDeselected)
{
    auto slot = preparedSlot();
    slot->offerLive (0, std::make_unique<FakeLive>());
    Parameters f = echo (1.0f);
    f.model = Model::FREEZE;
    slot->setParameters (f);
    Block out = process (*slot, Block (4800));
    EXPECT_NEAR (out.l[4799], 0.25f * slot->wet, 1e-4f) << "faded in";
    EXPECT_NEAR (out.l[0], 0.25f / 960.0f * slot->wet, 1e-4f);

    slot->setParameters (echo (1.0f));
    EXPECT_FALSE (slot->live[0].active);
    // It keeps ringing (its engine reports a tail), at FREEZE's level under ECHO's trim.
    out = process (*slot, Block (4800));
    EXPECT_GT (out.l[4799], 0.1f);
    EXPECT_NEAR (slot->live[0].levelTarget, wetTrim (Model::FREEZE, 1.0f, 0.5f) / wetTrim (Model::ECHO, 1.0f, 0.5f),
                 1e-5f);
    EXPECT_TRUE (slot->tailAudible());
}

TEST (DelaySlot, NonFiniteInputGivesFiniteOutput)
{
    auto slot = preparedSlot();
    slot->setParameters (echo (0.5f, 0.9f));
    Block in (48000);
    for (std::size_t i = 0; i < 2000; ++i)
        in.l[i] = in.r[i] = 0.5f * static_cast<float> (std::sin (i * 0.02));
    in.l[10] = std::nanf ("");
    in.r[11] = -std::numeric_limits<float>::infinity();
    Block bleed (48000, std::nanf (""));
    auto p = echo (0.5f, 0.9f);
    p.bleed = 1.0f;
    slot->setParameters (p);
    const Block out = process (*slot, in, bleed.l.data(), bleed.r.data());
    for (std::size_t i = 0; i < out.l.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.l[i]) && std::isfinite (out.r[i])) << i;
}

TEST (DelaySlot, ATailEndsAfterItsEchoesHaveDied)
{
    auto slot = preparedSlot();
    EXPECT_FALSE (slot->tailAudible()) << "a prepared slot is silent";
    process (*slot, Block (256));
    EXPECT_FALSE (slot->tailAudible());
    slot->setParameters (echo (1.0f / 3.0f, 0.3f));
    Block click (256);
    click.l[0] = 0.8f;
    process (*slot, click);
    EXPECT_TRUE (slot->tailAudible());
    for (int i = 0; i < 80 && slot->tailAudible(); ++i)
        process (*slot, Block (4800));
    EXPECT_FALSE (slot->tailAudible());
}

TEST (DelaySlot, ProcessingAndModelChangesDoNotAllocate)
{
    auto slot = preparedSlot();
    slot->offerLive (1, std::make_unique<FakeLive>());
    slot->offerDrone (Slot::makeDrone (kRate));
    slot->offerSpectral (Slot::makeSpectral (kRate));
    slot->offerReservoir (Slot::makeReservoir (kRate));
    slot->adoptEngines();
    const Block in (512, 0.2f), bleed (512, 0.1f);
    Block out (512), send (512);
    kavrotest::AllocationCounter counter;
    for (unsigned m = 0; m < kModels; ++m)
    {
        auto p = echo (0.4f, 0.7f);
        p.model = static_cast<Model> (m);
        p.bleed = 0.5f;
        p.knobs[56] = m == 16 ? 0.5f : 0.0f; // the flagship played as SPECTRAL
        slot->setParameters (p);
        slot->setTransport (1.0, 120.0f, true);
        for (int b = 0; b < 4; ++b)
        {
            slot->reportSend (in.l.data(), in.r.data(), send.l.data(), send.r.data(), 512);
            slot->process (in.l.data(), in.r.data(), out.l.data(), out.r.data(), 512, bleed.l.data(),
                           bleed.r.data());
        }
    }
    slot->restart();
    slot->reset();
    EXPECT_EQ (counter.count(), 0u);
}

TEST (DelaySlot, EnginesArriveWhileTheAudioThreadRuns)
{
    auto slot = preparedSlot();
    Parameters c = echo (0.5f);
    c.model = Model::CLOUD;
    slot->setParameters (c);
    std::atomic<bool> done { false };
    std::thread owner ([&] {
        for (int i = 0; i < 300; ++i)
            slot->offerLive (1, std::make_unique<FakeLive>());
        done = true;
    });
    const Block in (128, 0.1f);
    Block out (128);
    while (! done.load())
        slot->process (in.l.data(), in.r.data(), out.l.data(), out.r.data(), 128, nullptr, nullptr);
    owner.join();
    slot->collectRetired();
    slot->process (in.l.data(), in.r.data(), out.l.data(), out.r.data(), 128, nullptr, nullptr);
    EXPECT_NE (slot->live[1].engine, nullptr);
    EXPECT_TRUE (std::isfinite (out.l[127]));
}
} // namespace
