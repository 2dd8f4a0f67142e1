#include "platform/MidiHost.h"

#include <algorithm>

namespace midiports
{
DeviceHost::DeviceHost (juce::AudioDeviceManager& m) : manager (&m)
{
    manager->addChangeListener (this);
    refresh();
}

DeviceHost::~DeviceHost()
{
    detach();
}

void DeviceHost::detach()
{
    if (manager != nullptr)
        manager->removeChangeListener (this);
    manager = nullptr;
}

void DeviceHost::refresh()
{
    if (manager == nullptr)
        return;
    juce::String name;
    if (auto* out = manager->getDefaultMidiOutput())
        name = out->getName();
    choose (manager->getDefaultMidiOutputIdentifier(), name);
    int samples = 0;
    if (auto* device = manager->getCurrentAudioDevice())
        samples = std::max (0, device->getCurrentBufferSizeSamples()) + std::max (0, device->getOutputLatencyInSamples());
    setDeviceDelay (samples);
}

void DeviceHost::choose (const juce::String& identifier, const juce::String& name)
{
    std::lock_guard<std::mutex> g (lock);
    wantedId = identifier;
    wantedName = identifier.isEmpty() ? juce::String() : name;
}

Output* DeviceHost::defaultOutput()
{
    juce::String id;
    {
        std::lock_guard<std::mutex> g (lock);
        id = wantedId;
    }
    if (id != openId)
    {
        open.reset();
        openId = id;
        failedAt = -1e12;
    }
    if (id.isEmpty() || open != nullptr)
        return open.get();
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - failedAt < 1000.0)
        return nullptr;
    open = backend().openOutput (id);
    failedAt = open != nullptr ? -1e12 : now;
    return open.get();
}

juce::String DeviceHost::defaultOutputName()
{
    std::lock_guard<std::mutex> g (lock);
    return wantedName;
}
} // namespace midiports
