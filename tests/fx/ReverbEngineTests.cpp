// The algorithmic reverb engine: models and line counts, the injection into
// the network, FLUX's freeze and pre-delay, the idle state, width, PRISM's
// split, values that are not finite, every model's output bounds and
// allocation-free processing.

#include "AllocCounter.h"
#include "fx/reverb/Catalogue.h"
#include "fx/reverb/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace qv::fx::reverb;

constexpr double kRate = 48000.0;
constexpr unsigned kBlock = 256;
constexpr Model kAlgorithmic[] = { Model::FLUX,  Model::VELVET, Model::SHIMMER, Model::SLITHER,
                                   Model::PRISM, Model::BLOOM,  Model::ABYSS };

Parameters defaults (Model m)
{
    Parameters p;
    p.model = m;
    for (unsigned k = 0; k < 8; ++k)
        p.knobs[k] = knobDefault (m, k);
    p.knobs[0] = 1.0f / 3.0f; // full send
    return p;
}

std::unique_ptr<Engine> makeEngine (const Parameters& p)
{
    auto e = std::make_unique<Engine>();
    e->setModel (p.model);
    e->prepare (kRate);
    e->setParameters (p);
    e->reset();
    return e;
}

struct Noise
{
    std::uint32_t seed = 12345;
    float operator()() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
    }
};

// Runs blocks of input through the engine; returns the output's mean power.
double run (Engine& e, unsigned blocks, float level, Noise& noise, bool* finite = nullptr)
{
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    double sum = 0.0;
    for (unsigned b = 0; b < blocks; ++b)
    {
        for (unsigned i = 0; i < kBlock; ++i)
        {
            inL[i] = level * noise();
            inR[i] = level * noise();
        }
        e.process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, nullptr, nullptr);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            if (finite != nullptr && ! (std::isfinite (outL[i]) && std::isfinite (outR[i])))
                *finite = false;
            sum += 0.5 * (static_cast<double> (outL[i]) * outL[i] + static_cast<double> (outR[i]) * outR[i]);
        }
    }
    return sum / (static_cast<double> (blocks) * kBlock);
}

double dB (double power) { return 10.0 * std::log10 (power + 1e-30); }

bool bufferFinite (const std::vector<float>& b)
{
    for (const float v : b)
        if (! std::isfinite (v))
            return false;
    return true;
}

TEST (ReverbEngine, SetModelStoresTheRetiredModelAsVelvetWithItsLineCount)
{
    struct Case
    {
        Model in, stored;
        unsigned lines;
    };
    const Case cases[] = { { Model::FLUX, Model::FLUX, 4 },       { Model::VELVET, Model::VELVET, 8 },
                           { Model::RETIRED, Model::VELVET, 8 },  { Model::SHIMMER, Model::SHIMMER, 8 },
                           { Model::PRISM, Model::PRISM, 12 },    { Model::ABYSS, Model::ABYSS, 8 } };
    Engine e;
    for (const auto& c : cases)
    {
        e.setModel (c.in);
        EXPECT_EQ (e.model, c.stored);
        EXPECT_EQ (e.lineCount, c.lines);
    }
    // The record's model follows the engine's.
    e.setModel (Model::RETIRED);
    auto p = defaults (Model::RETIRED);
    e.setParameters (p);
    EXPECT_EQ (e.parameters.model, Model::VELVET);
}

// An impulse reaches an 8-line network as g x (L, R, -L, -R, R, L, -R, -L)
// and FLUX's four lines as (L, R, -L, -R), before any matrix pass.
TEST (ReverbEngine, ImpulseEntersTheLinesWithTheInjectionSigns)
{
    struct Case
    {
        Model model;
        bool left;
        std::array<int, 8> signs; // of the first values written into lines 0..7
    };
    const Case cases[] = {
        { Model::SLITHER, true, { 1, 0, -1, 0, 0, 1, 0, -1 } },
        { Model::SLITHER, false, { 0, 1, 0, -1, 1, 0, -1, 0 } },
        { Model::FLUX, true, { 1, 0, -1, 0, 0, 0, 0, 0 } },
        { Model::FLUX, false, { 0, 1, 0, -1, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (modelName (c.model)) + (c.left ? " left" : " right"));
        auto p = defaults (c.model);
        p.knobs[3] = 0.0f; // no diffusion: the input diffusers are plain delays
        auto e = makeEngine (p);
        float l = c.left ? 1.0f : 0.0f, r = c.left ? 0.0f : 1.0f, ol = 0.0f, orr = 0.0f;
        std::array<float, 12> first {};
        bool seen = false;
        for (int i = 0; i < 4000 && ! seen; ++i)
        {
            e->process (&l, &r, &ol, &orr, 1, true, nullptr, nullptr);
            l = r = 0.0f;
            for (unsigned j = 0; j < e->lineCount; ++j)
            {
                const auto& line = e->lines[j];
                const std::size_t at = line.writePosition == 0 ? line.buffer.size() - 1 : line.writePosition - 1;
                first[j] = line.buffer[at];
                seen = seen || first[j] != 0.0f;
            }
        }
        ASSERT_TRUE (seen);
        float reference = 0.0f;
        for (unsigned j = 0; j < e->lineCount; ++j)
            if (c.signs[j] == 1)
                reference = first[j];
        ASSERT_GT (reference, 0.0f);
        for (unsigned j = 0; j < e->lineCount; ++j)
            EXPECT_FLOAT_EQ (first[j], static_cast<float> (c.signs[j]) * reference) << j;
    }
}

TEST (ReverbEngine, FluxFreezeHoldsTheTailAtUnityGainAndReleases)
{
    auto p = defaults (Model::FLUX);
    p.knobs[2] = 0.2f; // a short decay: 0.47 s
    p.knobs[4] = 0.0f; // no modulation
    auto e = makeEngine (p);
    Noise noise;
    run (*e, 40, 0.3f, noise); // fill the network

    p.knobs[7] = 1.0f;
    e->setParameters (p);
    run (*e, 40, 0.3f, noise);            // the freeze closes the input over about 60 ms
    const double held = run (*e, 60, 0.3f, noise);
    const double later = run (*e, 600, 0.3f, noise); // 3.2 s on, input still playing but shut out
    EXPECT_GT (held, 1e-4);
    // Unfrozen, this tail would fall by 400 dB in that time; frozen, only the
    // interpolated reads of the lines lose a little of the highs.
    EXPECT_NEAR (dB (later) - dB (held), 0.0, 3.0) << "a full freeze neither decays nor takes input";

    p.knobs[7] = 0.0f;
    e->setParameters (p);
    run (*e, 200, 0.0f, noise);
    EXPECT_LT (dB (run (*e, 20, 0.0f, noise)), dB (held) - 40.0) << "released, the tail decays again";
}

TEST (ReverbEngine, FluxPreDelayFollowsPre)
{
    auto p = defaults (Model::FLUX);
    auto e = makeEngine (p);
    EXPECT_EQ (e->preReadLeft.delay, 1.0) << "PRE 0 leaves the input undelayed";

    p.knobs[6] = 1.0f;
    e = makeEngine (p);
    EXPECT_NEAR (e->preReadLeft.delay, 0.5 * kRate, 1e-6);
    // An impulse takes the pre-delay to come out.
    float l = 1.0f, r = 1.0f;
    std::vector<float> outL (kBlock), outR (kBlock);
    std::vector<float> in (kBlock, 0.0f);
    bool early = false;
    for (unsigned b = 0; b < 90; ++b) // 0.48 s
    {
        e->process (b == 0 ? &l : in.data(), b == 0 ? &r : in.data(), outL.data(), outR.data(), b == 0 ? 1 : kBlock,
                    true, nullptr, nullptr);
        for (unsigned i = 0; i < (b == 0 ? 1u : kBlock); ++i)
            early = early || std::abs (outL[i]) > 1e-6f;
    }
    EXPECT_FALSE (early);
}

TEST (ReverbEngine, SilentTailGoesIdleAndWritesExactZeros)
{
    auto p = defaults (Model::VELVET);
    p.knobs[2] = 0.0f; // 150 ms
    auto e = makeEngine (p);
    Noise noise;
    run (*e, 10, 0.5f, noise);
    EXPECT_EQ (e->silentCount, 0u);

    // The send at 0: new input does not count, the tail rings down.
    p.knobs[0] = 0.0f;
    e->setParameters (p);
    const std::uint64_t hold = e->tailSamples;
    EXPECT_GT (hold, static_cast<std::uint64_t> (2.65 * kRate));
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    unsigned blocks = 0;
    while (! e->quiet() && blocks < 2000)
    {
        for (unsigned i = 0; i < kBlock; ++i)
            inL[i] = inR[i] = 0.5f * noise();
        e->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, nullptr, nullptr);
        ++blocks;
    }
    ASSERT_TRUE (e->quiet());
    const auto write = e->lines[0].writePosition;
    outL.assign (kBlock, 7.0f);
    outR.assign (kBlock, 7.0f);
    e->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, nullptr, nullptr);
    for (unsigned i = 0; i < kBlock; ++i)
        ASSERT_TRUE (outL[i] == 0.0f && outR[i] == 0.0f);
    EXPECT_EQ (e->lines[0].writePosition, write) << "the idle engine skips its sample loop";

    // Sound with the send up wakes it.
    p.knobs[0] = 0.3f;
    e->setParameters (p);
    EXPECT_GT (run (*e, 20, 0.5f, noise), 1e-6);
}

TEST (ReverbEngine, VelvetWidthZeroIsMono)
{
    auto p = defaults (Model::VELVET);
    p.knobs[6] = 0.0f;
    auto e = makeEngine (p);
    Noise noise;
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    for (unsigned b = 0; b < 100; ++b)
    {
        for (unsigned i = 0; i < kBlock; ++i)
        {
            inL[i] = noise();
            inR[i] = 0.0f;
        }
        e->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, nullptr, nullptr);
        if (b < 80) // the width glides from 1 to 0
            continue;
        for (unsigned i = 0; i < kBlock; ++i)
            ASSERT_NEAR (outL[i], outR[i], 1e-6f * (1.0f + std::abs (outL[i])));
    }
}

TEST (ReverbEngine, ControlFigures)
{
    // PRISM's split corners.
    struct Split
    {
        float split, low, high;
    };
    for (const Split c : { Split { 0.0f, 400.0f, 2200.0f }, Split { 1.0f, 174.1f, 5054.0f } })
    {
        auto p = defaults (Model::PRISM);
        p.knobs[5] = c.split;
        auto e = makeEngine (p);
        const auto corner = [] (float g) { return std::atan (g) * static_cast<float> (kRate) / 3.14159265f; };
        EXPECT_NEAR (corner (e->prismLow[0].g), c.low, 0.5f);
        EXPECT_NEAR (corner (e->prismHigh[1].g), c.high, 3.0f);
    }

    // PRISM COLOR at 0.5 leaves every band's decay as the others'.
    {
        auto p = defaults (Model::PRISM);
        p.knobs[4] = 0.5f;
        p.knobs[6] = 0.0f; // no dispersion: the bands differ only in their primes
        auto e = makeEngine (p);
        e->updateControl(); // the lines' exact targets
        for (unsigned j = 0; j < 12; ++j)
        {
            const double sec = e->lines[j].target / kRate;
            const double d = std::clamp (sec * std::array<double, 12> { 0.131, 0.117, 0.143, 0.109, 0.127, 0.139,
                                                                       0.113, 0.149, 0.121, 0.137, 0.107, 0.133 }[j],
                                         0.0004, 0.018);
            EXPECT_NEAR (e->lineGain[j], lineGain (sec + 1.61 * d, decaySeconds (0.55f)), 2e-4f) << j;
        }
    }

    // SLITHER with TENSION 0: Q 0.7; the peak normaliser never amplifies.
    for (const float tension : { 0.0f, 0.5f, 1.0f })
    {
        auto p = defaults (Model::SLITHER);
        p.knobs[6] = tension;
        p.knobs[7] = 0.0f;
        auto e = makeEngine (p);
        if (tension == 0.0f)
        {
            EXPECT_NEAR (e->resonanceNorm, 1.0f / 0.7f, 1e-5f);
            EXPECT_NEAR (e->bands[1][5].k, 1.0f / 0.7f, 1e-5f);
        }
        EXPECT_LE (e->peakNorm, 1.0f);
        EXPECT_GT (e->peakNorm, 0.0f);
    }

    // A tempo below 20 moves the slow phases as 20 does.
    for (const float tempo : { 5.0f, std::nanf ("") })
    {
        auto p = defaults (Model::VELVET);
        p.tempo = tempo;
        auto slow = makeEngine (p);
        p.tempo = 20.0f;
        auto floor = makeEngine (p);
        slow->updateControl();
        floor->updateControl();
        EXPECT_DOUBLE_EQ (slow->slowPhase[1], floor->slowPhase[1]);
    }

    // DECAY 1: 45 s, and the hold limit grows with the longest line.
    auto p = defaults (Model::ABYSS);
    p.knobs[1] = 1.0f;
    auto e = makeEngine (p);
    EXPECT_GT (e->tailSamples, static_cast<std::uint64_t> (kRate * (2.0 * 0.4 + 2.65)));
}

TEST (ReverbEngine, ValuesThatAreNotFiniteNeverCirculate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Model m : kAlgorithmic)
    {
        SCOPED_TRACE (modelName (m));
        auto p = defaults (m);
        p.knobs[6] = 0.5f; // FLUX: a pre-delay
        auto e = makeEngine (p);
        Noise noise;
        run (*e, 4, 0.5f, noise);
        std::vector<float> inL (kBlock), inR (kBlock), sL (kBlock, 0.1f), sR (kBlock, 0.1f), outL (kBlock), outR (kBlock);
        for (unsigned i = 0; i < kBlock; ++i)
        {
            inL[i] = (i % 3 == 0) ? nan : noise();
            inR[i] = (i % 5 == 0) ? -inf : noise();
        }
        sL[7] = nan;
        sR[9] = inf;
        e->process (inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, sL.data(), sR.data());
        bool finite = true;
        for (unsigned i = 0; i < kBlock; ++i)
            finite = finite && std::isfinite (outL[i]) && std::isfinite (outR[i]);
        const double after = run (*e, 60, 0.5f, noise, &finite);
        EXPECT_TRUE (finite);
        EXPECT_GT (after, 1e-8) << "the engine still sounds";
        for (unsigned j = 0; j < e->lineCount; ++j)
        {
            EXPECT_TRUE (bufferFinite (e->lines[j].buffer)) << j;
            EXPECT_TRUE (bufferFinite (e->loopA[j].buffer)) << j;
        }
        for (unsigned s = 0; s < Engine::kStages; ++s)
            EXPECT_TRUE (bufferFinite (e->inLeft[s].buffer) && bufferFinite (e->inRight[s].buffer));
        EXPECT_TRUE (bufferFinite (e->preLeft.buffer) && bufferFinite (e->bloomLeft) && bufferFinite (e->bloomRight));
        EXPECT_TRUE (std::isfinite (e->bloomGain) && std::isfinite (e->fastEnv));
    }
}

// Full-scale noise at the defaults and with every knob at an end: the output
// stays finite, the lines stay below 4, and with the send shut the tail dies.
// (Some ends are nearly silent by design: ABYSS fully damped with the shortest
// decay, BLOOM ducked and swelling on every noise peak.)
TEST (ReverbEngine, EveryModelStaysBoundedAndDecays)
{
    enum Setting
    {
        DEFAULTS,
        ALL_LOW,
        ALL_HIGH
    };
    for (const Model m : kAlgorithmic)
    {
        for (const Setting s : { DEFAULTS, ALL_LOW, ALL_HIGH })
        {
            SCOPED_TRACE (std::string (modelName (m)) + " setting " + std::to_string (s));
            auto p = defaults (m);
            if (s != DEFAULTS)
            {
                for (unsigned k = 1; k < 8; ++k)
                    p.knobs[k] = s == ALL_HIGH ? 1.0f : 0.0f;
                if (m == Model::FLUX)
                    p.knobs[7] = 0.0f; // FLUX at 1 would freeze
                p.knobs[2] = 0.0f;
            }
            auto e = makeEngine (p);
            Noise noise;
            bool finite = true;
            const double loud = run (*e, 150, 1.0f, noise, &finite);
            EXPECT_TRUE (finite);
            if (s == DEFAULTS)
            {
                EXPECT_GT (loud, 1e-4);
            }
            float most = 0.0f;
            for (unsigned j = 0; j < e->lineCount; ++j)
                for (const float v : e->lines[j].buffer)
                    most = std::max (most, std::abs (v));
            EXPECT_LT (most, 4.0f);
            if (s == DEFAULTS)
                p.knobs[2] = 0.0f;
            p.knobs[0] = 0.0f;
            e->setParameters (p);
            run (*e, 540, 0.0f, noise, &finite); // 2.9 s: BLOOM swells from up to 1.5 s back
            EXPECT_LT (run (*e, 10, 0.0f, noise, &finite), 1e-12);
            EXPECT_TRUE (finite);
        }
    }
}

TEST (ReverbEngine, ProcessingDoesNotAllocate)
{
    std::vector<std::unique_ptr<Engine>> engines;
    for (const Model m : kAlgorithmic)
        engines.push_back (makeEngine (defaults (m)));
    std::vector<float> inL (512, 0.25f), inR (512, -0.25f), outL (512), outR (512);
    kavrotest::AllocationCounter counter;
    for (auto& e : engines)
    {
        auto p = defaults (e->model);
        p.knobs[1] = 0.9f;
        for (int b = 0; b < 8; ++b)
        {
            e->process (inL.data(), inR.data(), outL.data(), outR.data(), 512, true, inL.data(), inR.data());
            e->setParameters (p);
        }
        e->setModel (Model::ABYSS);
        e->reset();
        e->process (inL.data(), inR.data(), outL.data(), outR.data(), 512, true, nullptr, nullptr);
    }
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
