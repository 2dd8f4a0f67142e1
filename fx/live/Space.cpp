#include "fx/live/Space.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::live
{
namespace
{
constexpr double kPi = 3.141592653589793;

float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
float flush (float x) noexcept { return std::abs (x) < 1e-20f ? 0.0f : x; }
} // namespace

float Space::bandHz (unsigned band) noexcept
{
    const auto i = static_cast<double> (std::min (band, kBands - 1));
    return static_cast<float> (40.0 * std::pow (400.0, i / 23.0));
}

float Space::attackMsOf (float knob) noexcept
{
    return 0.5f * std::pow (200.0f, std::clamp (finite (knob), 0.0f, 1.0f));
}

float Space::releaseMsOf (float knob, bool automatic) noexcept
{
    if (automatic)
        return 250.0f;
    return 20.0f * std::pow (50.0f, std::clamp (finite (knob), 0.0f, 1.0f));
}

void Space::prepare (double sampleRate)
{
    rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    size = rate <= 70000.0 ? 1024u : rate <= 140000.0 ? 2048u : 4096u;
    hop = size / 4;

    window.assign (size, 0.0f);
    for (std::uint32_t n = 0; n < size; ++n)
        window[n] = static_cast<float> (std::sqrt (0.5 - 0.5 * std::cos (2.0 * kPi * n / size)));
    keyRing.assign (size, 0.0f);
    ownRing.assign (size, 0.0f);
    re.assign (size, 0.0f);
    im.assign (size, 0.0f);
    cosTable.assign (size / 2, 0.0f);
    sinTable.assign (size / 2, 0.0f);
    for (std::uint32_t k = 0; k < size / 2; ++k)
    {
        cosTable[k] = static_cast<float> (std::cos (2.0 * kPi * k / size));
        sinTable[k] = static_cast<float> (std::sin (2.0 * kPi * k / size));
    }
    reversed.assign (size, 0);
    unsigned bits = 0;
    while ((1u << bits) < size)
        ++bits;
    for (std::uint32_t i = 0; i < size; ++i)
    {
        std::uint32_t r = 0;
        for (unsigned b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        reversed[i] = r;
    }

    const double binWidth = rate / size;
    for (unsigned i = 0; i < kBands; ++i)
    {
        Band& band = bands[i];
        const double f = bandHz (i);
        band.g = static_cast<float> (std::tan (kPi * std::min (0.45 * rate, f) / rate));
        band.k = 0.3846154f;
        band.a1 = 1.0f / (1.0f + band.g * (band.g + band.k));
        band.a2 = band.g * band.a1;
        band.a3 = band.g * band.a2;
        const double below = i == 0 ? f / 1.4 : bandHz (i - 1);
        const double above = i == kBands - 1 ? f * 1.4 : bandHz (i + 1);
        band.lowBin = std::min (size / 2, static_cast<std::uint32_t> (std::floor (below / binWidth)));
        band.highBin = std::min (size / 2, std::max (band.lowBin + 1, static_cast<std::uint32_t> (std::ceil (above / binWidth))));
        band.centreBin = static_cast<float> (f / binWidth);
    }
    reset();
}

void Space::reset() noexcept
{
    std::fill (keyRing.begin(), keyRing.end(), 0.0f);
    std::fill (ownRing.begin(), ownRing.end(), 0.0f);
    ringPosition = hopCount = 0;
    silentCount = size;
    keyLevel.fill (0.0f);
    ownLevel.fill (0.0f);
    rampStep.fill (0.0f);
    gain.fill (1.0f);
    rampValue.fill (1.0f);
    rampTarget.fill (1.0f);
    for (auto& band : bands)
        band.state.fill (0.0f);
    idle = true;
    keyed = false;
    reductionDb = 0.0f;
}

void Space::carryLevelFrom (const Space& other) noexcept
{
    if (other.rate != rate || other.size != size)
        return;
    keyLevel = other.keyLevel;
    ownLevel = other.ownLevel;
    gain = other.gain;
    rampValue = other.rampValue;
    rampTarget = other.rampTarget;
    rampStep = other.rampStep;
    idle = other.idle;
    reductionDb = other.reductionDb;
}

void Space::fallIdle() noexcept
{
    idle = true;
    std::fill (keyRing.begin(), keyRing.end(), 0.0f);
    std::fill (ownRing.begin(), ownRing.end(), 0.0f);
    ringPosition = hopCount = 0;
    silentCount = size;
    keyLevel.fill (0.0f);
    ownLevel.fill (0.0f);
    gain.fill (1.0f);
}

void Space::tick (float& left, float& right, float keyLeft, float keyRight, bool isKeyed) noexcept
{
    if (size == 0 || (idle && (! isKeyed || depth <= 0.0f)))
        return;

    keyed = isKeyed;
    feed (isKeyed ? (finite (keyLeft) + finite (keyRight)) * 0.5f : 0.0f, (finite (left) + finite (right)) * 0.5f);

    bool processed = false;
    for (unsigned i = 0; i < kBands; ++i)
    {
        float& value = rampValue[i];
        float& step = rampStep[i];
        const float target = rampTarget[i];
        value += step;
        if (step != 0.0f && (step > 0.0f ? value >= target : value <= target))
        {
            value = target;
            step = 0.0f;
        }

        Band& band = bands[i];
        if (value >= 1.0f && target >= 1.0f)
        {
            band.state.fill (0.0f);
            continue;
        }
        processed = true;
        const float amount = band.k * (value - 1.0f);
        auto filter = [&band, amount] (float x, float& s1, float& s2)
        {
            const float d = x - s2;
            const float bp = band.a1 * s1 + band.a2 * d;
            const float lp = s2 + band.a2 * s1 + band.a3 * d;
            s1 = flush (2.0f * bp - s1);
            s2 = flush (2.0f * lp - s2);
            return x + amount * bp;
        };
        left = filter (left, band.state[0], band.state[1]);
        right = filter (right, band.state[2], band.state[3]);
    }

    if (! processed && depth <= 0.0f)
        fallIdle();
    else
        idle = false;
}

void Space::feed (float key, float own) noexcept
{
    keyRing[ringPosition] = key;
    ownRing[ringPosition] = own;
    if (key == 0.0f && own == 0.0f)
        silentCount = silentCount < UINT32_MAX ? silentCount + 1 : silentCount;
    else
        silentCount = 0;
    ringPosition = (ringPosition + 1) % size;
    if (++hopCount >= hop)
    {
        hopCount = 0;
        analyse();
        frame();
    }
}

void Space::fft() noexcept
{
    const std::uint32_t n = size;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint32_t j = reversed[i];
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    for (std::uint32_t length = 2; length <= n; length <<= 1)
    {
        const std::uint32_t half = length / 2;
        const std::uint32_t stride = n / length;
        for (std::uint32_t i = 0; i < n; i += length)
            for (std::uint32_t j = 0; j < half; ++j)
            {
                const float wr = cosTable[j * stride];
                const float wi = -sinTable[j * stride];
                const float xr = re[i + j + half], xi = im[i + j + half];
                const float vr = xr * wr - xi * wi;
                const float vi = xr * wi + xi * wr;
                re[i + j + half] = re[i + j] - vr;
                im[i + j + half] = im[i + j] - vi;
                re[i + j] += vr;
                im[i + j] += vi;
            }
    }
}

void Space::analyse() noexcept
{
    if (silentCount >= size)
    {
        keyPower.fill (0.0f);
        ownPower.fill (0.0f);
        return;
    }
    for (std::uint32_t n = 0; n < size; ++n)
    {
        const std::uint32_t index = (ringPosition + n) % size;
        re[n] = keyRing[index] * window[n];
        im[n] = ownRing[index] * window[n];
    }
    fft();

    // Key in the real part, own signal in the imaginary part: separated by
    // conjugate symmetry.
    for (unsigned i = 0; i < kBands; ++i)
    {
        const Band& band = bands[i];
        const float halfWidth = std::max (1.0f, static_cast<float> (band.highBin - band.lowBin) / 2.0f);
        double weights = 0.0, key = 0.0, own = 0.0;
        for (std::uint32_t k = band.lowBin; k <= band.highBin; ++k)
        {
            const float w = std::max (0.1f, 1.0f - std::abs (static_cast<float> (k) - band.centreBin) / halfWidth);
            const std::uint32_t mirror = (size - k) % size;
            const float a = re[k], b = im[k], c = re[mirror], d = im[mirror];
            key += w * 0.25 * ((a + c) * (a + c) + (b - d) * (b - d));
            own += w * 0.25 * ((a - c) * (a - c) + (b + d) * (b + d));
            weights += w;
        }
        weights = std::max (weights, 1e-9);
        keyPower[i] = static_cast<float> (key / weights);
        ownPower[i] = static_cast<float> (own / weights);
    }
}

void Space::frame() noexcept
{
    const double hopRate = rate / hop;
    auto coefficient = [hopRate] (float ms)
    {
        const double t = hopRate * ms / 1000.0;
        return static_cast<float> (t > 0.5 ? 1.0 - std::exp (-1.0 / t) : 0.8646647);
    };
    const float a = coefficient (finite (attackMs));
    const float r = coefficient (finite (releaseMs));
    const auto c = static_cast<float> (1.0 - std::exp (-1.0 / std::max (0.5, 0.03 * hopRate)));

    for (unsigned i = 0; i < kBands; ++i)
    {
        const float k = std::sqrt (keyPower[i]);
        keyLevel[i] = flush (keyLevel[i] + (k - keyLevel[i]) * (k > keyLevel[i] ? a : r));
        ownLevel[i] = flush (ownLevel[i] + (std::sqrt (ownPower[i]) - ownLevel[i]) * c);
    }

    const float d = std::clamp (finite (depth), 0.0f, 1.0f);
    const float ch = std::clamp (finite (character), 0.0f, 1.0f);
    const double norm = 0.1 * static_cast<double> (size) * size;
    std::array<float, kBands> raw {};
    for (unsigned i = 0; i < kBands; ++i)
    {
        const float kk = keyLevel[i] * keyLevel[i];
        const float share = keyed ? kk / (ownLevel[i] * ownLevel[i] + kk + 1e-20f) : 0.0f;
        const auto loud = static_cast<float> (std::clamp ((10.0 * std::log10 (kk / norm + 1e-13) + 80.0) / 20.0, 0.0, 1.0));
        float sum = 0.0f;
        int count = 0;
        for (int j = static_cast<int> (i) - 2; j <= static_cast<int> (i) + 2; ++j)
            if (j != static_cast<int> (i) && j >= 0 && j < static_cast<int> (kBands))
            {
                sum += ownLevel[static_cast<unsigned> (j)];
                ++count;
            }
        const float A = count > 0 ? sum / static_cast<float> (count) : 0.0f;
        const float peak = A > 1e-12f ? std::clamp ((ownLevel[i] / A - 1.5f) * 0.5f, 0.0f, 1.0f) : 0.0f;
        raw[i] = std::max (0.03f, 1.0f - loud * share * d * (1.0f - peak * 0.6f * ch));
    }

    float smallest = 1.0f;
    for (unsigned i = 0; i < kBands; ++i)
    {
        const float before = raw[i == 0 ? 0 : i - 1];
        const float after = raw[i == kBands - 1 ? i : i + 1];
        const float t = 0.6f * raw[i] + 0.2f * before + 0.2f * after;
        float& g = gain[i];
        if (t < g)
            g = t;
        else
        {
            g += (t - g) * r;
            if (g > 0.9999f && t >= 1.0f)
                g = 1.0f;
        }
        rampTarget[i] = g;
        rampStep[i] = (g - rampValue[i]) / static_cast<float> (hop);
        smallest = std::min (smallest, g);
    }
    reductionDb = 20.0f * std::log10 (std::max (1e-6f, smallest));
}
} // namespace qv::fx::live
