// Version steps 13 to 27: machine panels and replacements, movements, the DUAL
// filter, the combiner and the SAMPLE machine.

#include "processor/StateMigrationDoc.h"

#include "engine/Machine.h"
#include "fx/mixinteract/MixInteract.h"
#include "fx/reverb/Catalogue.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// Conversions owned by the drum machines and the combiner.
namespace engine::dazivaviv
{
int modelOfLegacy (unsigned id) noexcept;
Wide fromLegacy (unsigned kind, const Knobs8& knobs) noexcept;
bool legacyKnob (unsigned kind, unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept;
} // namespace engine::dazivaviv
namespace engine::ultracymbal
{
Wide fromLegacy (const Knobs8& knobs) noexcept;
bool legacyKnob (unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept;
} // namespace engine::ultracymbal
namespace engine::ultrahat
{
Wide fromLegacy (unsigned kind, const Knobs8& knobs) noexcept;
bool legacyKnob (unsigned kind, unsigned knob, std::uint8_t value, unsigned& wide, std::uint8_t& out) noexcept;
} // namespace engine::ultrahat
namespace qv::fx::mixinteract
{
void migrateLegacyKnobs (std::array<float, 8>& knobs) noexcept;
float panFromLegacyBalance (float balance, float& levelDb) noexcept;
float panKnobOf (float pan) noexcept;
float panOf (float knob) noexcept;
} // namespace qv::fx::mixinteract

namespace migration
{
namespace
{
std::uint8_t knobByte (double v)
{
    return static_cast<std::uint8_t> (std::clamp (roundEven (v), 0, 127));
}

void setWideDefaults (Doc& doc, int track, std::uint16_t kind, int first, int last)
{
    std::array<std::uint8_t, 328> wide {};
    if (doc.params == nullptr || ! wideDefaultsOf (kind, wide))
        return;
    for (int k = first; k <= last && k < 328; ++k)
        setFirst (*doc.params, knobId (track, k), wide[static_cast<size_t> (k)]);
}

void newPanels (Doc& doc)
{
    for (int n = 0; n < 8; ++n)
    {
        const auto kind = doc.kinds[static_cast<size_t> (n)];
        if (kind == 2802)
            setWideDefaults (doc, n, kind, 8, 15);
        else if (kind == 2803)
            setWideDefaults (doc, n, kind, 16, 23);
    }
}

constexpr float kReverbFallbacks[8] = { 0.0f, 0.55f, 0.55f, 0.65f, 0.4f, 0.65f, 0.4f, 0.5f };

void retiredReverb (Doc& doc)
{
    std::array<bool, 8> marked {};
    if (doc.params != nullptr)
        for (int n = 0; n < 8; ++n)
        {
            const juce::String prefix = "t" + juce::String (n) + "_";
            Processor::StageValues values;
            for (auto* p : doc.params->getChildWithTagNameIterator ("PARAM"))
            {
                const auto id = p->getStringAttribute ("id");
                if (id.startsWith (prefix + "reverb_"))
                    values[id.substring (prefix.length())] = static_cast<float> (p->getDoubleAttribute ("value"));
            }
            if (! Processor::migrateRetiredReverbValues (values))
                continue;
            marked[static_cast<size_t> (n)] = true;
            for (const auto& [name, v] : values)
                setFirst (*doc.params, prefix + name, v);
        }
    rewriteStageLocks (doc.root, [&] (std::vector<Token>& tokens, int track) {
        static constexpr int kLanding[8] = { 0, 1, 2, 3, -1, 6, 4, 5 };
        bool changed = false;
        std::vector<Token> out;
        for (auto& t : tokens)
        {
            if (t.numbered && t.fx == 9 && roundEven (t.value) == 3)
            {
                Token one;
                one.numbered = true;
                one.fx = 9;
                one.value = 1.0f;
                one.text = "9:1";
                out.push_back (one);
                changed = true;
                continue;
            }
            if (t.numbered && t.fx >= 11 && t.fx <= 17 && track >= 0 && track < 8 && marked[static_cast<size_t> (track)])
            {
                const int r = t.fx - 10;
                std::array<float, 8> knobs;
                std::copy (std::begin (kReverbFallbacks), std::end (kReverbFallbacks), knobs.begin());
                knobs[static_cast<size_t> (r)] = t.value;
                auto model = qv::fx::reverb::Model::RETIRED;
                qv::fx::reverb::migrateRetired (model, knobs);
                changed = true;
                if (const int l = kLanding[r]; l >= 0)
                    out.push_back (madeToken (10 + l, knobs[static_cast<size_t> (l)]));
                continue;
            }
            out.push_back (t);
        }
        tokens = std::move (out);
        return changed;
    });
}

// The machine lock lists of the converted tracks, first eight locks through the mapping.
void convertKnobLocks (Doc& doc, const std::array<int, 8>& oldKind,
                       const std::function<bool (int kind, unsigned knob, std::uint8_t v, unsigned& w, std::uint8_t& out)>& map)
{
    walk (doc.root, Walk::noDormant, [&] (juce::XmlElement& e, int track) {
        if (! e.hasAttribute ("locks") || track < 0 || track > 7 || oldKind[static_cast<size_t> (track)] == 0)
            return;
        juce::StringArray old;
        old.addTokens (e.getStringAttribute ("locks"), ",", "");
        std::array<int, 328> locks;
        locks.fill (-1);
        for (int j = 0; j < 8 && j < old.size(); ++j)
        {
            const int v = old[j].trim().getIntValue();
            unsigned w = 0;
            std::uint8_t out = 0;
            if (v >= 0 && map (oldKind[static_cast<size_t> (track)], static_cast<unsigned> (j),
                               static_cast<std::uint8_t> (std::min (v, 127)), w, out) && w < 328)
                locks[w] = out;
        }
        int length = 8;
        for (int i = 8; i < 328; ++i)
            if (locks[static_cast<size_t> (i)] >= 0)
                length = i + 1;
        juce::StringArray parts;
        for (int i = 0; i < length; ++i)
            parts.add (juce::String (locks[static_cast<size_t> (i)]));
        e.setAttribute ("locks", parts.joinIntoString (","));
    });
}

// Replaces older drum kinds by a newer machine: knobs 0..15, the choice, the id and the locks.
void replaceDrums (Doc& doc, std::uint16_t newKind, const std::function<bool (int)>& isOld, bool knobsFromOldDefaults,
                   const std::function<engine::Wide (int kind, const engine::Knobs8&)>& fromLegacy,
                   const std::function<bool (int, unsigned, std::uint8_t, unsigned&, std::uint8_t&)>& legacyKnob)
{
    auto ids = machineIdsOf (doc.root);
    std::array<int, 8> oldKind {};
    bool any = false;
    for (int n = 0; n < 8 && n < static_cast<int> (ids.size()); ++n)
        if (isOld (ids[static_cast<size_t> (n)]))
        {
            oldKind[static_cast<size_t> (n)] = ids[static_cast<size_t> (n)];
            any = true;
        }
    if (! any)
        return;
    for (int n = 0; n < 8; ++n)
    {
        const int kind = oldKind[static_cast<size_t> (n)];
        if (kind == 0)
            continue;
        if (doc.params != nullptr)
        {
            engine::Knobs8 knobs;
            knobs.fill (64);
            if (knobsFromOldDefaults)
            {
                unsigned panels = 0;
                if (! knobDefaultsOf (static_cast<std::uint16_t> (kind), knobs, panels))
                    knobs.fill (0);
            }
            for (int j = 0; j < 8; ++j)
                if (auto* p = firstParam (doc.params, knobId (n, j)))
                    knobs[static_cast<size_t> (j)] = knobByte (p->getDoubleAttribute ("value", 0.0));
            const auto wide = fromLegacy (kind, knobs);
            for (int j = 0; j < 16; ++j)
                setFirst (*doc.params, knobId (n, j), wide[static_cast<size_t> (j)]);
            setFirst (*doc.params, machineId (n), Processor::machineIndexForId (newKind));
        }
        ids[static_cast<size_t> (n)] = newKind;
    }
    writeMachineIds (doc.root, ids);
    convertKnobLocks (doc, oldKind, legacyKnob);
}

juce::String fiveDecimals (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.5f", v);
    return buffer;
}

template <typename F>
void forEachMovementEntry (juce::XmlElement& root, F f)
{
    if (auto* movement = root.getChildByName ("movement"))
        for (auto* track : movement->getChildWithTagNameIterator ("track"))
            f (*track);
}

void fastRates (Doc& doc)
{
    static constexpr int kTable[14] = { 1, 4, 7, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 };
    forEachMovementEntry (doc.root, [] (juce::XmlElement& track) {
        for (auto* m : track.getChildWithTagNameIterator ("m"))
        {
            if (m->getIntAttribute ("fast") == 0 || ! m->hasAttribute ("rate"))
                continue;
            float r = std::clamp (static_cast<float> (m->getDoubleAttribute ("rate")), 0.0f, 1.0f);
            if (r >= 0.5f)
            {
                const int i = std::min (static_cast<int> ((std::min (r, 1.0f) - 0.5f) * 2.0f * 14.0f), 13);
                const int t = std::min (kTable[i], 21);
                r = (static_cast<float> (t) + 0.5f) * 0.5f / 22.0f + 0.5f;
            }
            m->setAttribute ("rate", fiveDecimals (r));
        }
    });
}

void dualOrbitPage (Doc& doc)
{
    if (doc.params == nullptr)
        return;
    static constexpr float kValues[8] = { 0.78409088f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f };
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < 8; ++i)
            setFirst (*doc.params, stageId (n, 200 + i), kValues[i]);
}

void duplicateMovements (Doc& doc)
{
    forEachMovementEntry (doc.root, [] (juce::XmlElement& track) {
        std::map<std::tuple<int, int, bool>, juce::XmlElement*> lastOf;
        std::vector<juce::XmlElement*> all;
        for (auto* m : track.getChildWithTagNameIterator ("m"))
        {
            all.push_back (m);
            lastOf[{ m->getIntAttribute ("page", -1), m->getIntAttribute ("param", -1),
                     m->getStringAttribute ("kind") == "envelope" }] = m;
        }
        for (auto* m : all)
            if (lastOf[{ m->getIntAttribute ("page", -1), m->getIntAttribute ("param", -1),
                         m->getStringAttribute ("kind") == "envelope" }] != m)
                track.removeChildElement (m, true);
    });
}

// Filter model read as an integer, 9 when the PARAM has no value; -1 without a PARAM.
int filterModel (Doc& doc, int n)
{
    auto* p = firstParam (doc.params, stageId (n, 119));
    if (p == nullptr)
        return -1;
    return hasValue (p) ? roundEven (p->getDoubleAttribute ("value")) : 9;
}

bool filterInUse (Doc& doc, int n, int s, bool spread)
{
    auto test = [&] (int fx, auto pass, double fallback) {
        auto* p = firstParam (doc.params, stageId (n, fx));
        return p != nullptr && pass (static_cast<float> (hasValue (p) ? p->getDoubleAttribute ("value") : fallback));
    };
    if (test (120 + 4 * s, [] (float v) { return v < 0.999f; }, 1.0))
        return true;
    for (int i = 1; i <= 3; ++i)
        if (test (120 + 4 * s + i, [] (float v) { return v > 0.001f; }, 0.0))
            return true;
    if (test (181 + 2 * s, [] (float v) { return std::abs (v - 0.5f) > 0.001f; }, 0.5))
        return true;
    if (spread)
        return true;
    return s == 1 && static_cast<float> (readFirst (doc.params, stageId (n, 187), 0.0)) >= 0.01f;
}

void dualLevel (Doc& doc)
{
    if (doc.params == nullptr)
        return;
    for (int n = 0; n < 8; ++n)
    {
        double offset = 0.0;
        const int model = filterModel (doc, n);
        if (model < 0 || model >= 9)
        {
            auto* s = firstParam (doc.params, stageId (n, 185));
            const bool spread = s != nullptr && s->getDoubleAttribute ("value") > 0.001;
            if (filterInUse (doc, n, 0, spread) && filterInUse (doc, n, 1, spread))
            {
                const double route = readFirst (doc.params, stageId (n, 180), 1.0);
                offset = route < 0.0 ? 4.0 : (1.0 - std::min (route, 1.0)) * 4.0;
            }
        }
        setFirst (*doc.params, stageId (n, 207), std::clamp ((18.0 - offset) / 24.0, 0.0, 1.0));
    }
}

void filterStageSwitch (Doc& doc)
{
    if (doc.params == nullptr)
        return;
    static constexpr int kFirst[4] = { 120, 180, 188, 200 };
    static constexpr float kRef[32] = { 0.712f, 0.1f, 0.0f, 0.0f, 0.712f, 0.65f, 0.25f, 0.0f,
                                        0.0f,   0.5f, 0.3f, 0.5f, 0.3f,   0.0f,  0.0f,  0.505f,
                                        0.0f,   0.0f, 0.0f, 0.3f, 0.0f,   0.0f,  0.0f,  0.3f,
                                        0.78409088f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f };
    for (int n = 0; n < 8; ++n)
    {
        const int model = filterModel (doc, n);
        if (model >= 0 && model < 9)
            continue;
        bool same = true;
        for (int i = 0; i < 32 && same; ++i)
        {
            const float v = static_cast<float> (readFirst (doc.params, stageId (n, kFirst[i / 8] + i % 8), kRef[i]));
            same = std::abs (v - kRef[i]) < 0.0006f;
        }
        if (same)
            setFirst (*doc.params, stageId (n, 146), 1);
    }
}

void combiner (Doc& doc)
{
    namespace mi = qv::fx::mixinteract;
    std::array<bool, 8> stack;
    stack.fill (true);
    if (doc.params != nullptr)
        for (int n = 0; n < 8; ++n)
        {
            auto& P = *doc.params;
            std::array<float, 8> c;
            for (unsigned i = 0; i < 8; ++i)
                c[i] = mi::knobDefault (i);
            const juce::String offsetId = "t" + juce::String (n) + "_mix_offset";
            const juce::String widthId = "t" + juce::String (n) + "_mix_width";
            const bool old = firstParam (&P, offsetId) != nullptr || firstParam (&P, widthId) != nullptr;
            c[0] = static_cast<float> (readFirst (&P, stageId (n, 18), c[0]));
            c[1] = static_cast<float> (readFirst (&P, stageId (n, 19), c[1]));
            c[3] = static_cast<float> (readFirst (&P, stageId (n, 21), c[3]));
            c[2] = static_cast<float> (readFirst (&P, stageId (n, 20), 0.0));
            c[5] = static_cast<float> (readFirst (&P, offsetId, 0.5));
            c[6] = static_cast<float> (readFirst (&P, widthId, 0.5));
            const float read0 = c[0], read1 = c[1], read3 = c[3];
            mi::migrateLegacyKnobs (c);
            stack[static_cast<size_t> (n)] = roundEven (c[2]) <= 0;
            float syn = mi::panOf (c[5]), smp = mi::panOf (c[6]);
            if (auto* pan = firstParam (&P, stageId (n, 199)); hasValue (pan) && pan->getDoubleAttribute ("value") != 0.0)
            {
                float g = 0.0f;
                const float b = mi::panFromLegacyBalance (static_cast<float> (pan->getDoubleAttribute ("value")), g);
                syn = std::clamp (syn + b, -1.0f, 1.0f);
                smp = std::clamp (smp + b, -1.0f, 1.0f);
                auto* level = firstParam (&P, stageId (n, 196));
                const double l = level != nullptr ? level->getDoubleAttribute ("value", 0.0) : 0.0;
                if (level == nullptr || l > -59.5)
                    setFirst (P, stageId (n, 196), l + g);
                pan->setAttribute ("value", 0);
            }
            c[5] = mi::panKnobOf (syn);
            c[6] = mi::panKnobOf (smp);
            if (c[0] != read0)
                setFirst (P, stageId (n, 18), c[0]);
            if (c[1] != read1)
                setFirst (P, stageId (n, 19), c[1]);
            if (c[3] != read3)
                setFirst (P, stageId (n, 21), c[3]);
            if (old || syn != 0.0f || smp != 0.0f)
            {
                setFirst (P, stageId (n, 23), c[5]);
                setFirst (P, stageId (n, 24), c[6]);
            }
            while (auto* p = firstParam (&P, offsetId))
                P.removeChildElement (p, true);
            while (auto* p = firstParam (&P, widthId))
                P.removeChildElement (p, true);
        }

    walk (doc.root, Walk::plain, [&] (juce::XmlElement& e, int track) {
        if (! e.hasAttribute ("stageLocks") || track < 0 || track > 7)
            return;
        const bool isStack = stack[static_cast<size_t> (track)];
        std::map<int, float> kept, pans;
        for (const auto& t : splitTokens (e.getStringAttribute ("stageLocks")))
        {
            if (! t.numbered)
                continue;
            if (t.fx == 23)
            {
                if (isStack)
                    pans[21] = t.value;
            }
            else if (t.fx == 24)
            {
                if (pans.count (23) == 0)
                {
                    const float w = std::clamp (t.value, 0.0f, 1.0f) * 2.0f;
                    const float p = w > 1.0f ? std::atan (std::min (w - 1.0f, 1.0f) * 0.6f)
                                                   / (juce::MathConstants<float>::pi / 4.0f)
                                             : 0.0f;
                    pans[23] = mi::panKnobOf (p);
                    pans[24] = mi::panKnobOf (-p);
                }
            }
            else if (t.fx == 199)
            {
                float g = 0.0f;
                const float p = mi::panFromLegacyBalance (t.value, g);
                pans[23] = pans[24] = mi::panKnobOf (p);
            }
            else if (t.fx == 21 && isStack)
            {
            }
            else
                kept[t.fx] = t.value;
        }
        for (const auto& [fx, v] : pans)
            kept[fx] = v;
        std::vector<Token> tokens;
        for (const auto& [fx, v] : kept)
            tokens.push_back (madeToken (fx, v));
        e.setAttribute ("stageLocks", joinTokens (tokens));
    });

    forEachMovementEntry (doc.root, [&] (juce::XmlElement& track) {
        const int n = track.getIntAttribute ("index", -1);
        if (n < 0 || n > 7)
            return;
        static constexpr int kRenumber[8] = { 1, 0, 4, 5, 6, 2, 3, 7 };
        std::vector<juce::XmlElement*> gone;
        for (auto* m : track.getChildWithTagNameIterator ("m"))
        {
            if (m->getIntAttribute ("page") != 2)
                continue;
            const int param = m->getIntAttribute ("param");
            if (param == 5 || param == 6 || (param == 3 && stack[static_cast<size_t> (n)]))
                gone.push_back (m);
            else if (param >= 0 && param <= 7)
                m->setAttribute ("param", kRenumber[param]);
        }
        for (auto* m : gone)
            track.removeChildElement (m, true);
    });
}

// The sample region before version 27 in the current scale.
std::pair<float, float> regionBefore27 (int mode, float start, float length)
{
    if (mode == 0)
        return { start, 127.0f };
    if (mode == 1 && roundEven (start) > 0)
    {
        const int r = std::clamp (roundEven (length), 0, 127);
        const double s = std::min (roundEven (start), 127) / 127.0 * 0.98;
        const double u = std::min (std::pow (1000.0, r / 127.0) * 0.001 * (1.0 - s) + s, 1.0);
        const int l = std::clamp (roundEven ((std::log10 (std::max (u, 0.001)) / 3.0 + 1.0) * 127.0), 0, 127);
        return { 0.0f, static_cast<float> (l) };
    }
    return { start, length };
}

void sampleMachine (Doc& doc)
{
    if (auto* movement = doc.root.getChildByName ("movement"))
        walk (*movement, Walk::plain, [] (juce::XmlElement& m, int) {
            if (m.hasTagName ("m") && m.getStringAttribute ("kind") == "envelope" && m.getIntAttribute ("trigger") != 0)
                m.setAttribute ("stopMuted", 1);
        });

    const auto ids = machineIdsOf (doc.root);
    for (int n = 0; n < 8; ++n)
    {
        std::vector<juce::XmlElement*> holders;
        walk (doc.root, Walk::plain, [&] (juce::XmlElement& e, int track) {
            if (track == n && (e.hasAttribute ("locks") || e.hasAttribute ("stageLocks")))
                holders.push_back (&e);
        });
        auto lockRounds = [&] (int fx, auto test) {
            for (auto* e : holders)
            {
                const auto map = readLockMap (*e);
                if (auto it = map.find (fx); it != map.end() && test (roundEven (it->second)))
                    return true;
            }
            return false;
        };
        auto editLocks = [&] (int entry, auto edit) {
            for (auto* e : holders)
            {
                if (! e->hasAttribute ("locks"))
                    continue;
                juce::StringArray parts;
                parts.addTokens (e->getStringAttribute ("locks"), ",", "");
                if (parts.size() > entry && parts[entry].trim().getIntValue() >= 0)
                {
                    parts.set (entry, edit (parts[entry].trim().getIntValue()));
                    e->setAttribute ("locks", parts.joinIntoString (","));
                }
            }
        };
        auto* P = doc.params;
        const bool sample = n < static_cast<int> (ids.size()) && ids[static_cast<size_t> (n)] == 2301;
        if (sample && P != nullptr)
        {
            const double p7 = readFirst (P, knobId (n, 7), -1.0);
            setFirst (*P, knobId (n, 7), firstParam (P, knobId (n, 7)) == nullptr ? 1 : std::clamp (roundEven (p7) + 1, 0, 127));
            editLocks (7, [] (int v) { return juce::String (std::min (v, 126) + 1); });

            bool sel = false;
            auto* mixSample = firstParam (P, stageId (n, 18));
            if (mixSample == nullptr || readFirst (P, stageId (n, 18), 0.8) > 0.0)
                sel = roundEven (readFirst (P, stageId (n, 143), 0.0)) > 0 || lockRounds (143, [] (int v) { return v > 0; });
            if (firstParam (P, stageId (n, 19)) != nullptr && readFirst (P, stageId (n, 19), 0.8) <= 0.0)
                sel = true;
            if (! sel)
            {
                setFirst (*P, stageId (n, 198), 0);
                for (auto* e : holders)
                    if (e->hasAttribute ("stageLocks"))
                    {
                        auto map = readLockMap (*e);
                        if (map.erase (198) > 0)
                            writeLockMap (*e, map);
                    }
            }
            const bool forward = roundEven (readFirst (P, stageId (n, 198), 0.0)) < 1
                                 && ! lockRounds (198, [] (int v) { return v >= 1; });
            if (forward)
            {
                setFirst (*P, knobId (n, 2), 127);
                editLocks (2, [] (int) { return juce::String ("-1"); });
            }
        }

        const int mode = std::clamp (roundEven (readFirst (P, stageId (n, 198), 0.0)), 0, 9);
        const float s = static_cast<float> (readFirst (P, stageId (n, 137), 0.0));
        const float l = static_cast<float> (readFirst (P, stageId (n, 138), 127.0));
        const auto [s2, l2] = regionBefore27 (mode, s, l);
        if (P != nullptr && s2 != s)
            setFirst (*P, stageId (n, 137), s2);
        if (P != nullptr && l2 != l)
            setFirst (*P, stageId (n, 138), l2);
        for (auto* e : holders)
        {
            if (! e->hasAttribute ("stageLocks"))
                continue;
            auto map = readLockMap (*e);
            if (map.count (198) == 0 && map.count (137) == 0 && map.count (138) == 0)
                continue;
            const int m = map.count (198) ? std::clamp (roundEven (map[198]), 0, 9) : mode;
            const auto [ls, ll] = regionBefore27 (m, map.count (137) ? map[137] : s, map.count (138) ? map[138] : l);
            if (roundEven (ls) == roundEven (s2))
                map.erase (137);
            else
                map[137] = ls;
            if (roundEven (ll) == roundEven (l2))
                map.erase (138);
            else
                map[138] = ll;
            writeLockMap (*e, map);
        }
    }
}
} // namespace

void runMiddleSteps (Doc& doc)
{
    step (doc, 13, 14, [&] { newPanels (doc); });
    step (doc, 14, 15, [&] { retiredReverb (doc); });
    step (doc, 15, 16, [&] {
        replaceDrums (
            doc, 2831, [] (int k) { return engine::dazivaviv::modelOfLegacy (static_cast<unsigned> (k)) >= 0; }, true,
            [] (int k, const engine::Knobs8& knobs) { return engine::dazivaviv::fromLegacy (static_cast<unsigned> (k), knobs); },
            [] (int k, unsigned j, std::uint8_t v, unsigned& w, std::uint8_t& out) {
                return engine::dazivaviv::legacyKnob (static_cast<unsigned> (k), j, v, w, out);
            });
    });
    step (doc, 16, 17, [&] {
        replaceDrums (
            doc, 2810, [] (int k) { return k == 24; }, false,
            [] (int, const engine::Knobs8& knobs) { return engine::ultracymbal::fromLegacy (knobs); },
            [] (int, unsigned j, std::uint8_t v, unsigned& w, std::uint8_t& out) {
                return engine::ultracymbal::legacyKnob (j, v, w, out);
            });
    });
    step (doc, 17, 18, [&] { fastRates (doc); });
    step (doc, 18, 19, [&] {
        replaceDrums (
            doc, 2806, [] (int k) { return k == 22 || k == 23; }, false,
            [] (int k, const engine::Knobs8& knobs) { return engine::ultrahat::fromLegacy (static_cast<unsigned> (k), knobs); },
            [] (int k, unsigned j, std::uint8_t v, unsigned& w, std::uint8_t& out) {
                return engine::ultrahat::legacyKnob (static_cast<unsigned> (k), j, v, w, out);
            });
    });
    step (doc, 19, 20, [&] { dualOrbitPage (doc); });
    step (doc, 20, 21, [&] { duplicateMovements (doc); });
    step (doc, 21, 22, [&] { dualLevel (doc); });
    step (doc, 23, 24, [&] { filterStageSwitch (doc); });
    step (doc, 24, 25, [&] { combiner (doc); });
    step (doc, 26, 27, [&] { sampleMachine (doc); });
}
} // namespace migration
