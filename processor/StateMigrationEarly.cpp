// Version steps up to 13 and the repair of the machine choices.

#include "processor/StateMigrationDoc.h"

#include "fx/finish/Parameters.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace migration
{
namespace
{
constexpr float kThird = 0.33333334f;

float sendThird (double v)
{
    return std::clamp (static_cast<float> (v), 0.0f, 1.0f) * kThird;
}

// Sends divided by three; delay sends of the RESERVOIR model (9) were already on the new scale.
void sendsToThirds (Doc& doc)
{
    if (doc.params != nullptr)
        for (int n = 0; n < 8; ++n)
        {
            const bool reservoir = roundEven (readFirst (doc.params, stageId (n, 0), 0.0)) == 9;
            if (auto* d = firstParam (doc.params, stageId (n, 1)); hasValue (d) && ! reservoir)
                d->setAttribute ("value", sendThird (d->getDoubleAttribute ("value")));
            if (auto* r = firstParam (doc.params, stageId (n, 10)); hasValue (r))
                r->setAttribute ("value", sendThird (r->getDoubleAttribute ("value")));
        }
    rewriteStageLocks (doc.root, [] (std::vector<Token>& tokens, int) {
        bool changed = false;
        for (auto& t : tokens)
            if (t.numbered && (t.fx == 1 || t.fx == 10))
            {
                t = madeToken (t.fx, sendThird (t.value));
                changed = true;
            }
        return changed;
    });
}

void dropTokens (Doc& doc, int from, int to, const std::function<bool (int track)>& where)
{
    rewriteStageLocks (doc.root, [&] (std::vector<Token>& tokens, int track) {
        if (! where (track))
            return false;
        const auto before = tokens.size();
        tokens.erase (std::remove_if (tokens.begin(), tokens.end(),
                                      [&] (const Token& t) { return t.numbered && t.fx >= from && t.fx <= to; }),
                      tokens.end());
        return tokens.size() != before;
    });
}

void sampleChoiceReset (Doc& doc)
{
    if (doc.params != nullptr)
        for (int n = 0; n < 8; ++n)
            if (auto* p = firstParam (doc.params, stageId (n, 143)))
                p->setAttribute ("value", 0);
    dropTokens (doc, 143, 143, [] (int) { return true; });
}

const char* const kOldFinishIds[16] = { "finish_dyn_model", "finish_amount",  "finish_attack",   "finish_release",
                                        "finish_character", "finish_dyn_mix", "finish_sc_source", "finish_sc_hpf",
                                        "finish_col_model", "finish_drive",   "finish_bias",     "finish_tone",
                                        "finish_headroom",  "finish_col_dyn", "finish_col_mix",  "finish_trim" };

juce::String oldFinishId (int track, int k)
{
    if (k < 16)
        return "t" + juce::String (track) + "_" + kOldFinishIds[k];
    return stageId (track, 172 + (k - 16));
}

// The old finish knob a lock number stood for, -1 for any other number.
int oldFinishKnobOfLock (int fx)
{
    if (fx >= 128 && fx <= 135)
        return fx - 128;
    if (fx >= 164 && fx <= 179)
        return fx - 156;
    return -1;
}

void oldFinishToFront (Doc& doc)
{
    if (doc.params != nullptr)
    {
        std::map<juce::String, double> byId;
        for (auto* p : doc.params->getChildWithTagNameIterator ("PARAM"))
            byId[p->getStringAttribute ("id")] = p->getDoubleAttribute ("value");
        for (int n = 0; n < 8; ++n)
        {
            float old[24];
            bool found = false;
            for (int k = 0; k < 24; ++k)
            {
                auto it = byId.find (oldFinishId (n, k));
                if (it != byId.end())
                {
                    old[k] = static_cast<float> (it->second);
                    found = true;
                    continue;
                }
                const float def = qv::fx::finish::knobDefault (static_cast<unsigned> (k));
                const unsigned count = qv::fx::finish::choiceCount (static_cast<unsigned> (k));
                old[k] = count > 0 ? static_cast<float> (qv::fx::finish::choiceOf (def, count)) : def;
            }
            if (! found)
                continue;
            for (unsigned k = 0; k < 24; ++k)
            {
                unsigned front = 0;
                float v = 0.0f;
                if (Processor::frontOfOldFinish (k, old, front, v))
                    setFirst (*doc.params, Processor::stageParamId (n, Processor::finishParam (front)), v);
            }
        }
    }
    rewriteStageLocks (doc.root, [] (std::vector<Token>& tokens, int) {
        bool changed = false;
        std::vector<Token> out;
        for (auto& t : tokens)
        {
            const int k = t.numbered ? oldFinishKnobOfLock (t.fx) : -1;
            if (k < 0)
            {
                out.push_back (t);
                continue;
            }
            changed = true;
            float old[24];
            for (unsigned i = 0; i < 24; ++i)
                old[i] = qv::fx::finish::knobDefault (i);
            old[k] = t.value;
            unsigned front = 0;
            float v = 0.0f;
            if (Processor::frontOfOldFinish (static_cast<unsigned> (k), old, front, v))
                out.push_back (madeToken (fxIndex (Processor::finishParam (front)), v));
        }
        tokens = std::move (out);
        return changed;
    });
}

// The first seven knob defaults of timbre type 0 (DIMENSION).
constexpr float kDimensionDefaults[7] = { 0.44f, 0.3f, 0.4f, 0.2f, 0.15f, 0.5f, 0.55f };

void shapeSlotA (Doc& doc)
{
    const int version = doc.root.getIntAttribute ("version", 0);
    std::array<bool, 8> reset {};
    for (int n = 0; n < 8; ++n)
    {
        auto* a = lastParam (doc.params, stageId (n, 35));
        const bool keeps = version == 11 && (a == nullptr || roundEven (a->getDoubleAttribute ("value")) < 8);
        reset[static_cast<size_t> (n)] = ! keeps;
        if (keeps || doc.params == nullptr)
            continue;
        setLast (*doc.params, stageId (n, 35), 0);
        for (int i = 0; i < 7; ++i)
            setLast (*doc.params, stageId (n, 38 + i), kDimensionDefaults[i]);
        setLast (*doc.params, stageId (n, 45), 0);
    }
    dropTokens (doc, 38, 45, [&] (int track) { return track < 0 || track > 7 || reset[static_cast<size_t> (track)]; });
}

void levelsFromFusionBlend (Doc& doc)
{
    if (doc.params != nullptr)
        for (int n = 0; n < 8; ++n)
        {
            auto* p = lastParam (doc.params, "t" + juce::String (n) + "_fusion_blend");
            const double b = p != nullptr ? std::clamp (p->getDoubleAttribute ("value"), 0.0, 1.0) : 0.0;
            const double a = b * juce::MathConstants<double>::halfPi;
            const double c = std::cos (a), s = std::sin (a);
            setLast (*doc.params, stageId (n, 19), c <= 0.001 ? 0.0 : std::min (0.8 * std::sqrt (c), 0.8));
            setLast (*doc.params, stageId (n, 18), s <= 0.001 ? 0.0 : std::min (0.8 * std::sqrt (s), 0.8));
        }
    dropTokens (doc, 18, 25, [] (int) { return true; });
}
} // namespace

void runEarlySteps (Doc& doc)
{
    step (doc, 6, 7, [&] { sendsToThirds (doc); }, true);
    step (doc, 7, 8, [&] { sampleChoiceReset (doc); });
    step (doc, 8, 9, [] {});
    step (doc, 9, 10, [&] { oldFinishToFront (doc); });
    step (doc, 11, 12, [&] { shapeSlotA (doc); });
    step (doc, 12, 13, [&] { levelsFromFusionBlend (doc); });
}

void repairMachineChoices (Doc& doc)
{
    if (! doc.root.hasTagName ("KAVRO"))
        return;
    const auto ids = machineIdsOf (doc.root);
    for (int n = 0; n < 8; ++n)
    {
        auto* p = firstParam (doc.params, machineId (n));
        if (n < static_cast<int> (ids.size()) && p != nullptr)
        {
            const int k = ids[static_cast<size_t> (n)];
            const int stored = roundEven (p->getDoubleAttribute ("value"));
            if (const int at = listedPosition (k); at >= 0)
            {
                if (at != stored)
                    p->setAttribute ("value", at);
            }
            else if (k == 2836)
            {
                const int replacement = n == 0 ? 2801 : n == 2 ? 2806 : n == 7 ? 2007 : 2831;
                p->setAttribute ("value", Processor::machineIndexForId (static_cast<std::uint16_t> (replacement)));
            }
        }
        if (p != nullptr)
            doc.kinds[static_cast<size_t> (n)] = Processor::machineIdForIndex (roundEven (p->getDoubleAttribute ("value")));
    }
}
} // namespace migration
