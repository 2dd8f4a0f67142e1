// Document operations of the state migration, its frame and its entry point.

#include "processor/StateMigrationDoc.h"

#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>

namespace migration
{
int roundEven (double v) noexcept
{
    if (! std::isfinite (v))
        return 0;
    return static_cast<int> (std::nearbyint (std::clamp (v, -2.0e9, 2.0e9)));
}

juce::String sixDecimals (double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.6f", std::isfinite (v) ? v : 0.0);
    return buffer;
}

juce::XmlElement* paramsOf (juce::XmlElement& root)
{
    return root.getChildByName ("PARAMS");
}

juce::XmlElement* firstParam (juce::XmlElement* params, const juce::String& id)
{
    if (params != nullptr)
        for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                return p;
    return nullptr;
}

juce::XmlElement* lastParam (juce::XmlElement* params, const juce::String& id)
{
    juce::XmlElement* found = nullptr;
    if (params != nullptr)
        for (auto* p : params->getChildWithTagNameIterator ("PARAM"))
            if (p->getStringAttribute ("id") == id)
                found = p;
    return found;
}

static juce::XmlElement& newParam (juce::XmlElement& params, const juce::String& id)
{
    auto* p = params.createNewChildElement ("PARAM");
    p->setAttribute ("id", id);
    return *p;
}

juce::XmlElement& firstOrNewParam (juce::XmlElement& params, const juce::String& id)
{
    if (auto* p = firstParam (&params, id))
        return *p;
    return newParam (params, id);
}

juce::XmlElement& lastOrNewParam (juce::XmlElement& params, const juce::String& id)
{
    if (auto* p = lastParam (&params, id))
        return *p;
    return newParam (params, id);
}

void setFirst (juce::XmlElement& params, const juce::String& id, double value)
{
    firstOrNewParam (params, id).setAttribute ("value", value);
}

void setLast (juce::XmlElement& params, const juce::String& id, double value)
{
    lastOrNewParam (params, id).setAttribute ("value", value);
}

bool hasValue (const juce::XmlElement* param) noexcept
{
    return param != nullptr && param->hasAttribute ("value");
}

double readFirst (juce::XmlElement* params, const juce::String& id, double fallback)
{
    auto* p = firstParam (params, id);
    return hasValue (p) ? p->getDoubleAttribute ("value", fallback) : fallback;
}

juce::String stageId (int track, int fx)
{
    return Processor::stageParamId (track, fxParam (fx));
}

juce::String knobId (int track, int knob)
{
    return Processor::trackParamId (track, knob);
}

juce::String machineId (int track)
{
    return Processor::machineParamId (track);
}

std::vector<Token> splitTokens (const juce::String& list)
{
    std::vector<Token> tokens;
    int start = 0;
    const int length = list.length();
    while (start <= length)
    {
        int end = list.indexOfChar (start, ',');
        if (end < 0)
            end = length;
        Token t;
        t.text = list.substring (start, end);
        const int colon = t.text.indexOfChar (':');
        if (colon > 0)
        {
            t.numbered = true;
            t.fx = t.text.substring (0, colon).getIntValue();
            t.value = t.text.substring (colon + 1).getFloatValue();
        }
        tokens.push_back (std::move (t));
        start = end + 1;
    }
    return tokens;
}

juce::String joinTokens (const std::vector<Token>& tokens)
{
    juce::String out;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (i > 0)
            out << ",";
        out << tokens[i].text;
    }
    return out;
}

Token madeToken (int fx, double value)
{
    Token t;
    t.fx = fx;
    t.numbered = true;
    t.value = static_cast<float> (value);
    t.text = juce::String (fx) + ":" + sixDecimals (value);
    return t;
}

std::map<int, float> readLockMap (const juce::XmlElement& e)
{
    std::map<int, float> map;
    if (! e.hasAttribute ("stageLocks"))
        return map;
    for (const auto& t : splitTokens (e.getStringAttribute ("stageLocks")))
        if (t.numbered)
            map[t.fx] = t.value;
    return map;
}

void writeLockMap (juce::XmlElement& e, const std::map<int, float>& map)
{
    if (map.empty())
    {
        e.removeAttribute ("stageLocks");
        return;
    }
    std::vector<Token> tokens;
    for (const auto& [fx, v] : map)
        tokens.push_back (madeToken (fx, v));
    e.setAttribute ("stageLocks", joinTokens (tokens));
}

void walk (juce::XmlElement& root, Walk how, const std::function<void (juce::XmlElement&, int)>& visit)
{
    // An explicit stack: a crafted, deeply nested file cannot exhaust the call stack.
    struct Item
    {
        juce::XmlElement* e;
        int track;
    };
    std::vector<Item> stack { { &root, -1 } };
    std::vector<juce::XmlElement*> children;
    while (! stack.empty())
    {
        auto [e, inherited] = stack.back();
        stack.pop_back();
        int track = inherited;
        if (e->hasTagName ("track") && e->hasAttribute ("index"))
            track = e->getIntAttribute ("index");
        int own = track;
        if (how == Walk::noDormant && e->hasAttribute ("track"))
            own = e->getIntAttribute ("track");
        visit (*e, own);
        children.clear();
        for (auto* c : e->getChildIterator())
        {
            if (c->hasTagName ("KAVRO"))
                continue;
            if (how == Walk::noDormant && c->hasTagName ("dormant"))
                continue;
            children.push_back (c);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back ({ *it, track });
    }
}

void rewriteStageLocks (juce::XmlElement& root, const std::function<bool (std::vector<Token>&, int)>& edit)
{
    walk (root, Walk::plain, [&] (juce::XmlElement& e, int track) {
        if (! e.hasAttribute ("stageLocks"))
            return;
        auto tokens = splitTokens (e.getStringAttribute ("stageLocks"));
        if (edit (tokens, track))
            e.setAttribute ("stageLocks", joinTokens (tokens));
    });
}

std::vector<int> machineIdsOf (const juce::XmlElement& root)
{
    std::vector<int> ids;
    if (! root.hasAttribute ("machineIds"))
        return ids;
    juce::StringArray parts;
    parts.addTokens (root.getStringAttribute ("machineIds"), ",", "");
    for (const auto& p : parts)
        ids.push_back (p.trim().getIntValue());
    return ids;
}

void writeMachineIds (juce::XmlElement& root, const std::vector<int>& ids)
{
    juce::StringArray parts;
    for (int id : ids)
        parts.add (juce::String (id));
    root.setAttribute ("machineIds", parts.joinIntoString (","));
}

bool wideDefaultsOf (std::uint16_t kind, std::array<std::uint8_t, 328>& out)
{
    auto m = engine::createMachine (kind, 0);
    if (m == nullptr)
        return false;
    out = m->wideDefaults();
    return true;
}

bool knobDefaultsOf (std::uint16_t kind, std::array<std::uint8_t, 8>& out, unsigned& panels)
{
    auto m = engine::createMachine (kind, 0);
    if (m == nullptr)
        return false;
    out = m->defaults();
    panels = m->panelCount();
    return true;
}

int listedPosition (int kind)
{
    const auto& ids = Processor::machineTable().ids;
    for (size_t i = 0; i < ids.size(); ++i)
        if (static_cast<int> (ids[i]) == kind)
            return static_cast<int> (i);
    return -1;
}

void step (Doc& doc, int limit, int target, const std::function<void()>& work, bool firstStep)
{
    auto& root = doc.root;
    if (! root.hasTagName ("KAVRO") || root.getIntAttribute ("version", 0) > limit)
        return;
    work();
    const int version = root.getIntAttribute ("version", 0);
    if (firstStep || ! root.hasAttribute ("migratedFrom"))
        root.setAttribute ("migratedFrom", version);
    root.setAttribute ("version", target);
}

// Deeper than any document the instrument writes; a file nested further is refused.
static constexpr int kMaxDepth = 256;

static int depthOf (const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> stack { { &root, 1 } };
    int deepest = 0;
    while (! stack.empty())
    {
        auto [e, d] = stack.back();
        stack.pop_back();
        deepest = std::max (deepest, d);
        if (d > kMaxDepth)
            return d;
        for (auto* c : e->getChildIterator())
            stack.push_back ({ c, d + 1 });
    }
    return deepest;
}

static void migrateOne (juce::XmlElement& root)
{
    Doc doc { root, paramsOf (root), {} };
    runEarlySteps (doc);
    repairMachineChoices (doc);
    runMiddleSteps (doc);
    runLateSteps (doc);
}
} // namespace migration

juce::String Processor::migrateState (juce::XmlElement& root)
{
    using namespace migration;
    // Checked before anything changes, so a refused document stays as it was.
    if (depthOf (root) > kMaxDepth)
        return "state document nested deeper than " + juce::String (kMaxDepth) + " levels";

    // Every "KAVRO" element is a document of its own, migrated after the document
    // around it; a parent's steps run before its children are looked at.
    std::vector<juce::XmlElement*> stack { &root };
    std::vector<juce::XmlElement*> children;
    while (! stack.empty())
    {
        auto* e = stack.back();
        stack.pop_back();
        if (e->hasTagName ("KAVRO"))
            migrateOne (*e);
        children.clear();
        for (auto* c : e->getChildIterator())
            children.push_back (c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back (*it);
    }
    return {};
}
