// Value rules that bring a stage value map (effect id -> value) saved under an
// older layout to the current one. Each reports whether it changed the map.

#include "processor/PluginProcessor.h"

#include "processor/FxParam.h"

#include "fx/delay/Time.h"
#include "fx/finish/Parameters.h"
#include "fx/mixinteract/MixInteract.h"
#include "fx/reverb/Catalogue.h"

#include <array>
#include <cmath>

namespace qv::fx::mixinteract
{
void migrateLegacyKnobs (std::array<float, 8>& knobs) noexcept;
float panFromLegacyBalance (float balance, float& levelDb) noexcept;
float panKnobOf (float pan) noexcept;
float panOf (float knob) noexcept;
} // namespace qv::fx::mixinteract

namespace
{
juce::String idOf (int fx)
{
    return Processor::fxParamId (fxParam (fx));
}

bool anyKeyStarts (const Processor::StageValues& values, const juce::String& prefix)
{
    for (const auto& [key, v] : values)
        if (key.startsWith (prefix))
            return true;
    return false;
}

bool setWhereAbsent (Processor::StageValues& values, const juce::String& key, float v)
{
    return values.emplace (key, v).second;
}

int roundEven (float v)
{
    return std::isfinite (v) ? static_cast<int> (std::nearbyint (v)) : 0;
}
} // namespace

bool Processor::migrateCombineValues (StageValues& values)
{
    namespace mi = qv::fx::mixinteract;
    const bool old = values.count ("mix_offset") > 0 || values.count ("mix_width") > 0;
    const bool pan = values.count ("mix_pan") > 0 && values["mix_pan"] != 0.0f;
    if (! old && ! pan)
    {
        values.erase ("mix_pan");
        return false;
    }

    std::array<float, 8> c;
    for (unsigned i = 0; i < 8; ++i)
    {
        auto it = values.find (idOf (18 + static_cast<int> (i)));
        c[i] = it != values.end() ? it->second : mi::knobDefault (i);
    }
    if (old)
    {
        c[5] = values.count ("mix_offset") ? values["mix_offset"] : 0.5f;
        c[6] = values.count ("mix_width") ? values["mix_width"] : 0.5f;
        const float c0 = c[0], c1 = c[1];
        mi::migrateLegacyKnobs (c);
        if (c[0] != c0 && values.count ("mix_sample"))
            values["mix_sample"] = c[0];
        if (c[1] != c1 && values.count ("mix_synth"))
            values["mix_synth"] = c[1];
        if (values.count ("mix_balance") || values.count ("mix_offset"))
            values["mix_balance"] = c[3];
        values.erase ("mix_offset");
        values.erase ("mix_width");
    }
    if (pan)
    {
        float level = 0.0f;
        const float p = mi::panFromLegacyBalance (values["mix_pan"], level);
        c[5] = mi::panKnobOf (std::clamp (mi::panOf (c[5]) + p, -1.0f, 1.0f));
        c[6] = mi::panKnobOf (std::clamp (mi::panOf (c[6]) + p, -1.0f, 1.0f));
        if (auto it = values.find ("mix_level"); it != values.end() && it->second > -59.5f)
            it->second += level;
    }
    values.erase ("mix_pan");
    values["mix_syn_pan"] = c[5];
    values["mix_smp_pan"] = c[6];
    return true;
}

bool Processor::restDualShiftValue (StageValues& values)
{
    if (! anyKeyStarts (values, "filter_"))
        return false;
    const bool a = setWhereAbsent (values, "filter_lfo_shift", 0.5f);
    const bool b = setWhereAbsent (values, "filter_lfo_depth", 0.5f);
    return a || b;
}

bool Processor::restFinishImageValues (StageValues& values)
{
    if (! anyKeyStarts (values, "fin_"))
        return false;
    bool changed = false;
    for (unsigned k : laterFinishKnobs())
        changed |= setWhereAbsent (values, fxParamId (finishParam (k)), qv::fx::finish::frontDefault (k));
    return changed;
}

bool Processor::restReverbLowCutValue (StageValues& values)
{
    if (! anyKeyStarts (values, "reverb_"))
        return false;
    bool changed = setWhereAbsent (values, "reverb_lowcut", 0.0f);
    for (int fx = 420; fx <= 465; ++fx)
        changed |= setWhereAbsent (values, idOf (fx), reverbFlagshipDefault (fxParam (fx)));
    return changed;
}

bool Processor::restBleedValues (StageValues& values)
{
    bool changed = false;
    if (anyKeyStarts (values, "reverb_"))
        changed |= setWhereAbsent (values, "reverb_bleed", 0.0f);
    if (anyKeyStarts (values, "delay_"))
        changed |= setWhereAbsent (values, "delay_bleed", 0.0f);
    return changed;
}

bool Processor::migrateDelayTimeValues (StageValues& values, const juce::String& prefix)
{
    if (values.count (prefix + "delay_side") > 0 || ! anyKeyStarts (values, prefix + "delay_"))
        return false;
    if (auto time = values.find (prefix + "delay_time"); time != values.end())
    {
        auto type = values.find (prefix + "delay_type");
        const int r = type != values.end() ? roundEven (type->second) : 0;
        const bool converts = type == values.end() || r < 8 || r == 10 || r == 15 || r > 15;
        if (converts)
            time->second = qv::fx::delay::timeFromV40 (time->second);
    }
    values[prefix + "delay_side"] = 0.0f;
    return true;
}

bool Processor::migrateRetiredReverbValues (StageValues& values)
{
    static const char* const kNames[8] = { "reverb_send", "reverb_size", "reverb_decay", "reverb_diffuse",
                                           "reverb_5",    "reverb_6",    "reverb_7",     "reverb_8" };
    static constexpr float kFallbacks[8] = { 0.0f, 0.55f, 0.55f, 0.65f, 0.4f, 0.65f, 0.4f, 0.5f };
    auto type = values.find ("reverb_type");
    if (type == values.end() || roundEven (type->second) != 3)
        return false;
    std::array<float, 8> knobs;
    for (size_t i = 0; i < 8; ++i)
    {
        auto it = values.find (kNames[i]);
        knobs[i] = it != values.end() ? it->second : kFallbacks[i];
    }
    auto model = qv::fx::reverb::Model::RETIRED;
    qv::fx::reverb::migrateRetired (model, knobs);
    values["reverb_type"] = static_cast<float> (model);
    for (size_t i = 0; i < 8; ++i)
        values[kNames[i]] = knobs[i];
    return true;
}

const std::vector<unsigned>& Processor::laterFinishKnobs()
{
    static const std::vector<unsigned> knobs = [] {
        std::vector<unsigned> list;
        for (unsigned k = 16; k < 54; ++k)
            if ((k >= 40 || (k < 37 && k != 31)) && ! (k >= 44 && k <= 47))
                list.push_back (k);
        return list;
    }();
    return knobs;
}
