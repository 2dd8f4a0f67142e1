#pragma once

// The MONO kick synthesiser: up to three overlapping hits, each a sine body
// whose pitch falls from a high start to its tune (punch, drop, an optional slow
// sweep and a glide), shaped by a linear attack, a hold and a stretched
// exponential decay, with a low boom, an asymmetric saturation, a click read
// from the shared click tables, an optional hard length and the owner's decay
// shape. The sum is spread in stereo above 1500 Hz, DC-blocked, soft-limited
// and added to the caller's buffers.
//
// Real time: everything but setSampleRate runs on the audio thread and neither
// allocates nor locks; setSampleRate may build a click table.

#include "engine/machines/drums/KickDecay.h"
#include "engine/machines/drums/MonolithSpec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine
{
namespace monolith
{
class Engine
{
public:
    static constexpr unsigned kVoices = 3;
    static constexpr unsigned kSmoothed = 16;

    struct Voice
    {
        bool active = false;
        std::uint32_t n = 0;  // samples since the trigger
        double phase = 0.0;   // body phase in cycles
        float velocity = 0.0f;
        float normaliser = 1.0f; // 1 over the body's peak
        float emphasis = 0.0f;
        // tune, punch, punchTime, drop, dropTime, sweep, sweepTime, attack, hold,
        // decay, shape, length, lengthFade, boom gain - 1, drive, driveBias
        std::array<float, kSmoothed> current {};
        std::array<float, kSmoothed> target {};
        float boomBand = 0.0f, boomLow = 0.0f;
        double appliedDrive = -1.0, appliedBias = -1.0;
        bool driveOn = false;
        float driveBase = 0.0f;  // tanh (drive x bias)
        float driveScale = 1.0f; // 1 / (tanh (drive x (1 + bias)) - tanh (drive x bias))
        unsigned clickBand = 0;
        float clickFraction = 0.0f;
        float clickGain = 0.0f;
        float clickEnvelope = 1.0f;
        float clickDecay = 0.0f;
        float lengthGain = 1.0f;
        bool fading = false;
        float fadeGain = 1.0f;
        float fadeStep = 0.0f;
        float rampLength = 0.0f; // start ramp after a scattered phase; 0 none
        std::uint32_t rampCount = 0;
        kickdecay::Shape shape;
        kickdecay::Glide glide;
        bool shapePath = false;  // the decay shape's copy of the body still runs
        float shapeBody = 0.0f;  // this sample's body for the shape path
        float shapeGain = 1.0f;  // this sample's shape gain
        float shapeInput = 0.0f, shapeOutput = 0.0f; // the path's DC blocker
    };

    Engine();

    void setSampleRate (float sampleRate);
    void setLevelDb (float db);
    void trigger (const Params& p, float velocity);
    void setParams (const Params& p);
    void silence (float seconds);
    void kill();
    bool audible() const noexcept;
    unsigned voicesSounding() const noexcept;
    void render (float* left, float* right, unsigned frames);

    // The peak of a hit's body (boom included) before drive, click and fades.
    float bodyPeak (const Params& p, const kickdecay::Glide& glide) const;
    // The sixteen smoothed quantities of a Params, in Voice's order.
    static void targetsOf (const Params& p, std::array<float, kSmoothed>& out) noexcept;

    // Hit inputs, set by the owner before trigger.
    float scatter = 0.0f;       // phase scatter amount, 0 off
    std::uint32_t seed = 0;     // the scatter's seed
    kickdecay::Shape shape;     // the next hit's decay shape (its delay starts the body late)
    kickdecay::Glide glide;

    // Read-only for callers.
    float sampleRate = 48000.0f;
    float levelDb = 0.0f;
    float levelGain = 1.0f;
    bool asleep = true;
    std::array<Voice, kVoices> voices {};
    unsigned last = 0;

private:
    float voiceSample (Voice& v);
    // bodyPeak, remembered for the last inputs: a sequenced kick mostly repeats them.
    float peakFor (const Params& p, const kickdecay::Glide& glide);
    void startFade (Voice& v, float seconds);
    void clearAfter();

    float smoothing = 0.0f;  // 20 ms one-pole
    float slewStep = 0.0f;   // length gain's largest move per sample
    float boomA1 = 0.0f, boomA2 = 0.0f, boomA3 = 0.0f;
    float widthA1 = 0.0f, widthA2 = 0.0f, widthA3 = 0.0f;
    float widthBand = 0.0f, widthLow = 0.0f;
    std::array<float, 128> line {};
    unsigned write = 0;
    unsigned delay = 16;
    float width = 0.0f, widthTarget = 0.0f;
    float dcR = 0.0f;
    float dcInL = 0.0f, dcOutL = 0.0f, dcInR = 0.0f, dcOutR = 0.0f;
    std::shared_ptr<const std::vector<float>> clicks;
    const float* clickData = nullptr;
    std::uint32_t clickLength = 0;
    std::array<float, 17> peakKey {};
    float peakValue = -1.0f; // -1: nothing remembered
};
} // namespace monolith
} // namespace engine
