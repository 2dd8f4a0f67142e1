// MIDI-out tracks: the sinks around each render span, the outgoing list, MIDI
// clock, the end-of-block hand-over and the stand-alone app's sender thread.

#include "processor/MidiOut.h"
#include "processor/ProcessorGraph.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::uint16_t kMidiOutKind = 2835;
constexpr std::uint16_t kHostedKind = 2836;

bool isStandalone (const Processor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

// --- text helpers shared by the MIDI-out topic files

namespace midiouttext
{
juce::String escape (const juce::String& text)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String out;
    const char* utf8 = text.toRawUTF8();
    for (const char* c = utf8; *c != 0; ++c)
    {
        const auto b = (unsigned char) *c;
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b == '-' || b == '.'
            || b == '~' || b == '(' || b == ')')
            out += (char) b;
        else
        {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

juce::String unescape (const juce::String& text)
{
    const std::string in = text.replaceCharacter ('+', ' ').toStdString();
    std::string bytes;
    bytes.reserve (in.size());
    const auto hexValue = [] (char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == '%' && i + 2 < in.size() && hexValue (in[i + 1]) >= 0 && hexValue (in[i + 2]) >= 0)
        {
            bytes += (char) (hexValue (in[i + 1]) * 16 + hexValue (in[i + 2]));
            i += 2;
        }
        else
            bytes += in[i];
    }
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

int number (const juce::String& text)
{
    const char* c = text.toRawUTF8();
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\v' || *c == '\f')
        ++c;
    bool negative = false;
    if (*c == '-')
    {
        negative = true;
        ++c;
    }
    long long v = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        v = std::min<long long> (v * 10 + (*c - '0'), 1LL << 40);
    v = negative ? -v : v;
    return (int) std::clamp<long long> (v, -(1LL << 30), 1LL << 30);
}

std::uint8_t controller (int value)
{
    return value >= 0 && value <= 127 ? (std::uint8_t) value : std::uint8_t { 255 };
}

int steps (float& remainder, float delta)
{
    const float r = remainder + delta;
    const int s = (int) (r > 0.0f ? r + 0.0001f : r - 0.0001f);
    remainder = r - (float) s;
    return s;
}

int returnInputsNeeded (std::uint8_t value)
{
    unsigned a = 0, b = 0;
    if (! engine::midiout::MidiOut::returnInputsOf (value, a, b))
        return 0;
    return (int) std::max (a, b) + 1;
}
} // namespace midiouttext

// --- owners

void Processor::MidiOutDeleter::operator() (engine::midiout::Sink* s) const noexcept { delete s; }
void Processor::MidiOutDeleter::operator() (MidiSender* s) const noexcept { delete s; }
void Processor::MidiOutDeleter::operator() (CcIn* c) const noexcept { delete c; }
void Processor::MidiOutDeleter::operator() (LatencyProbe* p) const noexcept { delete p; }

void Processor::startMidiOut()
{
    for (auto& s : midiOutSinks)
        s.reset (new engine::midiout::Sink());
    outgoingMidi = std::make_unique<std::array<OutgoingMidi, kOutgoingMidi>>();
    outgoingCount = 0;
    pendingMidi.ensureSize (65536);
    lastMidiGraph = nullptr;
    clockRunning = false;
    ccIn.reset (new CcIn());
    latencyProbe.reset (new LatencyProbe());
}

void Processor::startMidiSender()
{
    if (midiSender != nullptr || ! isStandalone (*this) || backgroundInstance)
        return;
    midiSender.reset (new MidiSender());
    midiSender->defaultOutput = [] () -> midiports::Output* {
        auto* h = midiports::host();
        return h != nullptr ? h->defaultOutput() : nullptr;
    };
    if (graph != nullptr)
        for (auto& t : graph->midiOutTracks)
            t.portSlot = midiSender->slotFor (t.portId);
    midiSender->startThread (juce::Thread::Priority::highest);
}

// --- the sender thread

Processor::MidiSender::MidiSender() : juce::Thread ("KAVRO MIDI OUT")
{
    waiting.reserve (kQueue);
    failedAt.fill (-1e12);
}

Processor::MidiSender::~MidiSender()
{
    signalThreadShouldExit();
    wake.signal();
    stopThread (1000);
}

int Processor::MidiSender::slotFor (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return 0;
    std::lock_guard<std::mutex> g (portLock);
    for (std::size_t i = 0; i < portIds.size(); ++i)
        if (portIds[i] == identifier)
            return (int) i + 1;
    if ((int) portIds.size() >= kPorts)
        return 0;
    portIds.push_back (identifier);
    return (int) portIds.size();
}

juce::String Processor::MidiSender::identifierOf (int slot) const
{
    std::lock_guard<std::mutex> g (portLock);
    return slot >= 1 && slot <= (int) portIds.size() ? portIds[(std::size_t) slot - 1] : juce::String();
}

bool Processor::MidiSender::post (const Timed& t) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    queue[(std::size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = t;
    return true;
}

midiports::Output* Processor::MidiSender::outputFor (int slot, double now)
{
    if (slot <= 0)
        return defaultOutput ? defaultOutput() : nullptr;
    if (slot > kPorts)
        return nullptr;
    auto& out = outputs[(std::size_t) slot];
    if (out != nullptr)
        return out.get();
    if (now - failedAt[(std::size_t) slot] < 1000.0)
        return nullptr;
    out = midiports::backend().openOutput (identifierOf (slot));
    if (out != nullptr)
        failedAt[(std::size_t) slot] = -1e12;
    else
        failedAt[(std::size_t) slot] = now;
    return out.get();
}

void Processor::MidiSender::send (const Timed& t, double now)
{
    if (auto* out = outputFor (t.slot, now))
        out->send (t.bytes, std::min<int> (t.size, 3));
}

void Processor::MidiSender::run()
{
    while (! threadShouldExit())
    {
        {
            const auto scope = fifo.read (fifo.getNumReady());
            for (int i = 0; i < scope.blockSize1; ++i)
                waiting.push_back (queue[(std::size_t) (scope.startIndex1 + i)]);
            for (int i = 0; i < scope.blockSize2; ++i)
                waiting.push_back (queue[(std::size_t) (scope.startIndex2 + i)]);
        }
        const double now = juce::Time::getMillisecondCounterHiRes();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < waiting.size(); ++i)
        {
            if (waiting[i].dueMs <= now + 0.25)
                send (waiting[i], now);
            else
                waiting[kept++] = waiting[i];
        }
        waiting.resize (kept);
        wake.wait (1.0);
    }
}

// --- around a span

void Processor::prepareMidiOut (Graph& g, std::uint32_t offset, std::uint32_t count)
{
    if (midiOutSinks[0] == nullptr)
        return;
    // 1. Each track's latency compensation, and whether a launch is queued.
    for (unsigned t = 0; t < 8; ++t)
    {
        const double ahead = midiOutLatencySamples[t];
        g.shell.midiLatency[t] = std::isfinite (ahead) && ahead > 0.0 ? ahead : 0.0;
    }
    const int queued = queuedSlot.load();
    g.shell.launchQueued = queued >= 0 && queued <= 7 ? 1 : 0;
    if (&g == graph)
        runLatencyProbe (offset, count);

    if (&g != lastMidiGraph)
    {
        // Notes the old graph left sounding are ended before the new one plays.
        for (auto& sp : midiOutSinks)
        {
            auto& s = *sp;
            for (unsigned n = 0; n < 128; ++n)
                for (unsigned c = 0; c < 16 && s.heldNotes[n] != 0; ++c)
                {
                    if (((s.heldNotes[n] >> c) & 1u) == 0)
                        continue;
                    if (! s.push (0, (std::uint8_t) (0x80 + c), (std::uint8_t) n, 0))
                        break;
                    s.heldNotes[n] &= (std::uint16_t) ~(1u << c);
                }
        }
        lastMidiGraph = &g;
    }

    for (unsigned t = 0; t < 8; ++t)
    {
        auto& sink = *midiOutSinks[t];
        auto& track = g.shell.tracks[t];
        ++sink.span;
        track.setMidiSink (&sink);
        if (track.machineKind == kHostedKind)
        {
            // Hosting is off in this build: the map and track travel, no instrument does.
            sink.parameterMap = g.hostedTracks[t].parameters;
            sink.hostedTrack = &track;
            continue;
        }
        sink.instrument = nullptr;
        if (track.machineKind != kMidiOutKind)
            continue;
        sink.cc = g.midiOutTracks[t].cc;
        for (unsigned c = 0; c < engine::midiout::Sink::kReturnChannels; ++c)
        {
            std::uint32_t held = 0;
            const float* in = capturedInput ((int) c, held);
            sink.returnInputs[c] = in != nullptr && held >= offset + count ? in + offset : nullptr;
        }
        sink.returnLength = count;
    }
}

void Processor::collectMidiOut (Graph& g, std::uint32_t offset)
{
    if (midiOutSinks[0] == nullptr)
        return;
    for (unsigned t = 0; t < 8; ++t)
    {
        auto& sink = *midiOutSinks[t];
        if (sink.count == 0)
            continue;
        if (g.shell.tracks[t].machineKind != kHostedKind)
        {
            const auto slot = (std::uint8_t) std::clamp (g.midiOutTracks[t].portSlot, 0, 255);
            for (std::uint32_t i = 0; i < sink.count && outgoingCount < kOutgoingMidi; ++i)
            {
                const auto& e = sink.events[i];
                addMidiOut ((std::int32_t) pieceOffset + (std::int32_t) offset + e.offset, slot, e.bytes, e.size);
            }
        }
        sink.count = 0;
        sink.overflow = 0;
    }
}

void Processor::addMidiOut (std::int32_t sampleOffset, std::uint8_t slot, const std::uint8_t* bytes, int size) noexcept
{
    if (outgoingMidi == nullptr || outgoingCount >= kOutgoingMidi)
        return;
    auto& e = (*outgoingMidi)[(std::size_t) outgoingCount++];
    e.sampleOffset = sampleOffset;
    e.slot = slot;
    e.size = (std::uint8_t) std::clamp (size, 0, 3);
    for (int i = 0; i < 3; ++i)
        e.bytes[i] = i < e.size ? bytes[i] : 0;
}

// --- MIDI clock

void Processor::midiClock (std::uint32_t count)
{
    std::uint32_t mask = 0;
    if (graph != nullptr)
        for (unsigned t = 0; t < 8; ++t)
        {
            const auto& track = graph->shell.tracks[t];
            if (track.machineKind == kMidiOutKind && track.params[engine::midiout::kClock] >= 64)
                mask |= 1u << (unsigned) std::clamp (graph->midiOutTracks[t].portSlot, 0, 31);
        }
    if (mask == 0)
    {
        clockRunning = transportPlaying;
        return;
    }
    const double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
    const double position = transportPpq;
    const double tempo = transportTempo;
    const auto at = (std::int32_t) pieceOffset;
    const auto queueAll = [this, mask] (std::int32_t offset, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, int size) {
        const std::uint8_t bytes[3] { b0, b1, b2 };
        for (unsigned s = 0; s < 32; ++s)
            if ((mask >> s) & 1u)
                addMidiOut (offset, (std::uint8_t) s, bytes, size);
    };

    if (transportPlaying && ! clockRunning)
    {
        const int song = (int) std::max (0.0, std::floor (4.0 * position + 1e-6));
        queueAll (at, 0xF2, (std::uint8_t) (song & 0x7F), (std::uint8_t) ((song >> 7) & 0x7F), 3);
        queueAll (at, position < 1e-6 ? 0xFA : 0xFB, 0, 0, 1);
        clockRunning = true;
    }
    else if (! transportPlaying)
    {
        if (clockRunning)
            queueAll (at, 0xFC, 0, 0, 1);
        clockRunning = false;
        return;
    }

    if (! (tempo > 0.0) || ! (rate > 0.0) || count == 0)
        return;
    const double end = ppqAfter (count);
    for (double tick = std::ceil (24.0 * position - 1e-9); tick < 24.0 * end; tick += 1.0)
    {
        // The millionth of a sample keeps a tick that falls exactly on a sample from landing one early by rounding.
        const double offset = std::floor ((tick / 24.0 - position) * 60.0 / tempo * rate + 1e-6);
        const auto o = (std::int32_t) std::clamp (offset, 0.0, (double) count - 1.0);
        queueAll (at + o, 0xF8, 0, 0, 1);
    }
}

// --- end of block

void Processor::flushMidiOut (juce::MidiBuffer& hostMidi, int numSamples)
{
    pendingMidi.clear();
    if (outgoingCount == 0 || outgoingMidi == nullptr)
    {
        outgoingCount = 0;
        return;
    }
    if (! isStandalone (*this) || backgroundInstance)
    {
        for (int i = 0; i < outgoingCount; ++i)
        {
            const auto& e = (*outgoingMidi)[(std::size_t) i];
            if (e.size == 0)
                continue;
            pendingMidi.addEvent (e.bytes, e.size, e.sampleOffset);
            if (e.sampleOffset >= 0 && e.sampleOffset < numSamples)
                hostMidi.addEvent (e.bytes, e.size, e.sampleOffset);
        }
    }
    else if (midiSender != nullptr)
    {
        auto* h = midiports::host();
        const double delay = h != nullptr ? (double) std::max (0, h->deviceDelaySamples()) : 0.0;
        const double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
        const double now = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < outgoingCount; ++i)
        {
            const auto& e = (*outgoingMidi)[(std::size_t) i];
            MidiSender::Timed t;
            t.dueMs = rate > 0.0 ? ((double) e.sampleOffset + delay) / rate * 1000.0 + now : now;
            t.slot = e.slot;
            t.size = std::min<std::uint8_t> (e.size, 3);
            std::copy_n (e.bytes, 3, t.bytes);
            midiSender->post (t);
        }
        midiSender->wake.signal();
    }
    outgoingCount = 0;
}

int Processor::midiReturnInputsNeeded() const
{
    int needed = 0;
    if (graph == nullptr)
        return 0;
    for (unsigned t = 0; t < 8; ++t)
    {
        const auto& track = graph->shell.tracks[t];
        if (track.machineKind == kMidiOutKind)
            needed = std::max (needed, midiouttext::returnInputsNeeded (track.params[engine::midiout::kReturn]));
    }
    return needed;
}

bool Processor::midiReturnWanted() const
{
    return midiReturnInputsNeeded() != 0;
}
