#include "platform/InputPolicy.h"

#include <algorithm>

namespace inputpolicy
{
std::atomic<Policy> g_inputPolicy { nullptr };

bool inputsMayRun (const juce::String& inputDevice)
{
    const auto policy = g_inputPolicy.load();
    return policy == nullptr || policy (inputDevice);
}

juce::AudioDeviceManager::AudioDeviceSetup guardedSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                                         int& inputChannels)
{
    inputChannels = 0;
    if (inputsMayRun (setup.inputDeviceName))
        return setup;
    auto guarded = setup;
    inputChannels = setup.useDefaultInputChannels ? 2 : setup.inputChannels.countNumberOfSetBits();
    guarded.inputDeviceName = {};
    guarded.inputChannels.clear();
    guarded.useDefaultInputChannels = false;
    return guarded;
}

void Trampoline::make (int channels, int frames)
{
    wanted = std::max (channels, 0);
    inputs.clear();
    if (wanted == 0)
    {
        scratch.clear();
        scratchFrames = 0;
        return;
    }
    scratchFrames = std::clamp (frames, minFrames, maxFrames);
    scratch.assign (static_cast<std::size_t> (scratchFrames), 0.0f);
    // Every channel reads the same zeros.
    inputs.assign (static_cast<std::size_t> (wanted), scratch.data());
}

void Trampoline::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (wanted > 0 && device != nullptr)
    {
        const auto sizes = device->getAvailableBufferSizes();
        int largest = device->getCurrentBufferSizeSamples();
        for (const int size : sizes)
            largest = std::max (largest, size);
        make (wanted, largest);
    }
    proc.audioDeviceAboutToStart (device);
}

void Trampoline::audioDeviceIOCallbackWithContext (const float* const* input, int numInputs, float* const* output,
                                                   int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext& context)
{
    if (inputs.empty())
    {
        proc.audioDeviceIOCallbackWithContext (input, numInputs, output, numOutputs, numSamples, context);
        return;
    }
    if (numSamples > scratchFrames)
    {
        // Longer than any buffer the device offers: silence rather than read past the zeros.
        for (int c = 0; c < numOutputs; ++c)
            if (output[c] != nullptr)
                std::fill_n (output[c], numSamples, 0.0f);
        return;
    }
    proc.audioDeviceIOCallbackWithContext (inputs.data(), static_cast<int> (inputs.size()), output, numOutputs,
                                           numSamples, context);
}
} // namespace inputpolicy
