#pragma once

// The master EQ: eight parametric bands in series. Bells and shelves are
// second-order sections matched to their analogue prototype at DC, at Nyquist
// and at the band frequency, so that they keep their analogue shape near the
// top of the spectrum; the cuts are matched high- and low-pass cascades. Every
// band glides its frequency, gain and Q and fades in and out over 20 ms when it
// is switched or changes type, so that any setting may change while audio runs.
// The same design serves the panels' curve drawing.

#include <array>
#include <cstdint>

namespace qv::fx::master
{
enum class BandType : std::uint8_t
{
    Bell = 0,
    LowShelf = 1,
    HighShelf = 2,
    LowCut = 3,
    HighCut = 4,
    Notch = 5,
    Tilt = 6,
};

// Slope of a LOW CUT or HIGH CUT band.
enum class Slope : std::uint8_t
{
    Db12 = 0,
    Db24 = 1,
    Db48 = 2,
};

struct Band
{
    bool on = false;
    BandType type = BandType::Bell;
    float freq = 1000.0f; // Hz
    float gain = 0.0f;    // dB, read only by the gain types
    float q = 0.71f;
    Slope slope = Slope::Db24;
};

// The default band at index (indices above 7 give the last one).
Band defaultBand (unsigned index) noexcept;

struct EqSettings
{
    bool on = true;
    std::array<Band, 8> bands { defaultBand (0), defaultBand (1), defaultBand (2), defaultBand (3),
                                defaultBand (4), defaultBand (5), defaultBand (6), defaultBand (7) };
};

// One second-order section, a0 = 1.
struct Coefs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Up to four sections; those beyond `sections` are the identity, and no
// sections at all means that the band passes its input through.
struct Design
{
    std::array<Coefs, 4> coefs {};
    std::uint32_t sections = 0;
};

const char* nameOf (BandType type) noexcept;
const char* shortNameOf (BandType type) noexcept;
const char* nameOf (Slope slope) noexcept;

// Off, or on with a gain type at exactly 0 dB.
bool bandNeutral (const Band& band) noexcept;
bool eqNeutral (const EqSettings& eq) noexcept;

Design design (const Band& band, double sampleRate) noexcept;

// Digital magnitude response in dB.
double responseDb (const Design& design, double freq, double sampleRate) noexcept;
double responseDb (const Band& band, double freq, double sampleRate) noexcept;
double responseDb (const EqSettings& eq, double freq, double sampleRate) noexcept;
// The analogue prototype's magnitude in dB (ignores `on` and the rate).
double analogueDb (const Band& band, double freq) noexcept;

// One band at run time.
class BandFilter
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void clearState() noexcept;
    void setTarget (const Band& band, bool eqOn) noexcept;
    // One control tick (every 8 samples).
    void control() noexcept;
    void redesign() noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    bool silent() const noexcept { return mix <= 0.0f && mixTarget <= 0.0f; }

    double sampleRate = 48000.0;
    Band target { true, BandType::Bell, 1000.0f, 0.0f, 0.71f, Slope::Db24 };
    bool active = false;
    BandType curType = BandType::Bell;
    Slope curSlope = Slope::Db24;
    float logFreq = 6.9f;
    float gainDb = 0.0f;
    float logQ = -0.34f;
    float glide = 0.1f;
    float mix = 0.0f;
    float mixTarget = 0.0f;
    float mixStep = 0.001f;
    int countdown = 0;
    Design designed { {}, 0 };
    // Float coefficients by coefficient: b0 of sections 0..3, then b1, b2, a1, a2.
    std::array<float, 4> b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    // Transposed direct form II state of each section, left and right.
    std::array<float, 4> s1L {}, s2L {}, s1R {}, s2R {};
};

class Eq
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void set (const EqSettings& settings) noexcept;
    bool idle() const noexcept;
    void process (float* left, float* right, unsigned count) noexcept;

    std::array<BandFilter, 8> bands {};
};
} // namespace qv::fx::master
