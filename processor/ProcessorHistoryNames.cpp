// Naming an undo entry by comparing the committed project parts with the new ones.

#include "processor/PluginProcessor.h"

#include <map>

namespace
{
juce::String slotName (int slot) { return "P" + juce::String (slot + 1); }

bool equivalent (const juce::XmlElement* a, const juce::XmlElement* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->isEquivalentTo (b, true);
}

std::vector<const juce::XmlElement*> childrenOf (const juce::XmlElement& e, const char* tag = nullptr)
{
    std::vector<const juce::XmlElement*> out;
    for (auto* c : e.getChildIterator())
        if (tag == nullptr || c->hasTagName (tag))
            out.push_back (c);
    return out;
}

// The name of the first differing track attribute, "ARP" or "EVOLUTION".
juce::String trackChangeName (const juce::XmlElement& a, const juce::XmlElement& b)
{
    struct Attribute
    {
        const char* name;
        int fallback;
        const char* label;
    };
    static const Attribute attributes[] = {
        { "muted", 0, "MUTE" },        { "speed", 1, "SPEED" },   { "length", 16, "LENGTH" },
        { "transpose", 0, "TRANSPOSE" }, { "start", 0, "START" }, { "rotate", 0, "ROTATE" },
        { "reverse", 0, "REVERSE" },   { "base", 60, "BASE NOTE" },
    };
    for (const auto& at : attributes)
        if (a.getIntAttribute (at.name, at.fallback) != b.getIntAttribute (at.name, at.fallback))
            return at.label;
    if (a.getStringAttribute ("pitch") != b.getStringAttribute ("pitch"))
        return "PITCH";
    if (a.getIntAttribute ("free", 0) != b.getIntAttribute ("free", 0))
        return "FREE";
    const auto* arpA = a.getChildByName ("arp");
    const auto* arpB = b.getChildByName ("arp");
    if (arpA != nullptr && arpB != nullptr && ! equivalent (arpA, arpB))
        return "ARP";
    return "EVOLUTION";
}
} // namespace

juce::String Processor::describeChange (const ProjectParts& before, const ProjectParts& after) const
{
    for (int n = 0; n < 8; ++n)
    {
        const auto& a = before.texts[static_cast<std::size_t> (16 + n)];
        const auto& b = after.texts[static_cast<std::size_t> (16 + n)];
        if (a == b)
            continue;
        if (a.upToFirstOccurrenceOf (";", false, false) != b.upToFirstOccurrenceOf (";", false, false))
            return slotName (n) + " COPY";
        return slotName (n) + " MORPH PATH";
    }
    if (before.texts[24] != after.texts[24])
        return "PATTERN FADE";

    int n = 0;
    while (n < 8 && before.texts[static_cast<std::size_t> (n)] == after.texts[static_cast<std::size_t> (n)])
        ++n;
    if (n == 8)
        return "EDIT";

    const auto docA = juce::parseXML (before.texts[static_cast<std::size_t> (n)]);
    const auto docB = juce::parseXML (after.texts[static_cast<std::size_t> (n)]);
    if (docA == nullptr || docB == nullptr)
        return slotName (n) + " EDIT";

    // Parameters.
    const auto paramsTag = parameters != nullptr ? parameters->state.getType().toString() : juce::String ("PARAMS");
    const auto* paramsA = docA->getChildByName (paramsTag);
    const auto* paramsB = docB->getChildByName (paramsTag);
    if (paramsA != nullptr && paramsB != nullptr)
    {
        std::map<juce::String, juce::String> values;
        for (auto* p : paramsA->getChildWithTagNameIterator ("PARAM"))
            values[p->getStringAttribute ("id")] = p->getStringAttribute ("value");
        juce::StringArray changed;
        for (auto* p : paramsB->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = p->getStringAttribute ("id");
            const auto found = values.find (id);
            const juce::String old = found != values.end() ? found->second : juce::String();
            if (p->getStringAttribute ("value") != old)
                changed.add (id);
        }
        if (changed.size() == 1)
        {
            if (auto* param = parameters != nullptr ? parameters->getParameter (changed[0]) : nullptr)
                return param->getName (40).toUpperCase();
            return changed[0].toUpperCase();
        }
        if (changed.size() >= 2)
            return juce::String (changed.size()) + " PARAMETERS";
    }

    // Steps.
    const auto* stepsA = docA->getChildByName ("steps");
    const auto* stepsB = docB->getChildByName ("steps");
    if (stepsA != nullptr && stepsB != nullptr && stepsA->getNumChildElements() > 0 && stepsB->getNumChildElements() > 0)
    {
        const auto tracksA = childrenOf (*stepsA);
        const auto tracksB = childrenOf (*stepsB);
        int count = 0;
        for (std::size_t i = 0; i < tracksA.size() && i < tracksB.size(); ++i)
        {
            const auto a = childrenOf (*tracksA[i], "step");
            const auto b = childrenOf (*tracksB[i], "step");
            for (std::size_t s = 0; s < a.size() && s < b.size(); ++s)
                if (! equivalent (a[s], b[s]))
                    ++count;
            if (count == 0 && ! equivalent (tracksA[i], tracksB[i]))
                return trackChangeName (*tracksA[i], *tracksB[i]);
        }
        if (count == 1)
            return "STEP";
        if (count >= 2)
            return juce::String (count) + " STEPS";
    }

    // Lanes.
    static const std::pair<const char*, const char*> lanes[] = {
        { "movement", "MOVEMENT" },  { "gesture", "GESTURE LANE" }, { "motion", "MOTION LANE" },
        { "fxpad", "FX PAD LANE" },  { "prepared", "PREPARED NOTE" }, { "groove", "GROOVE" },
        { "scale", "SCALE" },
    };
    for (const auto& [tag, name] : lanes)
    {
        const auto* a = docA->getChildByName (tag);
        const auto* b = docB->getChildByName (tag);
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && ! equivalent (a, b)))
            return name;
    }
    return slotName (n) + " EDIT";
}
