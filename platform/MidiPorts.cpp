#include "platform/MidiPorts.h"

#include <atomic>

namespace midiports
{
namespace
{
class SystemOutput : public Output
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> o) : out (std::move (o)) {}
    void send (const std::uint8_t* bytes, int size) override
    {
        if (size <= 0)
            return;
        out->sendMessageNow (juce::MidiMessage (bytes, size));
    }

private:
    std::unique_ptr<juce::MidiOutput> out;
};

class SystemInput : public Input
{
public:
    explicit SystemInput (std::unique_ptr<juce::MidiInput> i) : in (std::move (i)) {}
    ~SystemInput() override { in->stop(); }
    void start() override { in->start(); }

private:
    std::unique_ptr<juce::MidiInput> in;
};

std::vector<Device> toDevices (const juce::Array<juce::MidiDeviceInfo>& infos)
{
    std::vector<Device> devices;
    devices.reserve ((std::size_t) infos.size());
    for (const auto& i : infos)
        devices.push_back ({ i.name, i.identifier });
    return devices;
}

// JUCE's ALSA layer answers empty lists and null devices when the sequencer
// cannot be opened (no /dev/snd), so nothing here needs a special case.
class SystemBackend : public Backend
{
public:
    std::vector<Device> outputs() override { return toDevices (juce::MidiOutput::getAvailableDevices()); }
    std::vector<Device> inputs() override { return toDevices (juce::MidiInput::getAvailableDevices()); }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        if (identifier.isEmpty())
            return nullptr;
        auto out = juce::MidiOutput::openDevice (identifier);
        if (out == nullptr)
            return nullptr;
        return std::make_unique<SystemOutput> (std::move (out));
    }

    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        if (identifier.isEmpty())
            return nullptr;
        auto in = juce::MidiInput::openDevice (identifier, &callback);
        if (in == nullptr)
            return nullptr;
        return std::make_unique<SystemInput> (std::move (in));
    }
};

SystemBackend& systemBackend()
{
    static SystemBackend b;
    return b;
}

std::atomic<Backend*> g_backend { nullptr };
std::atomic<Host*> g_host { nullptr };
} // namespace

Backend& backend()
{
    Backend* b = g_backend.load();
    return b != nullptr ? *b : systemBackend();
}

void setBackend (Backend* replacement)
{
    g_backend.store (replacement);
}

Host* host()
{
    return g_host.load();
}

void setHost (Host* replacement)
{
    g_host.store (replacement);
}

// --- Capture

class CaptureOutput : public Output
{
public:
    CaptureOutput (Capture& c, juce::String id) : capture (c), identifier (std::move (id)) {}
    void send (const std::uint8_t* bytes, int size) override { capture.record (identifier, bytes, size); }

private:
    Capture& capture;
    juce::String identifier;
};

class CaptureInput : public Input
{
public:
    explicit CaptureInput (Capture& c) : capture (c) {}
    ~CaptureInput() override { capture.forget (this); }
    void start() override
    {
        std::lock_guard<std::mutex> g (capture.lock);
        for (auto& l : capture.listening)
            if (l.owner == this)
                l.started = true;
    }

private:
    Capture& capture;
};

std::vector<Device> Capture::outputs()
{
    std::lock_guard<std::mutex> g (lock);
    return outs;
}

std::vector<Device> Capture::inputs()
{
    std::lock_guard<std::mutex> g (lock);
    return ins;
}

std::unique_ptr<Output> Capture::openOutput (const juce::String& identifier)
{
    std::lock_guard<std::mutex> g (lock);
    ++openCount;
    for (const auto& d : outs)
        if (d.identifier == identifier)
            return std::make_unique<CaptureOutput> (*this, identifier);
    return nullptr;
}

std::unique_ptr<Input> Capture::openInput (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    std::lock_guard<std::mutex> g (lock);
    for (const auto& d : ins)
        if (d.identifier == identifier)
        {
            auto in = std::make_unique<CaptureInput> (*this);
            listening.push_back ({ identifier, &callback, false, in.get() });
            return in;
        }
    return nullptr;
}

void Capture::setOutputs (std::vector<Device> devices)
{
    std::lock_guard<std::mutex> g (lock);
    outs = std::move (devices);
}

void Capture::setInputs (std::vector<Device> devices)
{
    std::lock_guard<std::mutex> g (lock);
    ins = std::move (devices);
}

std::vector<Capture::Sent> Capture::sent() const
{
    std::lock_guard<std::mutex> g (lock);
    return log;
}

int Capture::opens() const
{
    std::lock_guard<std::mutex> g (lock);
    return openCount;
}

void Capture::deliver (const juce::String& identifier, const juce::MidiMessage& message)
{
    std::vector<juce::MidiInputCallback*> targets;
    {
        std::lock_guard<std::mutex> g (lock);
        for (const auto& l : listening)
            if (l.started && l.identifier == identifier)
                targets.push_back (l.callback);
    }
    for (auto* t : targets)
        t->handleIncomingMidiMessage (nullptr, message);
}

void Capture::record (const juce::String& identifier, const std::uint8_t* bytes, int size)
{
    Sent s { identifier, juce::Time::getMillisecondCounterHiRes(), std::vector<std::uint8_t> (bytes, bytes + std::max (size, 0)) };
    std::lock_guard<std::mutex> g (lock);
    log.push_back (std::move (s));
}

void Capture::forget (const void* owner)
{
    std::lock_guard<std::mutex> g (lock);
    std::erase_if (listening, [owner] (const Listening& l) { return l.owner == owner; });
}
} // namespace midiports
