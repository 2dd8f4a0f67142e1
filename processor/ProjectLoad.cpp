// Loading a state block into the running instrument: checked and upgraded first,
// then restored part by part while the audio is faded out for the swap.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/core_tuning.h"
#include "support/Log.h"

#include <cmath>

namespace
{
constexpr const char* kNotOurs = "not an KAVRO project";

// Silences every held graph and brings the audio back in, however the load ends.
struct SwapQuiet
{
    Processor& processor;
    bool faded = false;

    explicit SwapQuiet (Processor& p) : processor (p) { faded = processor.fadeOutForSwap(); }
    ~SwapQuiet()
    {
        processor.emptyForNewProject();
        processor.fadeInAfterSwap (faded);
    }
    SwapQuiet (const SwapQuiet&) = delete;
    SwapQuiet& operator= (const SwapQuiet&) = delete;
};

juce::StringArray piecesOf (const juce::String& text, const char* separator)
{
    juce::StringArray pieces;
    pieces.addTokens (text, separator, "");
    pieces.removeEmptyStrings();
    return pieces;
}

bool hasParam (const juce::XmlElement* params, const char* id)
{
    return params != nullptr && params->getChildByAttribute ("id", id) != nullptr;
}
} // namespace

bool Processor::isStateRoot (const juce::XmlElement& element) { return element.hasTagName ("KAVRO"); }

juce::String Processor::stateProblem (const void* data, int size) const
{
    const auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr)
        return "damaged";
    if (! xml->hasTagName ("KAVRO") && ! xml->hasTagName (parameters->state.getType().toString()))
        return kNotOurs;
    return {};
}

void Processor::openFailed (const juce::String& what, const juce::String& why)
{
    auto text = "Can't open " + (what.isEmpty() ? juce::String ("it") : what);
    if (why.isNotEmpty())
        text << ": " << why;
    lastOpenError = text;
    report::log ("error", text);
    ++openErrorCount;
    lastOpenErrorSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
    flashPushMessageFor (text.toUpperCase(), 3.0);
}

void Processor::setStateInformation (const void* data, int size) { restoreState (data, size); }

bool Processor::restoreState (const void* data, int size)
{
    // 1-3. Nothing changes before the block is known to be good.
    const bool messageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (size > 0)
        if (const auto problem = stateProblem (data, size); problem.isNotEmpty())
        {
            if (messageThread)
                openFailed ("the last session", problem == kNotOurs ? juce::String ("not an KAVRO state") : problem);
            return false;
        }
    if (data == nullptr || size <= 0)
        return false;
    auto root = getXmlFromBinary (data, size);
    if (root == nullptr)
        return false;
    const bool kavro = root->hasTagName ("KAVRO");
    if (! kavro && ! root->hasTagName (parameters->state.getType().toString()))
        return false;

    // 5, 9, 10 (taken before anything changes: they touch only the document). A
    // document the migration refuses is reported like a damaged block.
    fillWavetableFilterEnv2 (*root);
    const int version = root->getIntAttribute ("version", stateVersion);
    if (kavro && version < stateVersion)
        report::log ("project", "state migrated from version " + juce::String (version) + " to " + juce::String (stateVersion));
    if (const auto refused = migrateState (*root); refused.isNotEmpty())
    {
        report::log ("error", "state not loaded: " + refused);
        if (messageThread)
            openFailed ("the last session", "damaged");
        return false;
    }

    // 4.
    SwapQuiet quiet (*this);

    // 6-7.
    if (! applyingGlobalPreset && kavro)
        readFilterDesk (*root);
    dropArrangerRuntime();

    // 8.
    const std::lock_guard<std::mutex> worker (workerMutex);
    const bool wasLoading = restoringParameters;
    restoringParameters = true;
    const juce::ScopeGuard putBack { [this, wasLoading] { restoringParameters = wasLoading; } };

    // 12-14. Host parameters.
    const auto paramsType = parameters->state.getType().toString();
    const juce::XmlElement* params = kavro ? root->getChildByName (paramsType) : root.get();
    if (params != nullptr)
    {
        {
            const bool wasRestoring = restoringState;
            restoringState = true;
            const juce::ScopeGuard restored { [this, wasRestoring] { restoringState = wasRestoring; } };
            parameters->replaceState (motionTypesInRange (juce::ValueTree::fromXml (*params)));
        }
        restMachineParamsWhereAbsent (params);
        restImageWhereAbsent (params, true);
        restLowCutWhereAbsent (params);
        restMidiModeWhereAbsent (params);
        restDualDefaultsWhereAbsent (params);
        if (! backgroundInstance && ! previewInstance)
            applyMachineMidiMode();
    }

    if (kavro)
    {
        // 15.
        if (root->hasAttribute ("projectId"))
            projectId = root->getStringAttribute ("projectId");
        projectIdChanged();

        // 16. Only the host's own session names the file it had open, and only an existing project file counts.
        if (! applyingGlobalPreset && ! openingProjectFile && root->hasAttribute ("projectFile"))
        {
            const auto path = root->getStringAttribute ("projectFile");
            if (juce::File::isAbsolutePath (path))
            {
                const juce::File named (path);
                if (named.existsAsFile() && named.hasFileExtension ("kavro"))
                {
                    projectFile = named;
                    projectName = named.getFileNameWithoutExtension().toUpperCase();
                }
            }
        }

        // 17. A project file's folder choice must lie inside the project's folder.
        {
            const auto given = root->getStringAttribute ("composeFolder");
            if (openingProjectFile)
                chooseComposeFolder (composeFolderFor (given, projectFile));
            else
                chooseComposeFolder (juce::File::isAbsolutePath (given) ? given : juce::String());
        }

        // 18.
        {
            const auto* macros = root->getChildByName ("SHAPEMACROS");
            for (int t = 0; t < 8; ++t)
            {
                juce::StringArray entries;
                if (macros != nullptr)
                    entries = piecesOf (macros->getStringAttribute ("t" + juce::String (t)), ",");
                auto& targets = shapeMacroTargets[static_cast<std::size_t> (t)];
                for (int k = 0; k < 24; ++k)
                    targets[static_cast<std::size_t> (k / 6)][static_cast<std::size_t> (k % 6)] =
                        k < entries.size() ? static_cast<std::uint32_t> (entries[k].getLargeIntValue()) : 0u;
            }
        }

        // 19.
        readComposeXml (*root);

        // Project-wide settings.
        const int fade = root->getIntAttribute ("patternFade", 3);
        patternFade = static_cast<std::uint32_t> (fade >= 0 && fade <= 4 ? fade : 3);
        loopMute = static_cast<std::uint32_t> (juce::jlimit (0, 6, root->getIntAttribute ("loopMute", 4)));
        mutedKeys = root->getIntAttribute ("mutedKeys", 1) != 0;
        {
            const auto tunes = piecesOf (root->getStringAttribute ("trackTune"), ",");
            for (int t = 0; t < 8; ++t)
            {
                const float cents = t < tunes.size() ? tunes[t].getFloatValue() : 0.0f;
                trackTune[static_cast<std::size_t> (t)] = std::isfinite (cents) ? juce::jlimit (-100.0f, 100.0f, cents) : 0.0f;
            }
        }
        if (root->hasAttribute ("midiCc"))
            readMidiOutMapText (root->getStringAttribute ("midiCc"));
        globalTranspose = juce::jlimit (-24, 24, root->getIntAttribute ("globalTranspose", 0));
        if (auto* p = parameters->getParameter ("globalTranspose"))
            p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (globalTranspose)));
        {
            const auto follow = piecesOf (root->getStringAttribute ("transposeFollow"), ",");
            for (int t = 0; t < 8; ++t)
                transposeFollow[static_cast<std::size_t> (t)] =
                    static_cast<std::uint8_t> (t < follow.size() ? juce::jlimit (0, 2, follow[t].getIntValue()) : 0);
        }
        // A document that doesn't carry the macros centres them instead of keeping the last project's.
        const auto* projectParams = root->getChildByName (paramsType);
        for (const char* id : { "color", "envScale", "lfoScale" })
            if (! hasParam (projectParams, id))
                if (auto* p = parameters->getParameter (id))
                    p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
        patternOrder = root->getStringAttribute ("patternOrder");
        {
            const std::lock_guard<std::mutex> hold (trackOrderMutex);
            trackOrder = root->getStringAttribute ("trackOrder");
        }
        const int morph = root->getIntAttribute ("patternMorph", 0);
        patternMorphDuration = static_cast<std::uint32_t> (morph >= 0 && morph <= 5 ? morph : 0);

        // 20-26. Pattern slots, morph and conduct, only when the document has slots.
        if (const auto* patterns = root->getChildByName ("patterns"))
        {
            const std::lock_guard<std::mutex> hold (slotMutex);
            for (auto& anchor : morphAnchors)
                anchor.store (-1.0f);
            for (auto& slot : patternSlots)
            {
                slot.occupied.store (false);
                slot.dirty.store (false);
                slot.committed.reset();
                slot.working.reset();
                slot.revision.fetch_add (1);
            }
            for (const auto* pattern : patterns->getChildWithTagNameIterator ("pattern"))
            {
                const int index = pattern->getIntAttribute ("index", -1);
                if (index < 0 || index > 7)
                    continue;
                auto& slot = patternSlots[static_cast<std::size_t> (index)];
                if (const auto* committed = pattern->getChildByName ("committed"); committed != nullptr && committed->getFirstChildElement() != nullptr)
                    slot.committed = std::make_unique<juce::XmlElement> (*committed->getFirstChildElement());
                if (const auto* working = pattern->getChildByName ("working"); working != nullptr && working->getFirstChildElement() != nullptr)
                    slot.working = std::make_unique<juce::XmlElement> (*working->getFirstChildElement());
                slot.dirty.store (pattern->getIntAttribute ("dirty", 0) != 0);
                slot.occupied.store (slot.working != nullptr);
                if (pattern->hasAttribute ("anchor") && slot.working != nullptr)
                    morphAnchors[static_cast<std::size_t> (index)].store (static_cast<float> (juce::jlimit (0.0, 1.0, pattern->getDoubleAttribute ("anchor"))));
            }
            currentSlot.store (juce::jlimit (0, 7, patterns->getIntAttribute ("current", 0)));
            queuedSlot.store (-1);

            morphPosition = juce::jlimit (0.0, 1.0, root->getDoubleAttribute ("morphPosition", 0.0));
            stripMorph.store (root->getIntAttribute ("stripMorph", morphAnchorCount() > 0 ? 1 : 0) != 0);
            morphActive = root->getIntAttribute ("morphActive", 0) != 0 && morphAnchorCount() > 0 && stripMorph.load();

            const float oldX = juce::jlimit (-1.0f, 1.0f, static_cast<float> (root->getDoubleAttribute ("conductDirX", 0.3)));
            const float oldY = juce::jlimit (0.0f, 1.0f, static_cast<float> (root->getDoubleAttribute ("conductDirY", 0.45)));
            const auto directions = piecesOf (root->getStringAttribute ("conductDirections"), " ");
            for (int t = 0; t < 8; ++t)
            {
                const bool each = directions.size() >= 16;
                const auto tt = static_cast<std::size_t> (t);
                conductSteering.dirX[tt].store (each ? juce::jlimit (-1.0f, 1.0f, directions[2 * t].getFloatValue()) : oldX);
                conductSteering.dirY[tt].store (each ? juce::jlimit (0.0f, 1.0f, directions[2 * t + 1].getFloatValue()) : oldY);
            }
            const auto sounds = piecesOf (root->getStringAttribute ("conductSound"), " ");
            const auto smears = piecesOf (root->getStringAttribute ("conductThrowSmear"), " ");
            auto amount = [] (const juce::StringArray& values, int t) {
                const float v = t < values.size() ? values[t].getFloatValue() : 0.0f;
                return std::isfinite (v) && v > 0.0f ? std::round (v * 1000.0f) / 1000.0f : 0.0f;
            };
            for (int t = 0; t < 8; ++t)
            {
                conductSound[static_cast<std::size_t> (t)] = amount (sounds, t);
                conductThrowSmear[static_cast<std::size_t> (t)] = amount (smears, t);
            }
            conductSteering.selfSteer.store (root->getIntAttribute ("conductAuto", 1) != 0);
            conductSteering.moves.store (juce::jlimit (0, 2, root->getIntAttribute ("conductMoves", 1)));
            conductQBars = root->getIntAttribute ("conductQ", 8);
            setConductQ (conductQBars);
            conductSteering.parked.store (root->getIntAttribute ("conductPark", 0) != 0);
        }

        // 27-30. Assets, pool and the running pattern.
        ensureAssets (*root);
        readPoolXml (*root);
        {
            const juce::ScopedLock hold (stateLock);
            if (graph != nullptr)
            {
                readGraphState (*graph, *root);
                for (auto& chain : graph->chains)
                    chain.delay.restart();
                graph->rackChain.delay.restart();
            }
        }
    }

    // 31.
    {
        const juce::ScopedLock hold (stateLock);
        readScale (*root);
        readLanes (*root);
        if (const auto* scale = root->getChildByName ("scale"))
            readTuning (*scale);
        else
            engine::tuning::set (nullptr);
    }

    // 32.
    applyMachineChanges();

    // 33. The worker fills the current slot from the running pattern when the document left it empty.
    {
        const int slot = juce::jlimit (0, 7, currentSlot.load());
        currentSlot.store (slot);
        reopenHistory.store (true);
        const bool filled = kavro && root->getChildByName ("patterns") != nullptr && patternOccupied (slot);
        if (! filled)
        {
            patternSlots[static_cast<std::size_t> (slot)].occupied.store (true);
            createRequests.fetch_or (1u << static_cast<unsigned> (slot));
            wakePatternWorker();
        }
    }

    // 34.
    if (applyingGlobalPreset)
    {
        projectDirty.store (true);
        editCount.fetch_add (1);
    }
    else
        projectDirty.store (kavro && root->getIntAttribute ("unsaved", 0) != 0);
    savedRevision = projectChanges.load();
    return true;
}
