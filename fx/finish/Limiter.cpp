#include "fx/finish/Limiter.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
void Limiter::applyAmountLaw (float newAmount) noexcept
{
    amount = detail::clamp01 (newAmount);
    // Nothing happens to drive and release below 0.15.
    const float t = std::clamp ((amount - 0.15f) / 0.85f, 0.0f, 1.0f);
    const float driveDb = 14.0f * t * t * (3.0f - 2.0f * t);
    drive = std::pow (10.0f, driveDb / 20.0f);
    // The output comes down by 55 % of the drive, so the limiter gets louder.
    makeUp = std::pow (10.0f, -0.55f * driveDb / 20.0f);
    const double releaseSeconds = (200.0 - 140.0 * t) / 1000.0;
    releaseCoeff = static_cast<float> (1.0 - std::exp (-1.0 / std::max (releaseSeconds * sampleRate, 1e-6)));
}

void Limiter::setAmount (float newAmount) noexcept { applyAmountLaw (newAmount); }

void Limiter::clearState() noexcept
{
    delayLeft.fill (0.0f);
    delayRight.fill (0.0f);
    need.fill (1.0f);
    box.fill (1.0f);
    boxSum = static_cast<double> (lookAhead + 1);
    envelope = 1.0f;
    holdCount = 0;
    boxIndex = 0;
    windowHead = windowCount = 0;
    sampleCount = 0;
}

void Limiter::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    mixStep = 1.0f / (0.02f * sampleRate);
    lookAhead = static_cast<std::uint32_t> (std::clamp (std::lround (0.001 * sampleRate), 1l, 255l));
    holdSamples = static_cast<std::uint32_t> (std::lround (0.02 * sampleRate));
    clearState();
    applyAmountLaw (amount);
    mix = amount > 0.0f ? 1.0f : 0.0f;
    clearedAtRest = false;
    wait = 0;
    reductionDb = 0.0f;
}

void Limiter::reset() noexcept
{
    clearState();
    mix = amount > 0.0f ? 1.0f : 0.0f;
    clearedAtRest = false;
    wait = 0;
    reductionDb = 0.0f;
}

float Limiter::tick (float& left, float& right) noexcept
{
    const std::uint32_t L = lookAhead;

    // 1. Mix. Coming back from rest, the look-ahead line fills first while the
    //    input passes untouched.
    if (wait != 0)
    {
        --wait;
    }
    else if (mix == 0.0f && ! clearedAtRest)
    {
        clearState();
        reductionDb = 0.0f;
        wait = L;
        clearedAtRest = true;
    }
    else
    {
        if (amount > 0.0f)
            mix = std::min (mix + mixStep, 1.0f);
        else if (mix > 0.0f)
        {
            mix = std::max (mix - mixStep, 0.0f);
            if (mix == 0.0f)
                clearedAtRest = false;
        }
    }

    // 2. The gain this sample needs.
    const float dl = left * drive;
    const float dr = right * drive;
    const float p = std::max (std::abs (dl), std::abs (dr));
    const std::uint64_t n = sampleCount;
    const float needed = p > 0.98f ? 0.98f / p : 1.0f;
    need[n % ringSize] = needed;

    // 3. Sliding minimum over the last L + 1 needs (a monotonic queue). The
    //    position that falls out of the window goes first, so the queue never
    //    holds more than L + 1 entries.
    if (n >= L + 1 && windowCount > 0 && window[windowHead] == (n - (L + 1)) % ringSize)
    {
        windowHead = (windowHead + 1) % ringSize;
        --windowCount;
    }
    while (windowCount > 0 && needed <= need[window[(windowHead + windowCount - 1) % ringSize]])
        --windowCount;
    window[(windowHead + windowCount) % ringSize] = static_cast<std::uint32_t> (n % ringSize);
    ++windowCount;
    const float minimum = need[window[windowHead]];

    // 4. Envelope: attack at once, hold, release.
    if (minimum <= envelope)
    {
        envelope = minimum;
        holdCount = static_cast<std::int32_t> (holdSamples);
    }
    else if (minimum < 1.0f && minimum <= 1.02f * envelope)
    {
        holdCount = static_cast<std::int32_t> (holdSamples); // a near-equal peak keeps the hold alive
    }
    else
    {
        if (holdCount != 0)
            --holdCount;
        if (holdCount == 0)
            envelope = std::min (envelope + (1.0f - envelope) * releaseCoeff, minimum);
    }

    // 5. Box smoothing over L + 1 samples: the gain reaches the window minimum
    //    just as the loudest sample leaves the delay.
    boxSum += static_cast<double> (envelope) - box[boxIndex];
    box[boxIndex] = envelope;
    boxIndex = (boxIndex + 1) % (L + 1);
    const double sum = boxSum;
    if ((n & 0xFFFu) == 0)
    {
        // Re-sum exactly now and then so the running sum never drifts.
        double exact = 0.0;
        for (std::uint32_t i = 0; i <= L; ++i)
            exact += box[i];
        boxSum = exact;
    }

    // 6. Delay.
    const float delayedLeft = delayLeft[(n - L) % ringSize];
    const float delayedRight = delayRight[(n - L) % ringSize];
    delayLeft[n % ringSize] = dl;
    delayRight[n % ringSize] = dr;
    sampleCount = n + 1;

    // 7. Never above 0.98 before the make-up.
    float gain = static_cast<float> (sum / (L + 1));
    const float q = std::max (std::abs (delayedLeft), std::abs (delayedRight));
    if (gain * q > 0.98f)
        gain = 0.98f / q;

    // 8. The untouched part of the crossfade is the input as it came.
    left += (delayedLeft * gain * makeUp - left) * mix;
    right += (delayedRight * gain * makeUp - right) * mix;

    // 9.
    reductionDb = 20.0f * std::log10 (std::max (gain, 1e-9f));
    return reductionDb;
}
} // namespace qv::fx::finish
