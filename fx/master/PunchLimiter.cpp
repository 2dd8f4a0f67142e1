#include "fx/master/PunchLimiter.h"

#include "fx/master/MasterSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::master
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

float levelDb (float x) noexcept { return 20.0f * std::log10 (std::max (x, 1e-9f)); }

float releasePerSample (float releaseMs, double fs) noexcept
{
    const double seconds = std::clamp (0.001 * static_cast<double> (detail::finite (releaseMs)), 0.005, 2.0);
    return static_cast<float> (6.0 / (seconds * fs));
}

float clampCeiling (float db) noexcept { return std::clamp (detail::finite (db), -24.0f, 0.0f); }

unsigned ringCount (double blocks, unsigned least, unsigned most) noexcept
{
    return static_cast<unsigned> (std::clamp (std::round (blocks), static_cast<double> (least), static_cast<double> (most)));
}

// Ends a window block: its peak enters the ring.
void pushPeak (float* ring, unsigned count, unsigned& index, float peak) noexcept
{
    ring[index] = peak;
    index = (index + 1) % count;
}
} // namespace

void PunchLimiter::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const double fs = sampleRate;
    fadeStep = static_cast<float> (1.0 / (0.02 * fs));
    ceilingGlide = detail::onePole (0.08, fs);
    attackCoef = static_cast<float> (detail::onePole (0.001, fs));
    horizon = static_cast<float> (0.004 * fs);
    peakRelease = static_cast<float> (6.0 / (0.001 * fs));
    blendFall = static_cast<float> (detail::onePole (1.0, fs));
    blendRise = static_cast<float> (detail::onePole (0.25, fs));

    // Second-order Butterworth low-pass at 500 Hz for the bass detector.
    const double w0 = 2.0 * kPi * std::min (0.4 * fs, 500.0) / fs;
    const double alpha = std::sin (w0) / (2.0 * (1.0 / std::sqrt (2.0)));
    const double cw = std::cos (w0);
    lowB0 = lowB2 = static_cast<float> ((1.0 - cw) / 2.0 / (1.0 + alpha));
    lowB1 = static_cast<float> ((1.0 - cw) / (1.0 + alpha));
    lowA1 = static_cast<float> (-2.0 * cw / (1.0 + alpha));
    lowA2 = static_cast<float> ((1.0 - alpha) / (1.0 + alpha));

    const unsigned r = fs > 100000.0 ? 4u : (fs > 50000.0 ? 2u : 1u);
    blockCount = static_cast<unsigned> (std::clamp (std::ceil (0.05 * fs / 128.0), 1.0, 64.0));
    shortLength = 8 * r;
    shortCount = ringCount (0.0005 * fs / (8.0 * r), 1, 16);
    mediumLength = 128 * r;
    mediumCount = ringCount (0.02 * fs / (128.0 * r), 2, 16);
    taps = g_truePeakTaps;

    set (on, ceilingDb, releaseMs, autoRelease);
    reset();
}

void PunchLimiter::set (bool isOn, float ceiling, float release, bool autoRel) noexcept
{
    on = isOn;
    ceilingDb = detail::finite (ceiling);
    releaseMs = detail::finite (release);
    autoRelease = autoRel;
    releaseRate = releasePerSample (releaseMs, sampleRate);
    autoReleaseRate = 0.5f * releaseRate;
    fadeTarget = on ? 1.0f : 0.0f;
}

void PunchLimiter::clearState() noexcept
{
    bodyDb = peakDb = totalDb = 0.0f;
    blend = 0.0f;
    lowState.fill (0.0f);
    bodyPeaks.fill (0.0f);
    truePeaks.fill (0.0f);
    ringIndex = blockPos = 0;
    bodyBlock = bodyWindow = truePeakBlock = truePeakWindow = 0.0f;
    shortPeaks.fill (0.0f);
    shortIndex = shortPos = 0;
    shortBlock = shortWindow = 0.0f;
    mediumPeaks.fill (0.0f);
    mediumIndex = mediumPos = 0;
    mediumBlock = sustainFloor = lowBlock = bassPeak = 0.0f;
    histL.fill (0.0f);
    histR.fill (0.0f);
    lowHistL.fill (0.0f);
    lowHistR.fill (0.0f);
}

void PunchLimiter::reset() noexcept
{
    fade = fadeTarget;
    clearState();
    ceilingNow = clampCeiling (ceilingDb);
    ceilingState = ceilingNow;
    ceilingChanged();
}

void PunchLimiter::ceilingChanged() noexcept
{
    ceilingLin = detail::dbToGain (ceilingNow);
    bodyThreshold = detail::dbToGain (ceilingNow - 1.0f);
    peakThreshold = detail::dbToGain (ceilingNow - 0.4f);
}

float PunchLimiter::detect (const PeakHistory& hist, float x) const noexcept { return truePeakOf (taps, hist, x); }

float PunchLimiter::predict (const PeakHistory& hist, float x) const noexcept { return predictedPeakOf (hist, x, horizon); }

void PunchLimiter::process (float* left, float* right, unsigned count) noexcept
{
    const float c = clampCeiling (ceilingDb);

    for (unsigned n = 0; n < count; ++n)
    {
        if (ceilingNow != c)
        {
            ceilingState += (c - ceilingState) * ceilingGlide;
            if (std::abs (c - ceilingState) < 1e-7)
                ceilingState = c;
            ceilingNow = static_cast<float> (ceilingState);
            ceilingChanged();
        }

        const float xl = left[n];
        const float xr = right[n];
        const float pl = predict (histL, xl);
        const float pr = predict (histR, xr);
        const float tp = std::max (detect (histL, xl), detect (histR, xr));
        pushHistory (histL, xl);
        pushHistory (histR, xr);

        // Low band.
        const float lL = lowB0 * xl + lowState[0];
        lowState[0] = detail::flush (lowB1 * xl - lowA1 * lL + lowState[1]);
        lowState[1] = detail::flush (lowB2 * xl - lowA2 * lL);
        const float lR = lowB0 * xr + lowState[2];
        lowState[2] = detail::flush (lowB1 * xr - lowA1 * lR + lowState[3]);
        lowState[3] = detail::flush (lowB2 * xr - lowA2 * lR);

        // Short window (the peak stage's hold).
        shortBlock = std::max (shortBlock, tp);
        if (++shortPos >= shortLength)
        {
            pushPeak (shortPeaks.data(), shortCount, shortIndex, shortBlock);
            shortBlock = 0.0f;
            shortWindow = *std::max_element (shortPeaks.begin(), shortPeaks.begin() + shortCount);
            shortPos = 0;
        }

        const float qL = predict (lowHistL, lL);
        const float qR = predict (lowHistR, lR);
        pushHistory (lowHistL, lL);
        pushHistory (lowHistR, lR);
        const float low = std::max ({ qL, qR, std::abs (lL), std::abs (lR) });

        // Medium window: the bass peak and the sustain floor.
        mediumBlock = std::max (mediumBlock, tp);
        lowBlock = std::max (lowBlock, low);
        if (++mediumPos >= mediumLength)
        {
            bassPeak = lowBlock >= 0.944f * mediumBlock ? mediumBlock : 0.0f;
            lowBlock = 0.0f;
            pushPeak (mediumPeaks.data(), mediumCount, mediumIndex, mediumBlock);
            mediumBlock = 0.0f;
            sustainFloor = *std::min_element (mediumPeaks.begin(), mediumPeaks.begin() + mediumCount);
            mediumPos = 0;
        }

        truePeakBlock = std::max (truePeakBlock, tp);
        const float now = std::max ({ pl, pr, tp });

        // The sustained or bass level, never above the recent peak.
        const float body = std::min (std::max ({ bassPeak, sustainFloor, low }), std::max ({ truePeakBlock, truePeakWindow, now }));
        bodyBlock = std::max (bodyBlock, body);

        // Long window.
        if (blockPos == 127)
        {
            bodyPeaks[ringIndex] = bodyBlock;
            truePeaks[ringIndex] = truePeakBlock;
            ringIndex = (ringIndex + 1) % blockCount;
            bodyBlock = truePeakBlock = 0.0f;
            bodyWindow = *std::max_element (bodyPeaks.begin(), bodyPeaks.begin() + blockCount);
            truePeakWindow = *std::max_element (truePeaks.begin(), truePeaks.begin() + blockCount);
            blockPos = 0;
        }
        else
        {
            ++blockPos;
        }
        const float held = std::max (bodyBlock, bodyWindow);

        // Body stage.
        const float bodyCentre = ceilingNow - 0.5f;
        if (held > bodyThreshold || bodyDb < 0.0f)
        {
            const float instant = body > bodyThreshold ? knee1 (levelDb (body) - bodyCentre) : 0.0f;
            if (instant < bodyDb)
            {
                bodyDb += (instant - bodyDb) * attackCoef;
            }
            else
            {
                const float release = held > bodyThreshold ? knee1 (levelDb (held) - bodyCentre) : 0.0f;
                if (release > bodyDb)
                {
                    const float rate = autoRelease ? releaseRate + (autoReleaseRate - releaseRate) * blend : releaseRate;
                    bodyDb = std::min (bodyDb + rate, release);
                    if (bodyDb > -1e-5f)
                        bodyDb = 0.0f;
                }
            }
        }

        // Peak stage: only what the body stage does not already take.
        const float peakCentre = ceilingNow - 0.2f;
        const float sp = std::max (shortBlock, shortWindow);
        if (sp > peakThreshold || peakDb < 0.0f)
        {
            const float instant = tp > peakThreshold ? std::min (knee2 (levelDb (tp) - peakCentre) - bodyDb, 0.0f) : 0.0f;
            if (instant < peakDb)
            {
                peakDb += (instant - peakDb) * attackCoef;
            }
            else
            {
                const float release = sp > peakThreshold ? std::min (knee2 (levelDb (sp) - peakCentre) - bodyDb, 0.0f) : 0.0f;
                if (peakDb < release)
                {
                    peakDb = std::min (peakDb + peakRelease, release);
                    if (peakDb > -1e-5f)
                        peakDb = 0.0f;
                }
            }
        }

        float total = bodyDb + peakDb;
        if (totalDb > total)
            total = totalDb + (total - totalDb) * attackCoef;
        totalDb = total;

        // Safety: this sample's true peak lands at the ceiling at most.
        if (tp > ceilingLin)
        {
            const float need = ceilingNow - levelDb (tp);
            if (total > need)
            {
                totalDb = need;
                peakDb = std::min (need - bodyDb, peakDb);
                total = need;
            }
        }

        if (autoRelease)
        {
            const float want = bodyDb < -0.5f ? 1.0f : 0.0f;
            blend = detail::flush (blend + (want - blend) * (want > blend ? blendRise : blendFall));
        }

        detail::stepToward (fade, fadeTarget, fadeStep);
        if (fade <= 0.0f)
            continue;
        const float g = detail::dbToGain (total);
        if (fade >= 1.0f)
        {
            left[n] = std::clamp (xl * g, -ceilingLin, ceilingLin);
            right[n] = std::clamp (xr * g, -ceilingLin, ceilingLin);
        }
        else
        {
            const float faded = 1.0f + (g - 1.0f) * detail::smoothstep (fade);
            left[n] = xl * faded;
            right[n] = xr * faded;
        }
    }
}
} // namespace qv::fx::master
