#include "common/TestSupport.h"

#include <cmath>
#include <cstdlib>

namespace kavrotest
{
ScratchFolder::ScratchFolder()
    : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("kavro-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false))
{
    dir.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    dir.deleteRecursively();
}

ScopedEnv::ScopedEnv (const char* n, const char* value) : name (n)
{
    if (const char* old = std::getenv (n))
    {
        hadValue = true;
        oldValue = old;
    }
    if (value != nullptr)
        ::setenv (n, value, 1);
    else
        ::unsetenv (n);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        ::setenv (name.c_str(), oldValue.c_str(), 1);
    else
        ::unsetenv (name.c_str());
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }
    return true;
}

juce::File dataFolder()
{
    if (const char* dir = std::getenv ("KAVRO_TEST_DATA"))
        return juce::File (dir);
    return juce::File (KAVRO_TEST_DATA_DIR);
}
} // namespace kavrotest
