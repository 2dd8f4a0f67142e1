#include "fx/finish/Parameters.h"

#include "fx/finish/Dynamics.h"
#include "fx/finish/Eq.h"
#include "fx/live/Space.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::finish
{
namespace
{
struct Row
{
    const char* name;
    const char* detail;
    float value;
};

constexpr std::array<Row, kKnobs> g_knobs { {
    { "MODEL", "Which compressor: GLUE PUNCH LEVEL GRAB THICK SNAP MB PUMP", 0.0f },
    { "AMOUNT", "How much: threshold down and ratio up together. Nothing is none", 0.12f },
    { "ATTACK", "How soon it takes hold, in this model's own range", 0.723f },
    { "RELEAS", "How soon it lets go, in this model's own range", 0.436f },
    { "CHARAC", "This model's personality: knee, detector, memory, colour", 0.25f },
    { "MIX", "Compressed against uncompressed", 1.0f },
    { "SC SRC", "What it listens to: OFF is this track, 1-8 is that track before its effects", 0.0f },
    { "SC HPF", "Takes the bottom out of what it listens to, not out of the sound", 0.14f },
    { "MODEL", "Which colour: HEAD TAPE DESK SILK DENSE VALVE IRON CLIP", 0.0f },
    { "DRIVE", "How hard it is driven into the curve", 0.08f },
    { "BIAS", "Which way it leans: even harmonics either side of the centre", 0.5f },
    { "TONE", "Which end of the spectrum meets the curve first: dark, bright", 0.5f },
    { "HEADRM", "How much room before it bends: low is dense, high is clean", 0.7f },
    { "DYNAMC", "How much of what it does depends on what it has just done", 0.2f },
    { "MIX", "Coloured against clean, coherent at any setting", 1.0f },
    { "TRIM", "Level after the colour: how loud a saturator should be is yours to say", 0.6f },
    { "MODEL", "Which equaliser: PASSIVE (wide and musical, the default), SURGICAL (narrow cuts), RESONANT (a ring that meets a soft limit)", 0.0f },
    { "FREQ", "Where the band is", 0.567f },
    { "GAIN", "Boost or cut. The centre is exactly nothing", 0.5f },
    { "Q", "How narrow, in this model's own range", 0.306f },
    { "LOWCUT", "Twelve decibels an octave off the bottom; fully down is off", 0.0f },
    { "TILT", "Dark to bright about a pivot near 900 Hz", 0.5f },
    { "LIMIT", "A clean peak limiter a millisecond ahead: a safety net, then loudness, never a clip", 0.08f },
    { "VOLUME", "The level the track leaves at", 0.5f },
} };

constexpr std::array<Row, kFront> g_front { {
    { "HPF", "Takes the bottom off, 20 Hz to 1 kHz, with a slight lift at the corner so it tightens rather than thins. Fully down is out of the path", 0.0f },
    { "DRIVE", "How much colour. The first quarter blends it in underneath; beyond, it drives harder. Matched in loudness, so it is heard as colour, not level. It ships at nothing, out of the path", 0.0f },
    { "TYPE", "Which colour, a sweep from gentle to hard: SILK TAPE VALVE DESK IRON DENSE HEAD CLIP, each blending into the next", 0.14f },
    { "EQ GAIN", "The EQ band, boost or cut, 15 dB either way. The middle is exactly nothing", 0.5f },
    { "EQ FREQ", "Where the EQ band is, 30 Hz to 16 kHz", 0.52f },
    { "EQ Q", "How wide the band is. It narrows by itself as it cuts harder, so a boost stays broad and a cut can be surgical", 0.3f },
    { "COMP", "How much it is compressed: threshold down and ratio up together, and the level made up, so it is heard as density. Nothing is none, and it ships at none", 0.0f },
    { "VOLUME", "The level the track leaves at. Four fifths up is as it came in; the top is 6 dB more", 0.8f },
    { "SC", "What the compressor listens to: OFF is this track, 1-8 is that track -- a kick ducking a pad. Listening to another track, COMP is how deep the duck goes and it is back at full level before the next beat", 0.0f },
    { "TYPE", "Which compressor: GLUE PUNCH LEVEL GRAB THICK SNAP MB PUMP -- or SPACE, which cuts only the bands where SC's key is playing", 0.0f },
    { "ATTACK", "How soon it takes hold, in this compressor's own range", 0.723f },
    { "RELEAS", "How soon it lets go, in this compressor's own range. At the top, AUTO: quick after a hit, slow through what is held. PUMP listening to another track: the note length it breathes back in over, 1/16 to 1/1", 0.436f },
    { "CHARAC", "This compressor's personality: its knee, what it listens for, how it remembers", 0.25f },
    { "LIMIT", "Peaks held under a ceiling: nothing, then a safety net, then loudness. It ships at nothing", 0.0f },
    { "TRANS", "The attack of every hit, up to 12 dB louder or quieter. The middle is nothing", 0.5f },
    { "SUSTN", "What follows the attack: its decay held up, by as much as 12 dB, or taken down sooner. The middle is nothing", 0.5f },
    { "IN", "Gain into the rest of FINISH, -12 to +36 dB, right after HPF: a quiet sound brought up to where COMP, DRIVE and TRANS work", 0.25f },
    { "AUTO", "How far toward TARGET the gain rides by itself: up to 30 dB more, 12 dB less. Nothing is off", 0.0f },
    { "TARGET", "The RMS level AUTO aims for, -36 to -6 dB; UPWARD's knee sits 4 dB under it", 0.6f },
    { "SPEED", "How quickly AUTO rides, 50 ms to 10 s. It moves only while the sound is over FLOOR", 0.59982f },
    { "UPWARD", "Right: what is under the knee raised, up to 1:4. Left: pushed down, up to 3:1. The middle is nothing", 0.5f },
    { "FLOOR", "Under this nothing is lifted and AUTO holds where it is, so the noise between notes stays where it was", 0.5f },
    { "CEILING", "What GAIN adds backs off where a peak would cross this, -12 to 0 dB. It never takes a peak below where it came in", 0.91667f },
    { "MIX", "The lifted sound against the sound as it came, in parallel", 1.0f },
    { "WIDTH", "How wide, above MONO's corner: 0 % is mono, the middle as it is, 200 % the side twice as loud. Above the middle a mono sound is given a side, gone again in mono", 0.5f },
    { "MONO", "Mono below this corner, 40 Hz to 500 Hz: the side taken away under it, the middle never touched. Fully down is off", 0.0f },
    { "EQ2 GAIN", "A second EQ band, directly after the first: boost or cut, 15 dB either way. The middle is nothing, and it is then not run", 0.5f },
    { "EQ2 FREQ", "Where the second band is, 30 Hz to 16 kHz", 0.3f },
    { "EQ2 Q", "How wide the second band is; a bell narrows as it cuts harder, as the first does. On a shelf, how sharply it bends", 0.3f },
    { "EQ2 TYPE", "What the second band is: BELL, LO SHLF (a low shelf: everything under FREQ lifted or cut) or HI SHLF", 0.0f },
    { "HPF SLP", "How steep HPF is: 12 dB an octave (as it always was), 24 or 48, flat to the corner", 0.0f },
    { "", "", 0.0f },
    { "RATE", "The grid the duck is on, counted from the song's start: 1/16 to 1/1", 3.0f },
    { "DEPTH", "How far down about every grid point of the song, to 30 dB. It goes on with the kick muted and rests when the song stops", 0.0f },
    { "LEAD", "How long before the grid point the level starts down, to 250 ms: half the depth is gone when the point comes", 0.6f },
    { "HOLD", "Where the bottom is, after the grid point: up to half a period", 0.21f },
    { "RISE", "How long the way back takes, up to a whole period: quickly at first, then slowly", 0.36f },
    { "", "", 0.0f },
    { "", "", 0.0f },
    { "", "", 0.0f },
    { "EQ3 GAIN", "A third EQ band, after the second: boost or cut, 15 dB either way. The middle is nothing, and it is then not run", 0.5f },
    { "EQ3 FREQ", "Where the third band is, 30 Hz to 16 kHz", 0.89f },
    { "EQ3 Q", "How wide the third band is; a bell narrows as it cuts harder. On a shelf, how sharply it bends", 0.3f },
    { "EQ3 TYPE", "What the third band is: BELL, LO SHLF or HI SHLF (everything over FREQ lifted or cut)", 2.0f },
    { "", "", 0.0f },
    { "", "", 0.0f },
    { "", "", 0.0f },
    { "", "", 0.0f },
    { "EQ1 SAT", "Saturation of the first band's own region, driven up to 24 dB, oversampled. Nothing is off", 0.0f },
    { "EQ1 M/S", "What the first band acts on: STEREO, MID (the middle alone) or SIDE (the side alone)", 0.0f },
    { "EQ2 SAT", "Saturation of the second band's own region, driven up to 24 dB, oversampled. Nothing is off", 0.0f },
    { "EQ2 M/S", "What the second band acts on: STEREO, MID (the middle alone) or SIDE (the side alone)", 0.0f },
    { "EQ3 SAT", "Saturation of the third band's own region, driven up to 24 dB, oversampled. Nothing is off", 0.0f },
    { "EQ3 M/S", "What the third band acts on: STEREO, MID or SIDE. A HI SHLF on SIDE with SAT: air from the side alone", 0.0f },
    { "", "", 0.0f },
    { "", "", 0.0f },
} };

constexpr std::array<const char*, 3> g_panels { "DYNAMICS", "COLOR", "EQ / OUTPUT" };
constexpr std::array<const char*, 7> g_frontPanels { "SOUND", "DYNAMICS", "GAIN", "MORE", "DUCK", "EQ3", "BANDS" };
constexpr std::array<const char*, kSections> g_sections { "HPF",   "GAIN",  "TRANS", "COMP", "DRIVE",
                                                          "EQ",    "WIDTH", "LIMIT", "OUT",  "DUCK" };
constexpr std::array<unsigned, kSections> g_sectionPanels { 0, 2, 1, 0, 0, 0, 3, 1, 0, 4 };

// Model number of each sweep place, from gentle to hard.
constexpr std::array<std::uint8_t, 8> g_sweep { 3, 1, 5, 2, 6, 4, 0, 7 };
// Sweep place of each model, in model order.
constexpr std::array<std::uint8_t, 8> g_sweepPlace { 6, 1, 3, 0, 5, 2, 4, 7 };

// Knobs of the older layout.
namespace knob
{
constexpr unsigned MODEL = 0, AMOUNT = 1, ATTACK = 2, RELEAS = 3, CHARAC = 4, MIX = 5, SC_SRC = 6, SC_HPF = 7,
                   COLOUR_MODEL = 8, DRIVE = 9, BIAS = 10, TONE = 11, HEADRM = 12, DYNAMC = 13, COLOUR_MIX = 14,
                   TRIM = 15, EQ_MODEL = 16, FREQ = 17, GAIN = 18, Q = 19, LOWCUT = 20, TILT = 21, LIMIT = 22,
                   VOLUME = 23;
}

// Front values.
namespace front
{
constexpr unsigned HPF = 0, DRIVE = 1, TYPE = 2, EQ_GAIN = 3, EQ_FREQ = 4, EQ_Q = 5, COMP = 6, VOLUME = 7, SC = 8,
                   COMP_TYPE = 9, ATTACK = 10, RELEAS = 11, CHARAC = 12, LIMIT = 13, TRANS = 14, SUSTN = 15, IN = 16,
                   AUTO = 17, TARGET = 18, SPEED = 19, UPWARD = 20, FLOOR = 21, CEILING = 22, MIX = 23, WIDTH = 24,
                   MONO = 25, EQ2_GAIN = 26, EQ2_FREQ = 27, EQ2_Q = 28, EQ2_TYPE = 29, HPF_SLP = 30, RATE = 32,
                   DEPTH = 33, LEAD = 34, HOLD = 35, RISE = 36, EQ3_GAIN = 40, EQ3_FREQ = 41, EQ3_Q = 42,
                   EQ3_TYPE = 43, EQ1_SAT = 48, EQ1_MS = 49, EQ2_SAT = 50, EQ2_MS = 51, EQ3_SAT = 52, EQ3_MS = 53;
}

float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
float clamp01 (float x) noexcept { return std::clamp (finite (x), 0.0f, 1.0f); }

Front cleaned (const Front& f) noexcept
{
    Front out = f;
    for (auto& v : out)
        v = finite (v);
    return out;
}

// floor(clamp(v, 0, top) + 0.5): the nearest choice.
unsigned nearestChoice (float v, float top) noexcept
{
    return static_cast<unsigned> (std::floor (std::clamp (finite (v), 0.0f, top) + 0.5f));
}

float inDbOf (float x) noexcept
{
    const float db = 48.0f * clamp01 (x) - 12.0f;
    return std::abs (db) < 0.06f ? 0.0f : db;
}

float depthDbOf (float v) noexcept
{
    v = finite (v);
    return v > 0.0005f ? std::min (v, 1.0f) * 30.0f : 0.0f;
}
} // namespace

std::array<float, kKnobs> defaultKnobs() noexcept
{
    std::array<float, kKnobs> out {};
    for (unsigned k = 0; k < kKnobs; ++k)
        out[k] = g_knobs[k].value;
    return out;
}

const char* panelName (unsigned panel) noexcept { return panel < g_panels.size() ? g_panels[panel] : ""; }
const char* knobName (unsigned k) noexcept { return k < kKnobs ? g_knobs[k].name : ""; }
const char* knobDetail (unsigned k) noexcept { return k < kKnobs ? g_knobs[k].detail : ""; }
float knobDefault (unsigned k) noexcept { return k < kKnobs ? g_knobs[k].value : 0.0f; }

unsigned choiceCount (unsigned k) noexcept
{
    switch (k)
    {
        case knob::MODEL: return 8;
        case knob::SC_SRC: return 9;
        case knob::COLOUR_MODEL: return 8;
        case knob::EQ_MODEL: return 3;
        default: return 0;
    }
}

unsigned choiceOf (float value, unsigned count) noexcept
{
    if (count < 2)
        return 0;
    const auto c = static_cast<unsigned> (std::floor (static_cast<float> (count) * clamp01 (value)));
    return std::min (c, count - 1);
}

float valueOfChoice (unsigned index, unsigned count) noexcept
{
    if (count < 2)
        return 0.0f;
    return (static_cast<float> (std::min (index, count - 1)) + 0.5f) / static_cast<float> (count);
}

float gainDbOf (float x) noexcept { return (clamp01 (x) - 0.5f) * 30.0f; }
float tiltDbOf (float x) noexcept { return (clamp01 (x) - 0.5f) * 12.0f; }
float trimDbOf (float x) noexcept { return 30.0f * clamp01 (x) - 18.0f; }
float frequencyOf (float x) noexcept { return 20.0f * std::pow (1000.0f, clamp01 (x)); }

float volumeDbOf (float x) noexcept
{
    const float v = clamp01 (x);
    return v < 0.5f ? 48.0f * v - 24.0f : (v - 0.5f) * 24.0f;
}

float cutFrequencyOf (float x) noexcept
{
    return 20.0f * std::pow (25.0f, std::clamp ((clamp01 (x) - 0.02f) / 0.98f, 0.0f, 1.0f));
}

const char* frontPanelName (unsigned page) noexcept { return page < g_frontPanels.size() ? g_frontPanels[page] : ""; }
const char* sectionName (unsigned s) noexcept { return s < kSections ? g_sections[s] : ""; }
unsigned sectionPanel (unsigned s) noexcept { return s < kSections ? g_sectionPanels[s] : 0; }
const char* frontName (unsigned i) noexcept { return i < kFront ? g_front[i].name : ""; }
const char* frontDetail (unsigned i) noexcept { return i < kFront ? g_front[i].detail : ""; }
float frontDefault (unsigned i) noexcept { return i < kFront ? g_front[i].value : 0.0f; }

unsigned frontChoiceCount (unsigned i) noexcept
{
    switch (i)
    {
        case front::SC:
        case front::COMP_TYPE: return 9;
        case front::RATE: return 7;
        case front::EQ2_TYPE:
        case front::HPF_SLP:
        case front::EQ3_TYPE:
        case front::EQ1_MS:
        case front::EQ2_MS:
        case front::EQ3_MS: return 3;
        default: return 0;
    }
}

Front defaultFront() noexcept
{
    Front out {};
    for (unsigned i = 0; i < kFront; ++i)
        out[i] = g_front[i].value;
    return out;
}

Front composeFront() noexcept
{
    Front out = defaultFront();
    out[front::COMP] = 0.3f;
    out[front::RELEAS] = 1.0f;
    return out;
}

Front effectiveFront (const Front& given, const std::array<float, kSections>& mixes) noexcept
{
    Front out = cleaned (given);
    struct Governed
    {
        unsigned section;
        unsigned value;
        float neutral;
    };
    static constexpr Governed governed[] = {
        { section::HPF, front::HPF, 0.0f },         { section::GAIN, front::IN, 0.25f },
        { section::GAIN, front::AUTO, 0.0f },       { section::GAIN, front::UPWARD, 0.5f },
        { section::TRANS, front::TRANS, 0.5f },     { section::TRANS, front::SUSTN, 0.5f },
        { section::COMP, front::COMP, 0.0f },       { section::DRIVE, front::DRIVE, 0.0f },
        { section::EQ, front::EQ_GAIN, 0.5f },      { section::EQ, front::EQ2_GAIN, 0.5f },
        { section::EQ, front::EQ3_GAIN, 0.5f },     { section::EQ, front::EQ1_SAT, 0.0f },
        { section::EQ, front::EQ2_SAT, 0.0f },      { section::EQ, front::EQ3_SAT, 0.0f },
        { section::WIDTH, front::WIDTH, 0.5f },     { section::WIDTH, front::MONO, 0.0f },
        { section::LIMIT, front::LIMIT, 0.0f },     { section::OUT, front::VOLUME, 0.8f },
        { section::DUCK, front::DEPTH, 0.0f },
    };
    for (const auto& g : governed)
    {
        const float m = clamp01 (mixes[g.section]);
        if (m < 1.0f)
            out[g.value] = g.neutral + m * (out[g.value] - g.neutral);
    }
    return out;
}

Front effectiveFront (const Front& given, const std::array<bool, kSections>& on) noexcept
{
    std::array<float, kSections> mixes {};
    for (unsigned s = 0; s < kSections; ++s)
        mixes[s] = on[s] ? 1.0f : 0.0f;
    return effectiveFront (given, mixes);
}

bool frontNeutral (const Front& given) noexcept
{
    const Front f = cleaned (given);
    auto off = [&f] (unsigned i) { return f[i] <= 0.0005f; };
    auto middle = [&f] (unsigned i) { return std::abs (f[i] - 0.5f) < 0.02f; };
    return off (front::HPF) && off (front::DRIVE) && off (front::COMP) && off (front::LIMIT) && middle (front::EQ_GAIN)
           && middle (front::EQ2_GAIN) && middle (front::EQ3_GAIN) && middle (front::TRANS) && middle (front::SUSTN)
           && std::abs (f[front::VOLUME] - 0.8f) < 0.0005f && width::widthOfKnob (f[front::WIDTH]) == 1.0f
           && width::monoHzOfKnob (f[front::MONO]) <= 0.0f && off (front::EQ1_SAT) && off (front::EQ2_SAT)
           && off (front::EQ3_SAT) && off (front::DEPTH) && inDbOf (f[front::IN]) == 0.0f && off (front::AUTO)
           && centred (f[front::UPWARD]) == 0.0f;
}

float centred (float x) noexcept
{
    const float v = clamp01 (x) - 0.5f;
    const float a = std::abs (v);
    if (a < 0.02f)
        return 0.0f;
    return std::copysign ((a - 0.02f) / 0.48f, v);
}

ColorModel sweepModel (unsigned place) noexcept { return static_cast<ColorModel> (g_sweep[std::min (place, 7u)]); }

float sweepPlaceOf (ColorModel model) noexcept
{
    const auto m = static_cast<unsigned> (model);
    return m > 7 ? 0.0f : static_cast<float> (g_sweepPlace[m]) / 7.0f;
}

float frontHpfHz (float x) noexcept
{
    const float v = clamp01 (x);
    return v < 0.02f ? 0.0f : 20.0f * std::pow (50.0f, (v - 0.02f) / 0.98f);
}

float frontVolumeDb (float x) noexcept
{
    const float v = clamp01 (x);
    if (v <= 0.004f)
        return -120.0f;
    if (v < 0.8f)
        return std::max (40.0f * std::log10 (v / 0.8f), -120.0f);
    return (v - 0.8f) / 0.2f * 6.0f;
}

float frontFrequencyHz (float x) noexcept { return 30.0f * std::pow (533.3333f, clamp01 (x)); }
float frontEqGainDb (float x) noexcept { return 15.0f * centred (x); }
float frontQ (float x) noexcept { return 5.7f * std::pow (clamp01 (x), 1.5f) + 0.3f; }

Parameters engineOf (const Front& given) noexcept
{
    const Front f = cleaned (given);
    Parameters p;
    auto& k = p.knobs;

    // 1. Fixed knobs.
    p.fromFront = true;
    p.sweepOn = true;
    k[knob::BIAS] = k[knob::TONE] = 0.5f;
    k[knob::DYNAMC] = 0.2f;
    k[knob::TRIM] = 0.6f;
    k[knob::EQ_MODEL] = valueOfChoice (0, 3);
    k[knob::SC_HPF] = 0.14f;
    k[knob::MIX] = 1.0f;
    k[knob::LOWCUT] = 0.0f;
    k[knob::TILT] = 0.5f;
    k[knob::VOLUME] = 0.5f;

    // 2. HPF.
    p.hpfHz = frontHpfHz (f[front::HPF]);

    // 3. DRIVE: the first quarter blends the colour in at a fixed drive.
    const float d = clamp01 (f[front::DRIVE]);
    k[knob::COLOUR_MIX] = std::min (4.0f * d, 1.0f);
    k[knob::DRIVE] = d <= 0.25f ? 0.12f : 0.12f + (d - 0.25f) * 0.88f / 0.75f;
    k[knob::HEADRM] = 0.7f - 0.3f * d;

    // 4. TYPE: the colour sweep.
    const float t = clamp01 (f[front::TYPE]);
    p.sweep = 7.0f * t;
    k[knob::COLOUR_MODEL] = valueOfChoice (g_sweep[std::min (static_cast<unsigned> (std::floor (7.0f * t)), 7u)], 8);

    // 5. EQ: the band narrows as it cuts harder.
    const float g = centred (f[front::EQ_GAIN]);
    k[knob::GAIN] = 0.5f + 0.5f * g;
    const float q = f[front::EQ_Q] + std::abs (g) * (g > 0.0f ? 0.2f : 0.45f);
    k[knob::Q] = q > 0.0f ? std::min (q, 1.0f) : 0.0f;
    k[knob::FREQ] = f[front::EQ_FREQ] <= 0.0f
                        ? 0.058697082f
                        : std::log (frontFrequencyHz (f[front::EQ_FREQ]) / 20.0f) / std::log (1000.0f);

    // 6. COMP and dynamics.
    const float amount = f[front::COMP] > 0.0f ? std::min (f[front::COMP], 1.0f) : 0.0f;
    k[knob::AMOUNT] = amount;
    const float type = f[front::COMP_TYPE];
    k[knob::MODEL] = type > 0.0f ? valueOfChoice (std::min (static_cast<unsigned> (std::floor (type)), 7u), 8) : 0.0625f;
    k[knob::ATTACK] = f[front::ATTACK];
    const float release = f[front::RELEAS];
    k[knob::RELEAS] = release < 0.97f ? release : 0.5f;
    p.autoRelease = release >= 0.97f;
    k[knob::CHARAC] = f[front::CHARAC];
    k[knob::LIMIT] = f[front::LIMIT];

    // 7. SPACE replaces the compressor, which then does nothing.
    if (type >= 7.5f)
    {
        p.spaceOn = true;
        p.spaceDepth = amount;
        p.spaceAttackMs = live::Space::attackMsOf (f[front::ATTACK]);
        p.spaceReleaseMs = live::Space::releaseMsOf (release, release >= 0.97f);
        p.spaceKeep = clamp01 (f[front::CHARAC]);
        k[knob::MODEL] = 0.0625f;
        k[knob::AMOUNT] = 0.0f;
    }

    // 8. SC.
    const float sc = f[front::SC];
    k[knob::SC_SRC] = sc > 0.0f ? valueOfChoice (std::min (static_cast<unsigned> (std::floor (sc)), 8u), 9) : 0.5f / 9.0f;

    // 9-11.
    p.transient = centred (f[front::TRANS]);
    p.sustain = centred (f[front::SUSTN]);
    p.volumeDb = frontVolumeDb (std::max (f[front::VOLUME], 0.0f));
    p.muted = p.volumeDb <= -119.0f;
    p.width = { width::widthOfKnob (f[front::WIDTH]), width::monoHzOfKnob (f[front::MONO]) };

    // 12. The second and third bands.
    auto band = [&f] (unsigned gain, unsigned freq, unsigned qKnob, unsigned bandType)
    {
        SecondBandControls c;
        c.frequency = frontFrequencyHz (f[freq]);
        c.gainDb = 15.0f * centred (f[gain]);
        c.q = clamp01 (f[qKnob]);
        c.type = static_cast<BandType> (nearestChoice (f[bandType], 2.0f));
        return c;
    };
    p.secondBand = band (front::EQ2_GAIN, front::EQ2_FREQ, front::EQ2_Q, front::EQ2_TYPE);
    p.thirdBand = band (front::EQ3_GAIN, front::EQ3_FREQ, front::EQ3_Q, front::EQ3_TYPE);

    // 13. The band tools.
    p.bandTools[0].saturation = clamp01 (f[front::EQ1_SAT]);
    p.bandTools[1].saturation = clamp01 (f[front::EQ2_SAT]);
    p.bandTools[2].saturation = clamp01 (f[front::EQ3_SAT]);
    p.bandTools[0].mode = static_cast<BandMode> (nearestChoice (f[front::EQ1_MS], 2.0f));
    p.bandTools[1].mode = static_cast<BandMode> (nearestChoice (f[front::EQ2_MS], 2.0f));
    p.bandTools[2].mode = static_cast<BandMode> (nearestChoice (f[front::EQ3_MS], 2.0f));
    p.bandTools[0].frequency = frontFrequencyHz (f[front::EQ_FREQ]);
    p.bandTools[0].q = qOf (EqModel::PASSIVE, k[knob::Q]);
    p.bandTools[0].shape = BandType::BELL;
    p.bandTools[1].frequency = p.secondBand.frequency;
    p.bandTools[1].q = qOf (EqModel::PASSIVE, p.secondBand.q);
    p.bandTools[1].shape = p.secondBand.type;
    p.bandTools[2].frequency = p.thirdBand.frequency;
    p.bandTools[2].q = qOf (EqModel::PASSIVE, p.thirdBand.q);
    p.bandTools[2].shape = p.thirdBand.type;

    // 14, 15.
    p.hpfSlope = static_cast<std::uint8_t> (nearestChoice (f[front::HPF_SLP], 2.0f));
    p.duck.rate = nearestChoice (f[front::RATE], 6.0f);
    p.duck.depthDb = depthDbOf (f[front::DEPTH]);
    p.duck.lead = clamp01 (f[front::LEAD]) * 0.25f;
    p.duck.hold = clamp01 (f[front::HOLD]) * 0.5f;
    p.duck.rise = clamp01 (f[front::RISE]);

    // 16. GAIN.
    p.gain.inDb = inDbOf (f[front::IN]);
    p.gain.autoAmount = f[front::AUTO] > 0.0005f ? std::min (f[front::AUTO], 1.0f) : 0.0f;
    p.gain.targetDb = 30.0f * clamp01 (f[front::TARGET]) - 36.0f;
    p.gain.speedSeconds = 0.05f * std::pow (200.0f, clamp01 (f[front::SPEED]));
    p.gain.upward = centred (f[front::UPWARD]);
    p.gain.floorDb = 60.0f * clamp01 (f[front::FLOOR]) - 90.0f;
    p.gain.ceilingDb = 12.0f * clamp01 (f[front::CEILING]) - 12.0f;
    p.gain.mix = clamp01 (f[front::MIX]);

    // 17. The caller writes the tempo and the section levels.
    return p;
}
} // namespace qv::fx::finish
