#pragma once

// A background thread that runs one pass function over and over: at least every
// 20 ms, and at once after notify(). A pass that throws is logged and the loop
// goes on, so one bad pass never ends the worker for good; a pass that keeps
// failing the same way is logged once, not fifty times a second.

#include <juce_core/juce_core.h>

#include <functional>

class PatternWorker : public juce::Thread
{
public:
    PatternWorker (const juce::String& name, std::function<void()> pass);
    ~PatternWorker() override;

    void run() override;

    // Signals the thread to exit, waits up to timeoutMs and reports on standard
    // error when stopping took more than a second.
    void stopAndReport (int timeoutMs = 60000);

private:
    void runPassOnce();
    void logFailure (const juce::String& what);

    std::function<void()> pass;
    juce::String lastFailure; // the worker thread's own

};
