#pragma once

// Whether the audio device may capture its inputs. Opening an input (a
// microphone) may need the user's permission, so while an installed policy
// says no, the device is opened without any capture device and the audio
// callback still sees the input channels it expects, filled with zeros.
//
// Two pieces do this on top of JUCE's device layer:
// - guardedSetup: the setup to open, with no input device and no input
//   channels while inputs may not run;
// - Trampoline: an audio callback put in front of the real one, handing it
//   zero-filled inputs in the expected shape.
//
// Threads: the policy pointer is read and written atomically; guardedSetup and
// the trampoline's start and stop run where the device starts and stops; its
// audio callback touches only its own buffers and never allocates.

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

namespace inputpolicy
{
// Answers whether the named input device may run. None installed: inputs may run.
using Policy = bool (*) (const juce::String& inputDevice);
extern std::atomic<Policy> g_inputPolicy;

bool inputsMayRun (const juce::String& inputDevice);

// The setup to open. When inputs may not run: no input device, no input
// channels, and inputChannels (the count the callback expects) from the setup
// asked for; otherwise the setup unchanged and inputChannels 0.
juce::AudioDeviceManager::AudioDeviceSetup guardedSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                                         int& inputChannels);

class Trampoline final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int minFrames = 16384;
    static constexpr int maxFrames = 65536;

    explicit Trampoline (juce::AudioIODeviceCallback& real) : proc (real) {}

    // Silent inputs for the callback: channels (at least 1) of frames
    // (clamped to 16384..65536) zeros. 0 channels hands inputs through.
    void make (int channels, int frames);
    int channels() const noexcept { return static_cast<int> (inputs.size()); }
    int frames() const noexcept { return scratchFrames; }

    void audioDeviceIOCallbackWithContext (const float* const* input, int numInputs, float* const* output,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    // Sizes the zeros for the device's largest buffer, then starts the real callback.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override { proc.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { proc.audioDeviceError (message); }

private:
    juce::AudioIODeviceCallback& proc;
    std::vector<float> scratch;
    std::vector<const float*> inputs;
    int scratchFrames = 0;
    int wanted = 0;
};
} // namespace inputpolicy
