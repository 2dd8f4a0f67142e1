// MIDI-out tracks: controllers heard from the instruments move the knobs and
// teach them their controller numbers; inputs belonging to the tracks' ports
// are opened lazily on the message thread.

#include "processor/MidiOut.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>

namespace
{
bool validIndex (int i)
{
    return i >= 0 && i < 8;
}

bool neverLearnt (int controller)
{
    return controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
}
} // namespace

// --- the listener

Processor::CcIn::CcIn() = default;

Processor::CcIn::~CcIn()
{
    // Inputs stop before their listeners go.
    for (auto& [index, open] : opened)
        open.input.reset();
    opened.clear();
}

void Processor::CcIn::Listener::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (! message.isController())
        return;
    const auto* raw = message.getRawData();
    const Heard h = pack (source, raw[0], raw[1], raw[2]);
    const juce::SpinLock::ScopedLockType sl (owner.listenLock);
    const auto scope = owner.heardFifo.write (1);
    if (scope.blockSize1 > 0)
        owner.heardQueue[(std::size_t) scope.startIndex1] = h;
    else if (scope.blockSize2 > 0)
        owner.heardQueue[(std::size_t) scope.startIndex2] = h;
}

void Processor::CcIn::refresh (const juce::StringArray& wanted, double nowMs)
{
    for (auto it = opened.begin(); it != opened.end();)
    {
        if (! wanted.contains (names[it->first]))
        {
            it->second.input.reset();
            it = opened.erase (it);
        }
        else
            ++it;
    }

    std::vector<midiports::Device> devices;
    bool listed = false;
    for (const auto& name : wanted)
    {
        if (name.isEmpty())
            continue;
        const int known = names.indexOf (name);
        if (known >= 0 && isOpen (known))
            continue;
        if (auto f = failed.find (name); f != failed.end() && nowMs - f->second < 5000.0)
            continue;
        if (! listed)
        {
            devices = midiports::backend().inputs();
            listed = true;
        }
        const midiports::Device* chosen = nullptr;
        for (const auto& d : devices)
            if (d.name == name)
                chosen = &d;
        if (chosen == nullptr)
            for (const auto& d : devices)
                if (! d.name.containsIgnoreCase ("Ableton Push") && (d.name.containsIgnoreCase (name) || name.containsIgnoreCase (d.name)))
                {
                    chosen = &d;
                    break;
                }
        if (chosen == nullptr)
        {
            failed[name] = nowMs;
            continue;
        }
        int index = known;
        if (index < 0)
        {
            if (names.size() >= 250)
                continue;
            names.add (name);
            index = names.size() - 1;
        }
        Open open;
        open.listener = std::make_unique<Listener> (*this, index);
        open.input = midiports::backend().openInput (chosen->identifier, *open.listener);
        if (open.input == nullptr)
        {
            failed[name] = nowMs;
            continue;
        }
        open.input->start();
        opened[index] = std::move (open);
        failed.erase (name);
    }
}

// --- learning

void Processor::setMidiOutLearnOn (int track, bool on)
{
    learnKnob.store (-1);
    if (on && trackIsMidiOut (track))
    {
        learnTrack.store (track);
        flashMessage ("LEARN: TOUCH A KNOB, THEN MOVE ONE ON THE SYNTH");
        return;
    }
    if (learnTrack.exchange (-1) >= 0)
        flashMessage ("LEARN OFF");
}

void Processor::midiOutTouch (int column)
{
    const int track = selectedTrack.load();
    if (column < 0 || column >= 8 || ! trackIsMidiOut (track))
        return;
    const int knob = surfaceParamIndex (column);
    if (knob < 0 || knob >= 8)
        return;
    if (learnTrack.load() == track)
    {
        learnKnob.store (knob);
        flashMessage ("LEARN " + midiOutName (track, knob) + ": MOVE A KNOB ON THE SYNTH");
    }
    else if (graph->shell.tracks[(std::size_t) track].params[engine::midiout::kMap] >= 86)
    {
        pendingControlLearn.store (track * 328 + knob);
        flashMessage ("LEARN: MOVE A CONTROL");
    }
}

bool Processor::midiOutLearnController (const juce::MidiMessage& message)
{
    if (pendingControlLearn.load() < 0 || ! message.isController())
        return false;
    const int pending = pendingControlLearn.exchange (-1);
    if (pending < 0)
        return false;
    controlLearnResult.store (pending + message.getControllerNumber() * 4096);
    return true;
}

void Processor::heardController (int status, int controller, int value)
{
    if (ccIn == nullptr)
        return;
    const auto scope = ccIn->mainFifo.write (1);
    const auto h = CcIn::pack (255, status, controller, value);
    if (scope.blockSize1 > 0)
        ccIn->mainQueue[(std::size_t) scope.startIndex1] = h;
    else if (scope.blockSize2 > 0)
        ccIn->mainQueue[(std::size_t) scope.startIndex2] = h;
}

void Processor::serviceMidiLearn()
{
    const int result = controlLearnResult.exchange (-1);
    if (result < 0)
        return;
    const auto byte = (unsigned) ((result / 4096) & 0xff);
    const int controller = byte >= 128 ? 255 : (int) byte;
    const int code = result % 4096;
    const int track = code / 328, knob = code % 328;
    if (validIndex (track) && validIndex (knob))
        setMidiOutCc (track, knob, controller);
    flashMessage ("LEARNT CC " + juce::String (controller));
}

void Processor::learntController (int track, int knob, int controller)
{
    if (! validIndex (track) || ! validIndex (knob) || graph == nullptr)
        return;
    if (auto& sink = midiOutSinks[(std::size_t) track]; sink != nullptr)
        sink->heardAt.fill (engine::midiout::Sink::heardClockMs());
    const int c = controller >= 128 || controller < 0 ? 255 : controller;
    auto& rec = graph->midiOutTracks[(std::size_t) track];
    if (rec.cc[(std::size_t) knob] == c)
    {
        flashMessage ("LEARNT CC " + juce::String (c));
        return;
    }
    const int previous = rec.cc[(std::size_t) knob];
    const auto previousName = rec.name[(std::size_t) knob];
    // A controller stays unique on the track: the knob that had it takes the learning knob's old one.
    for (int j = 0; j < 8; ++j)
        if (j != knob && rec.cc[(std::size_t) j] == c)
        {
            rec.name[(std::size_t) j] = previousName;
            setMidiOutCc (track, j, previous);
        }
    rec.name[(std::size_t) knob] = juce::String();
    setMidiOutCc (track, knob, c);
    const auto name = midiOutName (track, knob);
    flashMessage (name.startsWith ("CC ") ? "LEARNT " + name : "LEARNT CC " + juce::String (c) + ": " + name);
}

// --- the service pass

void Processor::serviceMidiOutInputs()
{
    if (ccIn == nullptr || graph == nullptr)
        return;
    if (const int lt = learnTrack.load(); lt >= 0 && (lt != selectedTrack.load() || ! trackIsMidiOut (lt)))
    {
        learnTrack.store (-1);
        learnKnob.store (-1);
        flashMessage ("LEARN OFF");
    }
    for (int t = 0; t < 8; ++t)
        if (recallPending[(std::size_t) t].exchange (false))
            recallMidiOutMap (t);

    const double now = juce::Time::getMillisecondCounterHiRes();
    const bool live = wrapperType == wrapperType_Standalone && ! backgroundInstance;
    std::array<juce::String, 8> portNames;
    for (int t = 0; t < 8; ++t)
    {
        if (! trackIsMidiOut (t))
            continue;
        const auto& rec = graph->midiOutTracks[(std::size_t) t];
        portNames[(std::size_t) t] = rec.portName;
        if (live && rec.portId.isEmpty())
            if (auto* h = midiports::host())
                portNames[(std::size_t) t] = h->defaultOutputName();
    }
    if (live && now - ccIn->lastRefreshMs > 1000.0)
    {
        ccIn->lastRefreshMs = now;
        juce::StringArray wanted;
        for (const auto& n : portNames)
            if (n.isNotEmpty())
                wanted.addIfNotAlreadyThere (n);
        ccIn->refresh (wanted, now);
    }
    std::array<int, 8> source {};
    for (int t = 0; t < 8; ++t)
    {
        const auto& n = portNames[(std::size_t) t];
        const int index = n.isEmpty() ? -1 : ccIn->names.indexOf (n);
        source[(std::size_t) t] = index >= 0 && ccIn->isOpen (index) ? index : -1;
        deviceProfile[(std::size_t) t] = n.removeCharacters (" -_").toLowerCase().contains ("3rdwave") ? 1 : 0;
    }

    int values[8][8];
    for (auto& row : values)
        std::fill (std::begin (row), std::end (row), -1);
    const double nowMs = engine::midiout::Sink::heardClockMs();

    const auto handle = [&] (CcIn::Heard h) {
        const int from = (int) (h & 0xff);
        const int status = (int) ((h >> 8) & 0xff);
        const int controller = (int) ((h >> 16) & 0xff);
        const int value = (int) ((h >> 24) & 0x7f);
        for (int t = 0; t < 8; ++t)
        {
            if (! trackIsMidiOut (t))
                continue;
            if (from == 255 ? source[(std::size_t) t] != -1 : source[(std::size_t) t] != from)
                continue;
            int u = -1;
            const int waiting = learnTrack.load() == t ? learnKnob.load() : -1;
            if (neverLearnt (controller))
            {
                if (waiting >= 0 && controller == 99)
                    flashMessage ("THE SYNTH SENDS NRPN: SET IT TO SEND CC");
            }
            else if (waiting >= 0 && waiting < 8)
            {
                u = waiting;
                learnKnob.store (-1);
                learntController (t, waiting, controller);
            }
            const auto& rec = graph->midiOutTracks[(std::size_t) t];
            const auto* sink = midiOutSinks[(std::size_t) t].get();
            const unsigned channel = engine::midiout::MidiOut::channelOf (graph->shell.tracks[(std::size_t) t].params);
            if ((unsigned) (status & 0x0f) == channel)
            {
                for (int k = 0; k < 8; ++k)
                    if (k == u
                        || (rec.cc[(std::size_t) k] == controller
                            && (sink == nullptr || nowMs - sink->sentAt[(std::size_t) k] >= 250.0)))
                        values[t][k] = value;
            }
            else if (u >= 0)
                values[t][u] = value;
        }
    };
    const auto drain = [&] (juce::AbstractFifo& fifo, auto& queue) {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            handle (queue[(std::size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            handle (queue[(std::size_t) (scope.startIndex2 + i)]);
    };
    drain (ccIn->heardFifo, ccIn->heardQueue);
    drain (ccIn->mainFifo, ccIn->mainQueue);

    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 8; ++k)
        {
            if (values[t][k] < 0)
                continue;
            auto* param = getParameters().isEmpty() ? nullptr : [this, t, k]() -> juce::RangedAudioParameter* {
                const auto id = trackParamId (t, k);
                for (auto* p : getParameters())
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                        return ranged;
                return nullptr;
            }();
            if (param == nullptr)
                continue;
            if (auto& sink = midiOutSinks[(std::size_t) t]; sink != nullptr)
                sink->heardAt[(std::size_t) k] = nowMs;
            param->setValueNotifyingHost (param->convertTo0to1 ((float) values[t][k]));
        }
}
