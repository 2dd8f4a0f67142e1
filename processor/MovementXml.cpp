#include "processor/MovementXml.h"

#include "engine/SyncedDivisions.h"
#include "engine/Track.h"
#include "processor/PatternText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::plugin
{
namespace
{
using engine::movement::Movement;
namespace curve = engine::movement::curve;

constexpr int kSimpleFirst = 61440;
constexpr int kSimpleLast = 61448;

float attrFloat (const juce::XmlElement& e, const char* name, double fallback)
{
    return static_cast<float> (e.getDoubleAttribute (name, fallback));
}

float held (float v, float lo, float hi) { return std::clamp (v, lo, hi); }

// Length index of a fast movement from its rate.
std::uint8_t lengthOfRate (float rate)
{
    if (rate < 0.5f)
        return 0;
    const float w = std::min (rate, 1.0f);
    const int i = std::min (static_cast<int> ((w - 0.5f) * 2.0f * 22.0f), 21);
    const double b = engine::movement::g_syncedNinetySixths[static_cast<std::size_t> (i)] / 96.0;
    if (b >= 32) return 7;
    if (b >= 24) return 6;
    if (b >= 16) return 5;
    if (b >= 12) return 4;
    if (b >= 8) return 3;
    if (b >= 6) return 2;
    if (b >= 4) return 1;
    return 0;
}

// Round half to even, as the curve phase is written.
int roundEven (double v) { return static_cast<int> (std::nearbyint (v)); }

// Registers a shape in the process-wide bank and answers a handle holding one
// reference: a never-used entry first, else one no store holds.
std::uint32_t enterShape (const curve::Shape& shape)
{
    auto& bank = curve::Bank::instance();
    int pick = -1;
    for (unsigned i = 0; i < curve::Bank::kEntries && pick < 0; ++i)
        if (bank.entries[i].valid.load() == 0 && bank.entries[i].refs.load() == 0)
            pick = static_cast<int> (i);
    for (unsigned i = 0; i < curve::Bank::kEntries && pick < 0; ++i)
        if (bank.entries[i].refs.load() == 0)
            pick = static_cast<int> (i);
    if (pick < 0)
        return 0;
    const std::uint32_t handle = bank.replace (static_cast<unsigned> (pick), shape);
    bank.retain (handle);
    return handle;
}

juce::String nodesText (const curve::Shape& shape)
{
    juce::String text;
    char buffer[96];
    for (unsigned i = 0; i < shape.count && i < curve::kMaxNodes; ++i)
    {
        const auto& n = shape.nodes[i];
        std::snprintf (buffer, sizeof (buffer), "%s%.5g,%.5g,%.4g,%d", i == 0 ? "" : ";", static_cast<double> (n.x),
                       static_cast<double> (n.y), static_cast<double> (n.bend), static_cast<int> (n.kind));
        text << buffer;
    }
    return text.substring (0, 1535);
}

// Replaces the shape's nodes when the text holds at least two well-formed ones.
void readNodes (const juce::String& text, curve::Shape& shape)
{
    curve::Shape read = shape;
    unsigned count = 0;
    for (const auto& node : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (node, ",", "");
        if (fields.size() < 4 || count >= curve::kMaxNodes)
            continue;
        auto& n = read.nodes[count++];
        n.x = std::clamp (fields[0].getFloatValue(), 0.0f, 1.0f);
        n.y = std::clamp (fields[1].getFloatValue(), -1.0f, 1.0f);
        n.bend = std::clamp (fields[2].getFloatValue(), -1.0f, 1.0f);
        n.kind = static_cast<std::uint8_t> (std::clamp (fields[3].getIntValue(), 0, 2));
    }
    if (count < 2)
        return;
    read.count = static_cast<std::uint8_t> (count);
    shape = read;
}
} // namespace

int ratioCodeOfRate (float rate) noexcept
{
    return static_cast<int> (std::lround (65535.0 * std::min (static_cast<double> (rate) - 2.0, 1.0)));
}

double ratioOfCode (int code) noexcept
{
    if (code < kSimpleFirst)
        return std::clamp (std::max (code, 50), 50, 8000) / 1000.0;
    const int row = std::min (code, kSimpleLast) - kSimpleFirst;
    return static_cast<double> (engine::fastrate::g_simple[row].ratio);
}

int ratioCodeOf (double ratio) noexcept
{
    ratio = std::clamp (ratio, 0.05, 8.0);
    for (int row = 0; row < 9; ++row)
        if (std::abs (ratio - static_cast<double> (engine::fastrate::g_simple[row].ratio)) <= 0.00025)
            return kSimpleFirst + row;
    return std::clamp (static_cast<int> (std::lround (ratio * 1000.0)), 50, 8000);
}

void writeEntry (juce::XmlElement& e, int page, int param, const Movement& m)
{
    e.setAttribute ("page", page);
    e.setAttribute ("param", param);
    e.setAttribute ("amount", fixedText (m.amount, 5));
    e.setAttribute ("tilt", fixedText (m.tilt, 5));
    e.setAttribute ("length", static_cast<int> (m.length));
    if (m.fast != 0)
    {
        e.setAttribute ("fast", "1");
        e.setAttribute ("rate", fixedText (m.rate, 5));
        if (m.rate >= 2.0f)
            e.setAttribute ("ratio", fixedText (ratioOfCode (ratioCodeOfRate (m.rate)), 6));
        e.setAttribute ("speedEnv", fixedText (m.speedEnv, 4));
        e.setAttribute ("speedTime", fixedText (m.speedTime, 4));
    }
    if (m.kind == 1)
    {
        e.setAttribute ("kind", "envelope");
        e.setAttribute ("decay", fixedText (m.decay, 4));
        if (m.trigger != 0)
            e.setAttribute ("trigger", static_cast<int> (m.trigger));
        if (m.stopMuted != 0)
            e.setAttribute ("stopMuted", "1");
    }
    else if (m.trigger != 0 || m.retrig != 0)
    {
        e.setAttribute ("trigger", static_cast<int> (m.trigger));
        if (m.retrig != 0)
            e.setAttribute ("retrig", "1");
    }
    if (m.kind != 1 && m.fast == 0)
    {
        if (m.shape != 0.0f)
            e.setAttribute ("shape", fixedText (m.shape, 5));
        if (m.phase != 0.0f)
            e.setAttribute ("phase", fixedText (m.phase, 5));
    }
}

Movement readEntry (const juce::XmlElement& e, bool requireTrigger)
{
    Movement m;
    m.active = 1;
    m.kind = 0;
    m.amount = held (attrFloat (e, "amount", 0.0), -1.0f, 1.0f);
    m.tilt = held (attrFloat (e, "tilt", 0.0), -0.95f, 0.95f);
    const int length = e.getIntAttribute ("length", 3);
    m.length = static_cast<std::uint8_t> (length >= 0 && length <= 7 ? length : 3);

    if (e.hasAttribute ("fast") && e.getIntAttribute ("fast") != 0)
    {
        m.fast = 1;
        m.rate = held (attrFloat (e, "rate", 0.0), 0.0f, 1.0f);
        if (e.hasAttribute ("ratio"))
            m.rate = 2.0f + static_cast<float> (ratioCodeOf (e.getDoubleAttribute ("ratio", 1.0)) / 65535.0);
        m.speedEnv = held (attrFloat (e, "speedEnv", 0.0), -1.0f, 1.0f);
        m.speedTime = held (attrFloat (e, "speedTime", 1.0), 0.0625f, 16.0f);
        m.length = lengthOfRate (m.rate);
    }
    else
    {
        m.shape = held (attrFloat (e, "shape", 0.0), -1.0f, 1.0f);
        const double phase = e.getDoubleAttribute ("phase", 0.0);
        m.phase = static_cast<float> (phase - std::floor (phase));
    }

    if (e.getStringAttribute ("kind") == "envelope")
    {
        m.shape = 0.0f;
        m.phase = 0.0f;
        m.kind = 1;
        m.fast = 0;
        m.tilt = held (attrFloat (e, "tilt", 0.0), -1.0f, 1.0f);
        m.decay = held (attrFloat (e, "decay", 1.0), 0.0625f, 16.0f);
        m.trigger = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("trigger", 0), 0, 8));
        m.stopMuted = e.getIntAttribute ("stopMuted", 0) != 0 ? 1 : 0;
    }
    else if (requireTrigger)
    {
        m.trigger = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("trigger", 1), 0, 8));
        m.retrig = e.getIntAttribute ("retrig", 0) != 0 ? 1 : 0;
    }
    if (requireTrigger && m.trigger == 0)
        m.trigger = 1;
    return m;
}

void writeCurveEntry (juce::XmlElement& e, int page, int param, const Movement& m)
{
    e.setAttribute ("page", page);
    e.setAttribute ("param", param);
    e.setAttribute ("amount", fixedText (m.amount, 5));
    e.setAttribute ("mode", m.curveMode != 0 ? "NOTE" : "FREE");
    if (m.curveLoop != 0)
        e.setAttribute ("loop", "1");
    if (m.curveReleaseOn != 0)
        e.setAttribute ("releaseOn", "1");
    if (m.curvePhase > 0.0f)
        e.setAttribute ("phase", roundEven (m.curvePhase * 64.0));
    e.setAttribute ("length", static_cast<int> (m.curveLength));
    if (m.trigger != 0)
        e.setAttribute ("trigger", static_cast<int> (m.trigger));
    if (m.stopMuted != 0)
        e.setAttribute ("stopMuted", "1");

    curve::Shape shape;
    bool found = false;
    if (m.curveId != 0)
    {
        const auto& bank = curve::Bank::instance();
        const auto& entry = bank.entries[m.curveId % curve::Bank::kEntries];
        entry.readers.fetch_add (1);
        if (entry.valid.load() != 0 && entry.refs.load() != 0
            && entry.generation.load() == static_cast<std::uint16_t> (m.curveId / 65536u))
        {
            shape = entry.shape;
            found = true;
        }
        entry.readers.fetch_sub (1);
    }
    if (! found)
        shape = curve::Shape {};
    e.setAttribute ("nodes", nodesText (shape));
    e.setAttribute ("loopStart", static_cast<int> (shape.loopStart));
    e.setAttribute ("loopEnd", static_cast<int> (shape.loopEnd));
    e.setAttribute ("release", static_cast<int> (shape.releaseNode));
}

Movement readCurveEntry (const juce::XmlElement& e, bool requireTrigger)
{
    Movement m;
    m.active = 1;
    m.kind = 2;
    m.amount = held (attrFloat (e, "amount", 0.0), -1.0f, 1.0f);
    m.curveMode = e.getStringAttribute ("mode") == "NOTE" ? 1 : 0;
    m.curveLoop = e.getIntAttribute ("loop", 0) != 0 ? 1 : 0;
    m.curveReleaseOn = e.getIntAttribute ("releaseOn", 0) != 0 ? 1 : 0;
    m.curvePhase = static_cast<float> (std::clamp (e.getIntAttribute ("phase", 0), 0, 63)) / 64.0f;
    m.curveLength = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("length", 12), 0, 21));
    int trigger = std::clamp (e.getIntAttribute ("trigger", requireTrigger ? 1 : 0), 0, 8);
    if (requireTrigger && trigger <= 0)
        trigger = 1;
    m.trigger = static_cast<std::uint8_t> (trigger);
    m.stopMuted = e.getIntAttribute ("stopMuted", 0) != 0 ? 1 : 0;

    curve::Shape shape;
    shape.loopStart = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("loopStart", 0), 0, 31));
    const int loopEnd = e.getIntAttribute ("loopEnd", 31);
    shape.loopEnd = static_cast<std::uint8_t> (std::clamp (loopEnd, 0, 31));
    shape.releaseNode = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("release", loopEnd), 0, 31));
    readNodes (e.getStringAttribute ("nodes"), shape);
    m.curveId = enterShape (shape);
    return m;
}

void writeLayerTarget (juce::XmlElement& e, std::uint8_t mask)
{
    if (mask == 0 || mask == 255)
        e.setAttribute ("target", "all");
    else
    {
        int lowest = 0;
        while (((mask >> lowest) & 1) == 0)
            ++lowest;
        e.setAttribute ("target", lowest);
        if ((mask & (mask - 1)) != 0)
            e.setAttribute ("targets", static_cast<int> (mask));
    }
}

std::uint8_t readLayerTarget (const juce::XmlElement& e)
{
    if (e.hasAttribute ("targets"))
    {
        const auto mask = static_cast<std::uint8_t> (e.getIntAttribute ("targets", 255) & 0xff);
        if (mask != 0)
            return mask;
    }
    const auto target = e.getStringAttribute ("target");
    if (target.isEmpty() || target == "all")
        return 255;
    return static_cast<std::uint8_t> (1u << std::clamp (target.getIntValue(), 0, 7));
}

void writeMovement (const engine::movement::Store& store, const std::uint16_t* machineIds, juce::XmlElement& container)
{
    using engine::movement::Store;
    using engine::movement::Target;
    for (unsigned owner = 0; owner < engine::movement::kOwners; ++owner)
    {
        auto* track = container.createNewChildElement ("track");
        track->setAttribute ("index", static_cast<int> (owner));
        if (owner < 8)
        {
            track->setAttribute ("machine", static_cast<int> (machineIds[owner]));
            track->setAttribute ("fmKnobs", 1);
        }
        for (unsigned page = 0; page < engine::movement::kRows; ++page)
            for (unsigned param = 0; param < engine::movement::kSlots; ++param)
            {
                auto lfo = Store::unpack (store.lfoWord (owner, page, param));
                if (lfo.active == 1)
                {
                    lfo.kind = 0;
                    writeEntry (*track->createNewChildElement ("m"), (int) page, (int) param, lfo);
                }
                auto env = Store::unpack (store.envelopeWord (owner, page, param));
                if (env.active == 1)
                {
                    env.kind = 1;
                    env.fast = 0;
                    writeEntry (*track->createNewChildElement ("m"), (int) page, (int) param, env);
                }
            }
        for (unsigned page = 0; page < engine::movement::kRows; ++page)
            for (unsigned param = 0; param < engine::movement::kSlots; ++param)
            {
                const auto curve = Store::unpackCurve (store.curveWord (owner, page, param));
                if (curve.active != 0)
                    writeCurveEntry (*track->createNewChildElement ("c"), (int) page, (int) param, curve);
            }
        if (store.metaCount == 0)
            continue;
        for (unsigned page = 0; page < engine::movement::kRows; ++page)
            for (unsigned param = 0; param < engine::movement::kSlots; ++param)
                for (Target target : { Target::depth, Target::speed })
                {
                    const auto both = store.metaBoth (owner, page, param, target);
                    const char* name = target == Target::speed ? "speed" : "amount";
                    for (auto m : { both.lfo, both.envelope })
                    {
                        if (m.active != 1)
                            continue;
                        m.fast = 0;
                        auto* mm = track->createNewChildElement ("mm");
                        mm->setAttribute ("target", name);
                        writeEntry (*mm, (int) page, (int) param, m);
                    }
                }
    }
}

void readMovement (engine::movement::Store& store, const juce::XmlElement* container)
{
    using engine::movement::Target;
    store.clear();
    if (container == nullptr)
        return;
    for (auto* track : container->getChildWithTagNameIterator ("track"))
    {
        const int owner = track->getIntAttribute ("index", -1);
        if (owner < 0 || owner > 8)
            continue;
        const bool ownerless = owner == 8;
        bool oldKnobs = false;
        if (! ownerless)
        {
            store.setMachineKind (static_cast<unsigned> (owner), static_cast<std::uint16_t> (track->getIntAttribute ("machine", 0)));
            oldKnobs = track->getIntAttribute ("fmKnobs", 0) == 0;
        }
        auto address = [] (const juce::XmlElement& e, int& page, int& param) {
            page = e.getIntAttribute ("page", -1);
            param = e.getIntAttribute ("param", -1);
            return page >= 0 && page <= 131 && param >= 0 && param <= 7;
        };
        for (auto* e : track->getChildWithTagNameIterator ("m"))
        {
            int page = 0, param = 0;
            if (! address (*e, page, param))
                continue;
            auto m = readEntry (*e, ownerless);
            if (oldKnobs && page == 46 && (param == 5 || param == 6))
                page = 47;
            if (m.kind == 1)
            {
                m.fast = 0;
                store.setEnvelope ((unsigned) owner, (unsigned) page, (unsigned) param, m);
            }
            else
                store.setLfo ((unsigned) owner, (unsigned) page, (unsigned) param, m);
        }
        for (auto* e : track->getChildWithTagNameIterator ("c"))
        {
            int page = 0, param = 0;
            if (! address (*e, page, param))
                continue;
            const auto m = readCurveEntry (*e, ownerless);
            store.setCurve ((unsigned) owner, (unsigned) page, (unsigned) param, m);
            if (m.curveId != 0)
                engine::movement::curve::Bank::instance().letGo (m.curveId);
        }
        for (auto* e : track->getChildWithTagNameIterator ("mm"))
        {
            int page = 0, param = 0;
            if (! address (*e, page, param))
                continue;
            auto m = readEntry (*e, ownerless);
            m.fast = 0;
            const Target target = e->getStringAttribute ("target") == "speed" ? Target::speed : Target::depth;
            if (m.kind == 1)
                store.setMetaEnvelope (target, (unsigned) owner, (unsigned) page, (unsigned) param, m);
            else
                store.setMetaLfo (target, (unsigned) owner, (unsigned) page, (unsigned) param, m);
        }
    }
    store.recount();
}
} // namespace qv::plugin
