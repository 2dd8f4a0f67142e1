// Launch hold: the output stays silent while the application is launched to open files, until they are open.

#include "processor/PluginProcessor.h"

#include "support/Log.h"
#include "support/Share.h"

void Processor::holdForLaunch()
{
    launchHeld.store (true);
    share::whenLaunched (this, [this] { launchSettled(); });
}

void Processor::launchSettled()
{
    if (! launchHeld.load())
        return;
    if (! openPending.load() && ! share::filesWaiting())
    {
        releaseLaunch();
        return;
    }
    std::weak_ptr<int> alive = aliveToken;
    juce::Timer::callAfterDelay (3000, [this, alive] {
        if (! alive.expired() && launchHeld.load() && ! openPending.load())
            releaseLaunch();
    });
}

void Processor::releaseLaunch()
{
    if (launchHeld.exchange (false))
        report::log ("project", "launch over: the audio let in on " + (projectName.isEmpty() ? juce::String ("UNTITLED") : projectName));
}
