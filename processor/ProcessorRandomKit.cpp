// The random kit (a machine and a preset per track from one seed) and the
// capture of a graph's pattern as XML.

#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/MachineFactory.h"
#include "engine/core_factorypresets.h"
#include "engine/machines/ensemble/Zuradovura.h"

#include <algorithm>
#include <cmath>

bool Processor::isHat (const juce::String& name)
{
    const auto upper = name.toUpperCase();
    return upper.contains ("HH") || upper.contains ("HAT") || upper.endsWith ("-CH") || upper.endsWith ("-OH");
}

std::uint64_t Processor::drawKitMachine (int track, std::mt19937& generator, std::vector<std::uint64_t>& chosen)
{
    const auto& table = machineTable();
    const bool haveSample = projectHasSample();
    const bool haveAsset = engine::zuradovura::store().mostRecent() != nullptr;
    auto isChosen = [&chosen] (std::uint64_t i) { return std::find (chosen.begin(), chosen.end(), i) != chosen.end(); };

    auto fits = [&] (std::size_t i) {
        const auto role = static_cast<int> (table.roles[i]);
        const bool hat = isHat (table.names[static_cast<int> (i)]);
        switch (track)
        {
            case 0: return role == 0 && ! hat;
            case 1: return role == 6 && ! hat;
            case 2: return role == 3 || hat;
            default: return role != 3 && ! hat && role != 0 && role != 6;
        }
    };

    std::vector<std::uint64_t> candidates;
    for (std::size_t i = 0; i < table.ids.size(); ++i)
    {
        const auto id = table.ids[i];
        if (! fits (i) || id == 0 || (id == 2301 && ! haveSample) || (id == 2601 && ! haveAsset) || isChosen (i)
            || (id >= 2834 && id <= 2838) || static_cast<int> (table.roles[i]) == 8)
            continue;
        candidates.push_back (i);
    }
    if (candidates.empty())
        for (std::size_t i = 0; i < table.ids.size(); ++i)
        {
            const auto id = table.ids[i];
            const auto role = static_cast<int> (table.roles[i]);
            if (role == 3 || role == 8 || isHat (table.names[static_cast<int> (i)]) || isChosen (i) || id == 2835
                || id == 2836 || id == 2301 || id == 2601)
                continue;
            candidates.push_back (i);
        }

    std::uint64_t index = 0;
    if (! candidates.empty())
        index = candidates[generator() % candidates.size()];
    chosen.push_back (index);
    return index;
}

void Processor::dealKitPreset (int track, std::uint32_t value)
{
    if (track < 0 || track > 7 || parameters == nullptr)
        return;
    std::uint16_t id = 0;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
            id = graph->shell.tracks[static_cast<std::size_t> (track)].machineKind;
    }
    auto machine = id != 0 ? engine::createMachine (id, 0) : nullptr;
    if (machine == nullptr)
        return;

    engine::Wide wide = machine->wideDefaults();
    if (auto stored = machineDefaults.find (id); stored != machineDefaults.end())
        wide = stored->second;
    else if (const auto* presets = engine::factory::presetsFor (id); presets != nullptr && ! presets->empty())
        wide = engine::factory::resolve (*machine, (*presets)[value % presets->size()]);

    for (int m = 0; m < 328; ++m)
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter (trackParamId (track, m))))
            param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (std::min<int> (wide[static_cast<std::size_t> (m)], 127))));
}

void Processor::randomKit (unsigned seed)
{
    std::mt19937 generator (seed);
    std::vector<std::uint64_t> chosen;
    for (int t = 0; t < 8; ++t)
    {
        const auto index = drawKitMachine (t, generator, chosen);
        if (parameters != nullptr)
            if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter (machineParamId (t))))
                param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (index)));
    }
    applyMachineChanges();
    forgetMachineMemory (-1);

    if (auto asset = engine::zuradovura::store().mostRecent())
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
            for (auto& track : graph->shell.tracks)
                if (track.machineKind == 2601)
                    track.setZuradovuraAsset (asset);
    }

    for (int t = 0; t < 8; ++t)
        dealKitPreset (t, generator());
}

juce::String Processor::machineIdsText() const
{
    juce::StringArray ids;
    for (int t = 0; t < 8; ++t)
    {
        int id = 0;
        if (parameters != nullptr)
            if (auto* raw = parameters->getRawParameterValue (machineParamId (t)))
                id = machineIdForIndex (std::clamp (static_cast<int> (std::nearbyint (raw->load())), 0, machineCount() - 1));
        ids.add (juce::String (id));
    }
    return ids.joinIntoString (",");
}

namespace
{
// Global and performance parameters belong to the project, not to a pattern.
bool projectOnly (const juce::String& id)
{
    static const char* const words[] = { "tempo", "play", "gain", "midiMode", "energy", "color", "envScale", "lfoScale",
                                         "globalTranspose" };
    static const char* const prefixes[] = { "master_finish_", "master_fin_", "mst_", "sphere_", "stutter_", "bend_",
                                            "throw_", "field_", "ghost_", "gravity_", "collapse_" };
    for (const char* w : words)
        if (id == w)
            return true;
    for (const char* p : prefixes)
        if (id.startsWith (p))
            return true;
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> Processor::capturePattern (const Graph& g, bool lock) const
{
    auto root = std::make_unique<juce::XmlElement> ("KAVRO");
    root->setAttribute ("version", 45);
    root->setAttribute ("machineIds", machineIdsText());

    if (parameters != nullptr)
        if (auto xml = parameters->copyState().createXml())
        {
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            {
                const auto id = param->getStringAttribute ("id");
                if (projectOnly (id))
                {
                    param->setAttribute ("skip", 1);
                    param->setAttribute ("value", 0.0);
                }
                else if (! param->hasAttribute ("value"))
                    if (auto* raw = parameters->getRawParameterValue (id))
                        param->setAttribute ("value", static_cast<double> (raw->load()));
            }
            root->addChildElement (xml.release());
        }

    if (lock)
    {
        const juce::ScopedLock hold (stateLock);
        writeGraphState (g, *root);
    }
    else
        writeGraphState (g, *root);

    const juce::ScopedLock hold (stateLock);
    auto* scale = root->createNewChildElement ("scale");
    scale->setAttribute ("source", scaleFollowsTrack ? 1 : 0);
    scale->setAttribute ("root", scaleRoot);
    scale->setAttribute ("type", scaleType);
    scale->setAttribute ("sourceTrack", scaleSourceTrack);
    scale->setAttribute ("base", static_cast<int> (scaleBase));
    return root;
}
