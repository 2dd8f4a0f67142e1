#pragma once

// The saturation ("colour") stage of a track's finish stage: eight transfer
// curves with their own memory and filtering, run at two times the rate (four
// at high drive) with the dry/wet mix taken inside the oversampled path so that
// dry and coloured stay phase-coherent at any mix.

#include "fx/Oversampler4.h"
#include "fx/finish/Svf.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv::fx::finish
{
enum class ColorModel : std::uint8_t
{
    HEAD = 0,
    TAPE = 1,
    DESK = 2,
    SILK = 3,
    DENSE = 4,
    VALVE = 5,
    IRON = 6,
    CLIP = 7,
};

// "HEAD" ... "CLIP"; "" for values above 7.
std::string_view nameOf (ColorModel model) noexcept;

struct ColorControls
{
    float drive = 0.0f;    // 0..1: -12 dB to +30 dB into the curve
    float bias = 0.0f;     // -1..1: even harmonics either side of the centre
    float tone = 0.0f;     // -1..1: dark to bright into the curve
    float headroom = 0.7f; // 0..1: the curve's ceiling from -20 dB to +4 dB
    float memory = 0.2f;   // 0..1: how much depends on what it has just done
    float mix = 1.0f;      // 0..1: coloured against clean
    float outputDb = 0.0f; // level after the colour
};

class Color
{
public:
    // One channel of one oversampled path.
    struct Side
    {
        Side() noexcept;

        halfband::SixStage twoTimes; // the 2x path's own up- and down-sampler
        Oversampler4 x4;              // the 4x path's
        float preToneCoef = 0.0f, preToneState = 0.0f;
        float postToneCoef = 0.0f, postToneState = 0.0f;
        float smoothCoef = 0.0f, smoothOut = 0.0f, smoothIn = 0.0f;
        float slewState = 0.0f;
        float ironLow = 0.0f;
        float highLow = 0.0f, highEnv = 0.0f;

        void clearResampling() noexcept;
        // Takes over the filter and memory states of another side.
        void takeStatesFrom (const Side& other) noexcept;
        void clear() noexcept;
    };

    struct Path
    {
        std::uint32_t factor = 2;
        float rate = 96000.0f;
        float smoothCoef = 0.0f;
        float highSplitCoef = 0.0f;
        float highRiseCoef = 0.0f;
        float highFallCoef = 0.0f;
        float slewLimit = 0.0f;
        float ironSplitCoef = 0.0f;
        std::array<Side, 2> sides {};
    };

    Color() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void setModel (ColorModel newModel) noexcept;
    void setControls (const ColorControls& newControls) noexcept;
    void setRateCoefficients (Path& path, float toneHertz) noexcept;
    float shape (const Path& path, Side& side, float x) noexcept;
    float runPath (Path& path, Side& side, float x, float gain) noexcept;
    void tick (float& left, float& right) noexcept;

    float sampleRate = 48000.0f;
    ColorModel model = ColorModel::HEAD;
    ColorControls controls;
    float preGain = 1.0f, postGain = 1.0f;
    float biasOffset = 0.0f;
    float curveOffset = 0.0f;
    float preTilt = 1.0f, postTilt = 1.0f;
    float hysteresis = 0.0f;
    float smoothMs = 0.1f;
    float highSquash = 0.0f;
    float highSplitHz = 5500.0f;
    float toneHz = 2000.0f;
    float slewScale = 8.0f;
    float ironLowShare = 0.0f;
    float ironCeiling = 0.6f;
    float bumpAmount = 0.0f;
    float outGain = 1.0f;
    float clipKnee = 0.5f;
    float valveOddShare = 0.0f;
    float valveSign = 1.0f;
    float dynamicAmount = 0.0f;
    float envSlow = 0.0f, envFast = 0.0f, envMid = 0.0f;
    float valveMemory = 0.0f, ironMemory = 0.0f;
    float envSlowRiseCoef = 0.01f, envSlowFallCoef = 0.001f;
    float envFastRiseCoef = 0.1f, envFastFallCoef = 0.01f;
    float envMidRiseCoef = 0.01f, envMidFallCoef = 0.001f;
    float memoryRiseCoef = 0.001f, memoryFallCoef = 0.0002f;
    float dcCoef = 0.001f;
    float driveScale = 1.0f;
    float clipSoftening = 0.0f;
    float valveScale = 1.0f;
    float mixNow = 0.0f, mixStep = 0.001f;
    std::array<Path, 2> paths {};
    std::uint32_t activePath = 0, targetPath = 0;
    float fadePosition = 0.0f, fadeStep = 0.01f;
    float dcLeft = 0.0f;
    Svf bumpLeft;
    float dcRight = 0.0f;
    Svf bumpRight;

private:
    float curve (const Path& path, Side& side, float u) noexcept;
    float channel (Side& activeSide, Side& targetSide, Svf& bump, float& dc, float x, float gain) noexcept;
};
} // namespace qv::fx::finish
