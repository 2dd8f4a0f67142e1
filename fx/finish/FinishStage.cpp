// The finish stage's lifecycle, its per-sample chain, silence, metering,
// drawing and the hand-over to a successor. The control update and the key
// hand-over are in FinishStageControl.cpp.

#include "fx/finish/FinishStage.h"

#include "fx/finish/FinishSupport.h"
#include "fx/live/Space.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
constexpr double kPi = 3.141592653589793;

float smoothstep (float x) noexcept { return (3.0f - 2.0f * x) * x * x; }

// v moves toward t by s without passing it.
void moveToward (float& v, float t, float s) noexcept
{
    if (v < t)
        v = std::min (v + s, t);
    else if (v > t)
        v = std::max (v - s, t);
}

std::uint32_t addSaturated (std::uint32_t a, std::uint32_t b) noexcept
{
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}
} // namespace

FinishStage::FinishStage() noexcept
{
    for (auto& level : rmsDb)
        level.store (-120.0f);
    for (auto& level : peakDb)
        level.store (-120.0f);
    compLevelStep = 1.0f / (0.03f * sampleRate);
    slopeFadeStep = 1.0f / (0.04f * sampleRate);
    steepLevelStep = 1.0f / (0.025f * sampleRate);
    pairFadeStep = 1.0f / (0.03f * sampleRate);
    keyFadeStep = 1.0f / (0.01f * sampleRate);
    gateStep = 1.0f / (0.006f * sampleRate);
    selfListenerControls.amount = keyListenerControls.amount = -1.0f;
}

FinishStage::~FinishStage() = default;

void FinishStage::prepare (double rate)
{
    sampleRate = detail::safeRate (rate);
    const double fs = sampleRate;

    const auto smootherCoef = static_cast<float> (std::exp (-1.0 / ((fs / 8.0) * 0.018)));
    for (auto& s : smoothers)
        s.coef = smootherCoef;

    for (auto& unit : compressors.units)
        unit.prepare (fs);
    selfListener.prepare (fs);
    keyListener.prepare (fs);
    for (auto& unit : colours.units)
        unit.prepare (fs);
    for (auto& unit : equalisers.units)
        unit.prepare (fs);
    for (auto& colour : sweepColours)
        colour.prepare (fs);
    limiter.prepare (fs);
    widthEngine.prepare (fs);
    secondEq.prepare (fs);
    thirdEq.prepare (fs);
    for (auto& t : tools)
        t.prepare (fs);
    ducker.prepare (fs);
    gainSection.prepare (fs);
    for (auto& s : steep)
        s.prepare (fs);

    compLevelStep = static_cast<float> (1.0 / (0.03 * fs));
    slopeFadeStep = static_cast<float> (1.0 / (0.04 * fs));
    steepLevelStep = static_cast<float> (1.0 / (0.025 * fs));
    pairFadeStep = static_cast<float> (1.0 / (0.03 * fs));
    keyFadeStep = static_cast<float> (1.0 / (0.01 * fs));
    gateStep = static_cast<float> (1.0 / (0.006 * fs));
    tiltCoef = static_cast<float> (1.0 - std::exp (-2.0 * kPi * 900.0 / fs));
    controlCoef10 = static_cast<float> (1.0 - std::exp (-8.0 / (0.01 * fs)));
    controlCoef15 = static_cast<float> (1.0 - std::exp (-8.0 / (0.015 * fs)));
    highPassL.sampleRate = highPassR.sampleRate = sampleRate;

    transientFastRise = detail::onePole (0.0005, fs);
    transientFastFall = detail::onePole (0.030, fs);
    transientSlowRise = detail::onePole (0.025, fs);
    transientSlowFall = detail::onePole (0.250, fs);
    transientGainCoef = detail::onePole (0.0006, fs);
    transientHistoryCoef = detail::onePole (0.350, fs);
    sustainShaper.prepare (fs);

    calibrateColours();
    reset();
}

void FinishStage::reset() noexcept
{
    if (space)
        space->reset();
    for (auto* pair : { &compressors.units[0], &compressors.units[1], &selfListener, &keyListener })
        pair->reset();
    for (auto& unit : colours.units)
        unit.reset();
    for (auto& unit : equalisers.units)
        unit.reset();
    compressors.fade = colours.fade = equalisers.fade = 1.0f;
    compressors.fading = colours.fading = equalisers.fading = false;
    limiter.reset();
    widthEngine.reset();
    secondEq.reset();
    thirdEq.reset();
    for (auto& t : tools)
        t.reset();
    ducker.reset();
    gainSection.reset();
    for (auto& s : steep)
        s.clear();

    listenSource = 0;
    selfListenerControls.amount = keyListenerControls.amount = -1.0f;
    compLevel = std::clamp (detail::finite (parameters.sections[section::COMP]), 0.0f, 1.0f);
    slope = previousSlope = std::min<std::uint32_t> (parameters.hpfSlope, 2);
    slopeFade = 1.0f;
    steepLevel = 0.0f;
    highPassL.clear();
    highPassR.clear();
    tiltState = {};
    keyFade = 1.0f;
    keySource = previousKeySource = wantedKeySource;
    keyed = wasKeyed = wantedKeySource != 0;
    handingOver = false;
    handoverDelay = handoverWait = 0;
    driveLevel = lowCutLevel = 0.0f;

    for (auto& colour : sweepColours)
        colour.reset();
    sweepModelA = sweepModelB = -1;
    weightA = weightB = weightNowA = weightNowB = weightStepA = weightStepB = 0.0f;
    warmA = warmB = 0;
    sweepMoving = false;
    transientNow = sustainNow = 0.0f;
    transientFast = transientSlow = 0.0f;
    transientGain = 1.0f;
    transientHistory = 0.0f;
    sustainShaper.reset();
    hpfHzNow = 0.0f;
    running = false;
    hpfGate = 0.0f;
    controlCounter = 0;

    tiltLowDb = tiltHighDb = eqGainDb = compressionDb = keyedDb = limiterDb = keyedShown = detectorPeak = 0.0f;
    outputPeakDb = duckLawDb = duckPhase = 0.0f;
    duckPlaying = false;
    meanPower = {};
    peakHold = {};
    for (auto& level : rmsDb)
        level.store (-120.0f, std::memory_order_relaxed);
    for (auto& level : peakDb)
        level.store (-120.0f, std::memory_order_relaxed);
    outputPeak = 0.0f;
    silentSamples = 0;
    lastBlockPeak = 0.0f;
    reductionDb = duckDb = 0.0f;
}

void FinishStage::setParameters (const Parameters& given) noexcept { parameters = given; }

std::unique_ptr<live::Space> FinishStage::makeSpace (double rate)
{
    auto engine = std::make_unique<live::Space>();
    engine->prepare (rate);
    return engine;
}

bool FinishStage::available (std::uint32_t track) const noexcept
{
    return view.tracks != nullptr && track >= 1 && track <= interaction::kTracks && view.tracks[track - 1].left != nullptr
           && view.tracks[track - 1].right != nullptr;
}

void FinishStage::readKey (std::uint32_t track, float& left, float& right) const noexcept
{
    if (! available (track))
    {
        left = right = 0.0f;
        return;
    }
    const auto& feed = view.tracks[track - 1];
    const std::uint32_t at = view.offset + keyPosition;
    left = detail::finite (feed.left[at]);
    right = detail::finite (feed.right[at]);
}

void FinishStage::highPass (std::uint32_t slopeIndex, float& left, float& right) noexcept
{
    if (slopeIndex == 0)
    {
        left = highPassL.step (left).high;
        right = highPassR.step (right).high;
    }
    else
        steep[std::min<std::uint32_t> (slopeIndex, 2) - 1].tick (left, right);
}

void FinishStage::keySample (float l, float r, float& kl, float& kr, float& hl, float& hr) noexcept
{
    // Which source is heard: between two available tracks while keyed the key
    // fades out before the source changes and back in after.
    bool falling = false;
    if (keySource != wantedKeySource)
    {
        if (keyed && available (wantedKeySource))
        {
            keyFade = std::max (keyFade - keyFadeStep, 0.0f);
            falling = true;
            if (keyFade <= 0.0f)
                keySource = wantedKeySource;
        }
        else if (! keyed && ! available (wantedKeySource))
            keySource = wantedKeySource;
    }
    if (! falling)
        keyFade = std::min (keyFade + keyFadeStep, 1.0f);

    if (keyed)
    {
        readKey (keySource, kl, kr);
        kl *= keyFade;
        kr *= keyFade;
    }
    else
    {
        kl = l * keyFade;
        kr = r * keyFade;
    }

    if (handingOver)
    {
        if (wasKeyed)
            readKey (previousKeySource, hl, hr);
        else
        {
            hl = l;
            hr = r;
        }
    }
    else
    {
        hl = kl;
        hr = kr;
    }

    // Listening ahead to a track the compressor was keyed to before.
    if (listenSource != 0 && ! keyed && running && available (listenSource))
    {
        float al = l, ar = r, xl = 0.0f, xr = 0.0f;
        readKey (listenSource, xl, xr);
        keyListener.tick (al, ar, xl, xr);
    }
    ++keyPosition;
}

void FinishStage::tickCompressors (float& l, float& r, float kl, float kr, float hl, float hr) noexcept
{
    if (! compressors.fading)
    {
        compressors.now().tick (l, r, kl, kr);
        return;
    }
    float il = l, ir = r;
    compressors.other().tick (il, ir, hl, hr);
    compressors.now().tick (l, r, kl, kr);
    if (handoverDelay > 0)
        --handoverDelay;
    else if (handoverWait > 0 && ! compressors.now().keyHeard)
        --handoverWait;
    else
        compressors.fade = std::min (compressors.fade + pairFadeStep, 1.0f);
    const float f = compressors.fade;
    l = il + f * (l - il);
    r = ir + f * (r - ir);
    compressors.fading = f < 1.0f;
    if (! compressors.fading)
        handingOver = false;
}

void FinishStage::runSweep (float& l, float& r) noexcept
{
    weightNowA = std::clamp (weightNowA + weightStepA, 0.0f, 1.0f);
    weightNowB = std::clamp (weightNowB + weightStepB, 0.0f, 1.0f);
    const bool runA = weightNowA > 0.0001f || warmA > 0 || sweepMoving;
    const bool runB = weightNowB > 0.0001f || warmB > 0 || sweepMoving;
    if (warmA > 0)
        --warmA;
    if (warmB > 0)
        --warmB;
    float wl = 0.0f, wr = 0.0f;
    if (runA)
    {
        float al = l, ar = r;
        sweepColours[0].tick (al, ar);
        wl += weightNowA * al;
        wr += weightNowA * ar;
    }
    if (runB)
    {
        float bl = l, br = r;
        sweepColours[1].tick (bl, br);
        wl += weightNowB * bl;
        wr += weightNowB * br;
    }
    l = wl;
    r = wr;
}

void FinishStage::process (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) noexcept
{
    if (n == 0 || inL == nullptr || inR == nullptr || outL == nullptr || outR == nullptr)
    {
        finishBlock();
        return;
    }

    // 1. A track listened to ahead that has gone away.
    if (listenSource != 0 && ! keyed && ! available (listenSource))
        listenSource = 0;

    // 2. The duck's clock.
    blockStartBeats = ducker.position;
    ducker.position += static_cast<double> (n) * ducker.beatsPerSample;

    // 3, 4. After half a second of silence with nothing left to hear, only the
    //       key listening and the meters go on.
    float inputPeak = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i)
        inputPeak = std::max ({ inputPeak, std::abs (detail::finite (inL[i])), std::abs (detail::finite (inR[i])) });
    silentSamples = inputPeak < 1e-8f ? addSaturated (silentSamples, n) : 0;

    if (std::abs (compressors.now().meterReductionDb) < 0.01f && ! compressors.fading
        && (! keyed || std::abs (selfListener.meterReductionDb) < 0.01f) && running
        && silentSamples > static_cast<std::uint32_t> (std::floor (0.5 * sampleRate)) && lastBlockPeak < 1e-9f)
    {
        std::fill_n (outL, n, 0.0f);
        std::fill_n (outR, n, 0.0f);
        if (metering)
            publishLevels ({}, {}, n);
        listenToKey (n);
        finishBlock();
        return;
    }

    std::array<float, kMeterPoints> sums {}, peaks {};
    const bool meter = metering;
    auto point = [&sums, &peaks, meter] (unsigned j, float l, float r)
    {
        if (! meter)
            return;
        sums[j] += (l * l + r * r) * 0.5f;
        peaks[j] = std::max ({ peaks[j], std::abs (l), std::abs (r) });
    };

    const bool front = parameters.fromFront;
    float blockPeak = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // 5.1 Controls every 8 samples of the stage's life.
        sampleInBlock = i;
        if (controlCounter == 0)
            updateControl();
        controlCounter = (controlCounter + 1) % kControlBlock;
        const bool blockEnd = controlCounter == 0;

        // 5.2 Input that is not finite enters as silence, so no state is poisoned.
        float l = detail::finite (inL[i]);
        float r = detail::finite (inR[i]);
        point (0, l, r);

        // 5.3 HPF.
        if (front)
        {
            const float target = parameters.hpfHz > 0.0f ? 1.0f : 0.0f;
            moveToward (hpfGate, target, gateStep);
            if (slope != 0 || slopeFade < 1.0f)
            {
                if (hpfGate > 0.0f || steepLevel > 0.0f)
                {
                    moveToward (steepLevel, target, steepLevelStep);
                    float wl = l, wr = r;
                    highPass (slope, wl, wr);
                    if (slopeFade < 1.0f)
                    {
                        float sl = l, sr = r;
                        highPass (previousSlope, sl, sr);
                        slopeFade = std::min (slopeFade + slopeFadeStep, 1.0f);
                        const float s = smoothstep (slopeFade);
                        wl = sl + s * (wl - sl);
                        wr = sr + s * (wr - sr);
                    }
                    const float s = smoothstep (steepLevel);
                    l += s * (wl - l);
                    r += s * (wr - r);
                }
            }
            else
            {
                if (hpfGate > 0.0f)
                {
                    const float hl = highPassL.step (l).high;
                    const float hr = highPassR.step (r).high;
                    l += hpfGate * (hl - l);
                    r += hpfGate * (hr - r);
                }
                steepLevel = hpfGate;
            }
        }
        point (1, l, r);

        // 5.4 GAIN.
        if (front)
            gainSection.sampleStep (l, r);
        point (2, l, r);

        // 5.5 TRANS and SUSTN.
        if (front)
        {
            const float m = std::max (std::abs (l), std::abs (r));
            transientFast += (m - transientFast) * (m > transientFast ? transientFastRise : transientFastFall);
            transientSlow += (m - transientSlow) * (m > transientSlow ? transientSlowRise : transientSlowFall);
            transientFast = flushDenormal (transientFast);
            transientSlow = flushDenormal (transientSlow);
            const float t = transientFast > 1e-6f
                                ? std::clamp (2.0f * (transientFast - transientSlow) / transientFast, 0.0f, 1.0f)
                                : 0.0f;
            transientHistory = flushDenormal (transientHistory + (t - transientHistory) * 4.0f * transientHistoryCoef);
            if (transientNow != 0.0f || parameters.transient != 0.0f)
            {
                const float aim = std::exp (0.11512925f * 12.0f * t * transientNow);
                transientGain += (aim - transientGain) * transientGainCoef;
                l *= transientGain;
                r *= transientGain;
            }
            else if (transientGain != 1.0f)
            {
                transientGain += (1.0f - transientGain) * transientGainCoef;
                if (std::abs (transientGain - 1.0f) > 1e-6f)
                {
                    l *= transientGain;
                    r *= transientGain;
                }
                else
                    transientGain = 1.0f;
            }

            if (sustainNow != 0.0f || parameters.sustain != 0.0f || sustainShaper.gainDb != 0.0f)
            {
                const float g = std::exp (0.11512925f * sustainShaper.process (m * m, sustainNow));
                l *= g;
                r *= g;
            }
            else
                sustainShaper.follow (m * m);
        }
        point (3, l, r);

        // 5.6 The key.
        float kl = 0.0f, kr = 0.0f, hl = 0.0f, hr = 0.0f;
        keySample (l, r, kl, kr, hl, hr);

        // 5.7 COMP, or SPACE.
        const float dryL = l, dryR = r;
        if (keyed)
        {
            float sl = l, sr = r;
            selfListener.tick (sl, sr, l, r);
        }
        tickCompressors (l, r, kl, kr, hl, hr);
        if (space && (parameters.spaceOn || ! space->idle))
            space->tick (l, r, kl, kr, available (keySource));
        const float c = std::clamp (detail::finite (parameters.sections[section::COMP]), 0.0f, 1.0f);
        if (c < 1.0f || compLevel < 1.0f)
        {
            moveToward (compLevel, c, compLevelStep);
            l = dryL + compLevel * (l - dryL);
            r = dryR + compLevel * (r - dryR);
        }
        point (4, l, r);

        // 5.8 DRIVE.
        bool busy = detail::finite (parameters.knobs[14]) > 0.0f;
        if (front)
            busy = busy || sweepColours[0].controls.mix > 0.0f || sweepColours[0].mixNow > 1e-5f
                   || sweepColours[1].controls.mix > 0.0f || sweepColours[1].mixNow > 1e-5f;
        else
            busy = busy || colours.now().controls.mix > 0.0f || colours.now().mixNow > 1e-5f;
        moveToward (driveLevel, busy ? 1.0f : 0.0f, gateStep);
        if (busy || driveLevel > 0.0f)
        {
            float wl = l, wr = r;
            if (front)
                runSweep (wl, wr);
            else if (colours.fading)
            {
                float il = l, ir = r;
                colours.other().tick (il, ir);
                colours.now().tick (wl, wr);
                colours.fade = std::min (colours.fade + pairFadeStep, 1.0f);
                wl = il + colours.fade * (wl - il);
                wr = ir + colours.fade * (wr - ir);
                colours.fading = colours.fade < 1.0f;
            }
            else
                colours.now().tick (wl, wr);
            l += driveLevel * (wl - l);
            r += driveLevel * (wr - r);
        }
        point (5, l, r);

        // 5.9 EQ: the older LOWCUT, the three bands with their tools, the older TILT.
        moveToward (lowCutLevel, detail::finite (parameters.knobs[20]) >= 0.02f ? 1.0f : 0.0f, gateStep);
        if (lowCutLevel > 0.0f)
        {
            const float hl2 = highPassL.step (l).high;
            const float hr2 = highPassR.step (r).high;
            l += lowCutLevel * (hl2 - l);
            r += lowCutLevel * (hr2 - r);
        }
        {
            const float bl = l, br = r;
            if (equalisers.fading)
            {
                float il = l, ir = r;
                equalisers.other().tick (il, ir);
                equalisers.now().tick (l, r);
                equalisers.fade = std::min (equalisers.fade + pairFadeStep, 1.0f);
                l = il + equalisers.fade * (l - il);
                r = ir + equalisers.fade * (r - ir);
                equalisers.fading = equalisers.fade < 1.0f;
            }
            else
                equalisers.now().tick (l, r);
            if (tools[0].active)
                tools[0].tick (bl, br, l, r);
        }
        if (secondEq.active)
        {
            const float bl = l, br = r;
            secondEq.tick (l, r);
            if (tools[1].active)
                tools[1].tick (bl, br, l, r);
        }
        if (thirdEq.active)
        {
            const float bl = l, br = r;
            thirdEq.tick (l, r);
            if (tools[2].active)
                tools[2].tick (bl, br, l, r);
        }
        if (blockEnd)
        {
            tiltLow = tiltLowTarget;
            tiltHigh = tiltHighTarget;
        }
        else
        {
            tiltLow += tiltLowStep;
            tiltHigh += tiltHighStep;
        }
        tiltState[0] = flushDenormal (tiltState[0] + (l - tiltState[0]) * tiltCoef);
        tiltState[1] = flushDenormal (tiltState[1] + (r - tiltState[1]) * tiltCoef);
        if (! (tiltLow == 1.0f && tiltHigh == 1.0f))
        {
            l = tiltLow * tiltState[0] + tiltHigh * (l - tiltState[0]);
            r = tiltLow * tiltState[1] + tiltHigh * (r - tiltState[1]);
        }
        point (6, l, r);

        // 5.10 WIDTH.
        if (! widthEngine.idle)
            widthEngine.run (l, r);
        point (7, l, r);

        // 5.11 LIMIT.
        if (limiter.amount > 0.0f || limiter.mix > 1e-5f)
            limiter.tick (l, r);
        point (8, l, r);

        // 5.12 OUT.
        if (blockEnd)
            outGain = outGainTarget;
        else
            outGain += outGainStep;
        l *= outGain;
        r *= outGain;
        point (9, l, r);

        // 5.13 DUCK.
        if (ducker.active)
        {
            l *= ducker.gain;
            r *= ducker.gain;
            ducker.gain += ducker.gainStep;
        }
        point (10, l, r);

        // 5.14 Nothing that is not finite leaves the stage.
        l = detail::finite (l);
        r = detail::finite (r);
        outL[i] = l;
        outR[i] = r;
        blockPeak = std::max ({ blockPeak, std::abs (l), std::abs (r) });
        outputPeak = std::max (outputPeak, blockPeak);
    }

    // 6, 7.
    lastBlockPeak = blockPeak;
    if (metering)
        publishLevels (sums, peaks, n);
    finishBlock();
}

void FinishStage::finishBlock() noexcept
{
    view = {};
    reductionDb = std::min (compressionDb + keyedDb, 0.0f);
    duckDb = std::min (duckLawDb, 0.0f);
}

void FinishStage::listen (std::uint32_t n) noexcept
{
    blockStartBeats = ducker.position;
    ducker.position += static_cast<double> (n) * ducker.beatsPerSample;
    silentSamples = addSaturated (silentSamples, n);
    lastBlockPeak = 0.0f;
    listenToKey (n);
    finishBlock();
}

void FinishStage::listenToKey (std::uint32_t n) noexcept
{
    // 1. Keep the track listened to ahead warm.
    if (listenSource != 0 && ! keyed)
    {
        if (! available (listenSource))
            listenSource = 0;
        else if (running)
        {
            for (std::uint32_t i = 0; i < n; ++i)
            {
                float l = 0.0f, r = 0.0f, xl = 0.0f, xr = 0.0f;
                readKey (listenSource, xl, xr);
                keyListener.tick (l, r, xl, xr);
                ++keyPosition;
            }
            keyPosition = 0;
        }
    }

    // 2. Keyed: the compressors keep hearing the key on silence.
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (! (running && keyed && available (keySource) && keySource == wantedKeySource))
            break;
        sampleInBlock = i;
        if (controlCounter == 0)
            updateControl();
        controlCounter = (controlCounter + 1) % kControlBlock;
        if (! (keyed && available (keySource)))
            break;
        keyFade = std::min (keyFade + keyFadeStep, 1.0f);
        float kl = 0.0f, kr = 0.0f;
        readKey (keySource, kl, kr);
        kl *= keyFade;
        kr *= keyFade;
        float hl = kl, hr = kr;
        if (handingOver)
        {
            hl = hr = 0.0f;
            if (wasKeyed)
                readKey (previousKeySource, hl, hr);
        }
        ++keyPosition;
        if (space && (parameters.spaceOn || ! space->idle))
        {
            float sl = 0.0f, sr = 0.0f;
            space->tick (sl, sr, kl, kr, true);
        }
        float l = 0.0f, r = 0.0f;
        tickCompressors (l, r, kl, kr, hl, hr);
    }

    // 3.
    view = {};
}

void FinishStage::publishLevels (const std::array<float, kMeterPoints>& powerSums,
                                 const std::array<float, kMeterPoints>& peaks, std::uint32_t n) noexcept
{
    const double m = std::max<std::uint32_t> (n, 1);
    const auto powerCoef = static_cast<float> (1.0 - std::exp (-m / (0.3 * sampleRate)));
    const auto peakFall = static_cast<float> (std::exp (-m / sampleRate));
    for (unsigned j = 0; j < kMeterPoints; ++j)
    {
        meanPower[j] += (powerSums[j] / static_cast<float> (m) - meanPower[j]) * powerCoef;
        peakHold[j] = std::max (peakHold[j] * peakFall, peaks[j]);
        rmsDb[j].store (std::max (10.0f * std::log10 (std::max (meanPower[j], 1e-18f)), -120.0f),
                        std::memory_order_relaxed);
        peakDb[j].store (std::max (20.0f * std::log10 (std::max (peakHold[j], 1e-9f)), -120.0f),
                         std::memory_order_relaxed);
    }
}

float FinishStage::equaliserDb (float hz, int channel) const noexcept
{
    const float f = detail::finite (hz);
    const BandMode other = channel == 1 ? BandMode::MID : BandMode::SIDE;
    float sum = 0.0f;
    if (parameters.bandTools[0].mode != other)
        sum += equalisers.now().responseDb (f);
    if (parameters.bandTools[1].mode != other)
        sum += SecondBand::responseDb (parameters.secondBand, f, sampleRate);
    if (parameters.bandTools[2].mode != other)
        sum += SecondBand::responseDb (parameters.thirdBand, f, sampleRate);

    const double h = std::max (f, 1.0f);
    const float lowCut = detail::finite (parameters.knobs[20]);
    if (lowCut >= 0.02f)
    {
        const double fc = std::max (cutFrequencyOf (lowCut), 1.0f);
        const double x = (h / fc) * (h / fc);
        sum += static_cast<float> (20.0 * std::log10 (std::max (x / std::sqrt ((1.0 - x) * (1.0 - x) + 2.0 * x), 1e-4)));
    }
    const double t = (std::clamp (detail::finite (parameters.knobs[21]), 0.0f, 1.0f) - 0.5) * 12.0;
    if (std::abs (t) > 0.01)
    {
        const double w = h / 900.0;
        const double lo = std::pow (10.0, -t / 40.0);
        const double hi = std::pow (10.0, t / 40.0);
        const double d = 1.0 + w * w;
        sum += static_cast<float> (20.0 * std::log10 (std::max (std::hypot (hi + (lo - hi) / d, -w * (lo - hi) / d), 1e-4)));
    }
    return sum;
}

void FinishStage::carryLevelFrom (const FinishStage& other) noexcept
{
    if (! running || ! other.running || &other == this)
        return;

    auto carry = [] (Dynamics& mine, const Dynamics& theirs)
    {
        if (mine.controls.keyed != theirs.controls.keyed)
            return;
        if (mine.model == theirs.model)
            mine.takeLevelStateFrom (theirs);
        else
            mine.seed (theirs.meterReductionDb);
        mine.takeMakeupFrom (theirs);
    };
    carry (compressors.now(), other.compressors.now());
    if (keyed && other.keyed)
    {
        carry (selfListener, other.selfListener);
        selfListenerControls.amount = -1.0f;
    }
    if (parameters.spaceOn && other.parameters.spaceOn && space && other.space)
        space->carryLevelFrom (*other.space);

    transientFast = other.transientFast;
    transientSlow = other.transientSlow;
    transientHistory = other.transientHistory;
    sustainShaper = other.sustainShaper;
    silentSamples = other.silentSamples;
    gainSection.carryFrom (other.gainSection);
}
} // namespace qv::fx::finish
