#include "processor/PatternWorker.h"

#include "support/Log.h"

#include <cstdio>
#include <exception>

PatternWorker::PatternWorker (const juce::String& name, std::function<void()> p)
    : juce::Thread (name, 0), pass (std::move (p))
{
}

PatternWorker::~PatternWorker()
{
    stopThread (60000);
}

void PatternWorker::runPassOnce()
{
    try
    {
        if (pass)
            pass();
        lastFailure.clear();
    }
    catch (const std::exception& e)
    {
        logFailure (juce::String (e.what()));
    }
    catch (...)
    {
        logFailure ("an exception that is not a std::exception");
    }
}

void PatternWorker::logFailure (const juce::String& what)
{
    if (what == lastFailure)
        return;
    lastFailure = what;
    report::log ("error", getThreadName() + ": " + what);
}

void PatternWorker::run()
{
    while (! threadShouldExit())
    {
        runPassOnce();
        wait (20);
    }
}

void PatternWorker::stopAndReport (int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    stopThread (timeoutMs);
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    if (took > 1000.0)
        std::fprintf (stderr, "%s took %.0f ms to stop\n", getThreadName().toRawUTF8(), took);
}
