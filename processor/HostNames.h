#pragma once

// Short host names. Hosts show parameter names in narrow lanes and lists, so
// every host parameter's long, descriptive name is shortened to at most 16
// characters and made unique among the names handed out on the same thread
// since the last begin(). The parameter keeps only the short name.

#include <juce_core/juce_core.h>

#include <set>

class HostNames
{
public:
    static constexpr int kLength = 16;

    // Forgets the names handed out on the calling thread.
    static void begin();
    // The short, unique name of longName; records it as handed out.
    static juce::String make (const juce::String& longName);

private:
    // The names handed out on the calling thread since its last begin().
    static std::set<juce::String>& taken();
    // The abbreviation of a word, compared in lower case; null for none.
    static const char* abbreviation (const juce::String& word);
};
