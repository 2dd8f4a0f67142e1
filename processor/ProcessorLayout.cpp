// The host parameter layout: every knob, switch and setting of the eight
// tracks, the global controls, the performance effects, the mask layers with
// their rack and the master section, as one list in a fixed order. Hosts and
// saved projects know the parameters by their ids and their place in this
// list, so neither may change; new parameters only ever go at the end.

#include "processor/FinishKnobs.h"
#include "processor/FxParam.h"
#include "processor/HostNames.h"
#include "processor/HostParams.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"

#include "fx/delay/Catalogue.h"
#include "fx/delay/Parameters.h"
#include "fx/finish/Parameters.h"
#include "fx/master/Chain.h"
#include "fx/mixinteract/MixInteract.h"
#include "fx/reverb/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }
juce::String trackName (int t) { return "T" + juce::String (t + 1); }

juce::NormalisableRange<float> unit (float interval = 0.001f) { return { 0.0f, 1.0f, interval, 1.0f }; }

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
               float value, const juce::AudioParameterFloatAttributes& attributes = {})
{
    layout.add (std::make_unique<HostFloat> (pid (id), name, range, value, attributes));
}

using IntText = juce::String (*) (int, int);

void addInt (Layout& layout, const juce::String& id, const juce::String& name, int low, int high, int value,
             IntText text = nullptr)
{
    juce::AudioParameterIntAttributes attributes;
    if (text != nullptr)
        attributes = attributes.withStringFromValueFunction (text);
    layout.add (std::make_unique<HostInt> (pid (id), name, low, high, value, attributes));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool value)
{
    layout.add (std::make_unique<HostBool> (pid (id), name, value));
}

juce::String stageId (int t, int p) { return Processor::stageParamId (t, fxParam (p)); }
juce::String rackId (int p) { return Processor::rackParamId (fxParam (p)); }

// A float knob of a track's stage: 0..1 in steps of 0.001 unless told otherwise.
void addStageFloat (Layout& layout, int t, int p, const juce::String& label, float value, float interval = 0.001f)
{
    layout.add (std::make_unique<HostFloat> (pid (stageId (t, p)), trackName (t) + " " + label, unit (interval), value,
                                             juce::String()));
}

void addStageSwitch (Layout& layout, int t, int p, const juce::String& label, bool value = false)
{
    addBool (layout, stageId (t, p), trackName (t) + " " + label, value);
}

void addRackFloat (Layout& layout, int p, const juce::String& name, float value, float interval = 0.001f)
{
    addFloat (layout, rackId (p), "Mask FX " + name, unit (interval), value);
}

void addRackSwitch (Layout& layout, int p, const juce::String& name, bool value)
{
    addBool (layout, rackId (p), "Mask FX " + name, value);
}

float delayDefault (unsigned knob)
{
    return qv::fx::delay::knobDefault (static_cast<qv::fx::delay::Model> (16), knob);
}

float reverbDefault (unsigned model, unsigned knob)
{
    return qv::fx::reverb::knobDefault (static_cast<qv::fx::reverb::Model> (model), knob);
}

// The first knob of the five DAZIVAVIV tracks picks the middle of one of six
// model zones; -1 where the track plays another machine.
constexpr int g_kitZones[8] = { -1, 0, -1, 1, 3, 4, 5, -1 };
constexpr std::uint16_t g_kitMachines[8] = { 2801, 2831, 2806, 2831, 2831, 2831, 2831, 2007 };

int zoneValue (int zone) { return std::min ((zone * 128 + 64) / 6, 127); }

// Knob defaults of the timbre modules DIMENSION (slot A) and SPHERE (motion).
constexpr float g_dimensionKnobs[7] = { 0.44f, 0.3f, 0.4f, 0.2f, 0.15f, 0.5f, 0.55f };
constexpr float g_sphereKnobs[7] = { 0.5f, 0.3f, 0.5f, 0.3f, 0.55f, 0.35f, 0.4f };

// The FILTER stage's 64 slots: their defaults on a fresh stage.
constexpr float g_filterSlotDefaults[64] = {
    0.712f, 0.1f, 0.0f, 0.0f, 0.712f, 0.03f, 0.25f, 0.0f,       // DUAL page 1
    0.0f, 0.5f, 0.3f, 0.5f, 0.3f, 0.0f, 0.0f, 0.0f,             // routing, envelopes, link
    0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.3f,             // models and envelope times
    0.9431818f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.75f,      // orbit, acid, LFO shift and depth, level
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f,             // flagship models
    0.0f, 0.0f, 0.78409094f, 0.5f, 0.5f, 0.5f, 0.0f, 0.35f,     // sources and LFO
    0.0f, 0.0f, 0.0f, 0.8f, 0.8f, 0.5f, 0.5f, 1.0f,             // curves, trims, slopes, dry/wet
    0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f,             // forms
};

const char* const g_dualFirstNames[8] = { "F1 Cutoff", "F1 Res", "F1 Mode", "F1 Drive",
                                          "F2 Cutoff", "F2 Res", "F2 Mode", "F2 Drive" };
const char* const g_motionNames[8] = { "Route", "F1 Env", "F1 Time", "F2 Env", "F2 Time", "Spread", "Motion", "Link" };
const char* const g_modelNames[8] = { "F1 Model", "F1 Attack", "F1 Hold", "F1 Decay",
                                      "F2 Model", "F2 Attack", "F2 Hold", "F2 Decay" };
const char* const g_orbitNames[8] = { "Orbit", "Orbit Depth", "Orbit Shape", "Orbit Phase",
                                      "Orbit (unused) 5", "Orbit (unused) 6", "Orbit (unused) 7", "Level" };
const char* const g_delayStages[6] = { "line", "filter 1", "filter 2", "grit", "pitch", "smear" };
const char* const g_filterStages[4] = { "filter 1", "filter 2", "env", "mod" };
constexpr bool g_filterStagesOn[4] = { false, false, true, true };

int filterSlotParam (int slot)
{
    if (slot < 8)
        return 120 + slot;
    if (slot < 16)
        return 180 + slot - 8;
    if (slot < 24)
        return 188 + slot - 16;
    if (slot < 32)
        return 200 + slot - 24;
    if (slot < 48)
        return 362 + slot - 32;
    if (slot < 56)
        return 474 + slot - 48;
    return 499 + slot - 56;
}

// ---- Performance effects --------------------------------------------------------
struct MacroEffect
{
    const char* prefix;
    const char* name;
    const char* macros[8];
    float defaults[8];
};

const MacroEffect g_macroEffects[8] = {
    { "sphere_", "Sphere ", { "CHAOS", "MEMORY", "SCALE", "REPEAT", "RATCHET", "ENERGY", "FILTER", "RETURN" },
      { 0.28f, 0.35f, 0.42f, 0.18f, 0.08f, 0.5f, 0.12f, 0.72f } },
    { "stutter_", "Stutter ", { "SIZE", "MULTIPLY", "DECAY", "PITCH", "GATE", "PAN", "ENERGY", "ESCAPE" },
      { 0.55f, 0.2f, 0.5f, 0.5f, 0.8f, 0.5f, 0.5f, 0.2f } },
    { "bend_", "Time Bend ", { "BEND", "RANGE", "INERTIA", "SNAP", "SMEAR", "REVERSE", "ENERGY", "RETURN" },
      { 0.5f, 0.5f, 0.35f, 0.4f, 0.0f, 0.0f, 0.5f, 0.5f } },
    { "throw_", "Spectral Throw ", { "CAPTURE", "HEIGHT", "SPREAD", "FREEZE", "DRIFT", "DECAY", "ENERGY", "CLEAR" },
      { 0.35f, 0.5f, 0.4f, 0.5f, 0.2f, 0.55f, 0.5f, 0.0f } },
    { "field_", "Filter Field ", { "LOW", "HIGH", "NOTCH", "WIDTH", "MOTION", "RESONANCE", "ENERGY", "MORPH" },
      { 0.3f, 0.7f, 0.0f, 0.5f, 0.3f, 0.35f, 0.5f, 0.0f } },
    { "ghost_", "Ghost ", { "MEMORY", "DENSITY", "AGE", "OFFSET", "DECAY", "PITCH", "ENERGY", "ERASE" },
      { 0.5f, 0.4f, 0.35f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f } },
    { "gravity_", "Gravity ", { "PULL", "PUSH", "GRID", "SWING", "MASS", "JITTER", "ENERGY", "RESET" },
      { 0.5f, 0.0f, 0.55f, 0.0f, 0.5f, 0.1f, 0.5f, 0.0f } },
    { "collapse_", "Collapse ", { "CRUSH", "RATE", "BAND", "MONO", "DROP", "DECAY", "ENERGY", "RECOVER" },
      { 0.5f, 0.3f, 0.4f, 0.5f, 0.3f, 0.2f, 0.5f, 0.0f } },
};

struct Axis
{
    const char* owner;
    const char* x;
    float xDefault;
    const char* y;
    float yDefault;
};
const Axis g_axes[6] = {
    { "Sphere", "WANDER", 0.25f, "INTENSITY", 0.2f }, { "Stutter", "SIZE", 0.55f, "INTENSITY", 0.3f },
    { "Time Bend", "BEND", 0.5f, "WARP", 0.2f },      { "Spectral Throw", "HEIGHT", 0.5f, "HOLD", 0.4f },
    { "Filter Field", "SWEEP", 0.5f, "SHAPE", 0.3f }, { "Ghost", "TIME", 0.3f, "DENSITY", 0.4f },
};

juce::String macroId (int effect, int macro) { return g_macroEffects[effect].prefix + juce::String (macro); }

// ---- Multiband drive ------------------------------------------------------------
float multiShapeDefault (int p)
{
    if (p >= 283)
    {
        constexpr float tail[4] = { 1.0f, 0.31808084f, 0.69897f, 0.5f };
        return tail[p - 283];
    }
    const int band = (p - 220) / 21;
    const int slot = (p - 220) % 21;
    constexpr float slots[21] = { 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0, 0, 0.5f, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0 };
    return slot == 0 && band == 0 ? 1.0f : slots[slot];
}

juce::String multiShapeName (int p)
{
    const juce::String tooltip (Processor::fxParamTooltip (fxParam (p)));
    return tooltip.startsWith ("MB DRIVE") ? " Drive " + juce::String (Processor::fxParamLabel (fxParam (p))) : " " + tooltip;
}

// ---- The steps ------------------------------------------------------------------
void addTrackBasics (Layout& layout)
{
    const juce::NormalisableRange<float> energy (-100.0f, 100.0f, 0.25f, 1.0f);
    for (int t = 0; t < 7; ++t)
        addFloat (layout, stageId (t, 197), trackName (t) + " Energy", energy, 0.0f);
    addFloat (layout, "energy", "Energy", energy, 0.0f);
    addFloat (layout, stageId (7, 197), "T8 Energy", energy, 0.0f);

    const auto& table = Processor::machineTable();
    for (int t = 0; t < 8; ++t)
    {
        const auto track = "Track " + juce::String (t + 1);
        const auto at = std::find (table.ids.begin(), table.ids.end(), g_kitMachines[t]);
        const int machine = at == table.ids.end() ? 0 : static_cast<int> (at - table.ids.begin());
        layout.add (std::make_unique<HostChoice> (pid (Processor::machineParamId (t)), track + " Machine", table.names, machine));
        const int first = g_kitZones[t] >= 0 ? zoneValue (g_kitZones[t]) : 64;
        for (int k = 0; k < 8; ++k)
            addInt (layout, Processor::trackParamId (t, k), track + " Param " + juce::String (k + 1), 0, 127, k == 0 ? first : 64);
        addFloat (layout, Processor::delaySendParamId (t), track + " Delay Send", unit(), 0.0f);
        addFloat (layout, Processor::reverbSendParamId (t), track + " Reverb Send", unit(), 0.0f);
    }
}

void addStagePass (Layout& layout, int t)
{
    const auto n = trackName (t);

    // DELAY, REVERB and the combine stage.
    addInt (layout, stageId (t, 0), n + " Delay Model", 0, 16, 16, delayModelText);
    const char* const delayLabels[4] = { "Delay Send", "Delay Time", "Delay Feedback", "Delay Stereo" };
    for (unsigned k = 0; k < 8; ++k)
        addStageFloat (layout, t, 1 + static_cast<int> (k), k < 4 ? juce::String (delayLabels[k]) : "Delay " + juce::String (k + 1),
                       delayDefault (k));
    addInt (layout, stageId (t, 9), n + " Reverb Model", 0, 11, 1, reverbModelText);
    const char* const reverbLabels[4] = { "Reverb Send", "Reverb Size", "Reverb Decay", "Reverb Diffusion" };
    for (unsigned k = 0; k < 8; ++k)
        addStageFloat (layout, t, 10 + static_cast<int> (k),
                       k < 4 ? juce::String (reverbLabels[k]) : "Reverb " + juce::String (k + 1), reverbDefault (1, k),
                       k == 6 ? 0.0f : 0.001f);
    namespace mix = qv::fx::mixinteract;
    addStageFloat (layout, t, 18, "Mix Sample", mix::knobDefault (0));
    addStageFloat (layout, t, 19, "Mix Synth", mix::knobDefault (1));
    addInt (layout, stageId (t, 20), n + " Mix Mode", 0, 4, 0, mixModeText);
    addStageFloat (layout, t, 21, "Mix Balance", mix::knobDefault (3));
    addStageFloat (layout, t, 22, "Mix Handoff", mix::knobDefault (4));
    addStageFloat (layout, t, 23, "Mix Synth Pan", mix::knobDefault (5));
    addStageFloat (layout, t, 24, "Mix Sample Pan", mix::knobDefault (6));
    addStageFloat (layout, t, 25, "Mix Interact", mix::knobDefault (7));

    // The SHAPE chain.
    addStageFloat (layout, t, 26, "Shape Mix", 1.0f);
    addStageFloat (layout, t, 27, "Shape In", 0.5f);
    addStageFloat (layout, t, 28, "Shape Out", 0.5f);
    addStageFloat (layout, t, 29, "Shape Auto", 1.0f);
    for (int m = 0; m < 4; ++m)
        addStageFloat (layout, t, 30 + m, "Shape Macro " + juce::String (m + 1), 0.0f);
    addInt (layout, stageId (t, 34), n + " Shape Order", 0, 23, 0);
    for (int s = 0; s < 4; ++s)
    {
        const int base = 35 + 21 * s;
        const auto slot = juce::String ("Shape ") + juce::juce_wchar ('A' + s);
        addInt (layout, stageId (t, base), n + " " + slot + " Module", 0, 21, s == 0 ? 0 : 21, shapeModuleText);
        addBool (layout, stageId (t, base + 1), n + " " + slot + " On", true);
        addBool (layout, stageId (t, base + 2), n + " " + slot + " Parallel", false);
        for (int k = 0; k < 7; ++k)
            addStageFloat (layout, t, base + 3 + k, slot + " " + juce::String (k + 1), s == 0 ? g_dimensionKnobs[k] : 0.5f);
        addStageFloat (layout, t, base + 10, slot + " Mix", 0.0f);
        for (int k = 0; k < 8; ++k)
            addStageFloat (layout, t, base + 11 + k, slot + " Page 2 " + juce::String (k + 1), 0.5f);
        for (int k = 0; k < 2; ++k)
            addBool (layout, stageId (t, base + 19 + k), n + " " + slot + " Switch " + juce::String (k + 1), false);
    }

    // MOTION.
    addInt (layout, stageId (t, 401), n + " Motion Module", 0, 3, 0, motionModuleText);
    addStageFloat (layout, t, 402, "Motion 1", 1.0f);
    for (int i = 0; i < 7; ++i)
        addStageFloat (layout, t, 403 + i, "Motion " + juce::String (i + 2), g_sphereKnobs[i]);
    addBool (layout, stageId (t, 144), n + " Motion On", false);

    // SAMPLE.
    constexpr int sampleDefaults[8] = { 64, 0, 127, 0, 64, 0, 100, 0 };
    for (int k = 0; k < 8; ++k)
        addInt (layout, stageId (t, 136 + k), n + " Sample " + juce::String (k + 1), 0, 127, sampleDefaults[k]);
    addInt (layout, stageId (t, 198), n + " Sample Mode", 0, 9, 0, sampleModeText);
    addInt (layout, stageId (t, 400), n + " Sample Chop", 0, 1, 0, sampleChopText);
    addInt (layout, stageId (t, 498), n + " Sample Engine", 0, 2, 0, sampleEngineText);

    // FILTER, FINISH front page and the stage switches.
    addInt (layout, stageId (t, 119), n + " Filter Model", 0, 10, 10, filterModelText);
    for (int k = 0; k < 8; ++k)
        addStageFloat (layout, t, 120 + k, juce::String ("Filter ") + g_dualFirstNames[k], g_filterSlotDefaults[k]);
    for (unsigned k = 0; k < 8; ++k)
        addFinishKnob (layout, static_cast<unsigned> (t), k);
    addBool (layout, stageId (t, 145), n + " Shape On", true);
    addStageSwitch (layout, t, 146, "Filter On");
    addStageSwitch (layout, t, 147, "Finish On");
}

void addGlobals (Layout& layout)
{
    addFloat (layout, "tempo", "Tempo", { 40.0f, 200.0f, 0.01f, 1.0f }, 120.0f);
    layout.add (std::make_unique<HostInt> (pid ("globalTranspose"), "Transpose", -24, 24, 0,
                                           juce::AudioParameterIntAttributes().withLabel ("st").withStringFromValueFunction (
                                               [] (int v, int) { return Processor::transposeText (v); })));
    addBool (layout, "play", "Play", false);
    addFloat (layout, "gain", "Master Volume", masterGainRange(), 0.7f,
              juce::AudioParameterFloatAttributes()
                  .withLabel ("dB")
                  .withStringFromValueFunction (gainDecibelText)
                  .withValueFromStringFunction (gainFromDecibelText));
    addBool (layout, "lockSendGate", "Gate Locked Sends", false);
    layout.add (std::make_unique<HostChoice> (pid ("midiMode"), "MIDI Mode", Processor::midiModeNames(), 3));
}

void addPanelKnobs (Layout& layout)
{
    for (int t = 0; t < 8; ++t)
        for (int p = 8; p < 328; ++p)
            addInt (layout, Processor::trackParamId (t, p),
                    "Track " + juce::String (t + 1) + " Panel " + juce::String (p / 8 + 1) + " Param " + juce::String (p % 8 + 1), 0,
                    127, 64);
    for (int t = 0; t < 8; ++t)
        for (int p = 0; p < 328; ++p)
            addInt (layout, Processor::layerParamId (t, p),
                    "Track " + juce::String (t + 1) + " Layer Panel " + juce::String (p / 8 + 1) + " Param "
                        + juce::String (p % 8 + 1),
                    0, 127, 64);
}

void addDelayPage (Layout& layout, int t, int first, int page, unsigned knobBase)
{
    for (int k = 1; k <= 8; ++k)
        addFloat (layout, stageId (t, first + k - 1),
                  trackName (t) + " Delay Panel " + juce::String (page) + " Knob " + juce::String (k), unit(),
                  delayDefault (knobBase + static_cast<unsigned> (k)));
}

void addPerformance (Layout& layout)
{
    for (int e = 0; e < 6; ++e)
        for (int i = 0; i < 8; ++i)
            addFloat (layout, macroId (e, i), juce::String (g_macroEffects[e].name) + g_macroEffects[e].macros[i], unit (0.0f),
                      g_macroEffects[e].defaults[i]);
    for (int e = 0; e < 6; ++e)
    {
        addFloat (layout, Processor::axisParamId (e, 0), juce::String (g_axes[e].owner) + " X " + g_axes[e].x, unit (0.0f),
                  g_axes[e].xDefault);
        addFloat (layout, Processor::axisParamId (e, 1), juce::String (g_axes[e].owner) + " Y " + g_axes[e].y, unit (0.0f),
                  g_axes[e].yDefault);
    }
    for (int e = 6; e < 8; ++e)
        for (int i = 0; i < 8; ++i)
            addFloat (layout, macroId (e, i), juce::String (g_macroEffects[e].name) + g_macroEffects[e].macros[i], unit (0.0f),
                      g_macroEffects[e].defaults[i]);
}

void addRackShape (Layout& layout)
{
    addRackFloat (layout, 26, "Shape Mix", 1.0f);
    addRackFloat (layout, 27, "Shape In", 0.5f);
    addRackFloat (layout, 28, "Shape Out", 0.5f);
    addRackFloat (layout, 29, "Shape Auto", 1.0f);
    for (int m = 0; m < 4; ++m)
        addRackFloat (layout, 30 + m, "Shape Macro " + juce::String (m + 1), 0.0f);
    addInt (layout, rackId (34), "Mask FX Shape Order", 0, 23, 0);
    addRackSwitch (layout, 145, "Shape On", true);
    for (int s = 0; s < 4; ++s)
    {
        const int base = 35 + 21 * s;
        const auto slot = juce::String ("Shape ") + juce::juce_wchar ('A' + s);
        addInt (layout, rackId (base), "Mask FX " + slot + " Module", 0, 21, s == 0 ? 0 : 21, shapeModuleText);
        addRackSwitch (layout, base + 1, slot + " On", true);
        addRackSwitch (layout, base + 2, slot + " Parallel", false);
        for (int k = 0; k < 7; ++k)
            addRackFloat (layout, base + 3 + k, slot + " " + juce::String (k + 1), s == 0 ? g_dimensionKnobs[k] : 0.5f);
        addRackFloat (layout, base + 10, slot + " Mix", 0.0f);
        for (int k = 0; k < 8; ++k)
            addRackFloat (layout, base + 11 + k, slot + " Page 2 " + juce::String (k + 1), 0.5f);
        for (int k = 0; k < 2; ++k)
            addBool (layout, rackId (base + 19 + k), "Mask FX " + slot + " Switch " + juce::String (k + 1), false);
    }
}

void addRackFilter (Layout& layout)
{
    addInt (layout, rackId (119), "Mask FX Filter Model", 0, 10, 10, filterModelText);
    addRackSwitch (layout, 146, "Filter On", false);
    for (int s = 0; s < 4; ++s)
        addRackSwitch (layout, 378 + s, juce::String ("Filter ") + g_filterStages[s] + " On", g_filterStagesOn[s]);

    std::vector<int> added;
    for (unsigned slot = 0; slot < 64; ++slot)
    {
        const int p = fxIndex (Processor::filterFlagshipParam (slot));
        if (slot == 28 || ! fxValid (fxParam (p)))
            continue; // ACID has its own place later in the layout
        addRackFloat (layout, p, juce::String ("Filter ") + Processor::fxParamLabel (fxParam (p)), g_filterSlotDefaults[slot]);
        added.push_back (p);
    }
    for (int first : { 120, 180, 188, 200 })
        for (int k = 0; k < 8; ++k)
            if (std::find (added.begin(), added.end(), first + k) == added.end() && first + k != 305)
                addRackFloat (layout, first + k, juce::String ("Filter ") + Processor::fxParamLabel (fxParam (first + k)), 0.0f);
}

void addRackDelay (Layout& layout)
{
    addInt (layout, rackId (0), "Mask FX Delay Model", 0, 16, 16, delayModelText);
    constexpr int firsts[10] = { 1, 148, 212, 324, 332, 340, 348, 466, 482, 490 };
    for (int j = 0; j < 8; ++j)
        for (int panel = 0; panel < 10; ++panel)
        {
            const unsigned knob = static_cast<unsigned> (panel * 8 + j);
            juce::String name = "Delay ";
            if (panel == 0)
                name << (j + 1);
            else if (panel == 1)
                name << "B" << (j + 1);
            else if (panel == 2)
                name << "C" << (j + 1);
            else
                name << (panel + 1) << "." << (j + 1);
            // The rack's delay starts fully sent and a little shorter than a track's.
            float value = delayDefault (knob);
            if (knob == 0)
                value = 1.0f;
            else if (knob == 2)
                value = 0.42f;
            addRackFloat (layout, firsts[panel] + j, name, value);
        }
    for (int s = 0; s < 6; ++s)
        addRackSwitch (layout, 356 + s, juce::String ("Delay ") + g_delayStages[s] + " On", true);
}

void addRackReverb (Layout& layout)
{
    addInt (layout, rackId (9), "Mask FX Reverb Model", 0, 11, 1, reverbModelText);
    for (unsigned j = 0; j < 8; ++j)
    {
        const int main = 10 + static_cast<int> (j);
        const float value = j == 0 ? 0.18333334f : reverbDefault (1, j);
        addRackFloat (layout, main, "Reverb " + juce::String (j + 1), value, j == 6 ? 0.0f : 0.001f);
        addRackFloat (layout, 156 + static_cast<int> (j), "Reverb B" + juce::String (j + 1), reverbDefault (1, 8 + j));
    }
    for (int p = 420; p <= 465; ++p)
    {
        const auto name = juce::String ("Reverb ") + Processor::fxParamLabel (fxParam (p));
        if (p >= 462 && p <= 464)
            addRackSwitch (layout, p, name, true);
        else
            addRackFloat (layout, p, name, Processor::reverbFlagshipDefault (fxParam (p)));
    }
}

void addRackFinish (Layout& layout)
{
    for (unsigned knob = 0; knob <= 53; ++knob)
    {
        if (knob == 31 || (knob >= 37 && knob <= 39) || (knob >= 44 && knob <= 47))
            continue;
        addFinishKnobNamed (layout, Processor::rackParamId (Processor::finishParam (knob)), "Mask FX", knob, true,
                            knob == 8 ? 0 : -1);
    }
    for (unsigned s = 0; s < 10; ++s)
        addRackSwitch (layout, 390 + static_cast<int> (s),
                       "Finish " + juce::String (qv::fx::finish::sectionName (s)).toLowerCase() + " On", true);
    addRackSwitch (layout, 147, "Finish On", true);
}
} // namespace

// ---- Small id and value helpers of the neighbouring sections ----------------------
juce::String Processor::masterParamId (const juce::String& name) { return "mst_" + name; }

juce::String Processor::axisParamId (int effect, int axis)
{
    const int e = effect >= 0 && effect <= 5 ? effect : 0;
    return juce::String (g_macroEffects[e].prefix) + (axis == 0 ? "x" : "y");
}

juce::String Processor::sphereParamId (int macro) { return macroId (0, macro); }
juce::String Processor::stutterParamId (int macro) { return macroId (1, macro); }
juce::String Processor::bendParamId (int macro) { return macroId (2, macro); }
juce::String Processor::throwParamId (int macro) { return macroId (3, macro); }
juce::String Processor::fieldParamId (int macro) { return macroId (4, macro); }
juce::String Processor::ghostParamId (int macro) { return macroId (5, macro); }
juce::String Processor::gravityParamId (int macro) { return macroId (6, macro); }
juce::String Processor::collapseParamId (int macro) { return macroId (7, macro); }

namespace
{
struct LayEntry
{
    const char* id;
    const char* name;
};
const LayEntry g_layParams[25] = {
    { "lay_on", "MIX" },          { "lay_order", "ORDER" },       { "lay_depth", "DEPTH" },
    { "lay_attack", "ATTACK" },   { "lay_hold", "HOLD" },         { "lay_release", "RELEAS" },
    { "lay_space", "SPACE" },     { "lay_low", "LOW" },           { "lay_high", "HIGH" },
    { "lay_energy", "ENERGY" },   { "lay_return", "RETURN" },     { "lay_motionOn", "SHAPE" },
    { "lay_filterOn", "FILTER" }, { "lay_delayOn", "DELAY" },     { "lay_reverbOn", "REVERB" },
    { "lay_finishOn", "FINISH" }, { "lay_macro1", "MACRO 1" },    { "lay_macro2", "MACRO 2" },
    { "lay_macro3", "MACRO 3" },  { "lay_macro4", "MACRO 4" },    { "lay_macroKind1", "KIND 1" },
    { "lay_macroKind2", "KIND 2" }, { "lay_macroKind3", "KIND 3" }, { "lay_macroKind4", "KIND 4" },
    { "lay_amount", "AMOUNT" },
};
const LayEntry& layEntry (int index) { return g_layParams[index >= 0 && index <= 24 ? index : 24]; }
} // namespace

juce::String Processor::layParamId (int layParam) { return layEntry (layParam).id; }
juce::String Processor::layName (int layParam) { return layEntry (layParam).name; }

float Processor::layersReleasePosition (float ms)
{
    return std::log (std::max (ms, 20.0f) / 20.0f) * 0.95f / 4.6051702f;
}

float Processor::layersSpacePosition (float space)
{
    return space < 0.0f ? 0.0f : std::min (space / 24.0f, 1.0f) * 0.95f;
}

float Processor::reverbFlagshipDefault (FxParam param)
{
    static constexpr float defaults[46] = {
        1, 0, 0.5f, 0.5f, 0.75f,                               // SEND page
        0, 0.5f, 0, 0.411f, 0,                                 // BLEND
        0.286f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.5f,               // MOD
        0, 0.304f, 0, 0, 0.158f, 0.541f, 0, 0.375f,            // HOLD
        0.333f, 0.55f, 0.5f, 0.7f, 0.3f, 0.5f, 0.6f, 0.35f,    // engine B
        0, 0, 0, 0, 0, 0, 0, 0,                                // engine B, second page
        1, 1, 1, 0.5f,                                         // switches, low decay
    };
    const int p = fxIndex (param);
    return p >= 420 && p <= 465 ? defaults[p - 420] : 0.0f;
}

void Processor::addConvolveParameter (ParameterLayout& layout, const juce::String& id, const juce::String& prefix, FxParam p,
                                      float defaultValue)
{
    static const char* const names[18] = { "Mix",     "A",        "B",       "Morph",   "Size",     "Low Cut",
                                           "High Cut", "Output",  "A Start", "A Length", "A Decay", "B Start",
                                           "B Length", "B Decay", "Duck",    "Width",    "A Rev",   "B Rev" };
    const int index = std::clamp (fxIndex (p) - 287, 0, 17);
    const auto name = prefix + names[index];
    if (index == 1 || index == 2)
        addInt (layout, id, name, 0, 127, static_cast<int> (std::nearbyint (defaultValue)));
    else if (index >= 16)
        addBool (layout, id, name, defaultValue >= 0.5f);
    else
        addFloat (layout, id, name, unit (0.0f), defaultValue);
}

void Processor::addReverbFlagshipParameters (ParameterLayout& layout)
{
    for (int t = 0; t < 8; ++t)
        for (int p = 420; p <= 465; ++p)
        {
            const auto name = trackName (t) + " Reverb " + fxParamLabel (fxParam (p));
            if (p >= 462 && p <= 464)
                addBool (layout, stageId (t, p), name, true);
            else
                addFloat (layout, stageId (t, p), name, unit(), reverbFlagshipDefault (fxParam (p)));
        }
}

void Processor::addMasterParameters (ParameterLayout& layout)
{
    namespace master = qv::fx::master;
    const auto defaults = master::defaults();
    const juce::StringArray bandTypes { "BELL", "LOW SHELF", "HIGH SHELF", "LOW CUT", "HIGH CUT", "NOTCH", "TILT" };
    const juce::StringArray slopes { "12 dB", "24 dB", "48 dB" };
    const juce::NormalisableRange<float> freq (20.0f, 20000.0f, 0.0f, 0.2f);
    const juce::NormalisableRange<float> q (0.1f, 18.0f, 0.0f, 0.3f);

    addBool (layout, masterParamId ("eq_on"), "Master EQ On", defaults.eq.on);
    for (int b = 0; b < 8; ++b)
    {
        const auto& band = defaults.eq.bands[static_cast<std::size_t> (b)];
        const auto id = "eq_b" + juce::String (b + 1) + "_";
        const auto name = "Master EQ Band " + juce::String (b + 1) + " ";
        addBool (layout, masterParamId (id + "on"), name + "On", band.on);
        layout.add (std::make_unique<HostChoice> (pid (masterParamId (id + "type")), name + "Type", bandTypes,
                                                  static_cast<int> (band.type)));
        addFloat (layout, masterParamId (id + "freq"), name + "Freq", freq, band.freq,
                  juce::AudioParameterFloatAttributes().withLabel ("Hz"));
        addFloat (layout, masterParamId (id + "gain"), name + "Gain", { -18.0f, 18.0f, 0.1f, 1.0f }, band.gain,
                  juce::AudioParameterFloatAttributes().withLabel ("dB"));
        addFloat (layout, masterParamId (id + "q"), name + "Q", q, band.q);
        layout.add (std::make_unique<HostChoice> (pid (masterParamId (id + "slope")), name + "Slope", slopes,
                                                  static_cast<int> (band.slope)));
    }

    const auto& comp = defaults.comp;
    const auto ms = juce::AudioParameterFloatAttributes().withLabel ("ms");
    const auto db = juce::AudioParameterFloatAttributes().withLabel ("dB");
    addBool (layout, masterParamId ("comp_on"), "Master Comp On", comp.on);
    addFloat (layout, masterParamId ("comp_threshold"), "Master Comp Threshold", { -60.0f, 0.0f, 0.1f, 1.0f }, comp.thresholdDb, db);
    addFloat (layout, masterParamId ("comp_ratio"), "Master Comp Ratio", { 1.0f, 50.0f, 0.01f, 0.3f }, comp.ratio);
    addFloat (layout, masterParamId ("comp_attack"), "Master Comp Attack", { 0.05f, 500.0f, 0.0f, 0.25f }, comp.attackMs, ms);
    addFloat (layout, masterParamId ("comp_release"), "Master Comp Release", { 5.0f, 5000.0f, 0.0f, 0.25f }, comp.releaseMs, ms);
    addBool (layout, masterParamId ("comp_auto"), "Master Comp Auto Release", comp.autoRelease);
    addFloat (layout, masterParamId ("comp_knee"), "Master Comp Knee", { 0.0f, 24.0f, 0.1f, 1.0f }, comp.kneeDb, db);
    addFloat (layout, masterParamId ("comp_makeup"), "Master Comp Makeup", { -12.0f, 24.0f, 0.1f, 1.0f }, comp.makeupDb, db);
    addFloat (layout, masterParamId ("comp_mix"), "Master Comp Mix", unit(), comp.mix);
    addFloat (layout, masterParamId ("comp_schpf"), "Master Comp SC HPF", { 0.0f, 500.0f, 1.0f, 0.5f }, comp.sidechainHz,
              juce::AudioParameterFloatAttributes().withLabel ("Hz"));

    const auto& limit = defaults.limit;
    addBool (layout, masterParamId ("lim_on"), "Master Limit On", limit.on);
    addFloat (layout, masterParamId ("lim_ceiling"), "Master Limit Ceiling", { -24.0f, 0.0f, 0.1f, 1.0f }, limit.ceilingDb, db);
    addFloat (layout, masterParamId ("lim_release"), "Master Limit Release", { 5.0f, 2000.0f, 0.0f, 0.3f }, limit.releaseMs, ms);
    addBool (layout, masterParamId ("lim_auto"), "Master Limit Auto Release", limit.autoRelease);
}

void Processor::addMasterImageParameters (ParameterLayout& layout)
{
    const auto defaults = qv::fx::master::defaults();
    addFloat (layout, masterParamId ("img_mono"), "Master Image Mono Below", { 0.0f, 500.0f, 1.0f, 0.5f }, defaults.imageMonoHz,
              juce::AudioParameterFloatAttributes().withLabel ("Hz"));
    addFloat (layout, masterParamId ("img_width"), "Master Image Width", { 0.0f, 2.0f, 0.01f, 1.0f }, defaults.imageWidth);
}

void Processor::addMasterClipParameters (ParameterLayout& layout)
{
    const auto defaults = qv::fx::master::defaults();
    addBool (layout, masterParamId ("clip_on"), "Master Clip On", defaults.clip.on);
    addFloat (layout, masterParamId ("clip_drive"), "Master Clip", { 0.0f, 12.0f, 0.1f, 1.0f }, defaults.clip.driveDb,
              juce::AudioParameterFloatAttributes().withLabel ("dB"));
    addFloat (layout, masterParamId ("clip_shape"), "Master Clip Shape", unit(), defaults.clip.shape);
    layout.add (std::make_unique<HostChoice> (pid (masterParamId ("lim_mode")), "Master Limit Mode",
                                              juce::StringArray { "CLASSIC", "PUNCH" }, 0));
}

void Processor::addLayersParameters (ParameterLayout& layout)
{
    const auto percent = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [] (float v, int) { return Processor::maskText (v); });
    for (int t = 0; t < 8; ++t)
    {
        addBool (layout, stageId (t, 208), trackName (t) + " Layer In", true);
        addBool (layout, stageId (t, 209), trackName (t) + " Layer Ghost", false);
        addFloat (layout, stageId (t, 210), trackName (t) + " Layer Amount", unit (0.0f), 0.5f, percent);
    }
    addFloat (layout, layParamId (0), "Mask Mix", unit (0.0f), 0.0f,
              juce::AudioParameterFloatAttributes().withStringFromValueFunction (maskOrOffText));
    layout.add (std::make_unique<HostChoice> (pid (layParamId (1)), "Mask Order", juce::StringArray { "STACK", "CHAIN" }, 0));
    const auto ms = juce::AudioParameterFloatAttributes().withLabel ("ms");
    const auto hz = juce::AudioParameterFloatAttributes().withLabel ("Hz");
    const auto db = juce::AudioParameterFloatAttributes().withLabel ("dB");
    addFloat (layout, layParamId (2), "Mask Depth", { 0.0f, 24.0f, 0.0f, 1.0f }, 9.0f, db);
    addFloat (layout, layParamId (3), "Mask Attack", { 0.5f, 60.0f, 0.0f, 0.2910881f }, 4.0f, ms);
    addFloat (layout, layParamId (4), "Mask Hold", { 0.0f, 300.0f, 0.0f, 1.0f }, 30.0f, ms);
    addFloat (layout, layParamId (5), "Mask Release", unit (0.0f), layersReleasePosition (180.0f));
    addFloat (layout, layParamId (6), "Mask Space", unit (0.0f), layersSpacePosition (6.0f));
    addFloat (layout, layParamId (7), "Mask Low", { 20.0f, 2000.0f, 0.0f, 0.28906482f }, 40.0f, hz);
    addFloat (layout, layParamId (8), "Mask High", { 500.0f, 20000.0f, 0.0f, 0.35057673f }, 18000.0f, hz);
    addFloat (layout, layParamId (9), "Mask Energy", { -100.0f, 100.0f, 0.25f, 1.0f }, -30.0f);
    addFloat (layout, layParamId (10), "Mask FX Return", { -60.0f, 6.0f, 0.0f, 1.0f }, -8.0f, db);
    for (int i = 11; i <= 15; ++i)
        addBool (layout, layParamId (i), "Mask FX " + layName (i) + " On", true);

    addRackShape (layout);
    addRackFilter (layout);
    addRackDelay (layout);
    addRackReverb (layout);
    addRackFinish (layout);
}

void Processor::addLayerGestureParameters (ParameterLayout& layout)
{
    for (int t = 0; t < 8; ++t)
        addFloat (layout, stageId (t, 211), trackName (t) + " Layer Send", unit(), 0.0f);
    for (int k = 0; k < 4; ++k)
        addFloat (layout, layParamId (16 + k), "Mask Macro " + juce::String (k + 1), unit (0.0f), 0.0f);
    const juce::StringArray kinds { "DEPTH", "RELEASE", "SPACE", "RETURN" };
    for (int k = 0; k < 4; ++k)
        layout.add (std::make_unique<HostChoice> (pid (layParamId (20 + k)), "Mask Macro " + juce::String (k + 1) + " Kind",
                                                  kinds, k));
    addFloat (layout, layParamId (24), "Mask Amount", unit (0.0f), 0.5f);
}

Processor::ParameterLayout Processor::createParameterLayout()
{
    HostNames::begin();
    ParameterLayout layout;

    addTrackBasics (layout);
    for (int t = 0; t < 8; ++t)
        addStagePass (layout, t);
    addGlobals (layout);
    addPanelKnobs (layout);

    for (int t = 0; t < 8; ++t)
    {
        for (int k = 1; k <= 8; ++k)
            addFloat (layout, stageId (t, 147 + k), trackName (t) + " Delay Panel 2 Knob " + juce::String (k), unit(),
                      delayDefault (static_cast<unsigned> (7 + k)));
        for (int k = 1; k <= 8; ++k)
            addFloat (layout, stageId (t, 155 + k), trackName (t) + " Reverb Panel 2 Knob " + juce::String (k), unit(),
                      reverbDefault (8, static_cast<unsigned> (7 + k)));
    }
    for (int t = 0; t < 8; ++t)
    {
        for (unsigned k = 8; k <= 15; ++k)
            addFinishKnob (layout, static_cast<unsigned> (t), k);
        for (int k = 1; k <= 8; ++k)
            addFloat (layout, stageId (t, 171 + k), trackName (t) + " Finish (unused) " + juce::String (k), unit(), 0.0f);
    }
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 8; ++k)
        {
            addStageFloat (layout, t, 180 + k, juce::String ("Filter ") + g_motionNames[k], g_filterSlotDefaults[8 + k]);
            addStageFloat (layout, t, 188 + k, juce::String ("Filter ") + g_modelNames[k], g_filterSlotDefaults[16 + k]);
        }
    for (int t = 0; t < 8; ++t)
        addFloat (layout, stageId (t, 196), trackName (t) + " Mix Level", { -60.0f, 6.0f, 0.01f, 2.6883974f }, 0.0f,
                  juce::AudioParameterFloatAttributes().withLabel ("dB"));
    addPerformance (layout);
    layout.add (std::make_unique<HostChoice> (pid ("padSensitivity"), "Pad Sensitivity",
                                              juce::StringArray { "Soft", "Normal", "Firm", "Custom" }, 1));
    addFloat (layout, "padCustomFull", "Pad Custom Full Press", { 0.25f, 1.0f, 0.0f, 1.0f }, 0.7f);
    for (int t = 0; t < 8; ++t)
        addFloat (layout, stageId (t, 199), trackName (t) + " Pan (retired)", { -1.0f, 1.0f, 0.0f, 1.0f }, 0.0f);
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 8; ++k)
            addStageFloat (layout, t, 200 + k, juce::String ("Filter ") + g_orbitNames[k], k >= 4 && k <= 6 ? 0.0f : g_filterSlotDefaults[24 + k]);
    addMasterParameters (layout);
    addLayersParameters (layout);
    const juce::NormalisableRange<float> bipolar (-100.0f, 100.0f, 0.25f, 1.0f);
    addFloat (layout, "color", "Color", bipolar, 0.0f);
    addFloat (layout, "envScale", "Env Scale", bipolar, 0.0f);
    addFloat (layout, "lfoScale", "LFO Scale", bipolar, 0.0f);
    addLayerGestureParameters (layout);

    for (int t = 0; t < 8; ++t)
        addDelayPage (layout, t, 212, 3, 15);
    for (int t = 0; t < 8; ++t)
        for (int page = 4; page <= 7; ++page)
            addDelayPage (layout, t, 324 + 8 * (page - 4), page, static_cast<unsigned> (23 + 8 * (page - 4)));
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 6; ++s)
            addBool (layout, stageId (t, 356 + s), trackName (t) + " Delay " + g_delayStages[s] + " on", true);
    for (int t = 0; t < 8; ++t)
        for (int slot = 32; slot < 64; ++slot)
        {
            const int p = filterSlotParam (slot);
            addStageFloat (layout, t, p, juce::String ("Filter ") + fxParamLabel (fxParam (p)), g_filterSlotDefaults[slot]);
        }
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 4; ++s)
            addBool (layout, stageId (t, 378 + s), trackName (t) + " Filter " + g_filterStages[s] + " on", g_filterStagesOn[s]);
    for (int t = 0; t < 8; ++t)
        for (unsigned k = 16; k <= 23; ++k)
            addFinishKnob (layout, static_cast<unsigned> (t), k);
    for (int t = 0; t < 8; ++t)
        for (unsigned s = 0; s < 10; ++s)
            addBool (layout, stageId (t, 390 + static_cast<int> (s)),
                     trackName (t) + " Finish " + juce::String (qv::fx::finish::sectionName (s)).toLowerCase() + " on", true);

    // The multiband drive: the tracks', then the rack's.
    for (int t = 0; t < 8; ++t)
        for (int p = 220; p <= 286; ++p)
            addFloat (layout, stageId (t, p), trackName (t) + multiShapeName (p), unit (0.0f), multiShapeDefault (p));
    for (int p = 220; p <= 286; ++p)
    {
        const juce::String tooltip (fxParamTooltip (fxParam (p)));
        const auto name = tooltip.startsWith ("MB DRIVE") ? "Mask Drive " + juce::String (fxParamLabel (fxParam (p)))
                                                          : "Mask FX " + tooltip;
        addFloat (layout, rackId (p), name, unit (0.0f), multiShapeDefault (p));
    }

    // CONVOLVE: the tracks', then the rack's.
    static constexpr float convolveDefaults[18] = { 0.5f, 127, 0, 0, 0.5f, 0, 1, 0.5f, 0, 1, 0, 0, 1, 0, 0, 0.5f, 0, 0 };
    for (int t = 0; t < 8; ++t)
        for (int p = 287; p <= 304; ++p)
            addConvolveParameter (layout, stageId (t, p), trackName (t) + " Conv ", fxParam (p), convolveDefaults[p - 287]);
    for (int p = 287; p <= 304; ++p)
        addConvolveParameter (layout, rackId (p), "Mask Conv ", fxParam (p), convolveDefaults[p - 287]);

    // Late additions, each for the tracks and then, where it has one, the rack.
    for (int t = 0; t < 8; ++t)
        addStageFloat (layout, t, 305, "Filter Acid", 0.0f);
    addRackFloat (layout, 305, "Filter Acid", 0.0f);
    for (int t = 0; t < 8; ++t)
        for (unsigned k = 24; k <= 25; ++k)
            addFinishKnob (layout, static_cast<unsigned> (t), k);
    addMasterImageParameters (layout);
    addMasterClipParameters (layout);
    for (int t = 0; t < 8; ++t)
        layout.add (makeLowCutKnob (stageId (t, 308), trackName (t) + " Reverb Low Cut"));
    layout.add (makeLowCutKnob (rackId (308), "Mask FX Reverb Low Cut"));
    for (int t = 0; t < 8; ++t)
        for (unsigned k = 26; k <= 30; ++k)
            addFinishKnob (layout, static_cast<unsigned> (t), k);
    for (int t = 0; t < 8; ++t)
        for (unsigned k = 32; k <= 36; ++k)
            addFinishKnob (layout, static_cast<unsigned> (t), k);
    for (int t = 0; t < 8; ++t)
        for (unsigned k : { 40u, 41u, 42u, 43u, 48u, 49u, 50u, 51u, 52u, 53u })
            addFinishKnob (layout, static_cast<unsigned> (t), k);
    for (int t = 0; t < 8; ++t)
        layout.add (makeDelaySideKnob (stageId (t, 319), trackName (t) + " Delay Side"));
    layout.add (makeDelaySideKnob (rackId (319), "Mask FX Delay Side"));
    for (int t = 0; t < 8; ++t)
        addFloat (layout, stageId (t, 320), trackName (t) + " Filter Speed Shift", unit (0.0f), 0.5f,
                  juce::AudioParameterFloatAttributes().withStringFromValueFunction (speedShiftText));
    for (int t = 0; t < 8; ++t)
        addFloat (layout, stageId (t, 321), trackName (t) + " Filter FM Depth", unit (0.0f), 0.5f,
                  juce::AudioParameterFloatAttributes().withStringFromValueFunction (fmDepthText));
    for (int p : { 322, 323 })
        for (int t = 0; t < 8; ++t)
            addFloat (layout, stageId (t, p), trackName (t) + (p == 322 ? " Reverb Bleed" : " Delay Bleed"), unit(), 0.0f,
                      juce::AudioParameterFloatAttributes().withStringFromValueFunction (bleedText));
    addReverbFlagshipParameters (layout);
    for (int t = 0; t < 8; ++t)
        for (int panel = 8; panel <= 10; ++panel)
        {
            const int first = panel == 8 ? 466 : (panel == 9 ? 482 : 490);
            for (int k = 1; k <= 8; ++k)
            {
                const auto name = panel == 8 && k == 1
                                      ? trackName (t) + " Delay Mode"
                                      : trackName (t) + " Delay Panel " + juce::String (panel) + " Knob " + juce::String (k);
                addFloat (layout, stageId (t, first + k - 1), name, unit(),
                          delayDefault (static_cast<unsigned> (56 + 8 * (panel - 8) + k - 1)));
            }
        }
    return layout;
}

// ---- Host texts -----------------------------------------------------------------
juce::String Processor::multiShapeValueText (FxParam param, float value)
{
    const int p = fxIndex (param);
    if (p < 220 || p > 286)
        return {};
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    auto percent = [] (float x) { return juce::String (x * 100.0f, 1) + "%"; };
    auto level = [] (float x) { return juce::String (x <= 0.5f ? (x - 0.5f) * 48.0f : (x - 0.5f) * 24.0f, 1) + " dB"; };
    if (p == 283)
        return percent (v);
    if (p == 284 || p == 285)
    {
        const float f = 20.0f * std::pow (1000.0f, v);
        return f < 1000.0f ? juce::String (f, 1) + " Hz" : juce::String (f / 1000.0f, 1) + " kHz";
    }
    if (p == 286)
        return level (v);
    switch ((p - 220) % 21)
    {
        case 2: return juce::String (v * 24.0f, 1) + " dB";
        case 5: return juce::String ((2.0f * v - 1.0f) * 100.0f, 1) + "%";
        case 7: return level (v);
        default: return percent (v); // the colour names come with the drive's own tables
    }
}

void Processor::installHostText()
{
    if (parameters == nullptr)
        return;
    for (int t = 0; t < 8; ++t)
        for (int p = 0; p < 328; ++p)
            if (auto* knob = dynamic_cast<HostInt*> (parameters->getParameter (trackParamId (t, p))))
                knob->hostText = [this, t, p] (int value) {
                    const int v = std::clamp (value, 0, 127);
                    const auto text = trackParamText (t, p, v);
                    if (text.isEmpty() || text == juce::String (v))
                        return juce::String (juce::roundToInt (static_cast<float> (v) / 127.0f * 100.0f)) + "%";
                    return text;
                };
    for (int track = 0; track <= 8; ++track)
        for (int p = 220; p <= 286; ++p)
            if (auto* knob = dynamic_cast<HostFloat*> (parameters->getParameter (stageParamId (track, fxParam (p)))))
                knob->hostText = [p] (float value) { return multiShapeValueText (fxParam (p), value); };
}

void Processor::makeParameters()
{
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, juce::Identifier ("PARAMS"),
                                                                       createParameterLayout());
    installHostText();
    for (int t = 0; t < 8; ++t)
    {
        machineValues[static_cast<std::size_t> (t)] = parameters->getRawParameterValue (machineParamId (t));
        panelCounts[static_cast<std::size_t> (t)].store (1);
        panelMachines[static_cast<std::size_t> (t)].store (-1);
    }
}
