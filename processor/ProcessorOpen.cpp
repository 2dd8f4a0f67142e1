// Projects handed over by the system, and the hold that keeps the output silent while the application is
// launched to open them.

#include "processor/PluginProcessor.h"

#include "support/Log.h"
#include "support/Share.h"

void Processor::openHandedOver (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    openFromSystem (file, [folder] {
        // A received copy's folder goes once the open has finished or been cancelled; only a folder the program
        // made itself under its own root, never one that merely carries the name.
        if (share::isReceivedFolder (folder))
            folder.deleteRecursively();
    });
}

void Processor::openFromSystem (const juce::File& file, std::function<void()> then)
{
    if (launchHeld.load())
    {
        openPending.store (true);
        std::weak_ptr<int> alive = aliveToken;
        then = [this, alive, callerThen = std::move (then)] {
            if (alive.expired())
                return;
            openPending.store (false);
            if (callerThen)
                callerThen();
            if (! share::launching())
                launchSettled();
        };
    }

    if (projectChanges.load() == savedRevision)
    {
        openReceivedProject (file, false);
        if (then)
            then();
        return;
    }

    auto proceed = [this, file, then] {
        openReceivedProject (file, false);
        if (then)
            then();
    };
    askBeforeReplacing (std::move (proceed), then);
}

bool Processor::openReceivedProject (const juce::File& file, bool)
{
    return loadProject (file);
}
