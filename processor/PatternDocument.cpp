// The graph state of a pattern document: "steps" with the eight tracks and
// their steps, "evolution", "relations", "xpose", "prepared" and "movement".
// The writer leaves out what holds its default; the reader takes the default
// for anything absent and holds every value to its range.

#include "processor/MovementXml.h"
#include "processor/PatternText.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <cmath>

namespace
{
using Graph = Processor::Graph;
constexpr std::uint64_t kDefaultHoldSeed = 210833408;
static_assert (sizeof (Processor::StepNoteStage) == sizeof (float) * 8 * Graph::kStageParams);

int attrInt (const juce::XmlElement& e, const char* name, int fallback, int lo, int hi)
{
    return std::clamp (e.getIntAttribute (name, fallback), lo, hi);
}

float attrReal (const juce::XmlElement& e, const char* name, double fallback, float lo, float hi)
{
    return std::clamp (static_cast<float> (e.getDoubleAttribute (name, fallback)), lo, hi);
}

// A signed 64-bit decimal; absent gives the fallback.
std::uint64_t attrInt64 (const juce::XmlElement& e, const char* name, std::uint64_t fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    return static_cast<std::uint64_t> (e.getStringAttribute (name).getLargeIntValue());
}

juce::String int64Text (std::uint64_t v) { return juce::String (static_cast<juce::int64> (v)); }

bool anyLock (const std::int16_t* locks, unsigned n)
{
    return std::any_of (locks, locks + n, [] (std::int16_t v) { return v >= 0; });
}

juce::String joined (const std::int8_t* values, int n, bool skipZeros)
{
    juce::StringArray parts;
    for (int i = 0; i < n; ++i)
        if (! skipZeros || values[i] != 0)
            parts.add (juce::String (static_cast<int> (values[i])));
    return parts.joinIntoString (",");
}

void writeCondition (juce::XmlElement& e, const engine::condition::Condition& c)
{
    if (c.kind == 0)
        return;
    e.setAttribute ("cond", static_cast<int> (c.kind));
    e.setAttribute ("condA", static_cast<int> (c.a));
    e.setAttribute ("condN", static_cast<int> (c.n));
    e.setAttribute ("condK", static_cast<int> (c.k));
}

engine::condition::Condition readCondition (const juce::XmlElement& e)
{
    engine::condition::Condition c;
    const int kind = e.getIntAttribute ("cond", -1);
    if (kind < 1 || kind > 16)
        return c;
    c.kind = static_cast<std::uint8_t> (kind);
    c.a = static_cast<std::uint8_t> (attrInt (e, "condA", 50, 1, 99));
    const int n = attrInt (e, "condN", 4, 2, 16);
    c.n = static_cast<std::uint8_t> (n);
    const int k = e.getIntAttribute ("condK", n);
    c.k = static_cast<std::uint8_t> (k <= 0 ? 1 : std::min (k, n));
    return c;
}

// Step stage locks on the finish numbers 128..135 of a document written before
// version 6 are not taken. The state upgrade moves every old finish lock to the
// front panel on its way to version 10, so a document it carried that far holds
// the moved locks on those numbers, and they stay. The contents' version is
// "migratedFrom" when an upgrade left it.
bool dropsOldFinishLocks (const juce::XmlElement& root)
{
    constexpr int kFinishLocksMovedAt = 10;
    if (root.hasAttribute ("migratedFrom"))
        return root.getIntAttribute ("migratedFrom") < 6 && root.getIntAttribute ("version", 0) < kFinishLocksMovedAt;
    return root.getIntAttribute ("version", 0) < 6;
}

void readStageLocks (const juce::String& text, Graph::LockRecord* locks, bool dropOldFinish)
{
    for (unsigned j = 0; j < Graph::kStageParams; ++j)
        locks[j] = Graph::LockRecord {};
    if (text.isEmpty())
        return;
    for (const auto& part : juce::StringArray::fromTokens (text, ",", ""))
    {
        const int colon = part.indexOfChar (':');
        if (colon < 1)
            continue;
        const int j = part.substring (0, colon).getIntValue();
        if (j < 0 || j > 506)
            continue;
        if (j >= 128 && j <= 135 && dropOldFinish)
            continue;
        locks[j].on = 1;
        locks[j].value = part.substring (colon + 1).getFloatValue();
    }
}

void readStep (const juce::XmlElement& e, engine::Step& step, Graph& g, int t, int index, bool dropOldFinish)
{
    step.trig = e.getIntAttribute ("trig", 0) != 0 ? 1 : 0;
    step.velocity = static_cast<std::uint8_t> (attrInt (e, "velocity", 100, 0, 127));
    step.micro = static_cast<std::int8_t> (attrInt (e, "micro", 0, -64, 63));
    step.pitch = static_cast<std::int8_t> (attrInt (e, "pitch", 0, -127, 127));

    step.chord = {};
    int filled = 0;
    for (const auto& part : juce::StringArray::fromTokens (e.getStringAttribute ("chord"), ",", ""))
    {
        const int v = part.getIntValue();
        if (v == 0)
            continue;
        if (filled >= 3)
            break;
        step.chord[static_cast<std::size_t> (filled++)] = static_cast<std::int8_t> (std::clamp (v, -48, 48));
    }

    step.accent = static_cast<std::uint8_t> (attrInt (e, "accent", 0, 0, 127));
    step.slide = static_cast<std::uint8_t> (attrInt (e, "slide", 0, 0, 127));
    const int len = e.getIntAttribute ("len", -1);
    step.len = len < 0 ? std::uint8_t { 0xFF } : static_cast<std::uint8_t> (std::min (len, 20));
    const int arp = e.getIntAttribute ("arp", -1);
    step.arp = static_cast<std::int8_t> (arp < 0 ? -1 : (arp == 0 ? 0 : 1));

    step.arpl.fill (-1);
    if (e.hasAttribute ("arpl"))
    {
        const auto parts = juce::StringArray::fromTokens (e.getStringAttribute ("arpl"), ",", "");
        for (int i = 0; i < std::min (parts.size(), 8); ++i)
        {
            const int v = parts[i].getIntValue();
            step.arpl[static_cast<std::size_t> (i)] = static_cast<std::int8_t> (v < 0 ? -1 : std::min (v, 127));
        }
    }

    step.ratchet = static_cast<std::uint8_t> (attrInt (e, "ratchet", 1, 1, 32));
    step.rspace = static_cast<std::int8_t> (attrInt (e, "rspace", 0, -64, 63));
    step.rspan = static_cast<std::uint8_t> (attrInt (e, "rspan", 1, 1, 16));
    step.rfall = static_cast<std::uint8_t> (attrInt (e, "rfall", 0, 0, 127));
    step.rcurve = static_cast<std::uint8_t> (attrInt (e, "rcurve", 0, 0, 2));

    step.locks.fill (-1);
    step.cond = readCondition (e);
    readLockText (e.getStringAttribute ("locks"), step.locks.data());
    readStageLocks (e.getStringAttribute ("stageLocks"), g.stepStageSlots[t][index], dropOldFinish);

    Processor::StepNoteStage noteStage;
    Processor::readStepCycle (e, step, &noteStage);
    for (unsigned pass = 0; pass < 8; ++pass)
        std::copy_n (noteStage[pass], Graph::kStageParams, g.noteStageLocks[static_cast<unsigned> (index) * 8 + pass][t]);
}

void writeArp (juce::XmlElement& track, const engine::Track& t)
{
    const auto& a = t.arpSettings;
    auto* arp = track.createNewChildElement ("arp");
    arp->setAttribute ("on", a.on != 0 ? 1 : 0);
    arp->setAttribute ("latch", a.latch != 0 ? 1 : 0);
    arp->setAttribute ("rate", static_cast<int> (a.rate));
    arp->setAttribute ("octaves", static_cast<int> (a.octaves));
    arp->setAttribute ("path", static_cast<int> (a.path));
    arp->setAttribute ("stride", static_cast<int> (a.stride));
    arp->setAttribute ("gate", static_cast<double> (a.gate));
    arp->setAttribute ("accent", static_cast<double> (a.accent));
    arp->setAttribute ("feel", static_cast<double> (a.feel));
    arp->setAttribute ("rotate", static_cast<int> (a.rotate));
    arp->setAttribute ("density", static_cast<int> (t.density));
    juce::StringArray genes;
    for (unsigned k = 0; k < 24; ++k)
    {
        const auto& g = t.arpDna[k];
        genes.add (juce::String (static_cast<int> (g.velocity)) + ":" + juce::String (static_cast<int> (g.cycleMask)) + ":"
                   + fixedText (g.accentAmount, 4) + ":" + fixedText (g.timing, 4));
    }
    arp->setAttribute ("dna", genes.joinIntoString (","));
}

void readArp (const juce::XmlElement* arp, engine::Track& t)
{
    auto& a = t.arpSettings;
    if (arp == nullptr)
    {
        a = engine::Track::ArpSettings {};
        return;
    }
    a.on = arp->getIntAttribute ("on", 0) != 0 ? 1 : 0;
    a.latch = arp->getIntAttribute ("latch", 0) != 0 ? 1 : 0;
    a.rate = static_cast<std::uint8_t> (attrInt (*arp, "rate", 3, 0, 5));
    a.octaves = static_cast<std::uint8_t> (attrInt (*arp, "octaves", 1, 1, 4));
    a.path = static_cast<std::uint8_t> (attrInt (*arp, "path", 0, 0, 4));
    a.stride = static_cast<std::int8_t> (attrInt (*arp, "stride", 1, -8, 8));
    a.gate = attrReal (*arp, "gate", 0.5, 0.0f, 1.0f);
    a.accent = attrReal (*arp, "accent", 0.3, 0.0f, 1.0f);
    a.feel = attrReal (*arp, "feel", 0.0, -1.0f, 1.0f);
    a.rotate = static_cast<std::uint8_t> (attrInt (*arp, "rotate", 0, 0, 255));
    t.density = static_cast<std::uint8_t> (attrInt (*arp, "density", 65, 10, 100));
    const auto tokens = juce::StringArray::fromTokens (arp->getStringAttribute ("dna"), ",", "");
    for (int k = 0; k < std::min (tokens.size(), 24); ++k)
    {
        const auto fields = juce::StringArray::fromTokens (tokens[k], ":", "");
        if (fields.size() < 4)
            continue;
        auto& g = t.arpDna[k];
        g.velocity = static_cast<std::uint8_t> (std::clamp (fields[0].getIntValue(), 1, 100));
        g.cycleMask = static_cast<std::uint16_t> (std::clamp (fields[1].getIntValue(), 0, 65535));
        g.accentAmount = std::clamp (fields[2].getFloatValue(), -1.0f, 1.0f);
        g.timing = std::clamp (fields[3].getFloatValue(), -1.0f, 1.0f);
    }
}

void writeNote (juce::XmlElement& track, const engine::Track& t)
{
    const auto& n = t.noteDefaults;
    const auto micro = static_cast<std::int8_t> (n.micro);
    const auto pitch = static_cast<std::int8_t> (n.pitch);
    if (n.length == 6 && n.arp == 0 && n.velocity == 100 && micro == 0 && n.accent == 0 && n.slide == 0 && pitch == 0)
        return;
    auto* note = track.createNewChildElement ("note");
    note->setAttribute ("length", static_cast<int> (n.length));
    note->setAttribute ("arp", static_cast<int> (n.arp));
    note->setAttribute ("velocity", static_cast<int> (n.velocity));
    note->setAttribute ("micro", static_cast<int> (micro));
    note->setAttribute ("accent", static_cast<int> (n.accent));
    note->setAttribute ("slide", static_cast<int> (n.slide));
    note->setAttribute ("pitch", static_cast<int> (pitch));
}

void readNote (const juce::XmlElement* note, engine::Track& t)
{
    auto& n = t.noteDefaults;
    n = engine::Track::NoteDefaults {};
    if (note == nullptr)
        return;
    n.length = static_cast<std::uint8_t> (attrInt (*note, "length", 6, 0, 20));
    n.arp = static_cast<std::uint8_t> (attrInt (*note, "arp", 0, 0, 1));
    n.velocity = static_cast<std::uint8_t> (attrInt (*note, "velocity", 100, 1, 127));
    n.micro = static_cast<std::uint8_t> (static_cast<std::int8_t> (attrInt (*note, "micro", 0, -64, 63)));
    n.accent = static_cast<std::uint8_t> (attrInt (*note, "accent", 0, 0, 127));
    n.slide = static_cast<std::uint8_t> (attrInt (*note, "slide", 0, 0, 127));
    n.pitch = static_cast<std::uint8_t> (static_cast<std::int8_t> (attrInt (*note, "pitch", 0, -127, 127)));
}

void writeDormant (juce::XmlElement& track, const Graph& g, unsigned t)
{
    if (g.dormantMachines[t] == 0)
        return;
    auto* dormant = track.createNewChildElement ("dormant");
    dormant->setAttribute ("machine", static_cast<int> (g.dormantMachines[t]));
    for (unsigned s = 0; s < Graph::kSteps; ++s)
    {
        bool any = anyLock (g.stepLocks[t][s], Graph::kWide);
        for (unsigned k = 0; k < 8 && ! any; ++k)
            any = anyLock (g.voiceLocks[t][s][k], Graph::kWide);
        if (! any)
            continue;
        auto* step = dormant->createNewChildElement ("s");
        step->setAttribute ("i", static_cast<int> (s));
        step->setAttribute ("locks", lockText (g.stepLocks[t][s]));
        for (unsigned k = 0; k < 8; ++k)
            if (anyLock (g.voiceLocks[t][s][k], Graph::kWide))
            {
                auto* v = step->createNewChildElement ("v");
                v->setAttribute ("slot", static_cast<int> (k + 2));
                v->setAttribute ("locks", lockText (g.voiceLocks[t][s][k]));
            }
    }
}

void readDormant (const juce::XmlElement* dormant, Graph& g, unsigned t)
{
    g.dormantMachines[t] = 0;
    for (unsigned s = 0; s < Graph::kSteps; ++s)
    {
        std::fill_n (g.stepLocks[t][s], Graph::kWide, std::int16_t { -1 });
        for (unsigned k = 0; k < 8; ++k)
            std::fill_n (g.voiceLocks[t][s][k], Graph::kWide, std::int16_t { -1 });
    }
    if (dormant == nullptr)
        return;
    g.dormantMachines[t] = static_cast<std::uint16_t> (std::clamp (dormant->getIntAttribute ("machine", 0), 0, 65535));
    for (auto* s : dormant->getChildWithTagNameIterator ("s"))
    {
        const int i = s->getIntAttribute ("i", -1);
        if (i < 0 || i > 15)
            continue;
        readLockText (s->getStringAttribute ("locks"), g.stepLocks[t][i]);
        for (auto* v : s->getChildWithTagNameIterator ("v"))
        {
            const int slot = v->getIntAttribute ("slot", -1);
            if (slot >= 2 && slot <= 9)
                readLockText (v->getStringAttribute ("locks"), g.voiceLocks[t][i][slot - 2]);
        }
    }
}

void writeRelations (juce::XmlElement& root, const engine::Sequencer& seq)
{
    const auto& r = seq.relations;
    auto hasNext = [&r] (unsigned t) { return r.next[t] >= 0 && r.next[t] <= 7; };
    bool any = false;
    for (unsigned t = 0; t < 8; ++t)
        any = any || hasNext (t) || seq.chokeMask[t] != 0;
    if (! any)
        return;
    auto* relations = root.createNewChildElement ("relations");
    for (unsigned t = 0; t < 8; ++t)
    {
        bool isNext = false;
        for (unsigned o = 0; o < 8; ++o)
            isNext = isNext || (hasNext (o) && static_cast<unsigned> (r.next[o]) == t);
        if (! hasNext (t) && ! isNext && seq.chokeMask[t] == 0)
            continue;
        auto* e = relations->createNewChildElement ("t");
        e->setAttribute ("i", static_cast<int> (t));
        e->setAttribute ("next", hasNext (t) ? static_cast<int> (r.next[t]) : -1);
        e->setAttribute ("bars", std::clamp (static_cast<int> (r.bars[t]), 1, 8));
        if (r.unlinked[t] != 0)
            e->setAttribute ("unlinked", 1);
        if (seq.chokeMask[t] != 0)
            e->setAttribute ("chokes", static_cast<int> (seq.chokeMask[t]));
    }
}

void readRelations (const juce::XmlElement* relations, engine::Sequencer& seq)
{
    auto& r = seq.relations;
    r = engine::relations::Relations {};
    seq.chokeMask.fill (0);
    if (relations == nullptr)
        return;
    for (auto* e : relations->getChildWithTagNameIterator ("t"))
    {
        const int i = e->getIntAttribute ("i", -1);
        if (i < 0 || i > 7)
            continue;
        const int next = e->getIntAttribute ("next", -1);
        const bool taken = std::find (r.next.begin(), r.next.end(), static_cast<std::int8_t> (next)) != r.next.end();
        if (next >= 0 && next <= 7 && next != i && ! taken)
            r.next[static_cast<std::size_t> (i)] = static_cast<std::int8_t> (next);
        r.bars[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (attrInt (*e, "bars", 1, 1, 8));
        r.unlinked[static_cast<std::size_t> (i)] = e->getIntAttribute ("unlinked", 0) != 0 ? 1 : 0;
        seq.chokeMask[static_cast<std::size_t> (i)] =
            static_cast<std::uint8_t> (e->getIntAttribute ("chokes", 0) & ~(1 << i) & 0xff);
    }
    // A chain that comes back to where it began is cut at the track that starts it.
    for (unsigned t = 0; t < 8; ++t)
    {
        int at = r.next[t];
        for (int hops = 1; hops < 8 && at >= 0 && at <= 7; ++hops)
            at = r.next[static_cast<std::size_t> (at)];
        if (at >= 0 && at <= 7)
            r.next[t] = -1;
    }
}

void writeXpose (juce::XmlElement& root, const engine::Sequencer& seq)
{
    juce::XmlElement* xpose = nullptr;
    for (unsigned t = 0; t < 8; ++t)
    {
        const auto& bars = seq.xposeBars[t];
        const bool offsets = std::any_of (bars.begin(), bars.end(), [] (std::int8_t v) { return v != 0; });
        if (! offsets && seq.xposeMode[t] == 0)
            continue;
        if (xpose == nullptr)
            xpose = root.createNewChildElement ("xpose");
        auto* e = xpose->createNewChildElement ("t");
        e->setAttribute ("i", static_cast<int> (t));
        if (offsets)
            e->setAttribute ("bars", joined (bars.data(), 8, false));
        e->setAttribute ("mode", static_cast<int> (seq.xposeMode[t]));
        e->setAttribute ("glide", static_cast<int> (seq.xposeGlide[t]));
    }
}

void readXpose (const juce::XmlElement* xpose, engine::Sequencer& seq)
{
    for (unsigned t = 0; t < 8; ++t)
    {
        seq.xposeBars[t].fill (0);
        seq.xposeMode[t] = 0;
        seq.xposeGlide[t] = 1;
    }
    if (xpose == nullptr)
        return;
    for (auto* e : xpose->getChildWithTagNameIterator ("t"))
    {
        const int i = e->getIntAttribute ("i", -1);
        if (i < 0 || i > 7)
            continue;
        seq.xposeMode[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (attrInt (*e, "mode", 0, 0, 2));
        seq.xposeGlide[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (attrInt (*e, "glide", 1, 0, 5));
        const auto parts = juce::StringArray::fromTokens (e->getStringAttribute ("bars"), ",", "");
        for (int b = 0; b < std::min (parts.size(), 8); ++b)
            seq.xposeBars[static_cast<std::size_t> (i)][static_cast<std::size_t> (b)] =
                static_cast<std::int8_t> (std::clamp (parts[b].getIntValue(), -24, 24));
    }
}

void writePrepared (juce::XmlElement& root, const engine::prepared::Store& store)
{
    auto* prepared = root.createNewChildElement ("prepared");
    for (unsigned t = 0; t < 8; ++t)
        if (store.on[t] == 0 || store.spread[t] != 0)
        {
            auto* e = prepared->createNewChildElement ("t");
            e->setAttribute ("track", static_cast<int> (t));
            e->setAttribute ("on", store.on[t] != 0 ? 1 : 0);
            e->setAttribute ("spread", static_cast<int> (store.spread[t]));
        }
    for (unsigned t = 0; t < 8; ++t)
        for (unsigned key = 0; key < 128; ++key)
        {
            const auto& k = store.keys[t][key];
            if (! k.holdsSomething())
                continue;
            auto* e = prepared->createNewChildElement ("n");
            e->setAttribute ("track", static_cast<int> (t));
            e->setAttribute ("note", static_cast<int> (key));
            e->setAttribute ("locks", lockText (k.locks.data()));
            if (k.ratchet >= 2)
            {
                e->setAttribute ("ratchet", static_cast<int> (k.ratchet));
                e->setAttribute ("rspace", static_cast<int> (k.rspace));
                if (k.rspan >= 2)
                    e->setAttribute ("rspan", static_cast<int> (k.rspan));
                e->setAttribute ("rfall", static_cast<int> (k.rfall));
                e->setAttribute ("rcurve", static_cast<int> (k.rcurve));
            }
        }
}

void resetPrepared (engine::prepared::Store& store)
{
    for (auto& track : store.keys)
        for (auto& k : track)
            k = engine::prepared::PreparedKey {};
    store.on.fill (1);
    store.spread.fill (0);
    store.recount();
}

void readPrepared (const juce::XmlElement* prepared, engine::prepared::Store& store)
{
    if (prepared == nullptr)
        return;
    for (auto* e : prepared->getChildWithTagNameIterator ("t"))
    {
        const int t = e->getIntAttribute ("track", -1);
        if (t < 0 || t > 7)
            continue;
        store.on[static_cast<std::size_t> (t)] = e->getIntAttribute ("on", 1) != 0 ? 1 : 0;
        store.spread[static_cast<std::size_t> (t)] = static_cast<std::uint8_t> (attrInt (*e, "spread", 0, 0, 12));
    }
    for (auto* e : prepared->getChildWithTagNameIterator ("n"))
    {
        const int t = e->getIntAttribute ("track", -1);
        const int note = e->getIntAttribute ("note", -1);
        if (t < 0 || t > 7 || note < 0 || note > 127)
            continue;
        auto& k = store.keyForWrite (static_cast<unsigned> (t), note);
        readLockText (e->getStringAttribute ("locks"), k.locks.data());
        const int ratchet = e->getIntAttribute ("ratchet", 1);
        if (ratchet > 1)
        {
            k.ratchet = static_cast<std::uint8_t> (std::clamp (ratchet, 1, 32));
            k.rspan = static_cast<std::uint8_t> (attrInt (*e, "rspan", 1, 1, 16));
            k.rspace = static_cast<std::int8_t> (attrInt (*e, "rspace", 0, -64, 63));
            k.rfall = static_cast<std::uint8_t> (attrInt (*e, "rfall", 0, 0, 127));
            k.rcurve = static_cast<std::uint8_t> (attrInt (*e, "rcurve", 0, 0, 2));
        }
        store.recount();
    }
}

// A track plays evolved steps while the pattern evolves and the track takes part.
bool evolving (const Graph& g, unsigned t)
{
    return g.evolution.evolve > 0.0f && g.evolution.depth[t] > 0.0f;
}

void writeLive (juce::XmlElement& track, const Graph& g, unsigned t)
{
    const auto& pattern = g.evolutionPatterns[t];
    if (! evolving (g, t) || ! pattern.diverged())
        return;
    auto* live = track.createNewChildElement ("live");
    for (unsigned s = 0; s < 16; ++s)
    {
        const auto& step = pattern.live[s];
        if (step.trig == 0)
            continue;
        auto* l = live->createNewChildElement ("l");
        l->setAttribute ("index", static_cast<int> (s));
        l->setAttribute ("velocity", static_cast<int> (step.velocity));
        l->setAttribute ("micro", static_cast<int> (step.micro));
        l->setAttribute ("pitch", static_cast<int> (step.pitch));
        l->setAttribute ("ratchet", static_cast<int> (step.ratchet));
        l->setAttribute ("chord", joined (step.chord.data(), 3, false));
        if (anyLock (step.locks.data(), 328))
            l->setAttribute ("locks", lockText (step.locks.data()));
        writeCondition (*l, step.cond);
        const auto& lineage = pattern.lineage[s];
        l->setAttribute ("dna", static_cast<int> (lineage.dna));
        l->setAttribute ("gen", static_cast<int> (lineage.gen));
        l->setAttribute ("origin", static_cast<int> (lineage.origin));
        Processor::writeStepCycle (*l, step, nullptr);
    }
}

engine::Step readLiveStep (const juce::XmlElement& l)
{
    engine::Step step;
    step.trig = 1;
    step.velocity = static_cast<std::uint8_t> (attrInt (l, "velocity", 100, 1, 127));
    step.micro = static_cast<std::int8_t> (attrInt (l, "micro", 0, -64, 63));
    step.pitch = static_cast<std::int8_t> (attrInt (l, "pitch", 0, -127, 127));
    step.ratchet = static_cast<std::uint8_t> (attrInt (l, "ratchet", 1, 1, 32));
    const auto parts = juce::StringArray::fromTokens (l.getStringAttribute ("chord"), ",", "");
    for (int i = 0; i < std::min (parts.size(), 3); ++i)
        step.chord[static_cast<std::size_t> (i)] = static_cast<std::int8_t> (std::clamp (parts[i].getIntValue(), -48, 48));
    step.cond = readCondition (l);
    readLockText (l.getStringAttribute ("locks"), step.locks.data());
    Processor::readStepCycle (l, step, nullptr);
    return step;
}

// The evolved steps of every track element, after the settings are known.
void readLive (const juce::XmlElement& root, Graph& g)
{
    auto* steps = root.getChildByName ("steps");
    if (steps == nullptr)
        return;
    for (auto* e : steps->getChildWithTagNameIterator ("track"))
    {
        const int t = e->getIntAttribute ("index", -1);
        if (t < 0 || t > 7)
            continue;
        auto& pattern = g.evolutionPatterns[static_cast<std::size_t> (t)];
        const auto& track = g.shell.tracks[static_cast<std::size_t> (t)];
        for (unsigned s = 0; s < 16; ++s)
            pattern.dna[s] = track.steps[s];
        const auto* live = e->getChildByName ("live");
        if (live != nullptr && evolving (g, static_cast<unsigned> (t)))
        {
            engine::evolution::Pattern::Steps evolved = pattern.dna;
            engine::evolution::Pattern::Lineages lineage {};
            for (auto& step : evolved)
                step.trig = 0;
            for (auto& record : lineage)
            {
                record.dna = 1;
                record.gen = 0;
                record.origin = -1;
            }
            for (auto* l : live->getChildWithTagNameIterator ("l"))
            {
                const int i = l->getIntAttribute ("index", -1);
                if (i < 0 || i > 15)
                    continue;
                evolved[static_cast<std::size_t> (i)] = readLiveStep (*l);
                auto& record = lineage[static_cast<std::size_t> (i)];
                record.dna = l->getIntAttribute ("dna", 1) != 0 ? 1 : 0;
                record.gen = static_cast<std::uint8_t> (attrInt (*l, "gen", 0, 0, 255));
                record.origin = static_cast<std::int8_t> (attrInt (*l, "origin", i, -1, 15));
            }
            pattern.restoreLive (evolved, lineage);
        }
        else if (pattern.diverged())
            pattern.revert();
    }
}

void readEvolution (const juce::XmlElement& root, Graph& g, const std::array<const juce::XmlElement*, 8>& evolves)
{
    auto& s = g.evolution;
    s = engine::evolution::GlobalState {};
    if (auto* e = root.getChildByName ("evolution"))
    {
        s.evolve = attrReal (*e, "evolve", s.evolve, 0.0f, 1.0f);
        s.density = attrReal (*e, "density", s.density, -1.0f, 1.0f);
        s.mutate = attrReal (*e, "mutate", s.mutate, 0.0f, 1.0f);
        s.pitch = attrReal (*e, "pitch", s.pitch, 0.0f, 1.0f);
        s.timing = attrReal (*e, "timing", s.timing, 0.0f, 1.0f);
        s.feel = attrReal (*e, "feel", s.feel, -1.0f, 1.0f);
        s.relate = attrReal (*e, "relate", s.relate, -1.0f, 1.0f);
        s.every = static_cast<decltype (s.every)> (attrInt (*e, "every", static_cast<int> (s.every), 0, 3));
        auto list = [e] (const char* name, std::array<float, 8>& values) {
            const auto parts = juce::StringArray::fromTokens (e->getStringAttribute (name), ",", "");
            for (int t = 0; t < std::min (parts.size(), 8); ++t)
                values[static_cast<std::size_t> (t)] = std::clamp (parts[t].getFloatValue(), 0.0f, 1.0f);
        };
        list ("depth", s.depth);
        list ("pitchTrack", s.pitchTrack);
        return;
    }
    // Older documents kept a mutate amount and its companions per track.
    float largest = 0.0f;
    for (auto* e : evolves)
        if (e != nullptr)
            largest = std::max (largest, static_cast<float> (e->getDoubleAttribute ("mutate", 0.0)));
    if (largest <= 0.0f)
        return;
    s.evolve = 1.0f;
    s.mutate = largest;
    s.pitch = s.timing = s.feel = s.relate = s.density = 0.0f;
    int contributing = 0;
    int every = 3;
    float density = 0, feel = 0, relate = 0;
    for (unsigned t = 0; t < 8; ++t)
    {
        const auto* e = evolves[t];
        const float mutate = e != nullptr ? static_cast<float> (e->getDoubleAttribute ("mutate", 0.0)) : 0.0f;
        s.depth[t] = e != nullptr ? mutate / largest : 0.0f;
        if (e == nullptr || mutate <= 0.0f)
            continue;
        ++contributing;
        density += static_cast<float> (e->getDoubleAttribute ("density", 0.0));
        feel += static_cast<float> (e->getDoubleAttribute ("feel", 0.0));
        relate += static_cast<float> (e->getDoubleAttribute ("relate", 0.0));
        s.pitch = std::max (s.pitch, static_cast<float> (e->getDoubleAttribute ("pitch", 0.0)));
        s.timing = std::max (s.timing, static_cast<float> (e->getDoubleAttribute ("timing", 0.0)));
        every = std::min (every, e->getIntAttribute ("every", 3));
    }
    if (contributing > 0)
    {
        s.density = density / static_cast<float> (contributing);
        s.feel = feel / static_cast<float> (contributing);
        s.relate = relate / static_cast<float> (contributing);
    }
    s.every = static_cast<decltype (s.every)> (std::clamp (every, 0, 3));
}
} // namespace

void Processor::writeStep (juce::XmlElement& e, int index, const engine::Step& step, const Graph& g, int track)
{
    e.setAttribute ("index", index);
    e.setAttribute ("trig", step.trig != 0 ? 1 : 0);
    e.setAttribute ("velocity", static_cast<int> (step.velocity));
    e.setAttribute ("micro", static_cast<int> (step.micro));
    if (step.accent != 0)
        e.setAttribute ("accent", static_cast<int> (step.accent));
    if (step.slide != 0)
        e.setAttribute ("slide", static_cast<int> (step.slide));
    if ((step.len & 0x80) == 0)
        e.setAttribute ("len", static_cast<int> (step.len));
    if (step.arp >= 0)
        e.setAttribute ("arp", static_cast<int> (step.arp));
    if (std::any_of (step.arpl.begin(), step.arpl.end(), [] (std::int8_t v) { return v != -1; }))
        e.setAttribute ("arpl", joined (step.arpl.data(), 8, false));
    if (step.ratchet >= 2)
    {
        e.setAttribute ("ratchet", static_cast<int> (step.ratchet));
        if (step.rspace != 0)
            e.setAttribute ("rspace", static_cast<int> (step.rspace));
        if (step.rfall != 0)
            e.setAttribute ("rfall", static_cast<int> (step.rfall));
        if (step.rcurve != 0)
            e.setAttribute ("rcurve", static_cast<int> (step.rcurve));
        if (step.rspan >= 2)
            e.setAttribute ("rspan", static_cast<int> (step.rspan));
    }
    if (step.pitch != 0)
        e.setAttribute ("pitch", static_cast<int> (step.pitch));
    if (std::any_of (step.chord.begin(), step.chord.end(), [] (std::int8_t v) { return v != 0; }))
        e.setAttribute ("chord", joined (step.chord.data(), 3, true));
    if (anyLock (step.locks.data(), 328))
        e.setAttribute ("locks", lockText (step.locks.data()));
    if (track >= 0 && track < 8 && index >= 0 && index < 16)
    {
        juce::StringArray parts;
        const auto& locks = g.stepStageSlots[track][index];
        for (unsigned j = 0; j < Graph::kStageParams; ++j)
            if (locks[j].on != 0)
                parts.add (juce::String (static_cast<int> (j)) + ":" + fixedText (locks[j].value, 6));
        if (! parts.isEmpty())
            e.setAttribute ("stageLocks", parts.joinIntoString (","));
    }
    writeCondition (e, step.cond);

    if (track >= 0 && track < 8 && index >= 0 && index < 16)
    {
        StepNoteStage noteStage;
        for (unsigned pass = 0; pass < 8; ++pass)
            std::copy_n (g.noteStageLocks[static_cast<unsigned> (index) * 8 + pass][track], Graph::kStageParams, noteStage[pass]);
        writeStepCycle (e, step, &noteStage);
    }
    else
        writeStepCycle (e, step, nullptr);
}

void Processor::writeMachineMemory (const Graph& g, int track, juce::XmlElement& trackElement)
{
    if (track < 0 || track > 7)
        return;
    const auto& memory = g.machineMemory[static_cast<std::size_t> (track)];
    if (memory.empty())
        return;
    auto* e = trackElement.createNewChildElement ("memory");
    for (const auto& mem : memory)
        if (mem != nullptr)
            e->addChildElement (new juce::XmlElement (*mem));
}

void Processor::readMachineMemory (Graph& g, int track, const juce::XmlElement& trackElement)
{
    if (track < 0 || track > 7)
        return;
    auto& memory = g.machineMemory[static_cast<std::size_t> (track)];
    memory.clear();
    const auto* e = trackElement.getChildByName ("memory");
    if (e == nullptr)
        return;
    for (auto* mem : e->getChildWithTagNameIterator ("mem"))
    {
        if (memory.size() >= 12)
            break;
        const int machine = mem->getIntAttribute ("machine", 0);
        if (machine < 1 || machine > 65535)
            continue;
        const bool held = std::any_of (memory.begin(), memory.end(), [machine] (const auto& kept) {
            return kept->getIntAttribute ("machine", 0) == machine;
        });
        if (! held)
            memory.push_back (std::make_shared<const juce::XmlElement> (*mem));
    }
}

void Processor::writeGraphState (const Graph& g, juce::XmlElement& root) const
{
    const auto& seq = g.shell.sequencer;
    auto* steps = root.createNewChildElement ("steps");
    if (g.soloSet != 0)
        steps->setAttribute ("solo", static_cast<int> (g.soloSet));
    steps->setAttribute ("holdPercent", static_cast<int> (seq.chanceHold.percent));
    steps->setAttribute ("holdLength", static_cast<int> (seq.chanceHold.length));
    steps->setAttribute ("holdSeed", int64Text (seq.chanceHold.seed));
    steps->setAttribute ("patternId", int64Text (seq.patternId));

    for (unsigned t = 0; t < 8; ++t)
    {
        const auto& track = g.shell.tracks[t];
        auto* e = steps->createNewChildElement ("track");
        e->setAttribute ("index", static_cast<int> (t));
        e->setAttribute ("muted", track.muted != 0 ? 1 : 0);
        if (track.speed != 1)
            e->setAttribute ("speed", static_cast<int> (track.speed));
        if (track.length != 16)
            e->setAttribute ("length", static_cast<int> (track.length));
        if (track.transpose != 0)
            e->setAttribute ("transpose", static_cast<int> (track.transpose));
        if (track.start != 0)
            e->setAttribute ("start", static_cast<int> (track.start));
        if (track.start + track.length >= 17)
            e->setAttribute ("wraps", "1");
        // The engine keeps one conduct motion, which stands for the kept one too.
        if (track.motion != 0.0f)
            e->setAttribute ("motion", static_cast<double> (track.motion));
        if (track.fstart != 12 || track.flen != 4)
        {
            e->setAttribute ("fstart", static_cast<int> (track.fstart));
            e->setAttribute ("flen", static_cast<int> (track.flen));
        }
        if (track.rotate != 0)
            e->setAttribute ("rotate", static_cast<int> (track.rotate));
        if (track.reverse != 0)
            e->setAttribute ("reverse", "1");
        if (track.base != 60)
            e->setAttribute ("base", static_cast<int> (track.base));
        e->setAttribute ("pitch", track.pitch != 0 ? "tuned" : "speed");
        if (track.free != 0)
            e->setAttribute ("free", static_cast<int> (track.free));
        const auto midiOut = midiOutTrackText (g, static_cast<int> (t));
        if (midiOut.isNotEmpty())
            e->setAttribute ("midiOut", midiOut);

        writeDormant (*e, g, t);
        writeMachineMemory (g, static_cast<int> (t), *e);
        writeArp (*e, track);
        writeNote (*e, track);
        writeLive (*e, g, t);
        for (unsigned s = 0; s < 16; ++s)
            writeStep (*e->createNewChildElement ("step"), static_cast<int> (s), track.steps[s], g, static_cast<int> (t));
    }

    writeEvolutionXml (root, g.evolution);
    writeRelations (root, seq);
    writeXpose (root, seq);
    writePrepared (root, g.shell.prepared);
    std::uint16_t machines[8] {};
    for (unsigned t = 0; t < 8; ++t)
        machines[t] = g.shell.tracks[t].machineKind;
    qv::plugin::writeMovement (g.shell.movements, machines, *root.createNewChildElement ("movement"));
}

void Processor::readGraphState (Graph& g, const juce::XmlElement& root)
{
    auto& seq = g.shell.sequencer;
    const bool dropOldFinish = dropsOldFinishLocks (root);
    std::array<const juce::XmlElement*, 8> evolves {};

    if (auto* steps = root.getChildByName ("steps"))
    {
        seq.chanceHold.percent = static_cast<std::uint8_t> (attrInt (*steps, "holdPercent", 50, 1, 99));
        const int holdLength = steps->getIntAttribute ("holdLength", 2);
        seq.chanceHold.length = static_cast<std::uint8_t> (holdLength >= 0 && holdLength <= 3 ? holdLength : 2);
        seq.chanceHold.seed = attrInt64 (*steps, "holdSeed", kDefaultHoldSeed);
        seq.patternId = attrInt64 (*steps, "patternId", 0);
        g.soloSet = static_cast<std::uint8_t> (attrInt (*steps, "solo", 0, 0, 255));
        g.appliedSolo = g.soloSet;

        for (auto* e : steps->getChildWithTagNameIterator ("track"))
        {
            const int t = e->getIntAttribute ("index", -1);
            if (t < 0 || t > 7)
                continue;
            auto& track = g.shell.tracks[static_cast<std::size_t> (t)];
            const bool muted = e->getIntAttribute ("muted", 0) != 0;
            track.setMuted (muted);
            g.muteMask = static_cast<std::uint8_t> (muted ? (g.muteMask | (1u << t)) : (g.muteMask & ~(1u << t)));

            track.speed = static_cast<std::uint32_t> (attrInt (*e, "speed", 1, 0, 9));
            track.length = static_cast<std::uint32_t> (attrInt (*e, "length", 16, 1, 16));
            track.transpose = static_cast<std::int8_t> (attrInt (*e, "transpose", 0, -48, 48));
            track.start = static_cast<std::uint32_t> (attrInt (*e, "start", 0, 0, 15));
            if (! e->hasAttribute ("wraps") && track.start + track.length > 16)
                track.length = 16 - track.start;
            track.motion = attrReal (*e, "motion", 0.0, -1.0f, 1.0f);
            track.fstart = static_cast<std::uint8_t> (attrInt (*e, "fstart", 12, 0, 15));
            track.flen = static_cast<std::uint8_t> (attrInt (*e, "flen", 4, 1, 16));
            track.rotate = static_cast<std::int8_t> (attrInt (*e, "rotate", 0, -64, 64));
            track.reverse = e->getIntAttribute ("reverse", 0) != 0 ? 1 : 0;
            track.base = static_cast<std::uint8_t> (attrInt (*e, "base", 60, 0, 127));
            track.pitch = e->getStringAttribute ("pitch") == "tuned" ? 1 : 0;
            readMidiOutTrackText (g, t, e->getStringAttribute ("midiOut"));
            // Plug-in hosting is off: the hosted texts are not read, but a hosted
            // track still gets the MIDI sink it plays through.
            if (e->hasAttribute ("hosted") && g.midiSinks[static_cast<std::size_t> (t)] == nullptr)
                g.midiSinks[static_cast<std::size_t> (t)] = std::make_unique<engine::midiout::Sink>();
            track.free = static_cast<std::uint8_t> (attrInt (*e, "free", 0, 0, 100));

            readDormant (e->getChildByName ("dormant"), g, static_cast<unsigned> (t));
            readMachineMemory (g, t, *e);
            readArp (e->getChildByName ("arp"), track);
            readNote (e->getChildByName ("note"), track);
            if (auto* evolve = e->getChildByName ("evolve"))
                evolves[static_cast<std::size_t> (t)] = evolve;

            for (auto* s : e->getChildWithTagNameIterator ("step"))
            {
                const int index = s->getIntAttribute ("index", -1);
                if (index < 0 || index > 15)
                    continue;
                readStep (*s, track.steps[index], g, t, index, dropOldFinish);
            }
        }
    }

    for (auto& track : g.stageSlots)
        for (auto& lock : track)
            lock = Graph::LockRecord {};
    resetPrepared (g.shell.prepared);
    readEvolution (root, g, evolves);
    readLive (root, g);
    readRelations (root.getChildByName ("relations"), seq);
    readXpose (root.getChildByName ("xpose"), seq);
    readPrepared (root.getChildByName ("prepared"), g.shell.prepared);
    qv::plugin::readMovement (g.shell.movements, root.getChildByName ("movement"));
}

void Processor::writeEvolutionXml (juce::XmlElement& parent, const engine::evolution::GlobalState& s)
{
    auto* e = parent.createNewChildElement ("evolution");
    e->setAttribute ("version", 3);
    e->setAttribute ("evolve", static_cast<double> (s.evolve));
    e->setAttribute ("density", static_cast<double> (s.density));
    e->setAttribute ("mutate", static_cast<double> (s.mutate));
    e->setAttribute ("pitch", static_cast<double> (s.pitch));
    e->setAttribute ("timing", static_cast<double> (s.timing));
    e->setAttribute ("feel", static_cast<double> (s.feel));
    e->setAttribute ("every", static_cast<int> (s.every));
    e->setAttribute ("relate", static_cast<double> (s.relate));
    juce::StringArray depth, pitchTrack;
    for (unsigned t = 0; t < 8; ++t)
    {
        depth.add (fixedText (s.depth[t], 4));
        pitchTrack.add (fixedText (s.pitchTrack[t], 4));
    }
    e->setAttribute ("depth", depth.joinIntoString (","));
    e->setAttribute ("pitchTrack", pitchTrack.joinIntoString (","));
}

void Processor::freezeEvolution (juce::XmlElement& document)
{
    if (auto* old = document.getChildByName ("evolution"))
    {
        juce::XmlElement fresh ("holder");
        writeEvolutionXml (fresh, engine::evolution::GlobalState {});
        auto* made = fresh.getFirstChildElement();
        fresh.removeChildElement (made, false);
        document.replaceChildElement (old, made);
    }
    auto* steps = document.getChildByName ("steps");
    if (steps == nullptr)
        return;
    static const char* const carried[] = { "velocity", "micro", "pitch", "ratchet", "chord",
                                           "locks",    "cond",  "condA", "condN",   "condK" };
    for (auto* track : steps->getChildWithTagNameIterator ("track"))
    {
        if (auto* evolve = track->getChildByName ("evolve"))
            track->removeChildElement (evolve, true);
        auto* live = track->getChildByName ("live");
        if (live == nullptr)
            continue;
        for (auto* step : track->getChildWithTagNameIterator ("step"))
        {
            const int i = step->getIntAttribute ("index", -1);
            const juce::XmlElement* match = nullptr;
            for (auto* l : live->getChildWithTagNameIterator ("l"))
                if (l->getIntAttribute ("index", -2) == i)
                    match = l;
            step->setAttribute ("trig", match != nullptr ? 1 : 0);
            if (match == nullptr)
                continue;
            for (const char* name : carried)
            {
                step->removeAttribute (name);
                if (match->hasAttribute (name))
                    step->setAttribute (name, match->getStringAttribute (name));
            }
            carryStepCycle (*match, *step);
            if (step->getIntAttribute ("pitch", 0) == 0)
                step->removeAttribute ("pitch");
            if (step->getIntAttribute ("ratchet", 1) <= 1)
                step->removeAttribute ("ratchet");
            if (step->hasAttribute ("chord"))
            {
                const auto text = step->getStringAttribute ("chord");
                if (text.removeCharacters ("0,").isEmpty())
                    step->removeAttribute ("chord");
                else
                {
                    juce::StringArray kept;
                    for (const auto& part : juce::StringArray::fromTokens (text, ",", ""))
                        if (part.getIntValue() != 0)
                            kept.add (part);
                    step->setAttribute ("chord", kept.joinIntoString (","));
                }
            }
        }
        track->removeChildElement (live, true);
    }
}
