#include "fx/delay/Catalogue.h"

#include "fx/delay/DelayMath.h"
#include "fx/delay/Drone.h"
#include "fx/delay/Flagship.h"
#include "fx/delay/Reservoir.h"
#include "fx/delay/Time.h"
#include "fx/live/Live.h"
#include "fx/spectral/Delay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qv::fx::delay
{
namespace
{
struct Knob
{
    const char* name;
    float value;
};

// Knobs 4..7 of the models the delay engine runs with eight knobs, and the
// defaults of their knobs 2..7.
struct ClassicRow
{
    std::array<const char*, 4> names;
    std::array<float, 6> defaults;
};

constexpr std::array<ClassicRow, 9> g_classic { {
    { { "TONE", "DIFFUSE", "DRIVE", "GRIT" }, { 0.55f, 0.6f, 0.42f, 0.12f, 0.35f, 0.25f } },
    { { "SPACING", "COLOR", "DRIVE", "MOD" }, { 0.45f, 0.45f, 0.5f, 0.4f, 0.25f, 0.15f } },
    { { "AGE", "WOW", "DRIVE", "TONE" }, { 0.48f, 0.4f, 0.3f, 0.2f, 0.3f, 0.5f } },
    { { "CENTER", "SPREAD", "TENSION", "MOTION" }, { 0.55f, 0.5f, 0.55f, 0.45f, 0.4f, 0.35f } },
    { { "CENTER", "DEPTH", "STAGES", "MOTION" }, { 0.55f, 0.5f, 0.5f, 0.7f, 0.4f, 0.35f } },
    { { "CENTER", "GAP", "VOID", "MOTION" }, { 0.55f, 0.5f, 0.5f, 0.6f, 0.6f, 0.35f } },
    { { "DIFFUSE", "SIZE", "SPRING", "TONE" }, { 0.5f, 0.5f, 0.45f, 0.4f, 0.5f, 0.6f } },
    { { "SHIFT", "GLIDE", "SPREAD", "COLOR" }, { 0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.5f } },
    { { "HEADS", "WOW", "DRIVE", "NOISE" }, { 0.5f, 0.3f, 0.35714287f, 0.3f, 0.35f, 0.12f } },
} };

// The flagship loop's 80 knobs; a default below 0 is taken from another catalogue.
constexpr float kElsewhere = -1.0f;
constexpr std::array<Knob, kKnobs> g_flagship { {
    { "SEND", 0.0f },      { "TIME", 0.7346154f }, { "FEEDBK", 0.55f },   { "STEREO", 0.6f },
    { "SIDE", 0.0f },      { "DUCK", 0.0f },       { "HOLD", 0.0f },      { "DLY BLEED", 0.0f },
    { "MEDIUM", 0.125f },  { "AGE", 0.0f },        { "WOW", 0.0f },       { "FLUTTER", 0.0f },
    { "SPACING", 0.5f },   { "HEADS", 0.35714287f }, { "RETIME", 0.0f },  { "NOISE", 0.0f },
    { "MODEL", 0.05f },    { "CUTOFF", 0.72f },    { "RESO", 0.2f },      { "SHAPE", 0.0f },
    { "DRIVE", 0.2f },     { "F1 WALK", 0.5f },    { "ORBIT", 0.5f },     { "DEPTH", 0.0f },
    { "MODEL", 0.05f },    { "CUTOFF", 0.55f },    { "RESO", 0.2f },      { "SHAPE", 0.5f },
    { "DRIVE", 0.2f },     { "F2 WALK", 0.5f },    { "SPREAD", 0.0f },    { "ROUTE", 0.0f },
    { "DRIVE", 0.35f },    { "GRIT", 0.25f },      { "TONE", 0.42f },     { "BUMP", 0.0f },
    { "CEILING", 0.0f },   { "CRUSH", 0.0f },      { "RATE", 0.0f },      { "PLACE", 0.5f },
    { "SHIFT", 0.5f },     { "FINE", 0.5f },       { "EVERY", 0.0f },     { "GLIDE", 0.3f },
    { "SPREAD", 0.0f },    { "REVERSE", 0.0f },    { "COLOR", 0.5f },     { "AMOUNT", 1.0f },
    { "DIFFUSE", 0.12f },  { "SIZE", 0.32432434f }, { "SPRING", 0.5f },   { "BLOOM", 0.0f },
    { "COLOR", 0.125f },   { "CENTER", 0.5f },     { "DEPTH", 0.5f },     { "MOTION", 0.0f },
    { "MODE", 0.25f },     { "BLUR", kElsewhere }, { "LOSS", kElsewhere }, { "MELT", kElsewhere },
    { "DRIFT", kElsewhere }, { "SHIMMER", kElsewhere }, { "SCALE", kElsewhere }, { "FREEZE", kElsewhere },
    { "SLOPE", kElsewhere }, { "SPREAD", kElsewhere }, { "FOCUS", kElsewhere }, { "DIFFUSE", kElsewhere },
    { "MOTION", kElsewhere }, { "FILTER", kElsewhere }, { "CENTER", kElsewhere }, { "COLOR", kElsewhere },
    { "ROTATE", kElsewhere }, { "WARP", kElsewhere }, { "REFRACT", kElsewhere }, { "CLOUD", kElsewhere },
    { "", 0.0f },          { "", 0.0f },           { "", 0.0f },          { "", 0.0f },
} };

constexpr std::array<const char*, 10> g_flagshipPages { "LOOP",  "LINE",  "FILTER 1", "FILTER 2", "GRIT",
                                                        "PITCH", "SMEAR", "KODAMA",   "SPECTRAL", "BEND" };

constexpr std::array<const char*, kModels> g_modelNames { "ECHO",    "BRIGADE",  "TAPE",       "SLITHER", "PHASE",
                                                          "HOLLOW",  "ELASTIC",  "PITCH",      "SPECTRAL", "RESERVOIR",
                                                          "SPACE",   "DRONEFIELD", "FREEZE",   "CLOUD",   "SYMPATHY",
                                                          "KODAMA",  "DELAY" };

constexpr std::array<unsigned, 7> g_headMasks { 1, 2, 4, 3, 6, 5, 7 };
constexpr std::array<const char*, 7> g_headNames { "1", "2", "3", "1+2", "2+3", "1+3", "1+2+3" };

inline unsigned number (Model m) noexcept { return static_cast<unsigned> (m); }

// The models the delay engine runs with eight knobs, DLY BLEED and SIDE.
inline bool isClassic (Model m) noexcept { return number (m) <= 7 || m == Model::SPACE; }
inline int classicRow (Model m) noexcept { return m == Model::SPACE ? 8 : static_cast<int> (number (m)); }
inline bool isLive (Model m) noexcept { return number (m) >= 12 && number (m) <= 15; }

live::Kind liveKind (Model m) noexcept
{
    static constexpr std::array<live::Kind, 4> kinds { live::Kind::FREEZE, live::Kind::CLOUD, live::Kind::SYMPATHY,
                                                       live::Kind::KODAMA };
    return kinds[number (m) - 12];
}

// The DLY BLEED knob of a model, or -1 for an unknown model.
int bleedKnob (Model m) noexcept
{
    if (m == Model::DRONEFIELD)
        return 24;
    if (m == Model::DELAY)
        return 7;
    if (m == Model::SPECTRAL || m == Model::RESERVOIR)
        return 16;
    return number (m) < kModels ? 8 : -1;
}

int empty (char* buffer, std::size_t size) noexcept
{
    if (size > 0)
        buffer[0] = '\0';
    return 0;
}

inline int percent (float v) noexcept { return static_cast<int> (std::lround (100.0f * v)); }

int hzText (float hz, char* buffer, std::size_t size) noexcept
{
    if (hz >= 1000.0f)
        return std::snprintf (buffer, size, "%.2f kHz", static_cast<double> (hz / 1000.0f));
    return std::snprintf (buffer, size, "%.0f Hz", static_cast<double> (hz));
}

int percentText (float v, char* buffer, std::size_t size) noexcept
{
    return std::snprintf (buffer, size, "%d%%", percent (v));
}

int offOrPercent (float v, char* buffer, std::size_t size) noexcept
{
    return v <= 0.0f ? std::snprintf (buffer, size, "OFF") : percentText (v, buffer, size);
}

// Knobs 0..3, shared by the classic models, SPACE and the flagship loop.
int loopText (unsigned knob, float v, bool tailAudible, char* buffer, std::size_t size) noexcept
{
    switch (knob)
    {
        case 0: return sendwet::text (v, tailAudible, buffer, size);
        case 1:
            if (v < 0.4f)
            {
                const float ms = 0.15f * std::pow (399.99997f, v / 0.4f);
                return std::snprintf (buffer, size, ms < 10.0f ? "%.2f ms" : "%.1f ms", static_cast<double> (ms));
            }
            return std::snprintf (
                buffer, size, "%s",
                divisionName (static_cast<unsigned> (std::min (std::floor ((v - 0.4f) / 0.6f * 26.0f), 25.0f))));
        case 2: return std::snprintf (buffer, size, v >= 0.965f ? "SING %d%%" : "%d%%", percent (v));
        default:
            if (v < 0.06f)
                return std::snprintf (buffer, size, "MONO");
            if (v > 0.94f)
                return std::snprintf (buffer, size, "PING");
            return percentText (v, buffer, size);
    }
}

int classicText (Model m, unsigned knob, float v, char* buffer, std::size_t size) noexcept
{
    if (knob == 4)
    {
        switch (m)
        {
            case Model::BRIGADE:
                return std::snprintf (buffer, size, "%+d%%", static_cast<int> (std::lround (100.0f * (v - 0.5f))));
            case Model::SLITHER: return hzText (40.0f * std::pow (350.0f, v), buffer, size);
            case Model::PHASE: return hzText (50.0f * std::pow (240.0f, v), buffer, size);
            case Model::HOLLOW: return hzText (60.0f * std::pow (166.66667f, v), buffer, size);
            case Model::PITCH:
            {
                const float s = shiftSemitones (v);
                if (std::abs (s) < 1.0f)
                    return std::snprintf (buffer, size, "%+d ct", static_cast<int> (std::lround (100.0f * s)));
                return std::snprintf (buffer, size, "%+d st", static_cast<int> (std::lround (s)));
            }
            case Model::SPACE: return std::snprintf (buffer, size, "%s", spaceHeadName (spaceHeadCombo (v)));
            default: return percentText (v, buffer, size);
        }
    }
    if (m == Model::PHASE && knob == 6)
        return std::snprintf (buffer, size, "%.1f", static_cast<double> (10.0f * v + 2.0f));
    if (m == Model::SPACE && knob == 7)
        return offOrPercent (v, buffer, size);
    return percentText (v, buffer, size);
}

int flagshipText (unsigned knob, float v, float tempo, bool tailAudible, char* buffer, std::size_t size) noexcept
{
    if (knob <= 3)
        return loopText (knob, v, tailAudible, buffer, size);
    switch (knob)
    {
        case 4: return sideText (v, buffer, size);
        case 5: case 6: case 9: case 10: case 11: case 15: case 23: case 33: case 35: case 36: case 37: case 47:
        case 51: case 54:
            return offOrPercent (v, buffer, size);
        case 8: return std::snprintf (buffer, size, "%s", flagshipMediumName (flagshipMediumFor (v)));
        case 12:
            if (std::abs (v - 0.5f) < 0.01f)
                return std::snprintf (buffer, size, "TOGETHER");
            return std::snprintf (buffer, size, "%+d%%", static_cast<int> (std::lround (100.0f * (v - 0.5f))));
        case 13: return std::snprintf (buffer, size, "%s", spaceHeadName (spaceHeadCombo (v)));
        case 14: return std::snprintf (buffer, size, v < 1.0f / 3.0f ? "FADE" : (v < 2.0f / 3.0f ? "TAPE" : "SPRING"));
        case 16: case 24:
            return std::snprintf (buffer, size, "%s",
                                  flagshipFilterName (std::min (static_cast<int> (std::floor (10.0f * v)), 9) - 1));
        case 17: case 25: return hzText (10.0f * std::pow (2000.0f, v), buffer, size);
        case 18: case 20: case 26: case 28: case 32: case 34: case 48: case 49: case 50: case 55:
            return percentText (v, buffer, size);
        case 19: case 27: return flagshipShapeText (v, buffer, size);
        case 21: case 29:
        {
            const float w = 2.0f * (v - 0.5f);
            const float octaves = std::abs (w) < 0.02f ? 0.0f : w / 2.0f;
            if (std::abs (octaves) < 0.005f)
                return std::snprintf (buffer, size, "OFF");
            return std::snprintf (buffer, size, "%+.2f oct", static_cast<double> (octaves));
        }
        case 22:
        {
            const float bars = 8.0f * std::exp2 (-5.0f * v);
            return std::snprintf (buffer, size, bars >= 1.0f ? "%.1f bars" : "%.2f bars", static_cast<double> (bars));
        }
        case 30:
            return v <= 0.0f ? std::snprintf (buffer, size, "OFF")
                             : std::snprintf (buffer, size, "%.2f oct", static_cast<double> (v));
        case 31:
            if (v <= 0.0f)
                return std::snprintf (buffer, size, "SERIES");
            if (v >= 1.0f)
                return std::snprintf (buffer, size, "PARALLEL");
            return std::snprintf (buffer, size, "%d%% PAR", percent (v));
        case 38:
            return v <= 0.0f ? std::snprintf (buffer, size, "OFF")
                             : std::snprintf (buffer, size, "1/%.1f", static_cast<double> (1.0f + 15.0f * v));
        case 39:
            if (v <= 0.02f)
                return std::snprintf (buffer, size, "BEFORE");
            if (v >= 0.98f)
                return std::snprintf (buffer, size, "AFTER");
            return percentText (v, buffer, size);
        case 40:
        {
            const long n = std::lround (24.0f * (v - 0.5f));
            return n == 0 ? std::snprintf (buffer, size, "OFF") : std::snprintf (buffer, size, "%+ld st", n);
        }
        case 41:
        {
            const long n = std::lround (100.0f * (v - 0.5f));
            return n == 0 ? std::snprintf (buffer, size, "OFF") : std::snprintf (buffer, size, "%+ld ct", n);
        }
        case 42: return std::snprintf (buffer, size, "%u", static_cast<unsigned> (flagshipEvery (v)));
        case 43: return std::snprintf (buffer, size, "%.0f ms", static_cast<double> (4.0f * std::pow (225.0f, v)));
        case 44:
            return v <= 0.0f ? std::snprintf (buffer, size, "OFF")
                             : std::snprintf (buffer, size, "%.0f ct", static_cast<double> (50.0f * v));
        case 45:
            if (v <= 0.02f)
                return std::snprintf (buffer, size, "OFF");
            return std::snprintf (buffer, size, v <= 0.5f ? "EVERY 2ND" : "EVERY");
        case 46:
            if (std::abs (v - 0.5f) < 0.01f)
                return std::snprintf (buffer, size, "FLAT");
            return std::snprintf (buffer, size, "%+d%%", static_cast<int> (std::lround (200.0f * (v - 0.5f))));
        case 52: return std::snprintf (buffer, size, "%s", flagshipColourName (flagshipColourFor (v)));
        case 53: return hzText (50.0f * std::pow (240.0f, v), buffer, size);
        case 56:
            return std::snprintf (buffer, size, v < 1.0f / 3.0f ? "CLEAR" : (v < 2.0f / 3.0f ? "SPECTRAL" : "KODAMA"));
        default: break;
    }
    if (knob >= 57 && knob <= 60)
        return live::valueText (live::Kind::KODAMA, knob - 54, v, tempo, buffer, size);
    if (knob >= 61 && knob <= 63)
        return live::kodamaExtraText (knob - 61, v, buffer, size);
    const int place = flagshipSpectralPlace (knob);
    if (place >= 0)
    {
        const auto q = static_cast<unsigned> (place);
        return spectral::delaytext::valueText (q / 8, q % 8, v, tempo, buffer, size);
    }
    return empty (buffer, size);
}
} // namespace

const char* modelName (Model model) noexcept
{
    if (isLive (model))
        return live::kindName (liveKind (model));
    return number (model) < kModels ? g_modelNames[number (model)] : "ECHO";
}

const char* panelName (Model m, unsigned panel) noexcept
{
    if (isClassic (m))
        return panel == 0 ? "DELAY" : (panel == 1 ? "SIDES" : "");
    switch (m)
    {
        case Model::SPECTRAL: return panel < 2 ? spectral::delaytext::panelName (panel) : (panel == 2 ? "SEND" : "");
        case Model::RESERVOIR: return panel < 2 ? reservoir::panelName (panel) : (panel == 2 ? "SEND" : "");
        case Model::DRONEFIELD: return panel < 3 ? drone::panelName (panel) : (panel == 3 ? "SEND" : "");
        case Model::DELAY: return panel < g_flagshipPages.size() ? g_flagshipPages[panel] : "";
        default: break;
    }
    if (isLive (m))
        return panel == 0 ? live::kindName (liveKind (m)) : (panel == 1 ? "SEND" : "");
    return "";
}

const char* knobName (Model m, unsigned knob) noexcept
{
    if (bleedKnob (m) == static_cast<int> (knob))
        return "DLY BLEED";
    if (isClassic (m))
    {
        static constexpr std::array<const char*, 4> shared { "SEND", "TIME", "FEEDBK", "STEREO" };
        if (knob < 4)
            return shared[knob];
        if (knob < 8)
            return g_classic[static_cast<std::size_t> (classicRow (m))].names[knob - 4];
        return knob == 9 ? "SIDE" : "";
    }
    switch (m)
    {
        case Model::SPECTRAL: return knob < 16 ? spectral::delaytext::knobName (knob / 8, knob % 8) : "";
        case Model::RESERVOIR: return reservoir::knobName (knob);
        case Model::DRONEFIELD: return drone::knobName (knob);
        case Model::DELAY: return knob < kKnobs ? g_flagship[knob].name : "";
        default: break;
    }
    if (isLive (m))
        return knob == 0 ? "SEND" : (knob < 8 ? live::knobName (liveKind (m), knob - 1) : "");
    return "";
}

float knobDefault (Model m, unsigned knob) noexcept
{
    if (bleedKnob (m) == static_cast<int> (knob))
        return 0.0f;
    if (isClassic (m))
    {
        if (knob == 1)
            return 0.7346154f;
        if (knob >= 2 && knob < 8)
            return g_classic[static_cast<std::size_t> (classicRow (m))].defaults[knob - 2];
        return 0.0f;
    }
    switch (m)
    {
        case Model::SPECTRAL: return knob < 16 ? spectral::delaytext::knobDefault (knob / 8, knob % 8) : 0.0f;
        case Model::RESERVOIR: return reservoir::knobDefault (knob);
        case Model::DRONEFIELD: return drone::knobDefault (knob);
        case Model::DELAY:
        {
            if (knob >= kKnobs)
                return 0.0f;
            if (g_flagship[knob].value >= 0.0f)
                return g_flagship[knob].value;
            if (knob >= 57 && knob <= 60)
                return live::knobDefault (live::Kind::KODAMA, knob - 54);
            if (knob >= 61 && knob <= 63)
                return live::kodamaExtraDefault (knob - 61);
            const auto q = static_cast<unsigned> (flagshipSpectralPlace (knob));
            return spectral::delaytext::knobDefault (q / 8, q % 8);
        }
        default: break;
    }
    if (isLive (m))
        return (knob >= 1 && knob < 8) ? live::knobDefault (liveKind (m), knob - 1) : 0.0f;
    return 0.0f;
}

int valueText (Model m, unsigned knob, float value, float tempo, bool tailAudible, char* buffer,
               std::size_t size) noexcept
{
    const float v = clamp01 (value);
    if (bleedKnob (m) == static_cast<int> (knob))
    {
        if (v < 0.02f)
            return std::snprintf (buffer, size, "OFF");
        float db = -40.0f * (1.0f - clamp01 ((v - 0.02f) / 0.98f));
        if (db > -0.05f)
            db = 0.0f;
        return std::snprintf (buffer, size, "%.1f dB", static_cast<double> (db));
    }
    switch (m)
    {
        case Model::RESERVOIR: return knob < 16 ? reservoir::valueText (knob, v, buffer, size) : empty (buffer, size);
        case Model::SPECTRAL:
            if (knob == 0)
                return sendwet::text (v, tailAudible, buffer, size);
            return knob < 16 ? spectral::delaytext::valueText (knob / 8, knob % 8, v, tempo, buffer, size)
                             : empty (buffer, size);
        case Model::DRONEFIELD:
            if (knob == 0)
                return sendwet::text (v, tailAudible, buffer, size);
            return knob < 24 ? drone::valueText (knob, v, tempo, buffer, size) : empty (buffer, size);
        case Model::DELAY: return knob < kKnobs ? flagshipText (knob, v, tempo, tailAudible, buffer, size) : empty (buffer, size);
        default: break;
    }
    if (isLive (m))
    {
        if (knob == 0)
            return sendwet::text (v, tailAudible, buffer, size);
        return knob < 8 ? live::valueText (liveKind (m), knob - 1, v, tempo, buffer, size) : empty (buffer, size);
    }
    if (isClassic (m))
    {
        if (knob < 4)
            return loopText (knob, v, tailAudible, buffer, size);
        if (knob < 8)
            return classicText (m, knob, v, buffer, size);
        if (knob == 9)
            return sideText (v, buffer, size);
    }
    return empty (buffer, size);
}

float sendGain (float send) noexcept
{
    const float s = clamp01 (send);
    if (s <= 1e-6f)
        return 0.0f;
    if (s >= 1.0f / 3.0f)
        return 1.0f;
    return std::pow (3.0f * s, 2.6f);
}

Calibration sendCalibration (Model m) noexcept
{
    switch (m)
    {
        case Model::ECHO:
        case Model::DELAY: return { -7.0f, -1.0f, 0.7f, 2.0f };
        case Model::BRIGADE: return { -6.5f, -0.5f, 0.7f, 2.5f };
        case Model::TAPE: return { -8.5f, -4.0f, 0.7f, 2.5f };
        case Model::SLITHER: return { -2.0f, 8.0f, 0.7f, 3.0f };
        case Model::PHASE: return { -7.0f, -0.5f, 0.7f, 2.0f };
        case Model::HOLLOW: return { -8.5f, -4.5f, 0.7f, 3.0f };
        case Model::ELASTIC: return { -6.0f, 1.0f, 0.7f, 2.0f };
        case Model::PITCH: return { -6.0f, 1.5f, 0.7f, 2.5f };
        case Model::SPECTRAL: return { -6.0f, 0.5f, 0.7f, 2.0f };
        case Model::SPACE: return { -8.0f, -3.0f, 0.7f, 2.5f };
        case Model::DRONEFIELD: return { -6.0f, -1.0f, 1.0f, 0.0f };
        case Model::FREEZE: return { -6.0f, -1.0f, 1.0f, 0.0f };
        case Model::CLOUD: return { -6.0f, -0.5f, 1.0f, 0.0f };
        case Model::SYMPATHY: return { -5.0f, 0.0f, 1.0f, 0.0f };
        case Model::KODAMA: return { -9.0f, -3.5f, 0.7f, 2.0f };
        default: return { 0.0f, 0.0f, 1.0f, 0.0f };
    }
}

float wetTrim (Model m, float send, float feedback) noexcept
{
    const Calibration c = sendCalibration (m);
    const float s = clamp01 (send);
    float db = c.a;
    if (s > 1.0f / 3.0f)
        db = c.a + (c.b - c.a) * std::sin (((s - 1.0f / 3.0f) / (2.0f / 3.0f)) * kPiF * 0.5f);
    const float k = clamp01 ((feedback - c.knee) / std::max (1.0f - c.knee, 0.01f));
    db -= c.drop * k * k * (3.0f - 2.0f * k);
    return std::exp2 (db * 0.1660964f);
}

GovernorTune governorTune (Model m) noexcept
{
    switch (m)
    {
        case Model::ECHO:
        case Model::DELAY: return { 1.1f, 0.13f };
        case Model::BRIGADE: return { 1.4f, 0.08f };
        case Model::TAPE: return { 1.15f, 0.2f };
        case Model::SLITHER: return { 1.4f, 0.07f };
        case Model::PHASE: return { 1.3f, 0.14f };
        case Model::HOLLOW: return { 1.1f, 0.14f };
        case Model::ELASTIC: return { 1.05f, 0.14f };
        case Model::PITCH: return { 1.15f, 0.14f };
        case Model::SPACE: return { 1.18f, 0.16f };
        default: return { 1.0f, 1.0f };
    }
}

int spaceHeadCombo (float value) noexcept
{
    return std::min (static_cast<int> (std::floor (7.0f * clamp01 (value))), 6);
}

unsigned spaceHeadMask (int index) noexcept { return g_headMasks[static_cast<std::size_t> (std::clamp (index, 0, 6))]; }

const char* spaceHeadName (int index) noexcept { return g_headNames[static_cast<std::size_t> (std::clamp (index, 0, 6))]; }

float spaceNoiseGain (float value) noexcept
{
    const float v = clamp01 (value);
    return 0.045f * v * v;
}

int flagshipSpectralPlace (unsigned knob) noexcept
{
    switch (knob)
    {
        case 0: return 0;
        case 1: return 1;
        case 2: return 4;
        case 3: return 14;
        case 64: return 2;
        case 65: return 3;
        case 66: return 5;
        case 67: return 6;
        case 68: return 15;
        case 69: return 8;
        case 70: return 9;
        case 71: return 13;
        case 72: return 7;
        case 73: return 10;
        case 74: return 11;
        case 75: return 12;
        default: return -1;
    }
}
} // namespace qv::fx::delay

namespace qv::fx::sendwet
{
int text (float value, bool, char* buffer, std::size_t size) noexcept
{
    const float s = delay::clamp01 (value);
    if (s <= 1e-6f)
        return std::snprintf (buffer, size, "0");
    if (s < 0.33183333f)
        return std::snprintf (buffer, size, "SEND %d%%", static_cast<int> (std::lround (100.0f * s * 3.0f)));
    if (s <= 0.33483335f)
        return std::snprintf (buffer, size, "SEND FULL");
    if (s >= 0.9985f)
        return std::snprintf (buffer, size, "WET ONLY");
    int dry = 100;
    if (s > 1.0f / 3.0f)
    {
        const double t = (static_cast<double> (s) - 1.0 / 3.0) / (2.0 / 3.0);
        dry = t >= 1.0 ? 0 : static_cast<int> (std::lround (100.0 * std::cos (t * delay::kPi * 0.5)));
    }
    return std::snprintf (buffer, size, "DRY %d%%", dry);
}
} // namespace qv::fx::sendwet
