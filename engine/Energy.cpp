#include "engine/Energy.h"

namespace engine
{
namespace energy
{
namespace
{
// Whole-name equality with a..z taken as capitals; other characters as they are.
bool sameName (const char* name, const char* word) noexcept
{
    if (name == nullptr || word == nullptr)
        return false;
    for (;; ++name, ++word)
    {
        char c = *name;
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');
        char d = *word;
        if (d >= 'a' && d <= 'z')
            d = (char) (d - 'a' + 'A');
        if (c != d)
            return false;
        if (c == 0)
            return true;
    }
}

Lean make (float low, float high, float floor = 0.0f, float ceiling = 1.0f)
{
    Lean lean;
    lean.low = low;
    lean.high = high;
    lean.floor = floor;
    lean.ceiling = ceiling;
    return lean;
}

const Lean attackLean = make (0.25f, -0.35f, 0.0f, 1.0f);
const Lean decayLean = make (0.12f, -0.18f, 0.08f, 1.0f);

const std::initializer_list<const char*> noLeanWords {
    "TUNE", "PITCH", "NOTE", "RATIO", "RATIOA", "RATIOB", "CENTRE", "CENTER", "LEVEL", "VOLUME", "MIX", "TRIM",
    "OUTPUT", "SAMPLE", "START", "GLIDE", "LEGATO", "UNISON", "VOICES", "SOURCE", "OFFSET", "NUDGE", "PHASE", "CYCLE",
    "SPREAD", "WIDTH", "STEREO", "SPACE", "MODEL", "MODE", "TYPE", "FAMILY", "POS", "HOLD", "SUB", "BODY", "SPLIT",
    "GATE", "SLIDE", "ACCENT", "BOUNCE", "SPICE", "SAFE", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "A LEVL",
    "B LEVL", "WINDOW", "SCALE", "HANDS", "RATE", "STRUCT", "MATERL", "CHORD", "VOICE", "BLEND", "MATERIAL", "SIZE",
    "MORPH", "FIELD", "VOWEL", "ROUTE", "SKEW", "BALANCE", "POLES", "BIAS", "STAGES", "RANGE", "TWIST", "GAP", "VOID",
    "SPACING", "AGE", "SHIFT", "FREEZE", "PRE", "ROTATE", "DISPERSE", "GRAVITY", "FOLLOW", "FOCUS", "DIRECT",
    "MEMORY", "LNKMOT", "SLOPE", "DETAIL", "RESPONSE", "SYMMETRY", "ORDER", "TILT", "HEADRM", "DYNAMC", "SC SRC",
    "SC HPF", "FREQ", "GAIN", "LOWCUT", "LIMIT", "CHARAC", "GRAIN", "SPRAY"
};

const std::initializer_list<const char*> decayWords { "DECAY", "ENVDEC", "LENGTH", "RELEAS", "RELEASE", "TIME" };

const std::initializer_list<const char*> driveWords {
    "DRIVE", "DIRT", "GRIT", "SATUR", "FOLD", "BITE", "HARD", "ROUGH", "HARDNESS", "HARMONICS", "CONTRAST", "AMOUNT"
};

const std::initializer_list<const char*> transientWords {
    "SNAP", "PUNCH", "CLICK", "TICK", "STRIKE", "ATTACK", "KNOCK", "IMPACT", "PLUCK", "EXCITE", "BEND", "DROP", "SWEEP"
};

const std::initializer_list<const char*> toneWords { "CUTOFF", "FILTER", "BRIGHT", "TONE", "COLOR", "HIPASS", "AIR" };

const std::initializer_list<const char*> movementWords {
    "INDEX", "INDEXA", "INDEXB", "FDBK", "NOISE", "DENSTY", "DENSITY", "SIZZLE", "MOTION", "METAL", "MODES",
    "HARMON", "WAKE", "FLDENV", "E>CHAO", "E>FILT", "CONTUR", "BRTENV", "RGHENV", "INTENS", "SHAPE", "COUPL",
    "COUPLE", "SELF", "CROSS", "REGEN", "RETURN", "FUSE", "SPECTR", "TRANSNT", "TRANSN", "DYNAMICS", "COUPLING",
    "DEPTH", "RECIRC", "FEEDBK", "BLOOM", "SHIMMR", "SHIMMER", "MOD", "WOW"
};

const std::initializer_list<const char*> feedbackWords { "SELF", "CROSS", "REGEN", "RETURN", "FDBK", "FEEDBK", "RECIRC" };

const std::initializer_list<const char*> dampingWords { "DAMPING", "DAMPIN", "DAMP" };

const std::initializer_list<const char*> resonanceWords {
    "RES", "RESO", "TENSN", "TENSIO", "TENSION", "SQUELC", "SQUELCH", "RESONANCE"
};

const std::initializer_list<const char*> colorToneWords { "AIR", "BRIGHT", "CUTOFF", "COLOR", "FILTER", "TONE" };

// Machines on which the name rule is wrong for a knob. Panel -1 is any panel.
struct OverrideRow
{
    const char* machine;
    int panel;
    const char* knob;
    float low;
    float high;
};

const OverrideRow overrideRows[] = {
    { "GND-SW", -1, "SHAPE", 0.30f, -0.30f },
    { "SWAVE-SAW", -1, "SHAPE", 0.30f, -0.30f },
    { "SWAVE-ENS", -1, "SHAPE", 0.30f, -0.30f },
    { "PULSE", -1, "SHAPE", 0.0f, 0.0f },
    { "GURGLE", -1, "FREQ", -0.20f, 0.20f },
    { "CHIRP", -1, "FREQ", -0.20f, 0.20f },
    { "SNARL", -1, "FREQ", -0.20f, 0.20f },
    { "SNARL", -1, "FORM", -0.20f, 0.25f },
    { "KNOT", -1, "TOUCH", -0.30f, 0.35f },
    { "ADDITIVE BASS", 0, "SLOPE", 0.20f, -0.22f },
    { "PX-FM", -1, "TIMBRE", -0.30f, 0.30f },
    { "SAMPLE", -1, "LENGTH", 0.0f, 0.0f },
    { "SAMPLE", -1, "DECAY", 0.0f, 0.0f },
    { "ZURADOVURA", -1, "FUSE", 0.30f, -0.30f },
    { "ZURADOVURA", 1, "ATTACK", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "DECAY", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "SUSTN", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "RELEAS", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "E>COLR", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "E>STRT", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "GLIDE", 0.0f, 0.0f },
    { "ZURADOVURA", 1, "VELOC", 0.0f, 0.0f },
};
} // namespace

bool is (const char* name, const char* word) noexcept
{
    return sameName (name, word);
}

bool among (const char* name, std::initializer_list<const char*> words) noexcept
{
    if (name == nullptr)
        return false;
    for (const char* word : words)
        if (sameName (name, word))
            return true;
    return false;
}

Lean leanByName (const char* name, bool isTime, bool isChoice)
{
    if (name == nullptr || name[0] == 0 || isChoice)
        return {};
    if (among (name, noLeanWords))
        return {};
    if (is (name, "IDXDEC"))
        return make (-0.15f, 0.20f);
    if (isTime)
        return among (name, { "ATTACK", "F ATK" }) ? attackLean : decayLean;
    if (among (name, decayWords))
        return decayLean;
    if (among (name, driveWords))
        return make (-0.45f, 0.50f);
    if (among (name, transientWords))
        return make (-0.30f, 0.35f);
    if (among (name, toneWords))
        return make (-0.28f, 0.22f);
    if (among (name, movementWords))
    {
        Lean lean = make (-0.30f, 0.30f, 0.0f, 1.0f);
        if (among (name, feedbackWords))
        {
            lean.feedback = 1;
            lean.ceiling = 0.92f;
        }
        return lean;
    }
    if (is (name, "DETUNE"))
        return make (-0.15f, 0.15f);
    if (among (name, dampingWords))
        return make (0.25f, -0.25f);
    if (among (name, resonanceWords))
        return make (-0.30f, 0.30f, 0.0f, 0.85f);
    return {};
}

Lean colorLeanByName (const char* name, bool isTime, bool isChoice)
{
    if (name == nullptr || name[0] == 0 || isTime || isChoice)
        return {};
    if (among (name, colorToneWords))
        return make (-0.35f, 0.25f);
    if (among (name, dampingWords))
        return make (0.30f, -0.25f);
    return {};
}

bool overrideLean (const char* machineName, unsigned panel, const char* knobName, Lean& lean)
{
    for (const OverrideRow& row : overrideRows)
    {
        if (! is (machineName, row.machine))
            continue;
        if (row.panel >= 0 && (unsigned) row.panel != panel)
            continue;
        if (! is (knobName, row.knob))
            continue;
        lean = make (row.low, row.high);
        return true;
    }
    return false;
}
} // namespace energy

namespace sound
{
std::int8_t kindByName (const char* name, bool isTime)
{
    using energy::among;
    if (name == nullptr || name[0] == 0)
        return kindNone;
    if (among (name, { "AIR", "BRIGHT", "COLOR", "CUTOFF", "DAMP", "DAMPIN", "DAMPING", "FILTER", "TONE" }))
        return kindTone;
    if (among (name, { "DECAY", "ENVDEC", "LENGTH", "RELEAS", "RELEASE" }))
        return kindLength;
    if (among (name, { "BITE", "DIRT", "DRIVE", "FOLD", "GRIT", "SATUR" }))
        return kindDirt;
    if (among (name, { "CLICK", "EXCITE", "IMPACT", "KNOCK", "PLUCK", "PUNCH", "SNAP", "STRIKE", "TICK" }))
        return kindTransient;
    if (! isTime && among (name, { "ATTACK", "F ATK" }))
        return kindTransient;
    return kindNone;
}
} // namespace sound
} // namespace engine
