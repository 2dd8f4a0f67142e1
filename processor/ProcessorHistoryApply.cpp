// Writing a history entry's stored parts back into the processor: the "before"
// side for undo, the "after" side for redo.

#include "processor/PluginProcessor.h"

#include "engine/History.h"
#include "support/Log.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{
// The integer after key in text, or none when the key does not occur.
std::optional<int> intAfter (const juce::String& text, const char* key)
{
    const int at = text.indexOf (key);
    if (at < 0)
        return std::nullopt;
    return text.substring (at + static_cast<int> (std::strlen (key))).getIntValue();
}

// The comma-separated list after key up to the next ";" (empty when missing).
juce::StringArray listAfter (const juce::String& text, const char* key)
{
    const int at = text.indexOf (key);
    if (at < 0)
        return {};
    const auto rest = text.substring (at + static_cast<int> (std::strlen (key))).upToFirstOccurrenceOf (";", false, false);
    return juce::StringArray::fromTokens (rest, ",", "");
}
} // namespace

void Processor::applyHistory (const engine::history::Transaction& t, bool redo)
{
    for (const auto& c : t.changes)
        applyPart (static_cast<int> (c.part), redo ? c.after : c.before);

    // Part 26, the track order, is applied by reordering the tracks, which
    // belongs to the track moves; until they arrive the order text is left as it is.

    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        for (auto& slot : patternSlots)
        {
            if (slot.occupied.load() && slot.working != nullptr)
                slot.committed = std::make_unique<juce::XmlElement> (*slot.working);
            slot.dirty.store (false);
        }
    }
    edited.store (true);
}

void Processor::applyPart (int part, const PartBytes& content)
{
    if (part < 0 || part >= projectPartCount || part == 25 || part == 26)
        return;

    if (part == 24)
    {
        const auto text = expandPart (content);
        patternFade.store (static_cast<std::uint32_t> (std::clamp (intAfter (text, "fade=").value_or (0), 0, 4)));
        if (const auto v = intAfter (text, "loopmute="))
            loopMute.store (static_cast<std::uint32_t> (std::clamp (*v, 0, 6)));
        if (const auto v = intAfter (text, "mutedkeys="))
            mutedKeys.store (*v != 0);
        if (const auto v = intAfter (text, "morph="))
            patternMorphDuration.store (static_cast<std::uint32_t> (std::clamp (*v, 0, 5)));
        const auto tunes = listAfter (text, "tune=");
        const auto follows = listAfter (text, "follow=");
        for (int k = 0; k < 8; ++k)
        {
            const auto i = static_cast<std::size_t> (k);
            trackTune[i].store (k < tunes.size() ? std::clamp (tunes[k].getFloatValue(), -100.0f, 100.0f) : 0.0f);
            transposeFollow[i].store (k < follows.size() ? std::clamp (follows[k].getIntValue(), 0, 2) : 0);
        }
        return;
    }

    if (part >= 16)
    {
        const auto text = expandPart (content);
        const auto slot = static_cast<std::size_t> (part - 16);
        patternSlots[slot].occupied.store (text.upToFirstOccurrenceOf (";", false, false).getIntValue() != 0);
        morphAnchors[slot].store (text.fromFirstOccurrenceOf (";", false, false).getFloatValue());
        return;
    }

    const int slot = part % 8;
    std::unique_ptr<juce::XmlElement> document;
    if (content != nullptr)
    {
        document = juce::parseXML (expandPart (content));
        // Stored content that does not parse (or can't be brought to the
        // current version) never clears the slot: it keeps what it has.
        const juce::String problem = document == nullptr ? juce::String ("not XML") : migrateState (*document);
        if (problem.isNotEmpty())
        {
            report::log ("history", "P" + juce::String (slot + 1) + ": stored pattern kept, the entry's is unusable ("
                                        + problem + ")");
            return;
        }
        if (part < 8 && slot == currentSlot.load())
        {
            juce::XmlElement live (*document);
            applyLivePattern (live);
        }
    }

    std::unique_ptr<juce::XmlElement> old;
    {
        const std::lock_guard<std::mutex> hold (slotMutex);
        auto& s = patternSlots[static_cast<std::size_t> (slot)];
        auto& target = part < 8 ? s.working : s.committed;
        old = std::move (target);
        target = std::move (document);
        if (part < 8)
            s.revision.fetch_add (1);
    }
}
