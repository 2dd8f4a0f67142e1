// A step's note cycle in its XML element: the step's own ratchet tail, the
// passes' pitches ("notes"), the play order, how the cycle advances and rolls,
// and one "v" child for each pass that brings more than a pitch (its own
// fields, chord, locks and note stage locks).

#include "processor/PatternText.h"
#include "processor/PluginProcessor.h"

#include "engine/Step.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Field = engine::notecycle::Field;
using engine::notecycle::Pass;

constexpr int kStageParams = 507;

// The fields a pass may bring of its own, in the order they are written.
struct OwnField
{
    const char* name;
    std::uint16_t bit;
    int lo, hi;
};

constexpr OwnField kOwnFields[] = {
    { "velocity", Field::velocity, 0, 127 },  { "micro", Field::micro, -64, 63 },
    { "len", Field::length, -1, 20 },         { "accent", Field::accent, 0, 127 },
    { "slide", Field::slide, 0, 127 },        { "ratchet", Field::ratchet, 1, 32 },
    { "rspace", Field::ratchetSpace, -64, 63 }, { "rfall", Field::ratchetFall, 0, 127 },
    { "rcurve", Field::ratchetCurve, 0, 2 },  { "rspan", Field::ratchetSpan, 1, 16 },
};

int fieldOf (const Pass& p, std::uint16_t bit)
{
    switch (bit)
    {
        case Field::velocity: return p.velocity;
        case Field::micro: return p.micro;
        case Field::length: return p.length;
        case Field::accent: return p.accent;
        case Field::slide: return p.slide;
        case Field::ratchet: return p.ratchet;
        case Field::ratchetSpace: return p.rspace;
        case Field::ratchetFall: return p.rfall;
        case Field::ratchetCurve: return p.rcurve;
        case Field::ratchetSpan: return p.rspan;
        default: return 0;
    }
}

void setField (Pass& p, std::uint16_t bit, int v)
{
    switch (bit)
    {
        case Field::velocity: p.velocity = static_cast<std::uint8_t> (v); break;
        case Field::micro: p.micro = static_cast<std::int8_t> (v); break;
        case Field::length: p.length = static_cast<std::int8_t> (v); break;
        case Field::accent: p.accent = static_cast<std::uint8_t> (v); break;
        case Field::slide: p.slide = static_cast<std::uint8_t> (v); break;
        case Field::ratchet: p.ratchet = static_cast<std::uint8_t> (v); break;
        case Field::ratchetSpace: p.rspace = static_cast<std::int8_t> (v); break;
        case Field::ratchetFall: p.rfall = static_cast<std::uint8_t> (v); break;
        case Field::ratchetCurve: p.rcurve = static_cast<std::uint8_t> (v); break;
        case Field::ratchetSpan: p.rspan = static_cast<std::uint8_t> (v); break;
        default: break;
    }
}

// The ratchet tail: nothing when its condition is off.
void writeTail (juce::XmlElement& e, const engine::condition::Condition& c, int rfrom)
{
    if (c.kind == 0)
        return;
    e.setAttribute ("rtail", static_cast<int> (c.kind));
    e.setAttribute ("rtailA", static_cast<int> (c.a));
    e.setAttribute ("rtailN", static_cast<int> (c.n));
    e.setAttribute ("rtailK", static_cast<int> (c.k));
    if (rfrom != 2)
        e.setAttribute ("rfrom", rfrom);
}

void readTail (const juce::XmlElement& e, engine::condition::Condition& c, std::uint8_t& rfrom)
{
    c = engine::condition::Condition {};
    rfrom = 2;
    const int kind = e.getIntAttribute ("rtail", -1);
    if (kind < 1 || kind > 16)
        return;
    c.kind = static_cast<std::uint8_t> (kind);
    c.a = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("rtailA", 50), 1, 99));
    const int n = std::clamp (e.getIntAttribute ("rtailN", 4), 2, 16);
    c.n = static_cast<std::uint8_t> (n);
    const int k = e.getIntAttribute ("rtailK", n);
    c.k = static_cast<std::uint8_t> (k <= 0 ? 1 : std::min (k, n));
    rfrom = static_cast<std::uint8_t> (std::clamp (e.getIntAttribute ("rfrom", 2), 2, 32));
}

engine::condition::Condition tailOf (const Pass& p)
{
    return { p.rtail[0], p.rtail[1], p.rtail[2], p.rtail[3] };
}

juce::String entryName (std::uint8_t entry)
{
    if (entry == 0)
        return "-";
    return juce::String (entry > 9 ? 1 : static_cast<int> (entry));
}

int effectiveLength (std::uint8_t count)
{
    return count == 0 ? 1 : std::min (static_cast<int> (count), 8);
}

juce::String stagePairs (const float* values)
{
    juce::StringArray parts;
    for (int j = 0; j < kStageParams; ++j)
        if (! std::isnan (values[j]))
            parts.add (juce::String (j) + ":" + fixedText (values[j], 6));
    return parts.joinIntoString (",");
}

const char* const kCycleAttributes[] = { "notes", "order", "adv", "roll", "rtail", "rtailA", "rtailN", "rtailK", "rfrom" };
} // namespace

void Processor::writeStepCycle (juce::XmlElement& e, const engine::Step& step, const StepNoteStage* noteStage)
{
    const auto& cycle = step.cycle;
    writeTail (e, step.rtail, step.rfrom);

    int last = -1;
    for (int k = 0; k < 8; ++k)
        if (! cycle.passes[static_cast<std::size_t> (k)].empty())
            last = k;
    if (last >= 0)
    {
        juce::StringArray notes;
        notes.add (juce::String (static_cast<int> (step.pitch)));
        for (int k = 0; k <= last; ++k)
        {
            const auto& p = cycle.passes[static_cast<std::size_t> (k)];
            notes.add (p.empty() ? juce::String() : (p.note == engine::notecycle::kStepNote ? juce::String ("=") : juce::String (static_cast<int> (p.note))));
        }
        e.setAttribute ("notes", notes.joinIntoString (","));
    }

    if ((cycle.count != 0 && cycle.count != 1) || cycle.order[0] != 1)
    {
        juce::StringArray order;
        for (int i = 0; i < effectiveLength (cycle.count); ++i)
            order.add (entryName (cycle.order[static_cast<std::size_t> (i)]));
        e.setAttribute ("order", order.joinIntoString (","));
    }
    if (cycle.adv != 0)
        e.setAttribute ("adv", "hit");
    if (cycle.roll != 0)
        e.setAttribute ("roll", "walk");

    for (int k = 0; k < 8; ++k)
    {
        const auto& p = cycle.passes[static_cast<std::size_t> (k)];
        if (p.empty())
            continue;
        const auto stage = noteStage != nullptr ? stagePairs ((*noteStage)[k]) : juce::String();
        const bool locked = std::any_of (p.locks.begin(), p.locks.end(), [] (std::int16_t v) { return v >= 0; });
        if (p.flags == 0 && ! locked && stage.isEmpty())
            continue;
        auto* v = e.createNewChildElement ("v");
        v->setAttribute ("slot", k + 2);
        for (const auto& f : kOwnFields)
            if ((p.flags & f.bit) != 0)
                v->setAttribute (f.name, fieldOf (p, f.bit));
        if ((p.flags & Field::ratchetTail) != 0)
        {
            if (p.rtail[0] == 0)
                v->setAttribute ("rtail", "0");
            else
                writeTail (*v, tailOf (p), p.rfrom);
        }
        if ((p.flags & Field::chord) != 0)
        {
            juce::StringArray chord;
            for (auto offset : p.chord)
                if (offset != 0)
                    chord.add (juce::String (static_cast<int> (offset)));
            v->setAttribute ("chord", chord.joinIntoString (","));
        }
        if (locked)
            v->setAttribute ("locks", lockText (p.locks.data()));
        if (stage.isNotEmpty())
            v->setAttribute ("stageLocks", stage);
    }
}

void Processor::readStepCycle (const juce::XmlElement& e, engine::Step& step, StepNoteStage* noteStage)
{
    auto& cycle = step.cycle;
    cycle = engine::notecycle::Cycle {};
    if (noteStage != nullptr)
        for (auto& row : *noteStage)
            std::fill (std::begin (row), std::end (row), std::nanf (""));
    readTail (e, step.rtail, step.rfrom);

    if (e.hasAttribute ("notes"))
    {
        const auto items = juce::StringArray::fromTokens (e.getStringAttribute ("notes"), ",", "");
        for (int k = 1; k <= std::min (items.size() - 1, 8); ++k)
        {
            const auto item = items[k].trim();
            auto& p = cycle.passes[static_cast<std::size_t> (k - 1)];
            if (item == "=")
                p.note = engine::notecycle::kStepNote;
            else if (item.isNotEmpty())
                p.note = static_cast<std::int8_t> (std::clamp (item.getIntValue(), -24, 24));
        }
    }

    if (e.hasAttribute ("order"))
    {
        const auto items = juce::StringArray::fromTokens (e.getStringAttribute ("order"), ",", "");
        if (items.isEmpty())
            cycle.order[0] = 1;
        else
        {
            const int n = std::min (items.size(), 8);
            for (int i = 0; i < n; ++i)
            {
                const auto item = items[i].trim();
                const int value = item.getIntValue();
                cycle.order[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (item == "-" || value < 1 || value > 9 ? 0 : value);
            }
            cycle.count = static_cast<std::uint8_t> (n);
        }
    }
    cycle.adv = e.getStringAttribute ("adv") == "hit" ? 1 : 0;
    cycle.roll = e.getStringAttribute ("roll") == "walk" ? 1 : 0;

    for (auto* v : e.getChildWithTagNameIterator ("v"))
    {
        const int slot = v->getIntAttribute ("slot", 0);
        if (slot < 2 || slot > 9)
            continue;
        auto& p = cycle.passes[static_cast<std::size_t> (slot - 2)];
        if (p.empty())
        {
            p = Pass {};
            p.note = static_cast<std::int8_t> (std::clamp (static_cast<int> (step.pitch), -24, 24));
        }
        for (const auto& f : kOwnFields)
            if (v->hasAttribute (f.name))
            {
                setField (p, f.bit, std::clamp (v->getIntAttribute (f.name, 0), f.lo, f.hi));
                p.flags = static_cast<std::uint16_t> (p.flags | f.bit);
            }
        if (v->hasAttribute ("rtail"))
        {
            engine::condition::Condition tail;
            readTail (*v, tail, p.rfrom);
            p.rtail = { tail.kind, tail.a, tail.n, tail.k };
            p.flags = static_cast<std::uint16_t> (p.flags | Field::ratchetTail);
        }
        if (v->hasAttribute ("chord"))
        {
            p.chord = {};
            std::size_t filled = 0;
            for (const auto& item : juce::StringArray::fromTokens (v->getStringAttribute ("chord"), ",", ""))
            {
                const int offset = item.getIntValue();
                if (offset == 0)
                    continue;
                if (filled >= 3)
                    break;
                p.chord[filled++] = static_cast<std::int8_t> (std::clamp (offset, -48, 48));
            }
            p.flags = static_cast<std::uint16_t> (p.flags | Field::chord);
        }
        if (v->hasAttribute ("locks"))
            readLockText (v->getStringAttribute ("locks"), p.locks.data());
        if (noteStage != nullptr && v->hasAttribute ("stageLocks"))
            for (const auto& item : juce::StringArray::fromTokens (v->getStringAttribute ("stageLocks"), ",", ""))
            {
                const int colon = item.indexOfChar (':');
                if (colon < 1)
                    continue;
                const int j = item.substring (0, colon).getIntValue();
                if (j >= 0 && j < kStageParams)
                    (*noteStage)[slot - 2][j] = item.substring (colon + 1).getFloatValue();
            }
    }
}

void Processor::carryStepCycle (const juce::XmlElement& from, juce::XmlElement& to)
{
    std::array<juce::String, 8> kept;
    for (auto* v : to.getChildWithTagNameIterator ("v"))
    {
        const int slot = v->getIntAttribute ("slot", 0);
        if (slot >= 2 && slot <= 9)
            kept[static_cast<std::size_t> (slot - 2)] = v->getStringAttribute ("stageLocks");
    }
    to.deleteAllChildElementsWithTagName ("v");

    for (const char* name : kCycleAttributes)
    {
        to.removeAttribute (name);
        if (from.hasAttribute (name))
            to.setAttribute (name, from.getStringAttribute (name));
    }
    for (auto* v : from.getChildWithTagNameIterator ("v"))
        to.addChildElement (new juce::XmlElement (*v));

    for (int slot = 2; slot <= 9; ++slot)
    {
        const auto& stage = kept[static_cast<std::size_t> (slot - 2)];
        if (stage.isEmpty())
            continue;
        juce::XmlElement* target = nullptr;
        for (auto* v : to.getChildWithTagNameIterator ("v"))
            if (v->getStringAttribute ("slot") == juce::String (slot))
            {
                target = v;
                break;
            }
        if (target == nullptr)
        {
            target = to.createNewChildElement ("v");
            target->setAttribute ("slot", slot);
        }
        target->setAttribute ("stageLocks", stage);
    }
}
