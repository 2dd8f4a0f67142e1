#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace kavrotest
{
// A fresh folder under the system's temporary folder, deleted with everything in
// it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& folder() const noexcept { return dir; }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

private:
    juce::File dir;
};

// Sets an environment variable for the object's lifetime and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    std::string name, oldValue;
    bool hadValue = false;
};

// True when every sample of every channel is a finite number.
bool allFinite (const juce::AudioBuffer<float>& buffer);

// The folder of checked-in fixtures (tests/data).
juce::File dataFolder();
} // namespace kavrotest
