#include "fx/reverb/Catalogue.h"

#include "fx/convreverb/Engine.h"
#include "fx/delay/Catalogue.h"
#include "fx/delay/DelayMath.h"
#include "fx/reverb/Nimbus.h"
#include "fx/reverb/Room.h"
#include "fx/spectral/Reverb.h"

#include <cmath>
#include <cstdio>

namespace qv::fx::reverb
{
namespace
{
using delay::clamp01;

constexpr std::array<const char*, kModels> g_modelNames { "FLUX",    "VELVET", "SHIMMER",  "VELVET",
                                                          "SLITHER", "PRISM",  "BLOOM",    "ABYSS",
                                                          "SPECTRAL", "NIMBUS", "CONVOLVE", "ROOM" };

// Knobs 0..7 of the algorithmic models, indexed by the normalised model (3 is never read).
constexpr std::array<std::array<const char*, 8>, 8> g_knobNames { {
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "MOD", "TILT", "PRE", "FREEZE" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "MOD", "TONE", "WIDTH", "AIR" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "SHIFT", "REGEN", "COLOR", "SPREAD" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "MOD", "TONE", "WIDTH", "AIR" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "CENTER", "SPREAD", "TENSION", "MOTION" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "COLOR", "SPLIT", "DISPERS", "MOTION" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "ATTACK", "BLOOM", "DUCK", "TONE" },
    { "SEND", "SIZE", "DECAY", "DIFFUSE", "GRAVITY", "DAMP", "DRIVE", "MOTION" },
} };

constexpr std::array<std::array<float, 8>, 8> g_knobDefaults { {
    { 0.0f, 0.5f, 0.45f, 0.45f, 0.15f, 0.5f, 0.0f, 0.0f },
    { 0.0f, 0.55f, 0.5f, 0.7f, 0.3f, 0.5f, 0.6f, 0.35f },
    { 0.0f, 0.6f, 0.6f, 0.75f, 0.667f, 0.45f, 0.55f, 0.3f },
    { 0.0f, 0.55f, 0.5f, 0.7f, 0.3f, 0.5f, 0.6f, 0.35f },
    { 0.0f, 0.5f, 0.6f, 0.6f, 0.5f, 0.45f, 0.45f, 0.35f },
    { 0.0f, 0.55f, 0.55f, 0.65f, 0.5f, 0.5f, 0.5f, 0.3f },
    { 0.0f, 0.6f, 0.55f, 0.75f, 0.55f, 0.5f, 0.2f, 0.5f },
    { 0.0f, 0.75f, 0.7f, 0.7f, 0.55f, 0.55f, 0.2f, 0.35f },
} };

struct SizeRange
{
    float shortest;
    float longest;
};
constexpr std::array<SizeRange, 8> g_sizes { { { 0.004f, 0.13f },
                                              { 0.008f, 0.18f },
                                              { 0.012f, 0.2f },
                                              { 0.008f, 0.18f },
                                              { 0.006f, 0.15f },
                                              { 0.01f, 0.2f },
                                              { 0.01f, 0.19f },
                                              { 0.025f, 0.4f } } };

constexpr SendCalibration g_velvet { -7.0f, -4.0f, 0.75f, 2.0f };
constexpr std::array<SendCalibration, kModels> g_calibrations { {
    { -6.5f, -3.5f, 0.75f, 2.0f }, // FLUX
    g_velvet,                      // VELVET
    { -7.0f, -0.5f, 0.75f, 2.5f }, // SHIMMER
    g_velvet,                      // retired
    { -5.0f, 4.0f, 0.75f, 3.0f },  // SLITHER
    { -7.0f, 0.0f, 0.75f, 2.5f },  // PRISM
    { -5.0f, 4.5f, 0.75f, 2.5f },  // BLOOM
    { -8.0f, -5.0f, 0.75f, 3.0f }, // ABYSS
    { -6.0f, 2.0f, 0.75f, 2.0f },  // SPECTRAL
    { -7.0f, -4.5f, 0.75f, 2.0f }, // NIMBUS
    g_velvet,                      // CONVOLVE
    g_velvet,                      // ROOM
} };

constexpr std::array<unsigned, kModels> g_toneKnobs { 5, 5, 6, 5, 4, 4, 7, 5, 5, 5, 7, 7 };

constexpr std::array<Model, 11> g_offered { Model::FLUX,  Model::VELVET,   Model::SHIMMER, Model::SLITHER,
                                            Model::PRISM, Model::BLOOM,    Model::ABYSS,   Model::SPECTRAL,
                                            Model::NIMBUS, Model::CONVOLVE, Model::ROOM };

constexpr float kThird = 0.33333334f;

inline unsigned index (Model m) noexcept { return static_cast<unsigned> (normalised (m)); }

int empty (char* buffer, std::size_t size) noexcept
{
    if (size > 0 && buffer != nullptr)
        buffer[0] = '\0';
    return 0;
}

int percentText (float v, char* buffer, std::size_t size) noexcept
{
    return std::snprintf (buffer, size, "%d%%", static_cast<int> (std::lround (100.0f * v)));
}

int timeText (double s, char* buffer, std::size_t size) noexcept
{
    if (s < 1.0)
        return std::snprintf (buffer, size, "%.0f ms", s * 1000.0);
    return std::snprintf (buffer, size, s < 10.0 ? "%.1f s" : "%.0f s", s);
}

int frequencyText (double f, char* buffer, std::size_t size) noexcept
{
    if (f >= 1000.0)
        return std::snprintf (buffer, size, "%.2f kHz", f / 1000.0);
    return std::snprintf (buffer, size, "%.0f Hz", f);
}

int algorithmicText (Model m, unsigned knob, float v, char* buffer, std::size_t size) noexcept
{
    switch (knob)
    {
        case 1:
        {
            const double metres = static_cast<double> (sizeSeconds (m, v)) * 343.0;
            return std::snprintf (buffer, size, metres < 10.0 ? "%.1f m" : "%.0f m", metres);
        }
        case 2: return timeText (decaySeconds (v), buffer, size);
        default: break;
    }
    switch (m)
    {
        case Model::FLUX:
            if (knob == 6)
                return timeText (0.5 * std::pow (static_cast<double> (v), 2.2), buffer, size);
            if (knob == 7)
            {
                if (v < 0.5f)
                    return std::snprintf (buffer, size, "OFF");
                if (v > 0.985f)
                    return std::snprintf (buffer, size, "HOLD");
            }
            break;
        case Model::SHIMMER:
            if (knob == 4)
                return std::snprintf (buffer, size, "%+.0f st", static_cast<double> (shimmerSemitones (v)));
            break;
        case Model::SLITHER:
            if (knob == 4)
                return frequencyText (60.0 * std::pow (200.0, static_cast<double> (v)), buffer, size);
            break;
        case Model::BLOOM:
            if (knob == 4)
                return timeText (0.005 * std::pow (300.0, static_cast<double> (v)), buffer, size);
            break;
        default: break;
    }
    return percentText (v, buffer, size);
}
} // namespace

Parameters::Parameters() noexcept
{
    for (unsigned k = 0; k < 8; ++k)
        knobs[k] = g_knobDefaults[0][k];
}

Model normalised (Model model) noexcept
{
    if (model == Model::RETIRED)
        return Model::VELVET;
    return static_cast<unsigned> (model) < kModels ? model : Model::FLUX;
}

bool algorithmic (Model model) noexcept { return static_cast<unsigned> (normalised (model)) <= 7; }

unsigned ownKnobs (Model model) noexcept
{
    const Model m = normalised (model);
    return (m == Model::SPECTRAL || m == Model::NIMBUS || m == Model::CONVOLVE) ? 16u : 8u;
}

unsigned ownPanels (Model model) noexcept { return ownKnobs (model) / 8; }

const char* modelName (Model model) noexcept { return g_modelNames[index (model)]; }

const char* panelName (Model model, unsigned panel) noexcept
{
    const Model m = normalised (model);
    const unsigned own = ownPanels (m);
    if (panel == own)
        return "SEND";
    if (panel > own)
        return "";
    switch (m)
    {
        case Model::SPECTRAL: return spectral::reverbtext::panelName (panel);
        case Model::NIMBUS: return nimbus::panelName (panel);
        case Model::CONVOLVE: return convreverb::panelName (panel);
        case Model::ROOM: return "ROOM";
        default: return "SPACE";
    }
}

const char* knobName (Model model, unsigned knob) noexcept
{
    const Model m = normalised (model);
    const unsigned own = ownKnobs (m);
    if (knob == own)
        return "LOWCUT";
    if (knob == own + 1)
        return "REV BLEED";
    if (knob > own)
        return "";
    if (knob == 0)
        return "SEND";
    switch (m)
    {
        case Model::SPECTRAL: return spectral::reverbtext::knobName (knob / 8, knob % 8);
        case Model::NIMBUS: return nimbus::knobName (knob);
        case Model::CONVOLVE: return convreverb::knobName (knob);
        case Model::ROOM: return room::knobName (knob);
        default: return g_knobNames[static_cast<unsigned> (m)][knob];
    }
}

float knobDefault (Model model, unsigned knob) noexcept
{
    const Model m = normalised (model);
    // The send knob is the stage's own: every model starts with no send.
    if (knob == 0 || knob >= ownKnobs (m))
        return 0.0f;
    switch (m)
    {
        case Model::SPECTRAL: return spectral::reverbtext::knobDefault (knob / 8, knob % 8);
        case Model::NIMBUS: return nimbus::knobDefault (knob);
        case Model::CONVOLVE: return convreverb::knobDefault (knob);
        case Model::ROOM: return room::knobDefault (knob);
        default: return g_knobDefaults[static_cast<unsigned> (m)][knob];
    }
}

void migrateRetired (Model& model, std::array<float, 8>& knobs) noexcept
{
    if (model != Model::RETIRED)
        return;
    const float o1 = clamp01 (knobs[1]);
    const float o5 = clamp01 (knobs[5]);
    const float o6 = clamp01 (knobs[6]);
    const float o7 = clamp01 (knobs[7]);
    // The old size range 0.008 x 21.25^x s lands on VELVET's 0.008 x 22.5^t,
    // the old tone 1800 x 9.444445^x Hz on 2500 x 6.8^t.
    const auto size = static_cast<float> (
        clamp01 (std::log (0.008 * std::pow (21.25, static_cast<double> (o1)) / 0.008) / 3.1135154));
    const float mod = o6 > 0.02f ? 0.6f + 0.4f * o6 : 0.3f;
    const auto tone = static_cast<float> (
        clamp01 (std::log (1800.0 * std::pow (9.444445, static_cast<double> (o7)) / 2500.0) / 1.9169227));
    knobs[1] = size;
    knobs[4] = mod;
    knobs[5] = tone;
    knobs[6] = o5;
    knobs[7] = 0.0f;
    model = Model::VELVET;
}

unsigned toneKnob (Model model) noexcept
{
    const auto m = static_cast<unsigned> (model);
    return m < kModels ? g_toneKnobs[m] : 5u;
}

Model offeredModel (unsigned position) noexcept
{
    return position < g_offered.size() ? g_offered[position] : Model::ROOM;
}

unsigned offeredIndex (Model model) noexcept
{
    const Model m = model == Model::RETIRED ? Model::VELVET : model;
    for (unsigned i = 0; i < g_offered.size(); ++i)
        if (g_offered[i] == m)
            return i;
    return 0;
}

bool bEngine (float knob, Model& out) noexcept
{
    const long p = std::lround (11.0f * clamp01 (knob));
    if (p <= 0)
    {
        out = Model::VELVET;
        return false;
    }
    out = offeredModel (static_cast<unsigned> (std::min (p, 11L) - 1));
    return true;
}

float bEngineKnob (bool present, Model model) noexcept
{
    return present ? static_cast<float> (offeredIndex (model) + 1) / 11.0f : 0.0f;
}

float sendGain (float knob) noexcept
{
    const float v = clamp01 (knob);
    if (v <= 0.000001f)
        return 0.0f;
    if (v >= kThird)
        return 1.0f;
    return std::pow (v / kThird, 2.6f);
}

float dryGain (float knob) noexcept
{
    const float v = clamp01 (knob);
    if (v <= kThird)
        return 1.0f;
    const float t = (v - kThird) / 0.6666666f;
    if (t >= 1.0f)
        return 0.0f;
    return std::cos (t * delay::kPiF * 0.5f);
}

const SendCalibration& sendCalibration (Model model) noexcept
{
    const auto m = static_cast<unsigned> (model);
    return g_calibrations[m < kModels ? m : 0u];
}

float wetTrim (Model model, float send, float decay) noexcept
{
    const SendCalibration& c = sendCalibration (normalised (model));
    const float v = clamp01 (send);
    float level = c.sendDb;
    if (v > kThird)
    {
        const float t = std::min ((v - kThird) / 0.6666666f, 1.0f);
        level = c.sendDb + std::sin (t * delay::kPiF * 0.5f) * (c.wetDb - c.sendDb);
    }
    const float k = clamp01 ((clamp01 (decay) - c.decayKnee) / std::max (1.0f - c.decayKnee, 0.01f));
    const float db = level - c.decayDrop * k * k * (3.0f - 2.0f * k);
    return std::exp2 (db * 0.1660964f);
}

float lowCutHz (float knob) noexcept
{
    if (! (knob >= 0.02f))
        return 0.0f;
    const float t = clamp01 ((knob - 0.02f) / 0.98f);
    return 30.0f * std::pow (26.666666f, t);
}

float bleedGain (float knob) noexcept
{
    const float v = clamp01 (knob);
    if (v < 0.02f)
        return 0.0f;
    const float t = clamp01 ((v - 0.02f) / 0.98f);
    return std::pow (10.0f, -40.0f * (1.0f - t) / 20.0f);
}

float sizeSeconds (Model model, float knob) noexcept
{
    const unsigned m = std::min (index (model), 7u);
    const float v = clamp01 (knob);
    const SizeRange& r = g_sizes[m];
    if (m == 0)
        return r.shortest + (r.longest - r.shortest) * v;
    return r.shortest * std::pow (r.longest / r.shortest, v);
}

float decaySeconds (float knob) noexcept { return 0.15f * std::pow (300.0f, clamp01 (knob)); }

float lineGain (double lineSeconds, double decay) noexcept
{
    return static_cast<float> (std::pow (10.0, -3.0 * lineSeconds / std::max (decay, 0.01)));
}

float shimmerSemitones (float knob) noexcept
{
    const float s = 36.0f * clamp01 (knob) - 12.0f;
    for (const float interval : { -12.0f, -7.0f, 0.0f, 7.0f, 12.0f, 19.0f, 24.0f })
        if (std::abs (s - interval) <= 0.9f)
            return interval;
    return s;
}

int valueText (Model model, unsigned knob, float value, bool, char* buffer, std::size_t size, float tempo) noexcept
{
    if (size == 0 || buffer == nullptr)
        return 0;
    const Model m = normalised (model);
    const unsigned own = ownKnobs (m);
    const float v = clamp01 (value);
    if (knob == 0)
        return sendwet::text (v, false, buffer, size);
    if (knob == own)
    {
        if (! (value >= 0.02f))
            return std::snprintf (buffer, size, "OFF");
        return std::snprintf (buffer, size, "%.0f Hz", static_cast<double> (lowCutHz (value)));
    }
    if (knob == own + 1)
    {
        if (v < 0.02f)
            return std::snprintf (buffer, size, "OFF");
        double db = -40.0 * (1.0 - static_cast<double> (clamp01 ((v - 0.02f) / 0.98f)));
        if (db > -0.05)
            db = 0.0; // never "-0.0 dB"
        return std::snprintf (buffer, size, "%.1f dB", db);
    }
    if (knob > own)
        return empty (buffer, size);
    switch (m)
    {
        case Model::SPECTRAL: return spectral::reverbtext::valueText (knob / 8, knob % 8, value, tempo, buffer, size);
        case Model::NIMBUS: return nimbus::valueText (knob, value, tempo, buffer, size);
        case Model::CONVOLVE: return convreverb::valueText (knob, value, buffer, size);
        case Model::ROOM: return room::valueText (knob, value, buffer, size);
        default: return algorithmicText (m, knob, v, buffer, size);
    }
}
} // namespace qv::fx::reverb
