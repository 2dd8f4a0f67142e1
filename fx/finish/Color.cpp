#include "fx/finish/Color.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// The colour's own two-times half-band pair (chain A takes 0, 2, 4; B 1, 3, 5).
constexpr std::array<float, 6> g_colorHalfBand { 0.0617639199f, 0.22042717f,   0.418841839f,
                                                 0.609473526f,  0.7744910717f, 0.9237495065f };

// The [7/6] Pade approximant of tanh, on x clamped to +-4.97.
float tanhP (float x) noexcept
{
    x = std::clamp (x, -4.97f, 4.97f);
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

float sq (float x) noexcept { return x / std::sqrt (x * x + 1.0f); }

float asym (float x) noexcept { return x >= 0.0f ? tanhP (1.3f * x) / 1.3f : tanhP (0.75f * x) / 0.75f; }

// CLIP: linear up to the knee, then bending smoothly toward 1.
float clipShape (float v, float knee) noexcept
{
    const float a = std::abs (v);
    if (a <= knee)
        return v;
    const float m = knee + (1.0f - knee) * tanhP ((a - knee) / (1.0f - knee));
    return v < 0.0f ? -m : m;
}

float db (float decibels) noexcept { return std::pow (10.0f, decibels / 20.0f); }

// y follows x: rise coefficient when x is above y, else fall.
void envelope (float& y, float x, float rise, float fall) noexcept
{
    y = flushDenormal (y + (x - y) * (x > y ? rise : fall));
}

// A corner of rate r: at most limit r, 5 Hz when not above 5.
float corner (float hz, float r, float limit) noexcept
{
    float f = std::min (hz, limit * r);
    return f > 5.0f ? f : 5.0f;
}
} // namespace

std::string_view nameOf (ColorModel model) noexcept
{
    switch (model)
    {
        case ColorModel::HEAD: return "HEAD";
        case ColorModel::TAPE: return "TAPE";
        case ColorModel::DESK: return "DESK";
        case ColorModel::SILK: return "SILK";
        case ColorModel::DENSE: return "DENSE";
        case ColorModel::VALVE: return "VALVE";
        case ColorModel::IRON: return "IRON";
        case ColorModel::CLIP: return "CLIP";
    }
    return "";
}

Color::Side::Side() noexcept : twoTimes (g_colorHalfBand) {}

void Color::Side::clearResampling() noexcept
{
    twoTimes.clear();
    x4.reset();
}

void Color::Side::takeStatesFrom (const Side& other) noexcept
{
    preToneState = other.preToneState;
    postToneState = other.postToneState;
    smoothOut = other.smoothOut;
    smoothIn = other.smoothIn;
    slewState = other.slewState;
    ironLow = other.ironLow;
    highLow = other.highLow;
    highEnv = other.highEnv;
}

void Color::Side::clear() noexcept
{
    clearResampling();
    preToneState = postToneState = 0.0f;
    smoothOut = smoothIn = 0.0f;
    slewState = ironLow = highLow = highEnv = 0.0f;
}

Color::Color() noexcept = default;

void Color::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const float fs = sampleRate;
    paths[0].factor = 2;
    paths[0].rate = 2.0f * fs;
    paths[1].factor = 4;
    paths[1].rate = 4.0f * fs;

    envSlowRiseCoef = detail::onePole (0.004, fs);
    envSlowFallCoef = detail::onePole (0.090, fs);
    envFastRiseCoef = detail::onePole (0.00015, fs);
    envFastFallCoef = detail::onePole (0.006, fs);
    envMidRiseCoef = detail::onePole (0.012, fs);
    envMidFallCoef = detail::onePole (0.070, fs);
    memoryRiseCoef = detail::onePole (0.035, fs);
    memoryFallCoef = detail::onePole (0.260, fs);
    dcCoef = detail::onePole (0.0144686308, fs); // a one-pole at 11 Hz
    mixStep = 1.0f / (0.02f * fs);            // a full mix change takes 20 ms
    fadeStep = 1.0f / (0.01f * fs);           // a path crossfade 10 ms
    bumpLeft.sampleRate = bumpRight.sampleRate = fs;

    reset();
}

void Color::reset() noexcept
{
    for (auto& path : paths)
        for (auto& side : path.sides)
            side.clear();
    envSlow = envFast = envMid = 0.0f;
    valveMemory = ironMemory = 0.0f;
    dcLeft = dcRight = 0.0f;
    bumpLeft.clear();
    bumpRight.clear();
    activePath = targetPath = controls.drive > 0.42f ? 1u : 0u;
    fadePosition = 0.0f;
    driveScale = 1.0f;
    clipSoftening = 0.0f;
    valveScale = 1.0f;
    mixNow = controls.mix;
}

void Color::setModel (ColorModel newModel) noexcept
{
    model = static_cast<std::uint8_t> (newModel) > 7 ? ColorModel::HEAD : newModel;
}

void Color::setControls (const ColorControls& given) noexcept
{
    // 1.
    controls.drive = detail::clamp01 (given.drive);
    controls.bias = detail::finite (given.bias);
    controls.tone = std::clamp (detail::finite (given.tone), -1.0f, 1.0f);
    controls.headroom = detail::clamp01 (given.headroom);
    controls.memory = detail::clamp01 (given.memory);
    controls.mix = detail::clamp01 (given.mix);
    controls.outputDb = detail::finite (given.outputDb);
    const float d = controls.drive;
    const float m = controls.memory;
    const float t = controls.tone;
    const float H = -20.0f + 24.0f * controls.headroom;
    const float b = controls.bias;

    // 2. The curve's ceiling sits at H dB; the gain pair gives back part of
    //    what the saturation takes away, so it is heard as colour, not level.
    const float D = 42.0f * d - 12.0f;
    const float Dp = std::max (D, 0.0f);
    preGain = db (D - H);
    postGain = db (0.65f * Dp * Dp / (Dp + 6.0f) - D + H);
    outGain = db (controls.outputDb);
    dynamicAmount = m;

    // 3.
    biasOffset = 0.0f;
    bumpAmount = 0.0f;
    slewScale = 8.0f;
    ironLowShare = 0.0f;
    hysteresis = 0.0f;
    smoothMs = 0.1f;
    highSquash = 0.0f;
    highSplitHz = 5500.0f;

    // 4. Per model: tone corner, tilt into the curve (base + range t dB) and
    //    the net tilt K t dB that small signals leave with.
    float toneCorner = 2000.0f, base = 0.0f, range = 3.0f, K = 3.0f;
    float bumpHz = 0.0f, bumpK = 1.0f;
    switch (model)
    {
        case ColorModel::HEAD:
            biasOffset = 0.18f * b;
            toneCorner = 3500.0f, base = 5.0f, range = 3.0f, K = 2.5f;
            hysteresis = 0.2f + 0.7f * m;
            smoothMs = 0.05f + 0.17f * m;
            highSquash = (0.4f + 0.6f * d) * (0.6f + 2.4f * m);
            bumpAmount = (1.2f - 0.4f * controls.headroom) * (0.1f + 0.1f * d + 0.06f * m);
            bumpHz = 72.0f, bumpK = 1.1111112f;
            break;
        case ColorModel::TAPE:
            biasOffset = 0.25f * b;
            toneCorner = 2500.0f, base = 4.0f, range = 4.0f, K = 3.5f;
            hysteresis = 0.5f + 1.1f * m;
            smoothMs = 0.12f + 0.48f * m;
            highSquash = (0.5f + 0.5f * d) * (1.5f + 4.5f * m);
            highSplitHz = 3200.0f;
            bumpAmount = 0.16f + 0.14f * d + 0.08f * m;
            bumpHz = 140.0f, bumpK = 1.6666666f;
            break;
        case ColorModel::DESK:
            biasOffset = 0.22f * b;
            toneCorner = 1800.0f, base = 0.0f, range = 4.0f, K = 3.0f;
            slewScale = 1.2f - 1.1f * m;
            break;
        case ColorModel::SILK:
            biasOffset = 0.3f * b;
            toneCorner = 2400.0f, base = 0.0f, range = 3.0f, K = 3.0f;
            break;
        case ColorModel::DENSE:
            biasOffset = 0.25f * b;
            toneCorner = 1500.0f, base = 0.0f, range = 4.0f, K = 3.0f;
            break;
        case ColorModel::VALVE:
            biasOffset = 0.0f;
            toneCorner = 2800.0f, base = 0.0f, range = 3.0f, K = 3.0f;
            valveOddShare = 1.0f - std::abs (b);
            valveSign = b < 0.0f ? -1.0f : 1.0f;
            break;
        case ColorModel::IRON:
            biasOffset = 0.2f * b;
            toneCorner = 1200.0f, base = 0.0f, range = 3.0f, K = 2.0f;
            ironLowShare = 1.0f;
            ironCeiling = 0.5f;
            break;
        case ColorModel::CLIP:
            biasOffset = 0.2f * b;
            toneCorner = 3000.0f, base = 0.0f, range = 5.0f, K = 1.5f;
            clipKnee = 0.25f + 0.55f * (0.3f + 0.7f * d);
            break;
    }
    if (bumpHz > 0.0f)
    {
        const float g = std::tan (kPi * corner (bumpHz, sampleRate, 0.49f) / sampleRate);
        bumpLeft.setCoefficients (g, bumpK);
        bumpRight.setCoefficients (g, bumpK);
    }

    // 5.
    preTilt = db (base + range * t);
    postTilt = db (K * t - base - range * t);
    toneHz = toneCorner;

    // 6.
    for (auto& path : paths)
        setRateCoefficients (path, toneHz);

    // 7. The curve's value at the bias, taken off so that silence stays silent.
    const float B = biasOffset;
    switch (model)
    {
        case ColorModel::HEAD: curveOffset = tanhP (B); break;
        case ColorModel::TAPE:
        case ColorModel::SILK: curveOffset = sq (B); break;
        case ColorModel::DESK: curveOffset = asym (B); break;
        case ColorModel::DENSE: curveOffset = B / (std::abs (B) + 1.0f); break;
        case ColorModel::VALVE:
        case ColorModel::IRON: curveOffset = 0.0f; break;
        case ColorModel::CLIP: curveOffset = clipShape (B, clipKnee); break;
    }
}

void Color::setRateCoefficients (Path& path, float toneHertz) noexcept
{
    const float r = path.rate;
    path.smoothCoef = detail::onePole (smoothMs / 1000.0, r);
    path.highSplitCoef = 1.0f - std::exp (-2.0f * kPi * highSplitHz / r);
    path.highRiseCoef = detail::onePole (0.0003, r);
    path.highFallCoef = detail::onePole (0.025, r);
    path.slewLimit = 192000.0f / r * slewScale;
    path.ironSplitCoef = 1.0f - std::exp (-879.646f / r); // 140 Hz
    const float c = 1.0f - std::exp (-2.0f * kPi * corner (toneHertz, r, 0.45f) / r);
    for (auto& side : path.sides)
    {
        side.preToneCoef = side.postToneCoef = c;
        side.smoothCoef = path.smoothCoef;
    }
}

float Color::curve (const Path& path, Side& side, float u) noexcept
{
    const float B = biasOffset;
    const float C = curveOffset;
    const float m = dynamicAmount;
    switch (model)
    {
        case ColorModel::HEAD:
        case ColorModel::TAPE:
        {
            // The curve's own recent output is mixed into its input.
            const float v = (hysteresis * side.smoothIn + u) / (hysteresis + 1.0f) + B;
            const float c = (model == ColorModel::HEAD ? tanhP (v) : sq (v)) - C;
            side.smoothOut = flushDenormal (side.smoothOut + (c - side.smoothOut) * side.smoothCoef);
            side.smoothIn = flushDenormal (side.smoothIn + (c - side.smoothIn) * side.smoothCoef);
            const float q = side.smoothOut + (hysteresis + 1.0f) * (c - side.smoothOut);
            // The highs are squashed by their own envelope.
            side.highLow = flushDenormal (side.highLow + (q - side.highLow) * path.highSplitCoef);
            const float h = q - side.highLow;
            envelope (side.highEnv, std::abs (h), path.highRiseCoef, path.highFallCoef);
            return h / (1.0f + side.highEnv * highSquash) + side.highLow;
        }
        case ColorModel::DESK:
        {
            const float z = asym (u + B) - C;
            const float L = path.slewLimit;
            side.slewState = flushDenormal (side.slewState + L * tanhP ((z - side.slewState) / L));
            return 1.25f * sq (0.8f * side.slewState);
        }
        case ColorModel::SILK:
            return sq (u * driveScale + B) - C;
        case ColorModel::DENSE:
        {
            const float v = u * driveScale + B;
            const float w = v / (std::abs (v) + 1.0f) - C;
            return 0.55f * w + 0.45f * 0.58823526f * 1.6f * tanhP (1.7f * w);
        }
        case ColorModel::VALVE:
        {
            // Symmetric at bias 0; at full bias one polarity is squashed harder.
            const float v = u / valveScale;
            const float lean = valveSign * asym (valveSign * v);
            const float odd = 0.5f * (asym (v) - asym (-v));
            return valveScale * (lean + (odd - lean) * valveOddShare);
        }
        case ColorModel::IRON:
        {
            // The lows saturate first.
            side.ironLow = flushDenormal (side.ironLow + (u - side.ironLow) * path.ironSplitCoef);
            const float A = ironCeiling / (1.0f + 1.6f * m * ironMemory);
            const float s = A * sq ((side.ironLow + B) / A) - A * sq (B / A);
            const float up = u - (side.ironLow - s) * ironLowShare;
            return 2.0f * tanhP (0.5f * up);
        }
        case ColorModel::CLIP:
        {
            const float w = 1.0f + clipSoftening;
            return (clipShape ((u + B) / w, clipKnee) - C / w) * w;
        }
    }
    return u;
}

float Color::shape (const Path& path, Side& side, float x) noexcept
{
    side.preToneState = flushDenormal (side.preToneState + (x - side.preToneState) * side.preToneCoef);
    const float u = side.preToneState + (x - side.preToneState) * preTilt;
    const float r = curve (path, side, u);
    side.postToneState = flushDenormal (side.postToneState + (r - side.postToneState) * side.postToneCoef);
    return side.postToneState + (r - side.postToneState) * postTilt;
}

float Color::runPath (Path& path, Side& side, float x, float gain) noexcept
{
    if (path.factor == 4)
    {
        float s[4];
        side.x4.up (x, s);
        for (float& v : s)
            v += (shape (path, side, preGain * v) * gain - v) * mixNow;
        return side.x4.down (s);
    }
    float a, b;
    side.twoTimes.up (x, a, b);
    a += (shape (path, side, preGain * a) * gain - a) * mixNow;
    b += (shape (path, side, preGain * b) * gain - b) * mixNow;
    return side.twoTimes.down (a, b);
}

float Color::channel (Side& activeSide, Side& targetSide, Svf& bump, float& dc, float x, float gain) noexcept
{
    float y = runPath (paths[activePath], activeSide, x, gain);
    if (targetPath != activePath)
    {
        // The first 3 ms of a fade only fill the new path's filters.
        const float other = runPath (paths[targetPath], targetSide, x, gain);
        y += std::max (fadePosition, 0.0f) * (other - y);
    }
    if (bumpAmount > 0.0f)
        y += bumpAmount * mixNow * bump.step (y).band;
    dc = flushDenormal (dc + (y - dc) * dcCoef);
    return y - mixNow * dc;
}

void Color::tick (float& left, float& right) noexcept
{
    // 1.
    if (mixNow < controls.mix)
        mixNow = std::min (mixNow + mixStep, controls.mix);
    else if (mixNow > controls.mix)
        mixNow = std::max (mixNow - mixStep, controls.mix);

    // 2.
    const float e = std::max (std::abs (left), std::abs (right)) * preGain;
    envelope (envSlow, e, envSlowRiseCoef, envSlowFallCoef);
    envelope (envFast, e, envFastRiseCoef, envFastFallCoef);
    envelope (envMid, e, envMidRiseCoef, envMidFallCoef);

    // 3. How the curve depends on the programme.
    const float m = dynamicAmount;
    switch (model)
    {
        case ColorModel::SILK: driveScale = 1.0f / (1.0f + 1.4f * m * envSlow); break;
        case ColorModel::DENSE: driveScale = 1.0f / (1.0f + 2.4f * m * envSlow); break;
        case ColorModel::VALVE:
            envelope (valveMemory, std::min (envSlow * envSlow, 1.5f), memoryRiseCoef, memoryFallCoef);
            valveScale = 1.0f - 0.45f * m * std::min (valveMemory, 1.0f);
            break;
        case ColorModel::IRON:
        {
            const auto& sides = paths[activePath].sides;
            envelope (ironMemory, std::min (std::abs (sides[0].ironLow) + std::abs (sides[1].ironLow), 1.5f),
                      memoryRiseCoef, memoryFallCoef);
            break;
        }
        case ColorModel::CLIP:
        {
            // Transients get more room.
            const float u = std::clamp ((envFast - envMid) / std::max (envMid, 0.05f), 0.0f, 1.0f);
            clipSoftening = 0.45f * m * u;
            break;
        }
        default: break;
    }

    // 4. Four times above 0.42 of drive, two below 0.36, else as it is.
    const std::uint32_t wanted = controls.drive > 0.42f ? 1u : controls.drive < 0.36f ? 0u : targetPath;
    if (wanted != targetPath && targetPath == activePath)
    {
        Path& next = paths[wanted];
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            next.sides[ch].takeStatesFrom (paths[activePath].sides[ch]);
            next.sides[ch].clearResampling();
        }
        setRateCoefficients (next, toneHz);
        targetPath = wanted;
        fadePosition = -0.3f;
    }

    // 5-7.
    const float gain = postGain * outGain;
    auto& active = paths[activePath].sides;
    auto& target = paths[targetPath].sides;
    left = channel (active[0], target[0], bumpLeft, dcLeft, left, gain);
    right = channel (active[1], target[1], bumpRight, dcRight, right, gain);

    // 8.
    if (targetPath != activePath)
    {
        fadePosition += fadeStep;
        if (fadePosition >= 1.0f)
        {
            activePath = targetPath;
            fadePosition = 0.0f;
        }
    }
}
} // namespace qv::fx::finish
