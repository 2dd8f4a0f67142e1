// Version steps 27 to 45 and the fix-ups they and the loader use.

#include "processor/StateMigrationDoc.h"

#include "fx/delay/Time.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace migration
{
namespace
{
void reveVideDown (Doc& doc)
{
    const auto ids = machineIdsOf (doc.root);
    std::array<bool, 8> marked {};
    bool any = false;
    for (size_t n = 0; n < 8 && n < ids.size(); ++n)
        any |= (marked[n] = ids[n] == 2811);
    if (! any)
        return;
    auto isMarked = [&] (int n) { return n >= 0 && n < 8 && marked[static_cast<size_t> (n)]; };
    if (auto* steps = doc.root.getChildByName ("steps"))
        for (auto* t : steps->getChildWithTagNameIterator ("track"))
        {
            if (! isMarked (t->getIntAttribute ("index", -1)))
                continue;
            const int b = t->getIntAttribute ("base", 60);
            t->setAttribute ("base", std::max (b - 24, 0));
            if (b <= 23)
                t->setAttribute ("transpose", std::clamp (t->getIntAttribute ("transpose", 0) + b - 24, -48, 48));
        }
    if (auto* prepared = doc.root.getChildByName ("prepared"))
    {
        std::vector<juce::XmlElement*> gone;
        for (auto* n : prepared->getChildWithTagNameIterator ("n"))
        {
            if (! isMarked (n->getIntAttribute ("track", -1)))
                continue;
            const int note = n->getIntAttribute ("note", 0);
            if (n->hasAttribute ("note") && note > 23)
                n->setAttribute ("note", note - 24);
            else
                gone.push_back (n);
        }
        for (auto* n : gone)
            prepared->removeChildElement (n, true);
    }
}

void zeroEvery (Doc& doc, const juce::String& id)
{
    if (doc.params != nullptr)
        for (auto* p : doc.params->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                p->setAttribute ("value", 0);
}

void layerSend (Doc& doc)
{
    if (doc.params == nullptr)
        return;
    for (int n = 0; n < 8; ++n)
    {
        const float a = std::clamp (static_cast<float> (readFirst (doc.params, stageId (n, 210), 0.5)), 0.0f, 1.0f);
        setFirst (*doc.params, stageId (n, 211), a * a);
    }
}

// Knobs first..last of every track of the kind set to the machine's wide defaults;
// when only is given, a track is changed only where it answers true.
void kindDefaults (Doc& doc, std::uint16_t kind, int first, int last,
                   const std::function<bool (int track)>& only = nullptr)
{
    std::array<std::uint8_t, 328> wide {};
    if (doc.params == nullptr || ! wideDefaultsOf (kind, wide))
        return;
    for (int n = 0; n < 8; ++n)
    {
        if (doc.kinds[static_cast<size_t> (n)] != kind || (only && ! only (n)))
            continue;
        for (int k = first; k <= last && k < 328; ++k)
            setFirst (*doc.params, knobId (n, k), wide[static_cast<size_t> (k)]);
    }
}

void zuradovuraPanels (Doc& doc)
{
    std::array<std::uint8_t, 8> knobs {};
    unsigned panels = 0;
    if (! knobDefaultsOf (2601, knobs, panels))
        return;
    kindDefaults (doc, 2601, 8, static_cast<int> (panels) * 8 - 1);
}

void laterPanels (Doc& doc)
{
    if (doc.params == nullptr)
        return;
    for (int n = 0; n < 8; ++n)
    {
        const auto kind = doc.kinds[static_cast<size_t> (n)];
        if (kind != 2819 && kind != 2811 && kind != 2703)
            continue;
        std::array<std::uint8_t, 328> d {};
        if (! wideDefaultsOf (kind, d))
            continue;
        auto set = [&] (int k, int v) { setFirst (*doc.params, knobId (n, k), v); };
        if (kind == 2703)
        {
            for (int k = 24; k <= 31; ++k)
                set (k, d[static_cast<size_t> (k)]);
            continue;
        }
        if (kind == 2811)
        {
            auto* p = firstParam (doc.params, knobId (n, 16));
            set (24, hasValue (p) ? std::clamp (roundEven (p->getDoubleAttribute ("value")), 0, 127) : 64);
        }
        for (int k = 16; k <= 23; ++k)
            set (k, d[static_cast<size_t> (k)]);
    }
}

int knobOr64 (Doc& doc, int n, int k)
{
    auto* p = firstParam (doc.params, knobId (n, k));
    return hasValue (p) ? std::clamp (roundEven (p->getDoubleAttribute ("value")), 0, 127) : 64;
}

void delayTimes (Doc& doc)
{
    if (! doc.root.hasAttribute ("delayTimes41") || ! doc.root.getBoolAttribute ("delayTimes41"))
        Processor::migrateDelayTimesV40 (doc.root);
    doc.root.removeAttribute ("delayTimes41");
}

} // namespace

void runLateSteps (Doc& doc)
{
    step (doc, 27, 28, [&] { reveVideDown (doc); });
    // RICOCHET 1 and RATTLE 1 documents keep their knobs until their upgraders exist.
    step (doc, 28, 29, [] {});
    step (doc, 29, 30, [] {});
    step (doc, 30, 31, [&] {
        zeroEvery (doc, "color");
        doc.root.removeAttribute ("conductSound");
    });
    step (doc, 31, 32, [&] { layerSend (doc); });
    step (doc, 32, 33, [&] {
        zeroEvery (doc, "envScale");
        zeroEvery (doc, "lfoScale");
    });
    step (doc, 33, 34, [] {});
    step (doc, 34, 35, [] {});
    step (doc, 35, 36, [] {});
    step (doc, 36, 37, [&] { doc.root.removeAttribute ("conductThrowSmear"); });
    step (doc, 37, 38, [&] { zuradovuraPanels (doc); });
    step (doc, 38, 39, [&] { laterPanels (doc); });
    step (doc, 39, 40, [&] { kindDefaults (doc, 2804, 16, 31); });
    step (doc, 40, 41, [&] { delayTimes (doc); });
    step (doc, 41, 42, [&] {
        kindDefaults (doc, 2804, 24, 31, [&] (int n) {
            for (int k = 24; k <= 31; ++k)
                if (knobOr64 (doc, n, k) != 64)
                    return false;
            return true;
        });
    });
    step (doc, 42, 43, [&] { Processor::hiddenModelsToCurrent (doc.root); });
    step (doc, 43, 44, [&] {
        auto bothZero = [&] (int n) {
            auto* a = firstParam (doc.params, knobId (n, 27));
            auto* b = firstParam (doc.params, knobId (n, 31));
            return hasValue (a) && hasValue (b) && roundEven (a->getDoubleAttribute ("value")) == 0
                   && roundEven (b->getDoubleAttribute ("value")) == 0;
        };
        std::array<bool, 8> zeroed {};
        for (int n = 0; n < 8; ++n)
            zeroed[static_cast<size_t> (n)] = bothZero (n);
        auto only = [&] (int n) { return zeroed[static_cast<size_t> (n)]; };
        kindDefaults (doc, 2804, 27, 27, only);
        kindDefaults (doc, 2804, 31, 31, only);
    });
    step (doc, 44, 45, [&] { Processor::migrateTableBanksV44 (doc.root, doc.kinds); });
}
} // namespace migration

bool Processor::migrateDelayTimesV40 (juce::XmlElement& root)
{
    using namespace migration;
    auto* params = paramsOf (root);
    std::array<bool, 9> converts {};
    bool changed = false;
    for (int n = 0; n < 9; ++n)
    {
        const int model = std::clamp (roundEven (readFirst (params, stageId (n, 0), 0.0)), 0, 16);
        converts[static_cast<size_t> (n)] = model <= 7 || model == 10 || model == 15 || model == 16;
        auto* time = firstParam (params, stageId (n, 2));
        if (converts[static_cast<size_t> (n)] && hasValue (time))
        {
            time->setAttribute ("value", qv::fx::delay::timeFromV40 (static_cast<float> (time->getDoubleAttribute ("value"))));
            changed = true;
        }
    }
    rewriteStageLocks (root, [&] (std::vector<Token>& tokens, int track) {
        if (track < 0 || track > 8 || ! converts[static_cast<size_t> (track)])
            return false;
        bool any = false;
        for (auto& t : tokens)
            if (t.numbered && t.fx == 2)
            {
                t = madeToken (2, qv::fx::delay::timeFromV40 (t.value));
                any = true;
            }
        changed |= any;
        return any;
    });
    return changed;
}

bool Processor::migrateTableBanksV44 (juce::XmlElement& root, const std::array<std::uint16_t, 8>& kinds)
{
    using namespace migration;
    static constexpr int kBankKnobs[4] = { 76, 77, 204, 205 };
    auto isBank = [] (int k) { return std::find (std::begin (kBankKnobs), std::end (kBankKnobs), k) != std::end (kBankKnobs); };
    auto renumber = [] (int v) { return v == 126 || v == 127 ? v - 2 : v; };
    auto* params = paramsOf (root);
    bool changed = false;
    for (int n = 0; n < 8; ++n)
    {
        if (kinds[static_cast<size_t> (n)] != 2703)
            continue;
        std::vector<int> knobs (std::begin (kBankKnobs), std::end (kBankKnobs));
        for (int k = 0; k < 16; ++k)
            if (isBank (roundEven (readFirst (params, knobId (n, 216 + 2 * k), -1.0))))
                knobs.push_back (217 + 2 * k);
        for (int k : knobs)
            if (auto* p = firstParam (params, knobId (n, k)); hasValue (p))
            {
                const int v = roundEven (p->getDoubleAttribute ("value"));
                if (renumber (v) != v)
                {
                    p->setAttribute ("value", renumber (v));
                    changed = true;
                }
            }
        if (auto* steps = root.getChildByName ("steps"))
            walk (*steps, Walk::plain, [&] (juce::XmlElement& e, int track) {
                if (track != n || ! e.hasAttribute ("locks"))
                    return;
                juce::StringArray parts;
                parts.addTokens (e.getStringAttribute ("locks"), ",", "");
                bool any = false;
                for (int k : knobs)
                    if (k < parts.size())
                    {
                        const int v = parts[k].trim().getIntValue();
                        if (renumber (v) != v)
                        {
                            parts.set (k, juce::String (renumber (v)));
                            any = true;
                        }
                    }
                if (any)
                {
                    e.setAttribute ("locks", parts.joinIntoString (","));
                    changed = true;
                }
            });
    }
    return changed;
}

bool Processor::fillWavetableFilterEnv2 (juce::XmlElement& root)
{
    using namespace migration;
    bool changed = false;
    // Only VOLQ tracks of states written before the current version: a current
    // state's zero envelope is the player's own, and other machines' knobs 80..87
    // mean something else.
    std::vector<juce::XmlElement*> docs;
    std::vector<juce::XmlElement*> stack { &root };
    while (! stack.empty())
    {
        auto* e = stack.back();
        stack.pop_back();
        if (e->hasTagName ("KAVRO"))
            docs.push_back (e);
        for (auto* c : e->getChildIterator())
            stack.push_back (c);
    }
    for (auto* doc : docs)
    {
        if (doc->getIntAttribute ("version", 0) >= kCurrentVersion)
            continue;
        const auto ids = machineIdsOf (*doc);
        walk (*doc, Walk::plain, [&] (juce::XmlElement& e, int) {
            std::map<juce::String, juce::XmlElement*> byId;
            for (auto* p : e.getChildWithTagNameIterator ("PARAM"))
                byId[p->getStringAttribute ("id")] = p;
            if (byId.empty())
                return;
            auto get = [&] (int n, int k) -> juce::XmlElement* {
                auto it = byId.find (knobId (n, k));
                return it == byId.end() ? nullptr : it->second;
            };
            for (int n = 0; n < 8; ++n)
            {
                int kind = n < static_cast<int> (ids.size()) ? ids[static_cast<size_t> (n)] : 0;
                if (auto it = byId.find (machineId (n)); it != byId.end())
                    kind = machineIdForIndex (roundEven (it->second->getDoubleAttribute ("value")));
                if (kind != 2703)
                    continue;
                auto zero = [&] (int k) { auto* p = get (n, k); return p != nullptr && p->getDoubleAttribute ("value", 0.0) == 0.0; };
                if (! (zero (82) && zero (84) && zero (85)) || get (n, 56) == nullptr)
                    continue;
                for (int i = 0; i < 6; ++i)
                    if (auto *from = get (n, 56 + i), *to = get (n, 80 + i); from != nullptr && to != nullptr)
                        to->setAttribute ("value", from->getStringAttribute ("value"));
                for (int k : { 86, 87 })
                    if (auto* p = get (n, k))
                        p->setAttribute ("value", 0);
                changed = true;
            }
        });
    }
    return changed;
}

bool Processor::settleArrivals (juce::XmlElement& root) const
{
    using namespace migration;
    auto* params = paramsOf (root);
    if (params == nullptr)
        return false;
    bool changed = false;
    for (int n = 0; n < 8; ++n)
    {
        double selector = 0.0;
        if (auto* p = firstParam (params, machineId (n)); hasValue (p))
            selector = p->getDoubleAttribute ("value");
        else if (auto* host = parameters != nullptr ? parameters->getParameter (machineId (n)) : nullptr)
            selector = host->convertFrom0to1 (host->getDefaultValue());
        const int index = std::clamp (roundEven (selector), 0, std::max (0, machineCount() - 1));
        if (machineIdForIndex (index) != 2804)
            continue;
        std::array<std::uint8_t, 328> image;
        image.fill (64);
        for (int j = 16; j <= 31; ++j)
            if (auto* p = firstParam (params, knobId (n, j)); hasValue (p))
                image[static_cast<size_t> (j)] = static_cast<std::uint8_t> (std::clamp (roundEven (p->getDoubleAttribute ("value")), 0, 127));
        if (! settleAcidUnset (image))
            continue;
        for (int j = 16; j <= 31; ++j)
            firstOrNewParam (*params, knobId (n, j)).setAttribute ("value", static_cast<int> (image[static_cast<size_t> (j)]));
        changed = true;
    }
    return changed;
}
