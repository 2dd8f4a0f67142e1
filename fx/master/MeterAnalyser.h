#pragma once

// The meter analyser behind the finish editor's meter page: sample peaks and
// RMS of left, right, mid and side with falling bars and holds, true peaks by
// four-times oversampling, loudness after ITU-R BS.1770 (momentary, short-term,
// gated integrated loudness, loudness range after EBU Tech 3342), correlation,
// balance, DC offset, the bit pattern of the samples, level and loudness
// histograms, and a log-frequency spectrum with third-octave bands and a
// spectrogram history.
//
// Everything runs on one thread (the editor's metering, fed from a tap the
// audio thread fills); prepare allocates, the rest does not.

#include "engine/dsp/FastFft.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::fx::meter
{
// One second-order section in double, transposed direct form II.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Designs the two K-weighting stages (high shelf, then high-pass) for the rate
// and zeroes their states.
void kWeighting (double sampleRate, Biquad& stage1, Biquad& stage2) noexcept;
// The K-weighting curve in dB at hz, for drawing.
double kWeightingDb (double sampleRate, double hz) noexcept;

// One channel's true-peak detector: four phases of a 48-tap Kaiser-windowed sinc
// (four-times oversampling).
class TruePeak
{
public:
    TruePeak() noexcept;
    void reset() noexcept;
    // The largest of the four interpolated values ending at x.
    float process (float x) noexcept;

    std::array<std::array<float, 12>, 4> taps {};
    std::array<float, 24> history {}; // the last 12 inputs, stored twice
    std::uint32_t position = 0;
};

// Frequencies of the spectrum's points and third-octave bands.
struct Spectrum
{
    static constexpr unsigned points = 256;
    static constexpr unsigned bands = 31;
    static constexpr unsigned historyRows = 240;

    // 20 Hz .. 20 kHz on a log axis.
    static float pointHz (unsigned i) noexcept;
    // Band 17 is 1 kHz.
    static float thirdHz (unsigned b) noexcept;
};

class Analyser
{
public:
    static constexpr unsigned fftSize = 8192;
    static constexpr unsigned scopeSize = 8192;
    static constexpr unsigned ringLength = 30;      // sub-blocks of 100 ms
    static constexpr unsigned loudnessBins = 7500;  // 0.01 LU from -70 LUFS

    Analyser();

    void prepare (double sampleRate);
    void reset() noexcept;
    void resetHolds() noexcept;
    void process (const float* left, const float* right, unsigned count) noexcept;
    void updateSpectrum (bool hold) noexcept;

    // Published values (dB levels use -120 for nothing). Channels: left, right,
    // mid, side.
    double sampleRate = 48000.0;
    std::array<float, 4> peakDb {}, rmsDb {}, truePeakDb {}, peakHoldDb {}, truePeakHoldDb {};
    float momentary = -120.0f, shortTerm = -120.0f, integrated = -120.0f;
    float loudnessRange = 0.0f, rangeLow = -120.0f, rangeHigh = -120.0f;
    float peakToLoudness = 0.0f, peakToShortTerm = 0.0f;
    float momentaryMax = -120.0f, shortTermMax = -120.0f;
    float correlation = 1.0f, balance = 0.0f;
    std::array<float, 2> dcDb {};
    std::array<std::uint32_t, 2> bitsUsed {};
    bool beyond24Bits = false;
    double seconds = 0.0;

    // Working state.
    Biquad kLeft1, kLeft2, kRight1, kRight2;
    std::uint32_t subBlockLength = 4800, subBlockCount = 0;
    double kSum = 0.0;
    float subBlockTruePeak = 0.0f;
    std::array<double, ringLength> ringSquares {};
    std::array<float, ringLength> ringPeaks {};
    unsigned ringPosition = 0, ringFill = 0;
    std::vector<std::uint32_t> momentaryCounts, shortTermCounts;
    std::vector<double> momentaryEnergy, shortTermEnergy;
    std::uint64_t momentaryBlocks = 0, shortTermBlocks = 0;
    unsigned gateDivider = 0;
    std::array<TruePeak, 4> truePeak {};

    struct Channel
    {
        double meanSquare = 0.0;
        float peakFall = 0.0f, truePeakFall = 0.0f;
        double subBlockSquares = 0.0;
        float subBlockPeak = 0.0f;
        // Linear forms of the holds since the last resetHolds.
        float peakHold = 0.0f, truePeakHold = 0.0f;
    };
    std::array<Channel, 4> channels {};

    double smoothing = 0.0, fall = 0.0;
    std::array<std::uint32_t, 122> levelHistogram {}; // 61 RMS bins, then 61 peak bins
    std::array<std::uint32_t, 60> loudnessHistogram {};
    double meanLR = 0.0, meanLL = 0.0, meanRR = 0.0, correlationSmoothing = 0.0;
    std::vector<float> scopeLeft, scopeRight;
    std::uint32_t scopePosition = 0;
    std::uint32_t bitsLeft = 0, bitsRight = 0;
    bool finerFlag = false;
    double dcLeft = 0.0, dcRight = 0.0, dcSmoothing = 0.0;

    // Spectrum.
    std::vector<float> fftLeft, fftRight;
    std::uint32_t fftPosition = 0;
    engine::FastFft fft;
    std::vector<float> window, workRe, workIm;
    std::array<std::pair<std::uint32_t, std::uint32_t>, Spectrum::points> pointBins {};
    std::array<float, Spectrum::points> spectrumLeft {}, spectrumRight {}, spectrumMean {}, spectrumHold {}, pointBalance {};
    std::array<float, Spectrum::bands> bandLevels {}, bandHolds {};
    std::vector<std::array<std::uint8_t, Spectrum::points>> history;
    std::uint32_t historyRow = 0, historyFill = 0;
    bool hasSpectrum = false;

private:
    void endSubBlock() noexcept;
    void gate() noexcept;

    bool prepared = false;
};
} // namespace qv::fx::meter
