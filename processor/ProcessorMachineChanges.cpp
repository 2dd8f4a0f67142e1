// Machine changes (a track's machine parameter becoming the machine its graph
// track plays), the stored per-machine defaults, the note-pad layout of the
// current scale and the project number.

#include "processor/MachineTable.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/MachineFactory.h"
#include "engine/Scale.h"
#include "engine/machines/ensemble/Zuradovura.h"

#include <algorithm>
#include <cmath>

namespace
{
thread_local bool t_landing = false;

int roundedByte (float value)
{
    return std::clamp (static_cast<int> (std::lround (value)), 0, 127);
}
} // namespace

bool& Processor::landingThread() noexcept { return t_landing; }

void Processor::applyMachineChanges()
{
    if (launchFollowUp.load() || (landingHold && ! t_landing))
        return;
    if (graph == nullptr)
        return;

    ensureSpectral (*graph, true);
    applyLayerEngines();

    std::array<std::uint16_t, 8> wanted {};
    std::array<bool, 8> changes {};
    bool any = false;
    for (std::size_t t = 0; t < 8; ++t)
    {
        const auto& track = graph->shell.tracks[t];
        wanted[t] = track.machineKind;
        if (machineValues[t] != nullptr)
        {
            const float raw = machineValues[t]->load();
            const int index = std::clamp (static_cast<int> (std::lround (std::isfinite (raw) ? raw : 0.0f)), 0,
                                          machineCount() - 1);
            wanted[t] = machineIdForIndex (index);
        }
        changes[t] = wanted[t] != track.machineKind || track.flavour != 0;
        any = any || changes[t];
    }

    if (! any)
    {
        if (t_landing)
        {
            const juce::ScopedLock hold (stateLock);
            landingHold = false;
        }
        return;
    }

    checkpointWanted.store (true);

    if (! restoringParameters && landings.load() <= 0)
        for (int t = 0; t < 8; ++t)
        {
            const auto current = graph->shell.tracks[static_cast<std::size_t> (t)].machineKind;
            if (current != 0 && current != wanted[static_cast<std::size_t> (t)])
                captureMachineMemory (t);
        }

    std::vector<int> samplePicks;
    {
        const juce::ScopedLock hold (stateLock);
        for (std::size_t t = 0; t < 8; ++t)
        {
            if (! changes[t])
                continue;
            auto& track = graph->shell.tracks[t];
            const auto id = wanted[t];
            if (id == 2601 && track.zuradovuraAsset == nullptr)
            {
                // Assets are made from steps; until one exists the machine stays silent.
                track.setZuradovuraAsset (engine::zuradovura::store().mostRecent());
                if (track.zuradovuraAsset == nullptr && ! restoringParameters)
                    flashMessage ("NO ZURADOVURAS  MAKE ONE FROM A STEP");
            }
            if (id == 2301 && track.machineKind != 2301 && track.machineKind != 0 && ! restoringParameters && ! t_landing
                && ! machineRemembered (static_cast<int> (t), 2301))
                samplePicks.push_back (static_cast<int> (t));

            track.setMachine (id, 0);

        }
        if (t_landing)
            landingHold = false;
    }

    for (int t : samplePicks)
        pickSampleForSamplerMachine (t);

    if (parameters == nullptr)
        return;
    for (int t = 0; t < 8; ++t)
    {
        if (wanted[static_cast<std::size_t> (t)] != 2804)
            continue;
        std::array<std::uint8_t, 328> image;
        image.fill (64);
        for (int m = 16; m <= 31; ++m)
            if (auto* raw = parameters->getRawParameterValue (trackParamId (t, m)))
                image[static_cast<std::size_t> (m)] = static_cast<std::uint8_t> (roundedByte (raw->load()));
        if (! settleAcidUnset (image))
            continue;
        for (int m = 16; m <= 31; ++m)
            if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (parameters->getParameter (trackParamId (t, m))))
                param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (image[static_cast<std::size_t> (m)])));
    }
}

void Processor::readMachineDefaults()
{
    machineDefaults.clear();
    const auto file = machineDefaultsFile();
    if (! file.existsAsFile())
        return;
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return;
    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid() || ! root.hasType ("machineDefaults"))
        return;
    const bool older = static_cast<int> (root.getProperty ("envelopePages", 0)) < 1;

    for (const auto& child : root)
    {
        const int id = child.getProperty ("machine", 0);
        if (id <= 0 || id > 0xffff)
            continue;
        std::array<std::uint8_t, 328> bytes {};
        for (int p = 0; p < 328; ++p)
            bytes[static_cast<std::size_t> (p)] = static_cast<std::uint8_t> (
                std::clamp (static_cast<int> (child.getProperty ("p" + juce::String (p), 64)), 0, 127));

        if (older)
        {
            // Files from before the envelope pages lack these knobs; take the machine's own.
            if (auto fresh = engine::createMachine (static_cast<std::uint16_t> (id), 0))
            {
                const auto defaults = fresh->wideDefaults();
                auto copy = [&] (int first, int last) {
                    for (int i = first; i <= last; ++i)
                        bytes[static_cast<std::size_t> (i)] = defaults[static_cast<std::size_t> (i)];
                };
                if (id == 2703)
                    copy (24, 31);
                else if (id == 2819)
                    copy (16, 23);
                else if (id == 2811)
                {
                    bytes[24] = bytes[16];
                    copy (16, 23);
                }
            }
        }
        machineDefaults[static_cast<std::uint16_t> (id)] = bytes;
    }
}

engine::scale::PitchClasses Processor::padPitchClasses (std::uint16_t& mask)
{
    // Runs on the audio thread too: fixed-size lists only.
    engine::scale::PitchClasses classes;
    auto addClass = [&] (int pc) {
        pc = ((pc % 12) + 12) % 12;
        for (int i = 0; i < classes.count; ++i)
            if (classes.classes[static_cast<std::size_t> (i)] == pc)
                return;
        if (classes.count < 12)
            classes.classes[classes.count++] = static_cast<std::uint8_t> (pc);
    };
    auto bitsOf = [&] {
        std::uint16_t bits = 0;
        for (int i = 0; i < classes.count; ++i)
            bits = static_cast<std::uint16_t> (bits | (1u << classes.classes[static_cast<std::size_t> (i)]));
        return bits == 0 ? std::uint16_t (4095) : bits;
    };

    const juce::ScopedLock hold (stateLock);
    if (scaleFollowsTrack)
    {
        // The pitch classes of the pad track's notes, upwards from the lowest note's.
        std::array<int, 16> notes {};
        int noteCount = 0;
        if (graph != nullptr)
        {
            auto& track = graph->shell.tracks[static_cast<std::size_t> (std::clamp (scaleSourceTrack, 0, 7))];
            for (unsigned s = 0; s < 16; ++s)
            {
                const auto& step = track.liveStep (s);
                if (step.trig == 1)
                    notes[static_cast<std::size_t> (noteCount++)] = static_cast<int> (step.pitch) + static_cast<int> (track.base);
            }
        }
        int lowest = 1000;
        for (int i = 0; i < noteCount; ++i)
            lowest = std::min (lowest, notes[static_cast<std::size_t> (i)]);
        if (noteCount > 0)
        {
            for (int j = 0; j < 12; ++j)
            {
                const int pc = (((lowest + j) % 12) + 12) % 12;
                for (int i = 0; i < noteCount; ++i)
                    if (((notes[static_cast<std::size_t> (i)] % 12) + 12) % 12 == pc)
                    {
                        addClass (pc);
                        break;
                    }
            }
            mask = bitsOf();
        }
        else
        {
            for (int i = 0; i < 12; ++i)
                addClass (scaleRoot + i);
            mask = 4095;
        }
        return classes;
    }
    const auto intervals = engine::scale::intervalsOf (static_cast<engine::scale::Type> (scaleType));
    for (int i = 0; i < intervals.count; ++i)
        addClass (scaleRoot + intervals.classes[static_cast<std::size_t> (i)]);
    mask = bitsOf();
    return classes;
}

void Processor::rebuildPadLayout()
{
    const juce::ScopedLock hold (stateLock);
    std::uint16_t mask = 4095;
    const auto classes = padPitchClasses (mask);
    padNotes = engine::scale::layoutFor (classes, scaleBase);
    // The mask goes out after the notes it belongs to.
    projectScale.store (mask);
}

void Processor::projectIdChanged()
{
    const auto h = static_cast<std::uint64_t> (projectId.hashCode64());
    projectIdHash = static_cast<std::uint32_t> ((h >> 32) ^ h);
}
