#include "fx/master/Chain.h"

#include "fx/master/MasterSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::master
{
namespace
{
// Anything louder than this (+120 dBFS) is broken input; keeping it finite
// keeps every detector's squares finite.
constexpr float kLargestInput = 1.0e6f;

// The meter rises to x (a peak) or falls to x (a gain reduction); the reader
// resets it to 0 between reads.
void rise (std::atomic<float>& meter, float x) noexcept
{
    if (x > meter.load (std::memory_order_relaxed))
        meter.store (x, std::memory_order_relaxed);
}

void fall (std::atomic<float>& meter, float x) noexcept
{
    if (x < meter.load (std::memory_order_relaxed))
        meter.store (x, std::memory_order_relaxed);
}

float peakOf (const float* x, unsigned count) noexcept
{
    float p = 0.0f;
    for (unsigned i = 0; i < count; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

LimitMode knownMode (LimitMode mode) noexcept { return mode == LimitMode::Punch ? LimitMode::Punch : LimitMode::Classic; }
} // namespace

Settings defaults() noexcept { return Settings {}; }

// ---------------------------------------------------------------------------

void ScopeRing::write (const float* left, const float* right, unsigned count) noexcept
{
    std::uint64_t w = written.load (std::memory_order_relaxed);
    for (unsigned start = 0; start < count; start += chunk)
    {
        const unsigned n = std::min (chunk, count - start);
        // A reader that sees any of these samples also sees the count published
        // before them, and so knows that they may be overwriting its copy.
        std::atomic_thread_fence (std::memory_order_release);
        for (unsigned i = 0; i < n; ++i)
            ring[(w + i) % size].store ((left[start + i] + right[start + i]) * 0.5f, std::memory_order_relaxed);
        w += n;
        written.store (w, std::memory_order_release);
    }
}

bool ScopeRing::read (float* out, unsigned count) const noexcept
{
    if (count > maxRead)
        return false;
    const std::uint64_t w = written.load (std::memory_order_acquire);
    if (w < count)
        return false;
    for (unsigned j = 0; j < count; ++j)
        out[j] = ring[(w - count + j) % size].load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    const std::uint64_t now = written.load (std::memory_order_relaxed);
    return now - w + chunk <= size - count;
}

MeterReadings Meters::drain() noexcept
{
    MeterReadings r;
    r.inPeakL = inPeakL.exchange (0.0f);
    r.inPeakR = inPeakR.exchange (0.0f);
    r.outPeakL = outPeakL.exchange (0.0f);
    r.outPeakR = outPeakR.exchange (0.0f);
    r.compGrDb = compGrDb.exchange (0.0f);
    r.limitGrDb = limitGrDb.exchange (0.0f);
    r.clipGrDb = clipGrDb.exchange (0.0f);
    return r;
}

// ---------------------------------------------------------------------------

Chain::Chain() noexcept
{
    prepare (48000.0, 0);
}

void Chain::prepare (double rate, unsigned /*maxBlock: every stage takes blocks of any length*/) noexcept
{
    sampleRate = detail::safeRate (rate);
    gainGlide = static_cast<float> (detail::onePole (0.02, sampleRate));
    eq.prepare (sampleRate);
    comp.prepare (sampleRate);
    image.prepare (sampleRate);
    clipper.prepare (sampleRate);
    classic.prepare (sampleRate);
    punch.prepare (sampleRate);
    set (settings);
    reset();
}

void Chain::set (const Settings& s) noexcept
{
    settings = s;
    settings.inputGain = std::clamp (detail::finite (s.inputGain), 0.0f, 16.0f);
    settings.limit.mode = knownMode (s.limit.mode);
    eq.set (settings.eq);
    comp.set (settings.comp);
    image.set ({ settings.imageWidth, settings.imageMonoHz });
    clipper.set (settings.clip, settings.limit.ceilingDb);
    setLimit();
}

void Chain::reset() noexcept
{
    gainNow = settings.inputGain;
    eq.reset();
    eq.set (settings.eq);
    comp.reset();
    comp.set (settings.comp);
    image.set ({ settings.imageWidth, settings.imageMonoHz });
    image.reset();
    clipper.set (settings.clip, settings.limit.ceilingDb);
    clipper.reset();
    limitMode = limitNext = settings.limit.mode;
    switchDelay = fadeLeft = 0;
    setLimit();
    classic.reset();
    punch.reset();
}

void Chain::setLimit() noexcept
{
    const LimitSettings& limit = settings.limit;
    classic.set (limit);
    punch.set (limit.on, limit.ceilingDb, limit.releaseMs, limit.autoRelease);

    if (limitMode == limitNext && limit.mode != limitNext)
    {
        if (limit.mode == LimitMode::Punch)
            punch.reset();
        else
            classic.reset();
        limitNext = limit.mode;
        if (limit.on)
        {
            // Heard 100 ms later as a 20 ms crossfade, both limiters running
            // on the same material meanwhile.
            fadeLength = static_cast<std::uint32_t> (std::max (1.0, std::floor (0.02 * sampleRate)));
            switchDelay = static_cast<std::uint32_t> (std::max (1.0, std::floor (0.1 * sampleRate)));
            fadeLeft = 0;
        }
        else
        {
            limitMode = limit.mode;
        }
    }
    else if (limitMode != limitNext && switchDelay != 0 && limit.mode == limitMode)
    {
        // Changed back before anything was heard: cancel.
        limitNext = limitMode;
        switchDelay = 0;
    }
}

void Chain::runLimit (LimitMode mode, float* left, float* right, unsigned count) noexcept
{
    if (mode == LimitMode::Punch)
        punch.process (left, right, count);
    else
        classic.process (left, right, count);
}

void Chain::processLimit (float* left, float* right, unsigned count) noexcept
{
    unsigned done = 0;
    while (done < count)
    {
        if (limitMode == limitNext)
        {
            runLimit (limitMode, left + done, right + done, count - done);
            return;
        }

        const unsigned n = std::min (count - done, static_cast<unsigned> (scratchL.size()));
        float* l = left + done;
        float* r = right + done;
        std::copy (l, l + n, scratchL.begin());
        std::copy (r, r + n, scratchR.begin());
        runLimit (limitMode, l, r, n);
        runLimit (limitNext, scratchL.data(), scratchR.data(), n);

        for (unsigned i = 0; i < n; ++i)
        {
            if (switchDelay > 0)
            {
                if (--switchDelay == 0)
                    fadeLeft = fadeLength;
                continue; // the old limiter's output stays
            }
            const float g = 1.0f - static_cast<float> (fadeLeft) / static_cast<float> (fadeLength);
            const float m = detail::smoothstep (g);
            l[i] += (scratchL[i] - l[i]) * m;
            r[i] += (scratchR[i] - r[i]) * m;
            if (fadeLeft > 0)
                --fadeLeft;
        }
        done += n;

        if (switchDelay == 0 && fadeLeft == 0)
        {
            limitMode = limitNext;
            setLimit();
        }
    }
}

bool Chain::bypassed() const noexcept
{
    if (gainNow != 1.0f || settings.inputGain != 1.0f)
        return false;
    if (! eq.idle() || ! eqNeutral (settings.eq))
        return false;
    if (! comp.silent() || ! image.idle)
        return false;
    if (clipper.fade > 0.0f || clipper.fadeTarget > 0.0f)
        return false;
    if (limitMode != limitNext)
        return false;
    return limitMode == LimitMode::Punch ? punch.silent() : classic.silent();
}

void Chain::process (float* left, float* right, unsigned count) noexcept
{
    if (count == 0)
        return;

    // Samples that are not finite become silence.
    for (unsigned i = 0; i < count; ++i)
    {
        left[i] = std::isfinite (left[i]) ? std::clamp (left[i], -kLargestInput, kLargestInput) : 0.0f;
        right[i] = std::isfinite (right[i]) ? std::clamp (right[i], -kLargestInput, kLargestInput) : 0.0f;
    }

    rise (meters.inPeakL, peakOf (left, count));
    rise (meters.inPeakR, peakOf (right, count));
    const bool scope = scopeOn.load (std::memory_order_relaxed);
    if (scope)
        scopeIn.write (left, right, count);

    const float target = settings.inputGain;
    if (! (gainNow == 1.0f && gainNow == target))
    {
        for (unsigned i = 0; i < count; ++i)
        {
            gainNow += (target - gainNow) * gainGlide;
            if (std::abs (target - gainNow) < 1e-6f)
                gainNow = target;
            left[i] *= gainNow;
            right[i] *= gainNow;
        }
    }

    eq.process (left, right, count);
    comp.process (left, right, count);
    image.process (left, right, count);
    clipper.process (left, right, count);
    processLimit (left, right, count);

    rise (meters.outPeakL, peakOf (left, count));
    rise (meters.outPeakR, peakOf (right, count));
    fall (meters.compGrDb, comp.silent() ? 0.0f : comp.grDb);
    if (limitMode == LimitMode::Punch)
        fall (meters.limitGrDb, punch.silent() ? 0.0f : punch.totalDb);
    else
        fall (meters.limitGrDb, classic.silent() ? 0.0f : classic.appliedDb);
    fall (meters.clipGrDb, clipper.meter());

    if (scope)
        scopeOut.write (left, right, count);
}
} // namespace qv::fx::master
