// The machine table: which factory machines a track can play, their order in
// the table (the machine index a track's machine parameter holds), what each
// one shows without being instantiated, and the grouped listing of the menus.

#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"

#include "engine/MachineFactory.h"
#include "engine/machines/drums/Dazivaviv.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

const MachinePlace g_machinePlaces[46] = {
    { 2801, 0 },
    { 2818, 1 }, { 2809, 1 },
    { 2806, 2 },
    { 2810, 3 }, { 2003, 3 }, { 2834, 3 },
    { 2008, 4 }, { 2007, 4 }, { 2837, 4 }, { 2831, 4 }, { 2833, 4 }, { 2832, 4 },
    { 2802, 5 }, { 2830, 5 }, { 2702, 5 }, { 2701, 5 }, { 2819, 5 }, { 2804, 5 }, { 2826, 5 },
    { 2808, 6 }, { 2502, 6 }, { 2814, 6 },
    { 2703, 7 }, { 2838, 7 }, { 2816, 7 },
    { 2402, 8 }, { 2403, 8 }, { 2404, 8 }, { 2813, 8 }, { 2807, 8 },
    { 2501, 9 }, { 2825, 9 }, { 2504, 9 }, { 2815, 9 }, { 2803, 9 },
    { 2811, 10 }, { 2101, 10 }, { 2103, 10 }, { 2104, 10 }, { 2705, 10 }, { 2805, 10 },
    { 2301, 11 }, { 2601, 11 },
    { 2835, 12 }, { 2836, 12 },
};

const MachineGroupName g_groupNames[13] = {
    { "Kick", "KICK" },
    { "Snare / clap", "SNARE" },
    { "Hi-hat", "HATS" },
    { "Cymbal / metal", "CYMBAL" },
    { "Percussion", "PERC" },
    { "Bass", "BASS" },
    { "Mallets / tones", "MALLET" },
    { "Melodic synths", "SYNTH" },
    { "Squelch / zaps", "ZAPS" },
    { "Chords / pads", "PADS" },
    { "Evolving textures", "TEXTUR" },
    { "Samples", "SAMPLE" },
    { "External", "EXTERN" },
};

namespace
{
void appendRange (std::vector<std::uint16_t>& ids, int first, int last)
{
    for (int id = first; id <= last; ++id)
        ids.push_back (static_cast<std::uint16_t> (id));
}

bool skipped (std::uint16_t id)
{
    // Retired kinds, kinds folded into other machines, and ids kept for old files only.
    static constexpr std::uint16_t retired[] = { 16, 64, 2001, 2006, 2503, 2508, 2505, 2506, 2507, 2004, 2203,
                                                 2812, 1004, 1008, 1009, 1010, 1014, 1032, 1033, 19, 28, 38 };
    if (std::find (std::begin (retired), std::end (retired), id) != std::end (retired))
        return true;
    if (engine::dazivaviv::modelOfLegacy (id) >= 0 || id == 24)
        return true;
    return ! engine::haveMachine (id);
}

void append (MachineTable& table, std::uint16_t id, const engine::Machine& m)
{
    const unsigned panels = std::clamp (m.panelCount(), 1u, engine::kMaxPanels);
    table.names.add (juce::String (m.name()));
    table.ids.push_back (id);
    table.panelCounts.push_back (panels);
    table.defaults.push_back (m.wideDefaults());

    std::vector<juce::String> knobNames;
    for (unsigned p = 0; p < panels; ++p)
    {
        const engine::ParamInfo* infos = m.panelInfos (p);
        for (unsigned k = 0; k < engine::kKnobsPerPanel; ++k)
            knobNames.push_back (infos != nullptr && infos[k].name != nullptr ? juce::String (infos[k].name) : juce::String());
    }
    table.knobNames.push_back (std::move (knobNames));

    std::array<std::uint16_t, engine::kWideParams> map {};
    for (unsigned j = 0; j < engine::kWideParams; ++j)
    {
        unsigned wide = j;
        if (j / engine::kKnobsPerPanel < panels)
            wide = m.panelParam (j / engine::kKnobsPerPanel, j % engine::kKnobsPerPanel);
        map[j] = static_cast<std::uint16_t> (wide >= engine::kWideParams ? j : wide);
    }
    table.panelMaps.push_back (map);

    juce::StringArray models;
    if (const engine::ParamInfo* first = m.panelInfos (0); first != nullptr && first[0].choices != nullptr
                                                             && first[0].choiceCount >= 2)
        for (unsigned c = 0; c < first[0].choiceCount; ++c)
            models.add (juce::String (first[0].choices[c]));
    table.models.push_back (models);
    table.roles.push_back (m.roleHint());
}

MachineTable buildTable()
{
    MachineTable table;
    std::vector<std::uint16_t> first;
    appendRange (first, 16, 29);
    appendRange (first, 32, 39);
    appendRange (first, 64, 72);
    appendRange (first, 1, 5);
    appendRange (first, 2001, 2008);
    appendRange (first, 2101, 2104);
    appendRange (first, 2201, 2208);
    first.push_back (2301);
    appendRange (first, 2401, 2404);
    appendRange (first, 2501, 2508);
    first.push_back (2601);

    std::vector<std::uint16_t> second { 1004, 1014, 1006, 1007, 1032, 1033, 1008, 1009, 1010, 2701, 2702, 2703, 2705 };
    appendRange (second, 2801, 2809);
    for (std::uint16_t id : { 2812, 2811, 2813, 2814, 2816, 2815, 2825, 2826, 2830, 2832, 2833, 2818, 2831, 2810, 2819,
                              2834, 2835, 2836, 2837, 2838 })
        second.push_back (id);

    auto take = [&table] (std::uint16_t id) {
        if (skipped (id))
            return;
        if (auto m = engine::createMachine (id, 0))
            append (table, id, *m);
    };
    for (auto id : first)
        take (id);
    table.firstBlockCount = table.names.size();
    for (auto id : second)
        take (id);

    if (table.names.isEmpty())
    {
        table.names.add ("--");
        table.ids.push_back (0);
        table.roles.push_back (engine::RoleHint::Percussion);
        table.firstBlockCount = 1;
    }
    return table;
}

struct MachineOrder
{
    std::vector<Processor::MachineShown> shown;
    std::vector<int> order;
    std::vector<int> groupOf;
};

const MachineOrder& machineOrderTable()
{
    static const MachineOrder order = [] {
        const auto& table = Processor::machineTable();
        MachineOrder o;
        o.groupOf.assign (table.ids.size(), -1);
        std::vector<bool> placed (table.ids.size(), false);
        for (const auto& place : g_machinePlaces)
        {
            const auto at = std::find (table.ids.begin(), table.ids.end(), place.id);
            if (at == table.ids.end())
                continue;
            const auto index = static_cast<std::size_t> (at - table.ids.begin());
            if (placed[index])
                continue;
            placed[index] = true;
            o.groupOf[index] = place.group;
            o.shown.push_back ({ static_cast<int> (index), place.group });
        }
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (! placed[i])
                o.shown.push_back ({ static_cast<int> (i), -1 });
        for (const auto& s : o.shown)
            o.order.push_back (s.index);
        return o;
    }();
    return order;
}

bool inTable (int index)
{
    return index >= 0 && index < Processor::machineCount();
}

// Knob descriptions come from a live machine per index, made on first request
// and kept. Message thread only, so no lock.
std::optional<engine::ParamInfo> machineKnobInfo (int index, int knob, const engine::Wide* wide)
{
    if (! inTable (index) || knob < 0 || knob > 327)
        return std::nullopt;
    static std::map<int, std::unique_ptr<engine::Machine>> cache;
    auto& slot = cache[index];
    if (slot == nullptr)
        slot = engine::createMachine (Processor::machineIdForIndex (index), 0);
    if (slot == nullptr)
        return std::nullopt;
    const unsigned panel = static_cast<unsigned> (knob) / engine::kKnobsPerPanel;
    if (panel >= std::max (slot->panelCount(), 1u))
        return std::nullopt;
    const engine::ParamInfo* infos = wide != nullptr ? slot->panelInfosFor (panel, *wide) : slot->panelInfos (panel);
    if (infos == nullptr)
        return std::nullopt;
    return infos[static_cast<unsigned> (knob) % engine::kKnobsPerPanel];
}

// The machine of an index for questions other threads may ask.
template <class Fn>
auto withMachineOfIndex (int index, Fn&& fn) -> std::optional<decltype (fn (std::declval<const engine::Machine&>()))>
{
    if (! inTable (index))
        return std::nullopt;
    static std::mutex lock;
    static std::map<int, std::unique_ptr<engine::Machine>> cache;
    std::lock_guard<std::mutex> hold (lock);
    auto& slot = cache[index];
    if (slot == nullptr)
        slot = engine::createMachine (Processor::machineIdForIndex (index), 0);
    if (slot == nullptr)
        return std::nullopt;
    return fn (*slot);
}
} // namespace

const MachineTable& Processor::machineTable()
{
    static const MachineTable table = buildTable();
    return table;
}

const juce::StringArray& Processor::machineNames() { return machineTable().names; }
int Processor::machineCount() { return machineTable().names.size(); }
int Processor::machinedrumCount() { return machineTable().firstBlockCount; }

std::uint16_t Processor::machineIdForIndex (int index)
{
    const auto& ids = machineTable().ids;
    return ids[static_cast<std::size_t> (std::clamp (index, 0, static_cast<int> (ids.size()) - 1))];
}

int Processor::machineIndexForId (std::uint16_t id)
{
    const auto& ids = machineTable().ids;
    const auto at = std::find (ids.begin(), ids.end(), id);
    return at == ids.end() ? 0 : static_cast<int> (at - ids.begin());
}

const std::uint8_t* Processor::machineDefaultsAt (int index)
{
    const auto& defaults = machineTable().defaults;
    if (defaults.empty())
    {
        static const engine::Wide none {};
        return none.data();
    }
    if (index < 0 || index >= static_cast<int> (defaults.size()))
        index = 0;
    return defaults[static_cast<std::size_t> (index)].data();
}

juce::String Processor::machineKnobName (int index, int knob)
{
    const auto& names = machineTable().knobNames;
    if (index < 0 || index >= static_cast<int> (names.size()))
        return {};
    const auto& knobs = names[static_cast<std::size_t> (index)];
    if (knob < 0 || knob >= static_cast<int> (knobs.size()))
        return {};
    return knobs[static_cast<std::size_t> (knob)];
}

int Processor::machinePanelParam (int index, int panel, int knob)
{
    const int flat = panel * 8 + knob;
    const auto& maps = machineTable().panelMaps;
    if (index < 0 || index >= static_cast<int> (maps.size()) || flat < 0 || flat > 327)
        return flat;
    return maps[static_cast<std::size_t> (index)][static_cast<std::size_t> (flat)];
}

juce::String Processor::machineKnobText (int index, int knob, std::uint8_t value, const std::array<std::uint8_t, 328>* wide)
{
    if (auto info = machineKnobInfo (index, knob, wide))
        return juce::String (engine::format::text (*info, value));
    return juce::String (static_cast<int> (value));
}

juce::String Processor::machineKnobNameFor (int index, int knob, const std::array<std::uint8_t, 328>& wide)
{
    if (auto info = machineKnobInfo (index, knob, &wide))
        return info->name != nullptr ? juce::String (info->name) : juce::String();
    return machineKnobName (index, knob);
}

std::uint8_t Processor::machineVoiceLocks (int index, const std::array<std::uint8_t, 328>& wide)
{
    return withMachineOfIndex (index, [&wide] (const engine::Machine& m) { return m.voiceLocksFor (wide); }).value_or (2);
}

engine::RoleHint Processor::machineRole (int index)
{
    return withMachineOfIndex (index, [] (const engine::Machine& m) { return m.roleHint(); })
        .value_or (engine::RoleHint::Melodic);
}

juce::StringArray Processor::machineModels (int index)
{
    const auto& models = machineTable().models;
    if (index < 0 || index >= static_cast<int> (models.size()))
        return {};
    return models[static_cast<std::size_t> (index)];
}

const std::vector<Processor::MachineShown>& Processor::machineOrder() { return machineOrderTable().shown; }
int Processor::machineGroupCount() { return 13; }

juce::String Processor::machineGroupName (int group)
{
    return group >= 0 && group < 13 ? juce::String (g_groupNames[group].name) : juce::String();
}

juce::String Processor::machineGroupBrief (int group)
{
    return group >= 0 && group < 13 ? juce::String (g_groupNames[group].brief) : juce::String();
}

int Processor::machineGroupOf (int index)
{
    const auto& groups = machineOrderTable().groupOf;
    return index >= 0 && index < static_cast<int> (groups.size()) ? groups[static_cast<std::size_t> (index)] : -1;
}

int Processor::machineOrderPosition (int index)
{
    const auto& order = machineOrderTable().order;
    const auto at = std::find (order.begin(), order.end(), index);
    return at == order.end() ? 0 : static_cast<int> (at - order.begin());
}

int Processor::machineAtOrderPosition (int position)
{
    const auto& order = machineOrderTable().order;
    if (order.empty())
        return 0;
    return order[static_cast<std::size_t> (std::clamp (position, 0, static_cast<int> (order.size()) - 1))];
}

const juce::StringArray& Processor::midiModeNames()
{
    static const juce::StringArray names { "Drum map", "Per-track channels", "Kit + keys", "Keys" };
    return names;
}
