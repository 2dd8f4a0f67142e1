#include "engine/Machine.h"

#include "engine/core_factorypresets.h"
#include "engine/machines/compact/Tuned.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine
{
Machine::~Machine() = default;

void Machine::render (float* left, float* right, unsigned frames)
{
    unsigned done = 0;
    while (done < frames)
    {
        const unsigned chunk = std::min (frames - done, kScratchFrames);
        std::fill_n (scratch.data(), chunk, 0.0f);
        renderMono (scratch.data(), chunk);
        for (unsigned i = 0; i < chunk; ++i)
        {
            left[done + i] += scratch[i];
            right[done + i] += scratch[i];
        }
        done += chunk;
    }
}

void Machine::setNoteOffset (float semitones)
{
    noteOffset = semitones;
    pitchRatio = semitones == 0.0f ? 1.0f : std::exp2 (semitones / 12.0f);
}

void Machine::setFree (float amount, unsigned seed)
{
    // Written so that a NaN amount lands on 0.
    freeAmount = amount > 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f);
    freeSeed = seed;
}

Knobs8 Machine::defaults() const
{
    Knobs8 knobs;
    knobs.fill (64);
    return knobs;
}

Wide Machine::wideDefaults() const
{
    Wide wide;
    wide.fill (64);
    const Knobs8 knobs = defaults();
    std::copy (knobs.begin(), knobs.end(), wide.begin());
    return wide;
}

void Machine::triggerWide (const Wide& wide, float velocity)
{
    Knobs8 knobs;
    std::copy_n (wide.begin(), knobs.size(), knobs.begin());
    trigger (knobs, velocity);
}

void Machine::setWideParamsWhileSounding (const Wide& wide)
{
    Knobs8 knobs;
    std::copy_n (wide.begin(), knobs.size(), knobs.begin());
    setParamsWhileSounding (knobs);
}

std::uint8_t Machine::voiceLocks() const
{
    if (oneInstance())
        return 3;
    return ownsVoices() ? 2 : 0;
}

// --- factory presets

unsigned Machine::factoryPresetCount() const
{
    const auto* presets = factory::presetsFor (kind);
    return presets != nullptr ? (unsigned) presets->size() : 0u;
}

const char* Machine::factoryPresetName (unsigned index) const
{
    const auto* presets = factory::presetsFor (kind);
    if (presets == nullptr || presets->empty())
        return "";
    return (*presets)[std::min<std::size_t> (index, presets->size() - 1)].name;
}

Wide Machine::factoryPreset (unsigned index) const
{
    const auto* presets = factory::presetsFor (kind);
    if (presets == nullptr || presets->empty())
        return wideDefaults();
    return factory::resolve (*this, (*presets)[std::min<std::size_t> (index, presets->size() - 1)]);
}

// --- leans and sound kinds

namespace
{
// The knob behind a wide index, or null when its panel does not exist.
const ParamInfo* knobOf (const Machine& machine, unsigned index, unsigned& panel)
{
    panel = index / kKnobsPerPanel;
    if (panel >= machine.panelCount() || panel >= kMaxPanels)
        return nullptr;
    const ParamInfo* infos = machine.panelInfos (panel);
    return infos != nullptr ? &infos[index % kKnobsPerPanel] : nullptr;
}

bool choiceKnob (const ParamInfo& info)
{
    return info.choices != nullptr && info.choiceCount >= 2;
}

// A knob whose range runs from below zero to above it (a break-point table
// stands in for min and max).
bool bipolarKnob (const ParamInfo& info)
{
    if (info.points != nullptr && info.pointCount > 0)
        return info.points[0].value < 0.0f && info.points[info.pointCount - 1].value > 0.0f;
    return info.min < 0.0f && info.max > 0.0f;
}

bool timeKnob (const ParamInfo& info)
{
    return info.unit == ParamUnit::Millis || info.unit == ParamUnit::Seconds;
}
} // namespace

energy::Lean Machine::energyLean (unsigned index) const
{
    unsigned panel = 0;
    const ParamInfo* info = knobOf (*this, index, panel);
    if (info == nullptr || choiceKnob (*info))
        return {};

    energy::Lean lean;
    if (energy::overrideLean (name(), panel, info->name, lean))
        return lean;

    if (bipolarKnob (*info))
        return {};
    return energy::leanByName (info->name, timeKnob (*info), false);
}

energy::Lean Machine::colorLean (unsigned index) const
{
    unsigned panel = 0;
    const ParamInfo* info = knobOf (*this, index, panel);
    if (info == nullptr || choiceKnob (*info) || bipolarKnob (*info) || energyLean (index).none())
        return {};
    return energy::colorLeanByName (info->name, timeKnob (*info), false);
}

std::int8_t Machine::soundClass (unsigned index) const
{
    unsigned panel = 0;
    const ParamInfo* info = knobOf (*this, index, panel);
    if (info == nullptr || choiceKnob (*info) || bipolarKnob (*info) || energyLean (index).none())
        return sound::kindNone;
    return sound::kindByName (info->name, timeKnob (*info));
}

energy::SequencerLean Machine::energySequencer() const
{
    energy::SequencerLean lean;
    if (energy::is (name(), "EFM-HH"))
        lean.roll = 1.0f;
    if (continuous())
    {
        lean.mode = 0;
    }
    else if (pitched())
    {
        lean.mode = 2;
        lean.thinning = 0.35f;
    }
    return lean;
}

// --- tuned constants

void Machine::applyTuning()
{
    applyTuning (tuned::table());
}

void Machine::applyTuning (const std::vector<tuned::Entry>& rows)
{
    std::vector<Coefficient> list = coefficients();
    if (list.empty())
        return;
    const char* own = name();
    if (own == nullptr)
        return;

    for (const tuned::Entry& row : rows)
    {
        if (row.machine == nullptr || row.coefficient == nullptr || std::strcmp (row.machine, own) != 0)
            continue;
        for (const Coefficient& c : list)
        {
            if (c.name != nullptr && std::strcmp (c.name, row.coefficient) == 0)
            {
                if (c.slot != nullptr)
                    *c.slot = row.value;
                break;
            }
        }
    }
}

// --- wide machines

namespace deep
{
Source::Source()
{
    wide.fill (64);
}

void Source::trigger (const Knobs8& knobs, float velocity)
{
    Wide values = wideDefaults();
    std::copy (knobs.begin(), knobs.end(), values.begin());
    triggerWide (values, velocity);
}

void Source::setParamsWhileSounding (const Knobs8& knobs)
{
    Wide values = wide;
    std::copy (knobs.begin(), knobs.end(), values.begin());
    setWideParamsWhileSounding (values);
}

void Source::setTransport (double position, double newTempo, double newBarLength, bool isPlaying)
{
    // Written so that NaN lands on the lower limits.
    tempo = newTempo > 20.0 ? newTempo : 20.0;
    barLength = newBarLength > 0.25 ? newBarLength : 0.25;
    playing = isPlaying;
    if (playing)
        barPosition = position / barLength;
}

Knobs8 Source::defaults() const
{
    const Wide values = wideDefaults();
    Knobs8 knobs;
    std::copy_n (values.begin(), knobs.size(), knobs.begin());
    return knobs;
}

void Source::setGateScale (float scale)
{
    gateScale = scale > 1.5f ? 1.5f : (scale > 0.5f ? scale : 0.5f);
}
} // namespace deep
} // namespace engine
