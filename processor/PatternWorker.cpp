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
    }
    catch (const std::exception& e)
    {
        report::log ("error", getThreadName() + ": " + juce::String (e.what()));
    }
    catch (...)
    {
        report::log ("error", getThreadName() + ": an exception that is not a std::exception");
    }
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
