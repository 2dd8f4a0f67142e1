#include "fx/master/MeterAnalyser.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv::fx::meter
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSilence = -120.0;

// 20 log10 a, or -120 for nothing.
float dbOf (double a) noexcept { return a > 1e-12 ? static_cast<float> (20.0 * std::log10 (a)) : -120.0f; }

// 10 log10 of a power, or -120 at or under 1e-24.
double powerDb (double p) noexcept { return p > 1e-24 ? 10.0 * std::log10 (p) : kSilence; }

double besselI0 (double x) noexcept
{
    double sum = 0.0;
    double term = 1.0; // (x/2)^k / k!
    for (int k = 0; k < 32; ++k)
    {
        if (k > 0)
            term *= (x / 2.0) / k;
        sum += term * term;
    }
    return sum;
}

void shelfAndHighPass (double fs, Biquad& s1, Biquad& s2) noexcept
{
    {
        const double f0 = 1681.974450955533;
        const double Q = 0.7071752369554196;
        const double Vh = 1.5848647011308556;
        const double Vb = 1.2587209302325617;
        const double K = std::tan (kPi * f0 / fs);
        const double a0 = 1.0 + K / Q + K * K;
        s1.b0 = (Vh + Vb * K / Q + K * K) / a0;
        s1.b1 = 2.0 * (K * K - Vh) / a0;
        s1.b2 = (Vh - Vb * K / Q + K * K) / a0;
        s1.a1 = 2.0 * (K * K - 1.0) / a0;
        s1.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double f0 = 38.13547087602444;
        const double Q = 0.5003270373238773;
        const double K = std::tan (kPi * f0 / fs);
        const double a0 = 1.0 + K / Q + K * K;
        s2.b0 = 1.0;
        s2.b1 = -2.0;
        s2.b2 = 1.0;
        s2.a1 = 2.0 * (K * K - 1.0) / a0;
        s2.a2 = (1.0 - K / Q + K * K) / a0;
    }
    s1.z1 = s1.z2 = s2.z1 = s2.z2 = 0.0;
}

double magnitudeSquared (const Biquad& b, double w) noexcept
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = b.b0 + b.b1 * z1 + b.b2 * z2;
    const std::complex<double> den = 1.0 + b.a1 * z1 + b.a2 * z2;
    return std::norm (num) / std::norm (den);
}

// The histogram bin of a gating threshold offset LU below the mean loudness of
// the blocks (mean square meanSquare): 0..loudnessBins.
unsigned thresholdBin (double meanSquare, double offset) noexcept
{
    if (meanSquare <= 1e-24)
        return 0;
    const double threshold = 10.0 * std::log10 (meanSquare) - 0.691 + offset;
    const double bin = std::ceil ((threshold + 70.0) * 100.0);
    return static_cast<unsigned> (std::clamp (bin, 0.0, static_cast<double> (Analyser::loudnessBins)));
}

unsigned loudnessBin (double lufs) noexcept
{
    return std::min (static_cast<unsigned> ((lufs + 70.0) * 100.0), Analyser::loudnessBins - 1);
}

// Rises fast, falls 22 % of the way per update.
void ballistics (float& stored, float fresh, bool hasOld) noexcept
{
    if (! hasOld || fresh >= stored)
        stored = fresh;
    else
        stored += 0.22f * (fresh - stored);
}

void holdCurve (float& hold, float value, bool keep) noexcept
{
    hold = keep ? std::max (hold, value) : std::max (value, hold - 0.6f);
}
} // namespace

void kWeighting (double sampleRate, Biquad& stage1, Biquad& stage2) noexcept
{
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    shelfAndHighPass (fs, stage1, stage2);
}

double kWeightingDb (double sampleRate, double hz) noexcept
{
    Biquad s1, s2;
    kWeighting (sampleRate, s1, s2);
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    const double w = 2.0 * kPi * (std::isfinite (hz) ? hz : 0.0) / fs;
    return 10.0 * std::log10 (std::max (magnitudeSquared (s1, w) * magnitudeSquared (s2, w), 1e-30));
}

// ---------------------------------------------------------------------------

TruePeak::TruePeak() noexcept
{
    const double i0Beta = besselI0 (7.0);
    std::array<double, 48> h {};
    for (int j = 0; j < 48; ++j)
    {
        const double t = j - 23.5;
        const double x = kPi * t / 4.0;
        const double sinc = std::sin (x) / x;
        const double r = t / 23.5;
        h[static_cast<std::size_t> (j)] = sinc * besselI0 (7.0 * std::sqrt (std::max (1.0 - r * r, 0.0))) / i0Beta;
    }
    for (std::size_t p = 0; p < 4; ++p)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < 12; ++k)
            sum += h[p + 4 * k];
        for (std::size_t k = 0; k < 12; ++k)
            taps[p][k] = static_cast<float> (h[p + 4 * k] / sum);
    }
}

void TruePeak::reset() noexcept
{
    history.fill (0.0f);
    position = 0;
}

float TruePeak::process (float x) noexcept
{
    history[position] = x;
    history[position + 12] = x;
    position = (position + 1) % 12;
    // Newest first: history[position + 11] down to history[position].
    const float* newest = history.data() + position + 11;
    float best = 0.0f;
    for (const auto& phase : taps)
    {
        float y = 0.0f;
        for (std::size_t k = 0; k < 12; ++k)
            y += phase[k] * newest[-static_cast<std::ptrdiff_t> (k)];
        best = std::max (best, std::abs (y));
    }
    return best;
}

// ---------------------------------------------------------------------------

float Spectrum::pointHz (unsigned i) noexcept
{
    return static_cast<float> (20.0 * std::pow (1000.0, static_cast<double> (i) / 255.0));
}

float Spectrum::thirdHz (unsigned b) noexcept
{
    return static_cast<float> (1000.0 * std::pow (2.0, (static_cast<double> (b) - 17.0) / 3.0));
}

// ---------------------------------------------------------------------------

Analyser::Analyser()
{
    peakDb.fill (-120.0f);
    rmsDb.fill (-120.0f);
    truePeakDb.fill (-120.0f);
    peakHoldDb.fill (-120.0f);
    truePeakHoldDb.fill (-120.0f);
    dcDb.fill (-120.0f);
}

void Analyser::prepare (double rate)
{
    sampleRate = std::isfinite (rate) && rate >= 1000.0 ? rate : 48000.0;
    const double fs = sampleRate;
    subBlockLength = static_cast<std::uint32_t> (std::max (std::round (0.1 * fs), 1.0));
    smoothing = 1.0 - std::exp (-1.0 / (0.3 * fs));
    correlationSmoothing = smoothing;
    dcSmoothing = 1.0 - std::exp (-1.0 / fs);
    fall = std::pow (10.0, -1.0 / fs);

    momentaryCounts.assign (loudnessBins, 0);
    shortTermCounts.assign (loudnessBins, 0);
    momentaryEnergy.assign (loudnessBins, 0.0);
    shortTermEnergy.assign (loudnessBins, 0.0);
    scopeLeft.assign (scopeSize, 0.0f);
    scopeRight.assign (scopeSize, 0.0f);

    // Spectrum.
    fftLeft.assign (fftSize, 0.0f);
    fftRight.assign (fftSize, 0.0f);
    workRe.assign (fftSize, 0.0f);
    workIm.assign (fftSize, 0.0f);
    window.resize (fftSize);
    for (unsigned i = 0; i < fftSize; ++i)
        window[i] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * kPi * i / fftSize));
    fft.prepare (fftSize);
    const double binHz = fs / fftSize;
    for (unsigned i = 0; i < Spectrum::points; ++i)
    {
        const double here = Spectrum::pointHz (i);
        const double lower = i == 0 ? 20.0 : std::sqrt (static_cast<double> (Spectrum::pointHz (i - 1)) * here);
        const double upper = i == Spectrum::points - 1 ? 20000.0 : std::sqrt (here * Spectrum::pointHz (i + 1));
        const double first = std::clamp (std::floor (lower / binHz), 1.0, 4095.0);
        const double last = std::max (std::min (std::ceil (upper / binHz), 4095.0), first);
        pointBins[i] = { static_cast<std::uint32_t> (first), static_cast<std::uint32_t> (last) };
    }
    history.assign (Spectrum::historyRows, {});

    prepared = true;
    reset();
}

void Analyser::reset() noexcept
{
    kWeighting (sampleRate, kLeft1, kLeft2);
    kWeighting (sampleRate, kRight1, kRight2);
    subBlockCount = 0;
    kSum = 0.0;
    subBlockTruePeak = 0.0f;
    ringSquares.fill (0.0);
    ringPeaks.fill (0.0f);
    ringPosition = ringFill = 0;
    std::fill (momentaryCounts.begin(), momentaryCounts.end(), 0u);
    std::fill (shortTermCounts.begin(), shortTermCounts.end(), 0u);
    std::fill (momentaryEnergy.begin(), momentaryEnergy.end(), 0.0);
    std::fill (shortTermEnergy.begin(), shortTermEnergy.end(), 0.0);
    momentaryBlocks = shortTermBlocks = 0;
    gateDivider = 0;
    for (auto& tp : truePeak)
        tp.reset();
    channels.fill (Channel {});
    levelHistogram.fill (0);
    loudnessHistogram.fill (0);
    meanLR = meanLL = meanRR = 0.0;
    std::fill (scopeLeft.begin(), scopeLeft.end(), 0.0f);
    std::fill (scopeRight.begin(), scopeRight.end(), 0.0f);
    scopePosition = 0;
    bitsLeft = bitsRight = 0;
    finerFlag = false;
    dcLeft = dcRight = 0.0;
    seconds = 0.0;

    peakDb.fill (-120.0f);
    rmsDb.fill (-120.0f);
    truePeakDb.fill (-120.0f);
    peakHoldDb.fill (-120.0f);
    truePeakHoldDb.fill (-120.0f);
    momentary = shortTerm = integrated = -120.0f;
    rangeLow = rangeHigh = -120.0f;
    momentaryMax = shortTermMax = -120.0f;
    dcDb.fill (-120.0f);
    loudnessRange = peakToLoudness = peakToShortTerm = balance = 0.0f;
    correlation = 1.0f;
    bitsUsed.fill (0);
    beyond24Bits = false;

    // Spectrum.
    std::fill (fftLeft.begin(), fftLeft.end(), 0.0f);
    std::fill (fftRight.begin(), fftRight.end(), 0.0f);
    fftPosition = 0;
    spectrumLeft.fill (-120.0f);
    spectrumRight.fill (-120.0f);
    spectrumMean.fill (-120.0f);
    spectrumHold.fill (-120.0f);
    bandLevels.fill (-120.0f);
    bandHolds.fill (-120.0f);
    pointBalance.fill (0.0f);
    for (auto& row : history)
        row.fill (0);
    historyRow = historyFill = 0;
    hasSpectrum = false;
}

void Analyser::resetHolds() noexcept
{
    peakHoldDb.fill (-120.0f);
    truePeakHoldDb.fill (-120.0f);
    for (auto& ch : channels)
        ch.peakHold = ch.truePeakHold = 0.0f;
    momentaryMax = shortTermMax = -120.0f;
    spectrumHold.fill (-120.0f);
    bandHolds.fill (-120.0f);
}

void Analyser::process (const float* left, const float* right, unsigned count) noexcept
{
    if (! prepared)
        return;

    constexpr double scale24 = 8388608.0; // 2^23
    for (unsigned n = 0; n < count; ++n)
    {
        // A sample that is not finite counts as silence, so that one bad value
        // cannot poison the running measurements.
        const float l = std::isfinite (left[n]) ? left[n] : 0.0f;
        const float r = std::isfinite (right[n]) ? right[n] : 0.0f;

        // 1. Levels of left, right, mid and side.
        const float values[4] = { l, r, 0.5f * (l + r), 0.5f * (l - r) };
        for (std::size_t c = 0; c < 4; ++c)
        {
            Channel& ch = channels[c];
            const float v = values[c];
            const float a = std::abs (v);
            const double sq = static_cast<double> (v) * v;
            ch.meanSquare += (sq - ch.meanSquare) * smoothing;
            ch.subBlockSquares += sq;
            ch.peakFall = std::max (static_cast<float> (ch.peakFall * fall), a);
            ch.subBlockPeak = std::max (ch.subBlockPeak, a);
            const float t = std::max (truePeak[c].process (v), a);
            ch.truePeakFall = std::max (static_cast<float> (ch.truePeakFall * fall), t);
            ch.peakHold = std::max (ch.peakHold, a);
            ch.truePeakHold = std::max (ch.truePeakHold, t);
            if (c < 2)
                subBlockTruePeak = std::max (subBlockTruePeak, t);
        }

        // 2. Loudness.
        const double yl = kLeft2.process (kLeft1.process (l));
        const double yr = kRight2.process (kRight1.process (r));
        kSum += yl * yl + yr * yr;

        // 3. Correlation.
        meanLR += (static_cast<double> (l) * r - meanLR) * correlationSmoothing;
        meanLL += (static_cast<double> (l) * l - meanLL) * correlationSmoothing;
        meanRR += (static_cast<double> (r) * r - meanRR) * correlationSmoothing;

        // 4. Scope and bits.
        scopeLeft[scopePosition] = l;
        scopeRight[scopePosition] = r;
        scopePosition = (scopePosition + 1) % scopeSize;
        for (int c = 0; c < 2; ++c)
        {
            const double s = (c == 0 ? l : r) * scale24;
            const double rounded = std::clamp (std::nearbyint (std::clamp (s, -2.0 * scale24, 2.0 * scale24)), -scale24, scale24 - 1.0);
            const auto word = static_cast<std::uint32_t> (static_cast<std::int32_t> (rounded)) & 0xFFFFFFu;
            (c == 0 ? bitsLeft : bitsRight) |= word;
            if (std::abs (s) < scale24 - 1.0 && s != rounded)
                finerFlag = true;
        }

        // 5. DC.
        dcLeft += (l - dcLeft) * dcSmoothing;
        dcRight += (r - dcRight) * dcSmoothing;

        // 6. Spectrum rings.
        fftLeft[fftPosition] = l;
        fftRight[fftPosition] = r;
        fftPosition = (fftPosition + 1) % fftSize;

        // 7. Sub-blocks.
        if (++subBlockCount >= subBlockLength)
            endSubBlock();
    }

    seconds += count / sampleRate;
    for (std::size_t c = 0; c < 4; ++c)
    {
        const Channel& ch = channels[c];
        peakDb[c] = dbOf (ch.peakFall);
        truePeakDb[c] = dbOf (ch.truePeakFall);
        rmsDb[c] = static_cast<float> (powerDb (ch.meanSquare));
        peakHoldDb[c] = std::max (peakHoldDb[c], dbOf (ch.peakHold));
        if (ch.truePeakHold > 0.0f)
            truePeakHoldDb[c] = std::max (truePeakHoldDb[c], dbOf (ch.truePeakHold));
    }
    const double product = meanLL * meanRR;
    correlation = product > 1e-20 ? static_cast<float> (std::clamp (meanLR / std::sqrt (product), -1.0, 1.0)) : 1.0f;
    const double sum = meanLL + meanRR;
    balance = sum > 1e-20 ? static_cast<float> ((meanRR - meanLL) / sum) : 0.0f;
    dcDb[0] = dbOf (std::abs (dcLeft));
    dcDb[1] = dbOf (std::abs (dcRight));
}

void Analyser::endSubBlock() noexcept
{
    const double length = std::max (subBlockCount, 1u);

    // 1. The sub-block enters the rings.
    ringSquares[ringPosition] = kSum / length;
    ringPeaks[ringPosition] = subBlockTruePeak;
    ringPosition = (ringPosition + 1) % ringLength;
    ringFill = std::min (ringFill + 1, ringLength);
    kSum = 0.0;
    subBlockTruePeak = 0.0f;
    subBlockCount = 0;

    const auto meanOfLast = [this] (unsigned blocks) {
        double sum = 0.0;
        for (unsigned k = 0; k < blocks; ++k)
            sum += ringSquares[(ringPosition + ringLength - 1 - k) % ringLength];
        return sum / blocks;
    };

    // 2. Momentary loudness over 400 ms.
    if (ringFill >= 4)
    {
        const double mean = meanOfLast (4);
        const double lufs = mean > 1e-24 ? 10.0 * std::log10 (mean) - 0.691 : kSilence;
        momentary = static_cast<float> (lufs);
        momentaryMax = std::max (momentaryMax, momentary);
        if (mean > 1e-24 && lufs >= -70.0)
        {
            const unsigned bin = loudnessBin (lufs);
            ++momentaryCounts[bin];
            momentaryEnergy[bin] += mean;
            ++momentaryBlocks;
        }
    }

    // 3. Short-term loudness over 3 s (partial before that, and not counted).
    if (ringFill == ringLength)
    {
        const double mean = meanOfLast (ringLength);
        const double lufs = mean > 1e-24 ? 10.0 * std::log10 (mean) - 0.691 : kSilence;
        shortTerm = static_cast<float> (lufs);
        shortTermMax = std::max (shortTermMax, shortTerm);
        if (mean > 1e-24 && lufs >= -70.0)
        {
            const unsigned bin = loudnessBin (lufs);
            ++shortTermCounts[bin];
            shortTermEnergy[bin] += mean;
            ++shortTermBlocks;
            const double bar = std::floor (lufs + 60.0);
            if (bar >= 0.0 && bar <= 59.0)
                ++loudnessHistogram[static_cast<std::size_t> (bar)];
        }
    }
    else if (ringFill >= 4)
    {
        const double mean = meanOfLast (ringFill);
        shortTerm = static_cast<float> (mean > 1e-24 ? 10.0 * std::log10 (mean) - 0.691 : kSilence);
    }

    // 4. Level histograms of the sub-block's RMS and peak.
    {
        const double m = std::max (channels[0].subBlockSquares, channels[1].subBlockSquares) / length;
        const double x = m > 1e-24 ? 10.0 * std::log10 (m) + 60.0 : -60.0;
        const double bin = std::round (x);
        if (bin >= 0.0 && bin <= 60.0)
            ++levelHistogram[static_cast<std::size_t> (bin)];
        const double p = std::max (channels[0].subBlockPeak, channels[1].subBlockPeak);
        const double y = p > 1e-12 ? 20.0 * std::log10 (p) + 60.0 : -60.0;
        const double peakBin = std::round (y);
        if (peakBin >= 0.0 && peakBin <= 60.0)
            ++levelHistogram[61 + static_cast<std::size_t> (peakBin)];
        for (auto& ch : channels)
        {
            ch.subBlockSquares = 0.0;
            ch.subBlockPeak = 0.0f;
        }
    }

    // 5. Bits.
    bitsUsed = { bitsLeft, bitsRight };
    beyond24Bits = finerFlag;
    bitsLeft = bitsRight = 0;
    finerFlag = false;

    // 6. Gating every 200 ms.
    if (++gateDivider >= 2)
    {
        gateDivider = 0;
        gate();
    }

    // 7. Highest true peak of the last 3 s against the short-term loudness.
    float P = 0.0f;
    for (unsigned k = 0; k < ringFill; ++k)
        P = std::max (P, ringPeaks[(ringPosition + ringLength - 1 - k) % ringLength]);
    peakToShortTerm = (shortTerm > -119.0f && P > 0.0f) ? dbOf (P) - shortTerm : 0.0f;
}

void Analyser::gate() noexcept
{
    // Integrated loudness: absolute gate at -70 LUFS (the histogram holds only
    // those blocks), then a relative gate 10 LU under their mean.
    {
        std::uint64_t N = 0;
        double E = 0.0;
        for (unsigned b = 0; b < loudnessBins; ++b)
        {
            N += momentaryCounts[b];
            E += momentaryEnergy[b];
        }
        if (N > 0)
        {
            const unsigned from = thresholdBin (E / static_cast<double> (N), -10.0);
            if (from < loudnessBins)
            {
                std::uint64_t n = 0;
                double e = 0.0;
                for (unsigned b = from; b < loudnessBins; ++b)
                {
                    n += momentaryCounts[b];
                    e += momentaryEnergy[b];
                }
                const double mean = n > 0 ? e / static_cast<double> (n) : 0.0;
                integrated = mean > 1e-24 ? static_cast<float> (10.0 * std::log10 (mean) - 0.691) : -120.0f;
            }
            else
            {
                integrated = -120.0f;
            }
        }
    }

    // Loudness range: the 10th to the 95th percentile of the short-term
    // loudness over a relative gate 20 LU under the mean.
    {
        std::uint64_t N = 0;
        double E = 0.0;
        for (unsigned b = 0; b < loudnessBins; ++b)
        {
            N += shortTermCounts[b];
            E += shortTermEnergy[b];
        }
        if (N > 0)
        {
            const unsigned from = thresholdBin (E / static_cast<double> (N), -20.0);
            std::uint64_t u = 0;
            for (unsigned b = from; b < loudnessBins; ++b)
                u += shortTermCounts[b];
            if (u > 0)
            {
                const std::uint64_t lowCount = std::max<std::uint64_t> ((u + 9) / 10, 1);
                const std::uint64_t highCount = std::max<std::uint64_t> ((95 * u + 99) / 100, 1);
                double low = 5.0, high = 5.0;
                bool haveLow = false, haveHigh = false;
                std::uint64_t running = 0;
                for (unsigned b = from; b < loudnessBins && ! haveHigh; ++b)
                {
                    running += shortTermCounts[b];
                    const double centre = (b + 0.5) / 100.0 - 70.0;
                    if (! haveLow && running >= lowCount)
                    {
                        low = centre;
                        haveLow = true;
                    }
                    if (running >= highCount)
                    {
                        high = centre;
                        haveHigh = true;
                    }
                }
                rangeLow = static_cast<float> (low);
                rangeHigh = static_cast<float> (high);
                loudnessRange = static_cast<float> (high - low);
            }
        }
    }

    const float topPeak = std::max (truePeakHoldDb[0], truePeakHoldDb[1]);
    peakToLoudness = (topPeak > -119.0f && integrated > -119.0f) ? topPeak - integrated : 0.0f;
}

void Analyser::updateSpectrum (bool hold) noexcept
{
    if (! prepared)
        return;

    // 1. Window, oldest sample first; left and right as one complex signal.
    for (unsigned i = 0; i < fftSize; ++i)
    {
        const unsigned k = (fftPosition + i) % fftSize;
        workRe[i] = fftLeft[k] * window[i];
        workIm[i] = fftRight[k] * window[i];
    }

    // 2. Transform.
    fft.run (workRe.data(), workIm.data());

    // 3. Separation into the two real spectra, as powers where a full-scale
    // sine centred on a bin reads 1.
    constexpr double norm = 1.0 / (2048.0 * 2048.0);
    const auto powers = [this] (unsigned k, double& pl, double& pr) {
        const unsigned m = (fftSize - k) % fftSize;
        const double re = workRe[k], im = workIm[k], reM = workRe[m], imM = workIm[m];
        const double lr = 0.5 * (re + reM), li = 0.5 * (im - imM);
        const double rr = 0.5 * (im + imM), ri = 0.5 * (re - reM);
        pl = (lr * lr + li * li) * norm;
        pr = (rr * rr + ri * ri) * norm;
    };

    // 4-6. Points.
    for (unsigned i = 0; i < Spectrum::points; ++i)
    {
        double mL = 0.0, mR = 0.0;
        for (unsigned k = pointBins[i].first; k <= pointBins[i].second; ++k)
        {
            double pl, pr;
            powers (k, pl, pr);
            mL = std::max (mL, pl);
            mR = std::max (mR, pr);
        }
        ballistics (spectrumLeft[i], static_cast<float> (powerDb (mL)), hasSpectrum);
        ballistics (spectrumRight[i], static_cast<float> (powerDb (mR)), hasSpectrum);
        ballistics (spectrumMean[i], static_cast<float> (powerDb (0.5 * (mL + mR))), hasSpectrum);
        holdCurve (spectrumHold[i], std::max (spectrumLeft[i], spectrumRight[i]), hold);

        const double a = std::sqrt (mL), b = std::sqrt (mR);
        const double target = a + b > 1e-9 ? (b - a) / (a + b) : 0.0;
        pointBalance[i] += 0.3f * (static_cast<float> (target) - pointBalance[i]);
    }

    // 7. Third-octave bands (a sixth of an octave either side of the centre).
    const double binHz = sampleRate / fftSize;
    for (unsigned b = 0; b < Spectrum::bands; ++b)
    {
        const double c = Spectrum::thirdHz (b);
        const double first = std::max (std::ceil (c * 0.8908987181403393 / binHz), 1.0);
        const double last = std::min (std::floor (c * 1.122462048309373 / binHz), 4095.0);
        double S = 0.0;
        for (auto k = static_cast<unsigned> (first); static_cast<double> (k) <= last; ++k)
        {
            double pl, pr;
            powers (k, pl, pr);
            S += 0.5 * (pl + pr);
        }
        // 1.5 bins is the Hann window's noise bandwidth: a sine in the band
        // reads its level.
        ballistics (bandLevels[b], static_cast<float> (powerDb (S / 1.5)), hasSpectrum);
        holdCurve (bandHolds[b], bandLevels[b], hold);
    }

    // 8. Spectrogram history.
    if (! history.empty())
    {
        auto& row = history[historyRow];
        for (unsigned i = 0; i < Spectrum::points; ++i)
        {
            const float v = std::clamp ((spectrumMean[i] + 96.0f) / 96.0f * 255.0f, 0.0f, 255.0f);
            row[i] = static_cast<std::uint8_t> (v);
        }
        historyRow = (historyRow + 1) % static_cast<std::uint32_t> (history.size());
        historyFill = std::min (historyFill + 1, static_cast<std::uint32_t> (history.size()));
    }

    hasSpectrum = true;
}
} // namespace qv::fx::meter
