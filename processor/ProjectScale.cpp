// Small readers of the project and pattern documents that several loaders share
// (scale, tuning, performance lanes, assets, the arranger's folder) and the
// application of a pattern document to the pattern that is playing.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/core_tuning.h"

#include <filesystem>

namespace
{
// Hexadecimal asset id of a track's "macro" text; 0 for none or for text that is not hexadecimal.
std::uint64_t assetIdOf (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 16 || ! t.containsOnly ("0123456789abcdefABCDEF"))
        return 0;
    return static_cast<std::uint64_t> (t.getHexValue64());
}
} // namespace

void Processor::readScale (const juce::XmlElement& document)
{
    const auto* scale = document.getChildByName ("scale");
    if (scale == nullptr)
        return;
    scaleFollowsTrack = scale->getIntAttribute ("source", 0) == 1;
    scaleRoot = juce::jlimit (0, 11, scale->getIntAttribute ("root", 0));
    const int type = scale->getIntAttribute ("type", 2);
    scaleType = type >= 0 && type <= 13 ? type : 2;
    scaleSourceTrack = juce::jlimit (0, 7, scale->getIntAttribute ("sourceTrack", 0));
    scaleBase = static_cast<std::int16_t> (juce::jlimit (0, 127, scale->getIntAttribute ("base", 48)));
}

void Processor::readTuning (const juce::XmlElement& scale)
{
    const auto* tuning = scale.getChildByName ("tuning");
    if (tuning == nullptr)
    {
        engine::tuning::set (nullptr);
        return;
    }
    auto table = std::make_unique<engine::tuning::Table>();
    std::string error;
    if (engine::tuning::fromScala (tuning->getStringAttribute ("scl").toStdString(),
                                   tuning->getStringAttribute ("kbm").toStdString(), *table, error))
        engine::tuning::set (std::move (table));
    else
        engine::tuning::set (nullptr); // a text the reader refuses leaves equal temperament, silently
}

void Processor::readLanes (const juce::XmlElement& root)
{
    for (auto& lane : laneEvents)
        lane.reset();
    lanesLatched.fill (false);
    if (const auto* lanes = root.getChildByName ("lanes"))
    {
        laneMode = juce::jlimit (0, 2, lanes->getIntAttribute ("mode", 0));
        for (const auto* lane : lanes->getChildWithTagNameIterator ("lane"))
        {
            const int slot = lane->getIntAttribute ("pattern", -1);
            if (slot < 0 || slot > 7 || lane->getChildByName ("n") == nullptr)
                continue;
            auto copy = std::make_unique<juce::XmlElement> ("lane");
            for (const auto* event : lane->getChildWithTagNameIterator ("n"))
                copy->addChildElement (new juce::XmlElement (*event));
            laneEvents[static_cast<std::size_t> (slot)] = std::move (copy);
        }
    }
    lanesRunning = false;
}

void Processor::ensureAssets (const juce::XmlElement& document)
{
    useZuradovuraDirectory();
    const auto* steps = document.getChildByName ("steps");
    if (steps == nullptr)
        return;
    for (const auto* track : steps->getChildWithTagNameIterator ("track"))
        if (const auto id = assetIdOf (track->getStringAttribute ("macro")); id != 0)
            loadZuradovuraAsset (id);
}

void Processor::applyLivePattern (const juce::XmlElement& pattern)
{
    juce::XmlElement copy (pattern);
    ensureAssets (copy);

    landings.fetch_add (1);
    landingThread() = true;
    {
        const juce::ScopedLock hold (stateLock);
        landingHold = landingHoldSwitch.load();
    }
    // However the application ends, the hold, the mark and the count go back.
    const juce::ScopeGuard done { [this] {
        {
            const juce::ScopedLock hold (stateLock);
            landingHold = false;
        }
        landingThread() = false;
        landings.fetch_sub (1);
    } };

    applyPatternParameters (copy);
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
        {
            readGraphState (*graph, copy);
            readScale (copy);
            rebuildPadLayout();
            for (auto& track : graph->shell.tracks)
                track.syncEvolutionDna();
        }
    }
    applyMachineChanges();
}

juce::String Processor::composeFolderFor (const juce::String& given, const juce::File& project)
{
    if (given.isEmpty() || project == juce::File())
        return juce::File::isAbsolutePath (given) ? given : juce::String();
    const auto home = project.getParentDirectory();

    // Compared with links and ".." resolved, so neither leads out of the project's folder.
    namespace fs = std::filesystem;
    const auto chosen = juce::File::isAbsolutePath (given) ? juce::File (given) : home.getChildFile (given);
    std::error_code error;
    const auto realHome = fs::weakly_canonical (fs::path (home.getFullPathName().toStdString()), error);
    if (error)
        return home.getFullPathName();
    const auto realChosen = fs::weakly_canonical (fs::path (chosen.getFullPathName().toStdString()), error);
    if (error)
        return home.getFullPathName();
    auto h = realHome.begin();
    auto c = realChosen.begin();
    for (; h != realHome.end() && c != realChosen.end() && *h == *c; ++h, ++c)
    {
    }
    const bool inside = h == realHome.end() || (std::next (h) == realHome.end() && h->empty());
    return inside ? juce::String (realChosen.string()) : home.getFullPathName();
}

void Processor::chooseComposeFolder (const juce::String& folder) { composeFolder = folder; }
