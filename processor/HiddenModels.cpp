// Hidden effect models (FILTER before the flagship, DELAY before the flagship
// loop, MOTION's retired modules) turned into current ones, for documents and
// stage value maps.

#include "processor/PluginProcessor.h"

#include "fx/delay/Catalogue.h"
#include "fx/delay/Parameters.h"
#include "fx/ffilter/Flagship.h"
#include "processor/FxParam.h"
#include "processor/StateMigrationDoc.h"

#include <cmath>

namespace qv::fx::ffilter
{
void fromDual (const std::array<float, 32>& knobs, std::array<float, kValues>& slots, std::array<bool, 4>& switches) noexcept;
void fromFamily (unsigned machine, const std::array<float, 8>& knobs, std::array<float, kValues>& slots,
                 std::array<bool, 4>& switches) noexcept;
} // namespace qv::fx::ffilter

namespace
{
int rounded (float v)
{
    return std::isfinite (v) ? static_cast<int> (std::nearbyint (v)) : 0;
}

FxParam P (int i)
{
    return fxParam (i);
}

// The DUAL filter's 32 knobs: four pages of eight.
constexpr int kDualFirst[4] = { 120, 180, 188, 200 };
constexpr float kDualDefaults[32] = { 0.712f, 0.1f, 0.0f, 0.0f, 0.712f, 0.03f, 0.25f, 0.0f,
                                      0.0f,   0.5f, 0.3f, 0.5f, 0.3f,   0.0f,  0.0f,  0.505f,
                                      0.0f,   0.0f, 0.0f, 0.3f, 0.0f,   0.0f,  0.0f,  0.3f,
                                      0.9431818f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f };

FxParam filterSlotParam (unsigned slot)
{
    if (slot < 8)
        return P (120 + static_cast<int> (slot));
    if (slot < 16)
        return P (180 + static_cast<int> (slot) - 8);
    if (slot < 24)
        return P (188 + static_cast<int> (slot) - 16);
    if (slot < 32)
        return P (200 + static_cast<int> (slot) - 24);
    if (slot < 48)
        return P (362 + static_cast<int> (slot) - 32);
    if (slot < 56)
        return P (474 + static_cast<int> (slot) - 48);
    return P (499 + static_cast<int> (slot) - 56);
}

bool dualUntouched (const std::function<float (FxParam)>& get)
{
    if (get (P (146)) >= 0.5f)
        return false;
    for (unsigned i = 0; i < 32; ++i)
    {
        const float v = get (P (kDualFirst[i / 8] + static_cast<int> (i % 8)));
        bool near = std::abs (v - kDualDefaults[i]) < 0.0006f;
        near = near || (i == 5 && std::abs (v - 0.65f) < 0.0006f) || (i == 24 && std::abs (v - 0.7840909f) < 0.0006f)
               || Processor::dualUntouchedDepth (i / 8, i % 8, v);
        if (! near)
            return false;
    }
    if (get (P (305)) >= 0.0006f)
        return false;
    return std::abs (get (P (320)) - 0.5f) < 0.0006f && std::abs (get (P (321)) - 0.5f) < 0.0006f;
}

// The flagship delay's 80 knobs.
FxParam delayKnobParam (unsigned k)
{
    if (k < 8)
        return P (1 + static_cast<int> (k));
    if (k < 16)
        return P (148 + static_cast<int> (k) - 8);
    if (k < 24)
        return P (212 + static_cast<int> (k) - 16);
    if (k < 56)
        return P (324 + static_cast<int> (k) - 24);
    if (k < 64)
        return P (466 + static_cast<int> (k) - 56);
    return P (482 + static_cast<int> (k) - 64);
}

float delayDefault (unsigned k)
{
    return qv::fx::delay::knobDefault (qv::fx::delay::Model::DELAY, k);
}

FxParam delayId (const char* id)
{
    for (int i = 0; i < kFxParams; ++i)
        if (juce::String (Processor::fxParamId (P (i))) == id)
            return P (i);
    return kFxNone;
}
} // namespace

float Processor::legacyFilterDefault (FxParam p)
{
    const int i = fxIndex (p);
    if (i == 378 || i == 379)
        return 1.0f;
    // What older versions wrote for the DUAL's depth (0.5) and link (0.505).
    if (i == 201)
        return 0.5f;
    if (i == 187)
        return 0.505f;
    return -1.0f;
}

bool Processor::dualUntouchedDepth (unsigned page, unsigned knob, float value)
{
    const unsigned slot = page * 8 + knob;
    return (slot == 15 || slot == 25) && std::abs (value - qv::fx::ffilter::defaultSlot (slot)) < 0.0006f;
}

bool Processor::hiddenToCurrent (unsigned stage, const std::function<float (FxParam)>& get,
                                 const std::function<void (FxParam, float)>& set)
{
    if (stage == 3)
    {
        const int m = rounded (get (P (119)));
        if (m > 9)
            return false;
        std::array<float, qv::fx::ffilter::kValues> slots {};
        std::array<bool, 4> switches { false, false, true, true };
        float on = 0.0f;
        if (m == 9 && ! dualUntouched (get))
        {
            std::array<float, 32> knobs {};
            for (unsigned i = 0; i < 32; ++i)
                knobs[i] = get (filterSlotParam (i));
            qv::fx::ffilter::fromDual (knobs, slots, switches);
            on = 1.0f;
        }
        else if (m >= 1 && m <= 8)
        {
            std::array<float, 8> knobs {};
            for (unsigned i = 0; i < 8; ++i)
                knobs[i] = get (filterSlotParam (i));
            qv::fx::ffilter::fromFamily (static_cast<unsigned> (m - 1), knobs, slots, switches);
            on = 1.0f;
        }
        else
            for (unsigned s = 0; s < qv::fx::ffilter::kValues; ++s)
                slots[s] = qv::fx::ffilter::defaultSlot (s);
        for (unsigned s = 0; s < qv::fx::ffilter::kValues; ++s)
            set (filterSlotParam (s), slots[s]);
        for (int i = 0; i < 4; ++i)
            set (P (378 + i), switches[static_cast<size_t> (i)] ? 1.0f : 0.0f);
        set (P (146), on);
        set (P (119), 10.0f);
        return true;
    }
    if (stage == 4)
    {
        const int m = rounded (get (P (401)));
        if (m < 4)
            return false;
        if (m == 6)
        {
            set (P (401), 3.0f);
            return true;
        }
        static constexpr float kSphere[7] = { 0.3f, 0.3f, 0.35f, 0.12f, 0.5f, 0.0f, 0.85f };
        set (P (401), 0.0f);
        set (P (144), 0.0f);
        set (P (402), 1.0f);
        for (int i = 0; i < 7; ++i)
            set (P (403 + i), kSphere[i]);
        return true;
    }
    if (stage == 5)
    {
        const int m = rounded (get (P (0)));
        if (m == 16)
            return false;
        const float o5 = get (P (5)), o6 = get (P (6)), o7 = get (P (7)), o8 = get (P (8));
        std::array<float, 16> spectral {};
        if (m == 8)
            for (unsigned p = 0; p < 16; ++p)
                spectral[p] = get (p < 8 ? P (1 + static_cast<int> (p)) : P (148 + static_cast<int> (p) - 8));
        const bool resetAll = m == 8 || m == 9 || m == 11 || m == 12 || m == 13 || m == 14;
        for (unsigned k = resetAll ? 0u : 4u; k < 8; ++k)
            set (delayKnobParam (k), delayDefault (k));
        for (unsigned k = 8; k < 16; ++k)
        {
            set (delayKnobParam (k), delayDefault (k));
            set (delayKnobParam (k + 8), delayDefault (k + 8));
        }
        for (unsigned k = 24; k < 80; ++k)
            set (delayKnobParam (k), delayDefault (k));
        for (int s = 356; s <= 361; ++s)
            set (P (s), 1.0f);
        if (m <= 0)
        {
            set (delayId ("delay_e3"), o5);
            set (delayId ("delay_g1"), o6);
            set (delayId ("delay_e1"), o7);
            set (delayId ("delay_e2"), o8);
        }
        else if (m == 15)
        {
            set (P (466), 0.75f);
            set (P (467), o5);
            set (P (468), o6);
            set (P (469), o7);
            set (P (470), o8);
        }
        else if (m == 8)
        {
            // The old time cannot be expressed in seconds here: the flagship's default time stays.
            set (P (466), 0.5f);
            for (unsigned k = 0; k < 80; ++k)
                if (const int p = qv::fx::delay::flagshipSpectralPlace (k); p >= 0 && p != 1)
                    set (delayKnobParam (k), spectral[static_cast<size_t> (p)]);
        }
        set (P (0), 16.0f);
        return true;
    }
    return false;
}

bool Processor::hiddenModelsToCurrent (juce::XmlElement& root)
{
    using namespace migration;
    bool changed = false;
    if (auto* params = paramsOf (root))
    {
        std::map<juce::String, juce::XmlElement*> index;
        for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
            index[p->getStringAttribute ("id")] = p;
        for (int n = 0; n < 8; ++n)
        {
            auto get = [&] (FxParam p) -> float {
                auto it = index.find (stageParamId (n, p));
                if (it != index.end() && it->second->hasAttribute ("value"))
                    return static_cast<float> (it->second->getDoubleAttribute ("value"));
                if (const float legacy = legacyFilterDefault (p); legacy >= 0.0f)
                    return legacy;
                const int i = fxIndex (p);
                if (i == 0 || i == 119 || i == 401)
                    return i == 0 ? 16.0f : i == 119 ? 10.0f : 0.0f; // an absent model is the current one
                if (i >= 120 && i <= 207)
                    for (unsigned d = 0; d < 32; ++d)
                        if (kDualFirst[d / 8] + static_cast<int> (d % 8) == i)
                            return kDualDefaults[d];
                if (i >= 1 && i <= 8)
                    return delayDefault (static_cast<unsigned> (i - 1));
                return i == 320 || i == 321 ? 0.5f : 0.0f;
            };
            auto set = [&] (FxParam p, float v) {
                const auto id = stageParamId (n, p);
                auto& e = index[id];
                if (e == nullptr)
                {
                    e = params->createNewChildElement ("PARAM");
                    e->setAttribute ("id", id);
                }
                e->setAttribute ("value", v);
            };
            for (unsigned stage : { 3u, 5u, 4u })
                changed |= hiddenToCurrent (stage, get, set);
        }
    }
    rewriteStageLocks (root, [&] (std::vector<Token>& tokens, int) {
        const auto before = tokens.size();
        tokens.erase (std::remove_if (tokens.begin(), tokens.end(),
                                      [] (const Token& t) {
                                          if (! t.numbered)
                                              return false;
                                          const int v = roundEven (t.value);
                                          return (t.fx == 119 && v <= 9) || (t.fx == 0 && v != 16) || (t.fx == 401 && v > 3);
                                      }),
                      tokens.end());
        changed |= tokens.size() != before;
        return tokens.size() != before;
    });
    return changed;
}

bool Processor::hiddenModelsToCurrent (StageValues& values)
{
    auto get = [&] (FxParam p) -> float {
        if (auto it = values.find (fxParamId (p)); it != values.end())
            return it->second;
        if (const float legacy = legacyFilterDefault (p); legacy >= 0.0f)
            return legacy;
        const int i = fxIndex (p);
        if (i >= 1 && i <= 8)
            return delayDefault (static_cast<unsigned> (i - 1));
        return i == 320 || i == 321 ? 0.5f : 0.0f;
    };
    auto set = [&] (FxParam p, float v) { values[fxParamId (p)] = v; };
    bool changed = false;
    if (values.count ("filter_model"))
        changed |= hiddenToCurrent (3, get, set);
    if (values.count ("delay_type"))
        changed |= hiddenToCurrent (5, get, set);
    if (values.count ("motion_type"))
        changed |= hiddenToCurrent (4, get, set);
    return changed;
}
