#include "engine/machines/drums/DrumPanels.h"

namespace engine
{
namespace
{
constexpr ParamPoint g_semitones12[3] = { { 0, -12.0f }, { 64, 0.0f }, { 127, 12.0f } };
constexpr ParamPoint g_semitonesSnare[3] = { { 0, -12.0f }, { 64, 0.0f }, { 127, 5.0f } };
constexpr ParamPoint g_decayRatio[3] = { { 0, 0.25f }, { 64, 1.0f }, { 127, 4.0f } };
constexpr ParamPoint g_spreadRatio[3] = { { 0, 0.15f }, { 64, 1.0f }, { 127, 3.0f } };
constexpr ParamPoint g_levelDb[3] = { { 0, -24.0f }, { 64, 0.0f }, { 127, 6.0f } };

// The common knob forms of these panels.
constexpr ParamInfo percent (const char* name, const char* help)
{
    return { .name = name, .help = help, .unit = ParamUnit::Percent, .min = 0.0f, .max = 100.0f, .curve = ParamCurve::Linear };
}

constexpr ParamInfo bipolar (const char* name, const char* help)
{
    return { .name = name, .help = help, .unit = ParamUnit::Percent, .min = -100.0f, .max = 100.0f, .curve = ParamCurve::Linear,
             .points = deep::g_bipolarPercent, .pointCount = 3 };
}

template <unsigned N>
constexpr ParamInfo choice (const char* name, const char* help, const char* const (&texts)[N])
{
    return { .name = name, .help = help, .unit = ParamUnit::Count, .curve = ParamCurve::Linear, .choices = texts,
             .choiceCount = (std::uint8_t) N };
}

constexpr ParamInfo semitones (const char* name, const char* help, const ParamPoint* points, float lo, float hi)
{
    return { .name = name, .help = help, .unit = ParamUnit::Semitones, .min = lo, .max = hi, .curve = ParamCurve::Linear,
             .points = points, .pointCount = 3 };
}

// Geometric between the points: the centre is 1 and the two halves are equal
// factors down and up.
constexpr ParamInfo ratio (const char* name, const char* help, const ParamPoint* points, float lo, float hi)
{
    return { .name = name, .help = help, .unit = ParamUnit::Ratio, .min = lo, .max = hi, .curve = ParamCurve::Exponential,
             .points = points, .pointCount = 3 };
}

// The machine reads the byte itself; the screen shows it.
constexpr ParamInfo byteKnob (const char* name, const char* help)
{
    return { .name = name, .help = help, .unit = ParamUnit::Count, .min = 0.0f, .max = 0.0f, .curve = ParamCurve::Linear };
}

const char* const g_hatModels[] = { "CAST", "METAL", "HYBRID" };
const char* const g_clapModels[] = { "ELEC", "TECH", "VOD", "REAL", "SNAP", "ROOM", "GATED", "ZAP" };
const char* const g_snareModels[] = { "TECH", "ELEC", "RIM", "GATED", "SNAP", "CLAPSN", "CRUNCH", "MAPLE", "DEEP", "BRUSH" };
const char* const g_cymbalKinds[] = { "CRASH", "RIDE", "CHINA", "SPLASH", "SIZZLE", "WASH", "REVERSE",
                                      "M CRASH", "M RIDE", "M CHINA", "M SPLSH", "M SIZZL", "M WASH", "M REVRS",
                                      "H CRASH", "H RIDE", "H CHINA", "H SPLSH", "H SIZZL", "H WASH", "H REVRS" };
} // namespace

namespace kick
{
const char* const g_bodyNames[9] = { "CIRCUIT", "PUNCH", "MODAL", "FM", "ADDITV", "HYBRID", "VOD", "PI", "MONO" };
const char* const g_attackNames[7] = { "IMPULS", "SNAP", "FMKNOK", "BEATER", "CRACK", "CHIRP", "RING" };

const ParamInfo* bodyPanel()
{
    static const ParamInfo infos[8] = {
        choice ("MODEL", "how the body is made", g_bodyNames),
        { .name = "PITCH", .help = "the note the body lands on and stays at", .unit = ParamUnit::Hertz, .min = 30.0f, .max = 90.0f,
          .curve = ParamCurve::Exponential },
        percent ("CURVE", "the pitch fall: rounded, classic, punchy, hard"),
        { .name = "LENGTH", .help = "from the hit to nothing", .unit = ParamUnit::Millis, .min = 60.0f, .max = 2400.0f,
          .curve = ParamCurve::Exponential },
        percent ("BODY", "weight: how much of it is the fundamental, and how long that holds up"),
        percent ("COLOR", "how rich the front of the body is, before it clears to the fundamental"),
        percent ("DRIVE", "the body, the low band and the whole drum, driven together"),
        bipolar ("TONE", "darker and more damped, or brighter and more open"),
    };
    return infos;
}

const ParamInfo* attackPanel()
{
    static const ParamInfo infos[8] = {
        choice ("MODEL", "how the attack is made", g_attackNames),
        percent ("PUNCH", "how much of the drum is its front, and how hard it hits"),
        percent ("TONE", "where the attack sits, low to high"),
        { .name = "DECAY", .help = "how long the attack takes to go", .unit = ParamUnit::Millis, .min = 2.0f, .max = 160.0f,
          .curve = ParamCurve::Exponential },
        percent ("KNOCK", "the low-mid thump under the attack"),
        percent ("BITE", "the upper edge of the attack"),
        percent ("COHERE", "how far the attack is tuned, timed and filtered by the body"),
        percent ("SHAPE", "the character of this attack: what it means depends on the model"),
    };
    return infos;
}
} // namespace kick

namespace ultrahat
{
const ParamInfo* voicePanel()
{
    static const ParamInfo infos[8] = {
        choice ("MODEL", "how the hat is made: fitted noise and modes, the classic metal, or both", g_hatModels),
        byteKnob ("CHAR", "characteristics of the models"),
        semitones ("TONE", "the whole hat moved up or down", g_semitones12, -12.0f, 12.0f),
        ratio ("DECAY", "every time in the hat, against the fitted one", g_decayRatio, 0.25f, 4.0f),
        bipolar ("COLOR", "darker or brighter: up to 6 dB an octave either way"),
        bipolar ("FOCUS", "the hat's shape: flat noise, as fitted, twice as marked"),
        bipolar ("RING", "the narrow modes: none, as fitted, 12 dB more; the ring products on the metal"),
        percent ("OPEN", "the pedal: closed as fitted, up to ten times as long and ringing freely"),
    };
    return infos;
}

const ParamInfo* detailPanel()
{
    static const ParamInfo infos[8] = {
        bipolar ("STICK", "the contact at the front: none, as fitted, much more"),
        percent ("BLEND", "the other layer: metal into CAST, noise into METAL, more metal in HYBRID"),
        bipolar ("TILT", "which part lasts: the top dies first, as fitted, or the bottom does"),
        bipolar ("SPREAD", "the modes and the six oscillators drawn together or pushed apart in pitch"),
        percent ("DIRT", "saturation, at four times the rate"),
        percent ("WIDTH", "the bands, and the metal's six, spread across the image"),
        percent ("RATTLE", "the plates chattering against each other"),
        percent ("CHOKE", "how quickly a hit takes the one before away: 300 ms to 4 ms"),
    };
    return infos;
}
} // namespace ultrahat

namespace ultraclap
{
const ParamInfo* clapPanel()
{
    static const ParamInfo infos[8] = {
        choice ("MODEL", "what the hands are: the ELEC, the TECH, VOD, real hands, a snap, a crowd in a hall, gated, a synth",
                g_clapModels),
        semitones ("TUNE", "where the hands' cavities ring", g_semitones12, -12.0f, 12.0f),
        ratio ("SPREAD", "how far apart the hands arrive, against the model's", g_spreadRatio, 0.15f, 3.0f),
        { .name = "HANDS", .help = "how many: the circuit's hits, or people", .unit = ParamUnit::Floored, .min = 1.0f,
          .max = 8.9375f, .curve = ParamCurve::Linear },
        ratio ("DECAY", "the clap's own tail, and a little of the room's, against the model's", g_decayRatio, 0.25f, 4.0f),
        bipolar ("TONE", "darker or brighter: the hands, the tail and the room"),
        bipolar ("ROOM", "none, the model's room, a hall"),
        bipolar ("SNAP", "the skin at the front of every hand: soft, as the model, a crack"),
    };
    return infos;
}

const ParamInfo* detailPanel()
{
    static const ParamInfo infos[8] = {
        percent ("HUMAN", "every hit a little different: when the hands come, where they ring, how hard"),
        percent ("WIDTH", "the hands placed across the image, the tail and the room opened"),
        percent ("BODY", "the knock of the heels of the hands"),
        bipolar ("CUP", "flat palms, high and broad, or cupped hands, low and hollow"),
        percent ("DRIVE", "saturation, at four times the rate, at the same level"),
        percent ("GATE", "the tail and the room shut: as the model, then down to 30 ms"),
        percent ("DIST", "how far away the hands are: quieter, duller, more of the room"),
        percent ("VEL", "how much how hard it is hit matters: not at all, to twice as much"),
    };
    return infos;
}
} // namespace ultraclap

namespace ultrasnare
{
const ParamInfo* snarePanel()
{
    static const ParamInfo infos[8] = {
        choice ("MODEL",
                "what the snare is: a TECH, an ELEC, a cross-stick, gated, a snap, a clap on a snare, a sampler, maple, deep, a brush",
                g_snareModels),
        semitones ("TUNE", "the body's pitch, an octave down or a fourth up from the model's", g_semitonesSnare, -12.0f, 5.0f),
        ratio ("DECAY", "the body, the noise and the wires, against the model's", g_decayRatio, 0.25f, 4.0f),
        bipolar ("SNAPPY", "all body, as the model, or all noise and wires"),
        bipolar ("HEAD", "the head loose and falling, or tight and bright"),
        bipolar ("WIRES", "the wires loose, long and dark, or tight and crisp"),
        bipolar ("TONE", "darker or brighter: the whole snare, tilted about 1.5 kHz"),
        bipolar ("ROOM", "none, the model's room, or a hall"),
    };
    return infos;
}

const ParamInfo* detailPanel()
{
    static const ParamInfo infos[8] = {
        bipolar ("STICK", "a soft stick, as the model, or a hard crack"),
        percent ("POS", "where the stick lands: the centre, the edge, the rim"),
        percent ("DAMP", "the head muffled: the ring and the wires' tail shortened"),
        percent ("FLAM", "a grace stroke before every hit: none, then 8 to 40 ms"),
        percent ("DRIVE", "saturation, at four times the rate, at the same level"),
        percent ("WIDTH", "the noise, the wires and the room opened across the image"),
        percent ("GATE", "the tails and the room shut: as the model, then down to 30 ms"),
        percent ("VEL", "how much how hard it is hit matters: level, brightness, wires"),
    };
    return infos;
}
} // namespace ultrasnare

namespace ultracymbal
{
const ParamInfo* voicePanel()
{
    static const ParamInfo infos[8] = {
        choice ("KIND", "which cymbal: crash, ride, china, splash, sizzle, dub wash or a reverse swell; cast, metal or both",
                g_cymbalKinds),
        byteKnob ("CHAR", "the designed cymbals of that kind, dark to bright, and every cymbal between two of them"),
        semitones ("TONE", "the whole cymbal moved up or down, bands and modes together", g_semitones12, -12.0f, 12.0f),
        ratio ("DECAY", "every time in the cymbal against the designed one, a quarter to four times", g_decayRatio, 0.25f, 4.0f),
        bipolar ("COLOR", "darker or brighter: a tilt of up to 6 dB an octave either way"),
        percent ("BLOOM", "how the energy grows after the stick: none, as designed at 40, a slow 300 ms swell; on REVERSE, above "
                          "half it ends in a strike"),
        bipolar ("BELL", "the bell's low long modes: off, as designed, up to 12 dB more"),
        percent ("SIZZLE", "rivets rattling on the plate, densest where it is loudest; a china's trash"),
    };
    return infos;
}

const ParamInfo* detailPanel()
{
    static const ParamInfo infos[8] = {
        bipolar ("STICK", "what strikes it: a soft mallet with no transient, as designed, a hard tip"),
        percent ("BLEND", "the other layer: metal into CAST, noise into METAL, more metal in HYBRID"),
        percent ("EDGE", "where it is struck: the bow, as designed at 50, the edge (a wash whose top outlasts the rest, less bell, "
                         "a quicker bloom, lower modes)"),
        percent ("SHIMMR", "the close modes beating: still at 0, as designed at 50, swirling at 100"),
        bipolar ("SPREAD", "the modes drawn together or pushed apart: a smaller or a larger plate"),
        percent ("DIRT", "saturation, at four times the rate"),
        percent ("WIDTH", "the bands and the modes spread across the image"),
        percent ("GRAB", "up to 50: a new strike takes the last away (400 ms to 6 ms); above: a hand grabs it at the gate's end "
                         "too (400 to 30 ms)"),
    };
    return infos;
}
} // namespace ultracymbal

namespace dazivaviv
{
const ParamInfo& levelKnob()
{
    static const ParamInfo info { .name = "LEVEL", .help = "the hit's level", .unit = ParamUnit::Decibels, .min = -24.0f,
                                  .max = 6.0f, .curve = ParamCurve::Linear, .points = g_levelDb, .pointCount = 3 };
    return info;
}
} // namespace dazivaviv
} // namespace engine
