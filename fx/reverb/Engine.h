#pragma once

// The algorithmic reverb behind the models FLUX, VELVET, SHIMMER, SLITHER,
// PRISM, BLOOM and ABYSS: a feedback delay network of 4, 8 or 12 resizable
// lines mixed by a fixed orthogonal matrix, with input diffusion, per-line
// damping, modulation and two in-loop all-pass diffusers per line, and the
// models' own stages (pre-delay and freeze, pitch shifting, resonant bands,
// band splitting, a swelling input, saturation). Coefficients follow the
// eight knobs once every 16 samples; the per-sample path uses only stored
// coefficients and cheap oscillators. The reverb slot keeps three engines in
// its tail pool.
//
// prepare allocates; nothing else does. One thread drives an engine; the
// slot calls setModel, setParameters and reset between process calls.

#include "fx/FractionalDelayLine.h"
#include "fx/delay/CrossfadingReader.h"
#include "fx/delay/Engine.h"
#include "fx/reverb/Blocks.h"
#include "fx/reverb/Parameters.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::fx::reverb
{
class Engine
{
public:
    static constexpr unsigned kLines = 12;
    static constexpr unsigned kStages = 6;

    using Follower = delay::Follower;
    using OnePole = delay::OnePole;
    using Svf = delay::Svf;

    struct DcBlocker
    {
        float r = 0.0f;
        float in = 0.0f;
        float out = 0.0f;
        float run (float x) noexcept
        {
            const float y = (x - in) + r * out;
            in = x;
            out = (y < 1e-20f && y > -1e-20f) ? 0.0f : y;
            return out;
        }
        void clear() noexcept { in = out = 0.0f; }
    };

    Engine();

    void prepare (double rate);
    void reset() noexcept;
    // The retired value 3 is stored as VELVET; the next control tick adapts the lines.
    void setModel (Model m) noexcept;
    void setParameters (const Parameters& p) noexcept;
    void updateControl() noexcept;
    void mixFeedback (std::array<float, kLines>& f) noexcept;
    // n frames; outputs overwritten. live: the engine takes input (else it only
    // rings); the send inputs (both or neither) are added after the send gain.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, bool live,
                  const float* sendL, const float* sendR) noexcept;
    bool quiet() const noexcept { return silentCount >= tailSamples; }

    double sampleRate = 48000.0;
    float inputLevel = 1.0f;
    float levelCoef = 0.01f;
    Model model = Model::FLUX;
    Parameters parameters {};
    unsigned lineCount = 4;
    unsigned controlCounter = 0;

    // The network.
    std::array<SizedLine, kLines> lines {};
    std::array<SlowSine, kLines> lineOsc {};
    std::array<float, kLines> depth {};
    std::array<float, kLines> depthTarget {};
    std::array<float, kLines> lineGain {};
    std::array<float, kLines> fluxPole {};
    std::array<float, kLines> fluxState {};
    std::array<float, kLines> dampCoef {};
    std::array<float, kLines> dampState {};
    float abyssPole = 0.0f;
    std::array<float, kLines> abyssState {};
    std::array<float, kLines> lowGain {};
    std::array<DiffusionAllpass, kLines> loopA {}, loopB {};
    std::array<std::array<Svf, kLines>, 3> bands {}; // SLITHER
    float resonanceNorm = 1.0f;
    float peakNorm = 1.0f;
    std::array<DcBlocker, kLines> lineDc {};

    // Input diffusion.
    std::array<DiffusionAllpass, kStages> inLeft {}, inRight {};
    std::array<float, kStages> stageMix { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<SlowSine, kStages> stageOsc {};

    // FLUX pre-delay.
    FractionalDelayLine preLeft, preRight;
    CrossfadingReader preReadLeft, preReadRight;

    // BLOOM.
    std::vector<float> bloomLeft, bloomRight;
    std::size_t bloomWrite = 0;
    float bloomGain = 1.0f;
    float fastEnv = 0.0f;
    float slowEnv = 0.0f;
    float duckEnv = 0.0f;
    double bloomDelay = 0.0;
    double bloomTarget = 0.0;
    float onsetDepth = 0.0f;
    float recovery = 0.0f;

    // PRISM band split: low-pass pair, high-pass pair.
    std::array<Svf, 2> prismLow {}, prismHigh {};

    // SHIMMER.
    std::array<GrainShifter, 2> shifters {};
    std::array<Svf, 2> antiAlias {};
    std::array<OnePole, 2> shimmerLow {};
    std::array<Follower, 2> ratio {};

    // Output.
    std::array<DiffusionAllpass, 4> outDiffusers {};
    std::array<Svf, 2> tilt500 {}, tilt2000 {};
    std::array<DcBlocker, 2> outDc {};

    // Smoothers.
    Follower send, width, freeze, shimmerMix, slitherMix, abyssDrive, bloomDuck;

    float cosA = 1.0f, cosB = 1.0f, sinA = 0.0f, sinB = 0.0f;
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float tilt = 0.0f;
    std::array<float, kLines> tapLeft {}, tapRight {};
    std::array<float, 3> prismWobble { 1.0f, 1.0f, 1.0f };
    std::array<double, 3> slowPhase { 0.13, 0.41, 0.77 };
    float velvetMod = 0.0f;

    std::array<Follower, 8> knobs {};
    std::array<float, 8> k {};

    std::uint64_t silentCount = 0;
    std::uint64_t tailSamples = 48000; // the hold limit
    float peak = 0.0f;

private:
    void modelSettings (float& cutoff) noexcept;
    void setPreDelay (double samples) noexcept;
    void bloomStage (float& xl, float& xr, float& duck) noexcept;
};
} // namespace qv::fx::reverb
