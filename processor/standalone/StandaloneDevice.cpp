// Built only into the stand-alone application: lets the processor ask the application's audio device for its
// latencies, which the plug-in formats have no way to know.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "processor/PluginProcessor.h"

namespace
{
bool currentDevice (Processor::DeviceFigures& figures)
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return false;
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return false;
    figures.rate = device->getCurrentSampleRate();
    figures.bufferSize = device->getCurrentBufferSizeSamples();
    figures.outputLatency = device->getOutputLatencyInSamples();
    figures.inputLatency = device->getInputLatencyInSamples();
    return true;
}

juce::AudioDeviceManager* currentDeviceManager()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr ? &holder->deviceManager : nullptr;
}

const bool registered = [] {
    Processor::standaloneDevice = &currentDevice;
    Processor::standaloneDeviceManager = &currentDeviceManager;
    return true;
}();
} // namespace
