#pragma once

// DUCK: a level dip on the song's beat grid, independent of any other track.
// Over one grid period the dip follows the duck law: a straight lead-in before
// the grid point, a half-cosine down to the bottom after it and a smooth rise
// back. The finish stage runs it last, controlled once per 8-sample control
// block and applied per sample (gain, then gain += gainStep, while active).

#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
struct DuckControls
{
    std::uint32_t rate = 3;  // grid index 0..6 ("1/16" ... "1/1"); above 6 acts as 6
    float depthDb = 0.0f;    // 0..30
    float lead = 0.15f;      // seconds before the grid point
    float hold = 0.105f;     // grid point to bottom, fraction of a period
    float rise = 0.36f;      // the way back up, fraction of a period
};

// Beats of a grid period, and its name.
float duckRateBeats (std::uint32_t rate) noexcept;
std::string_view duckRateName (std::uint32_t rate) noexcept;
// How far down the law is at a song position: 0 (not at all) to 1 (full depth).
float duckShare (double positionBeats, float tempo, const DuckControls& controls) noexcept;

class Duck
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    // Once per host block.
    void setTransport (double positionBeats, float tempo, bool playing) noexcept;
    // The dip in dB at a song position with the shaped controls (0 when stopped).
    double lawDb (double positionBeats) const noexcept;
    // Once per control block; positionBeats is the block's start, samples its length.
    void control (const DuckControls& controls, double positionBeats, std::uint32_t samples) noexcept;

    float sampleRate = 48000.0f;
    double position = 0.0;       // beats
    double beatsPerSample = 0.0;
    float tempo = 120.0f;
    bool playing = false;
    bool transportKnown = false;
    bool resync = false;
    DuckControls shaped {};
    bool idle = false;
    bool active = false;
    float smoothing = 0.1f;
    float gain = 1.0f;
    float endGain = 1.0f;
    float gainStep = 0.0f;
    float lastLawDb = 0.0f;      // the dip at the end of the control block, dB (0 or negative)
    float glideDb = 0.0f;
    std::uint32_t glideCount = 0;
    std::uint32_t glideLength = 150;
    float phase = 0.0f;          // -0.5..0.5 within the grid period
};
} // namespace qv::fx::finish
