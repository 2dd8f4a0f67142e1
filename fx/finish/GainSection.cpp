#include "fx/finish/GainSection.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
float controlRate (double seconds, double fs) noexcept
{
    return static_cast<float> (1.0 - std::exp (-8.0 / (seconds * fs)));
}
} // namespace

void GainSection::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    const double fs = sampleRate;
    slowCoeff = static_cast<float> (1.0 - std::exp (-1.0 / std::max (0.4 * fs, 1e-6)));
    fastCoeff = static_cast<float> (1.0 - std::exp (-1.0 / std::max (0.03 * fs, 1e-6)));
    peakDecay = static_cast<float> (std::exp (-1.0 / (0.06 * fs)));
    controlCoeff = controlRate (0.006, fs);
    upwardCoeff = controlRate (0.005, fs);
    ceilingAttack = controlRate (0.003, fs);
    ceilingRelease = controlRate (0.08, fs);
    reset();
}

void GainSection::goQuiet() noexcept
{
    levelDb = -120.0f;
    totalDb = autoDbShown = upwardDbShown = ceilingDbShown = 0.0f;
    shown = false;
}

void GainSection::reset() noexcept
{
    active = primed = false;
    slowMeanSquare = fastMeanSquare = peak = 0.0f;
    smoothed = { 0.0f, 0.0f, 0.0f, 1.0f };
    smoothing1 = { 0.0f, 0.0f, 0.0f, 1.0f };
    autoDb = upwardDb = ceilingCut = 0.0f;
    gain = 1.0f;
    gainStep = 0.0f;
    mixNow = 1.0f;
    mixStep = 0.0f;
    goQuiet();
}

void GainSection::carryFrom (const GainSection& other) noexcept
{
    if (! other.primed)
        return;
    slowMeanSquare = other.slowMeanSquare;
    fastMeanSquare = other.fastMeanSquare;
    peak = other.peak;
    autoDb = other.autoDb;
}

void GainSection::control (const GainControls& given, std::uint32_t samples) noexcept
{
    GainControls c = given;
    for (float* v : { &c.inDb, &c.autoAmount, &c.targetDb, &c.speedSeconds, &c.upward, &c.floorDb, &c.ceilingDb,
                      &c.mix })
        *v = detail::finite (*v);
    c.autoAmount = std::clamp (c.autoAmount, 0.0f, 1.0f);
    c.upward = std::clamp (c.upward, -1.0f, 1.0f);
    c.mix = std::clamp (c.mix, 0.0f, 1.0f);
    const auto n = static_cast<float> (std::max<std::uint32_t> (samples, 1));

    // 1.
    if (! active)
    {
        if (c.inDb == 0.0f && c.autoAmount == 0.0f && c.upward == 0.0f)
        {
            goQuiet();
            return;
        }
        active = primed = true;
        gain = 1.0f;
        mixNow = smoothing1[3] = smoothed[3] = c.mix;
    }

    // 2. Two one-pole stages each, landing together on the control.
    const std::array<float, 4> wanted { c.inDb, c.autoAmount, c.upward, c.mix };
    for (std::size_t i = 0; i < 4; ++i)
    {
        smoothing1[i] += (wanted[i] - smoothing1[i]) * controlCoeff;
        smoothed[i] += (smoothing1[i] - smoothed[i]) * controlCoeff;
        if (std::abs (smoothing1[i] - wanted[i]) < 1e-5f && std::abs (smoothed[i] - wanted[i]) < 1e-5f)
            smoothing1[i] = smoothed[i] = wanted[i];
    }
    const float A = smoothed[0], F = smoothed[1], K = smoothed[2], M = smoothed[3];

    // 3. Levels; the slow detector's time follows the speed.
    const float S = 10.0f * std::log10 (std::max (slowMeanSquare, 1e-18f));
    const float W = 10.0f * std::log10 (std::max (fastMeanSquare, 1e-18f));
    slowCoeff = static_cast<float> (
        1.0 - std::exp (-1.0 / std::max (std::clamp (0.25 * c.speedSeconds, 0.03, 0.4) * sampleRate, 1e-6)));

    // 4. The automatic gain moves only above the floor and outside onsets.
    if (S > c.floorDb && W > c.floorDb && W < S + 10.0f)
    {
        const float aim = std::clamp (c.targetDb - (S + A), -12.0f, 30.0f);
        const auto k = static_cast<float> (1.0 - std::exp (-8.0 / (sampleRate * std::max (c.speedSeconds, 0.01f))));
        autoDb += (aim - autoDb) * k;
    }
    const float a = autoDb * F;

    // 5. Upward or downward under the knee.
    const float d = std::max ((c.targetDb - 4.0f) - (W + A + a), 0.0f);
    float aim = 0.0f;
    if (K > 0.0f)
    {
        const float s = std::clamp ((W - c.floorDb) / 6.0f, 0.0f, 1.0f);
        aim = std::min ((1.0f - 1.0f / (3.0f * K + 1.0f)) * d, 24.0f) * s * s * (3.0f - 2.0f * s);
    }
    else if (K < 0.0f)
        aim = std::max (2.0f * K * d, -60.0f);
    upwardDb += (aim - upwardDb) * upwardCoeff;
    if (K == 0.0f && std::abs (upwardDb) < 1e-4f)
        upwardDb = 0.0f;

    // 6. The ceiling.
    const float added = upwardDb + a + A;
    const float peakDb = 20.0f * std::log10 (std::max (peak, 1e-9f));
    const float headroom = std::max (c.ceilingDb - peakDb, 0.0f);
    const float over = std::max (std::max (added, 0.0f) - headroom, 0.0f);
    ceilingCut += (-over - ceilingCut) * (ceilingCut > -over ? ceilingAttack : ceilingRelease);
    if (over == 0.0f && std::abs (ceilingCut) < 1e-4f)
        ceilingCut = 0.0f;

    // 7. Never more taken back than was added.
    const float total = added + std::max (-std::max (added, 0.0f), ceilingCut);

    // 8.
    const float endGain = std::pow (10.0f, total / 20.0f);
    gainStep = (endGain - gain) / n;
    mixStep = (M - mixNow) / n;

    // 9.
    levelDb = S;
    totalDb = total;
    autoDbShown = a;
    upwardDbShown = upwardDb;
    ceilingDbShown = ceilingCut;
    shown = true;

    // 10.
    if (A == 0.0f && F == 0.0f && K == 0.0f && smoothing1[0] == 0.0f && smoothing1[1] == 0.0f && smoothing1[2] == 0.0f
        && c.inDb == 0.0f && c.autoAmount == 0.0f && c.upward == 0.0f && upwardDb == 0.0f && ceilingCut == 0.0f
        && std::abs (gain - 1.0f) < 1e-6f && std::abs (endGain - 1.0f) < 1e-6f)
    {
        active = false;
        gain = 1.0f;
        gainStep = mixStep = 0.0f;
        goQuiet();
    }
}

void GainSection::sampleStep (float& left, float& right) noexcept
{
    const float p = (left * left + right * right) * 0.5f;
    const float k = std::max (std::abs (left), std::abs (right));
    slowMeanSquare = flushDenormal (slowMeanSquare + (p - slowMeanSquare) * slowCoeff);
    fastMeanSquare = flushDenormal (fastMeanSquare + (p - fastMeanSquare) * fastCoeff);
    peak = k > peak ? k : flushDenormal (peak * peakDecay);
    if (active)
    {
        const float g = mixNow * gain + (1.0f - mixNow);
        left *= g;
        right *= g;
        gain += gainStep;
        mixNow += mixStep;
    }
}
} // namespace qv::fx::finish
