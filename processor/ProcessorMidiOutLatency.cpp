// MIDI-out tracks: measuring how late an instrument answers (test notes out,
// its audio back on the return inputs) and sending its notes that much early.

#include "processor/MidiOut.h"
#include "processor/ProcessorGraph.h"
#include "sampling/InstrumentPreferences.h"

#include <algorithm>
#include <cmath>

namespace
{
bool validIndex (int i)
{
    return i >= 0 && i < 8;
}

juce::String latencyKey (const juce::String& port)
{
    return "midiLatency." + (port.isEmpty() ? juce::String ("SETTINGS") : port);
}
} // namespace

std::int64_t Processor::LatencyProbe::refineOnset (std::int64_t k) const
{
    const auto w = (std::int64_t) std::max (1.0, std::floor (0.006 * rate));
    if (k < w)
        return 0;
    const auto level = [this] (std::int64_t i) { return capture[(std::size_t) i]; };
    const auto largest = [&] (std::int64_t from, std::int64_t to) {
        float m = 0.0f;
        for (std::int64_t i = std::max<std::int64_t> (from, 0); i < to; ++i)
            m = std::max (m, level (i));
        return m;
    };
    float a = largest (k + 1 - w, k + 1);
    const float floorThreshold = std::max (0.0001f, 2.0f * noiseFloor);
    std::int64_t end = k + 1;
    std::int64_t start = end - w;
    float threshold = floorThreshold;
    for (;;)
    {
        start = end - w;
        if (end < 2 * w)
        {
            threshold = floorThreshold;
            break;
        }
        const float b = largest (start - w, start);
        if (b <= floorThreshold)
        {
            threshold = floorThreshold;
            break;
        }
        if (b < a)
        {
            a = b;
            end = start;
            continue;
        }
        threshold = b;
        break;
    }
    for (std::int64_t i = std::max<std::int64_t> (start, 0); i < k; ++i)
        if (level (i) > threshold)
            return i;
    return k;
}

bool Processor::measureMidiOutLatency (int track)
{
    if (! trackIsMidiOut (track) || latencyProbe == nullptr || latencyProbe->track.load() >= 0)
        return false;
    const auto& params = graph->shell.tracks[(std::size_t) track].params;
    unsigned a = 0, b = 0;
    if (! engine::midiout::MidiOut::returnInputsOf (params[engine::midiout::kReturn], a, b))
    {
        flashMessage ("TURN RETURN ON TO MEASURE");
        return false;
    }
    if (transportPlaying)
    {
        flashMessage ("STOP TO MEASURE LATENCY");
        return false;
    }
    auto& p = *latencyProbe;
    p.rate = std::max (sampleRate > 0.0 ? sampleRate : getSampleRate(), 8000.0);
    p.inputs = { (int) a, (int) b };
    p.inputCount = a != b ? 2 : 1;
    p.capture.assign ((std::size_t) p.rate + 1, 0.0f);
    const auto& rec = graph->midiOutTracks[(std::size_t) track];
    p.slot = rec.portSlot;
    p.port = rec.portId;
    p.channel = (int) engine::midiout::MidiOut::channelOf (params);
    p.result.store (-2);
    p.state = 1;
    p.hits = 0;
    p.hitLatency.fill (0);
    p.stateSince = p.lastLoudAt = p.clock;
    p.noiseFloor = p.envelope = 0.0f;
    p.track.store (track);
    flashMessage ("MEASURING LATENCY: T" + juce::String (track + 1) + ", 3 TEST NOTES");
    return true;
}

float Processor::midiOutLatencyMs (int track) const
{
    if (! validIndex (track) || graph == nullptr)
        return -1.0f;
    const auto key = latencyKey (graph->midiOutTracks[(std::size_t) track].portId);
    auto& prefs = instrumentPreferences();
    return prefs.containsKey (key) ? (float) prefs.getDoubleValue (key) : -1.0f;
}

void Processor::setMidiOutLatencyMs (int track, float ms)
{
    if (! validIndex (track) || graph == nullptr)
        return;
    const auto key = latencyKey (graph->midiOutTracks[(std::size_t) track].portId);
    auto& prefs = instrumentPreferences();
    if (ms < 0.0f)
    {
        if (prefs.containsKey (key))
            prefs.removeValue (key);
    }
    else
    {
        const double capped = std::min ((double) ms, 500.0);
        if (! prefs.containsKey (key) || prefs.getDoubleValue (key) != capped)
            prefs.setValue (key, capped);
    }
    prefs.saveIfNeeded();
    serviceMidiLatency();
}

void Processor::serviceMidiLatency()
{
    if (latencyProbe == nullptr || graph == nullptr)
        return;
    auto& p = *latencyProbe;
    auto& prefs = instrumentPreferences();
    const double rate = std::max (sampleRate > 0.0 ? sampleRate : getSampleRate(), 8000.0);
    const int r = p.result.exchange (-2);
    if (r == -1)
        flashMessage ("NO SOUND CAME BACK ON RETURN");
    else if (r >= 0)
    {
        const auto ms = [&p] (double samples) { return samples * 1000.0 / p.rate; };
        const double value = ms ((double) r);
        const auto key = latencyKey (p.port);
        if (! prefs.containsKey (key) || prefs.getDoubleValue (key) != value)
        {
            prefs.setValue (key, value);
            prefs.saveIfNeeded();
        }
        juce::StringArray hits;
        for (auto h : p.hitLatency)
            hits.add (juce::String (ms ((double) h), 1));
        flashMessage ("LATENCY " + juce::String (value, 1) + " MS (" + hits.joinIntoString (" ") + ")");
    }

    for (int t = 0; t < 8; ++t)
    {
        double compensation = 0.0;
        if (trackIsMidiOut (t) && graph->shell.tracks[(std::size_t) t].params[engine::midiout::kReturn] > 2)
        {
            const auto& rec = graph->midiOutTracks[(std::size_t) t];
            const auto key = latencyKey (rec.portId);
            if (prefs.containsKey (key))
                compensation = prefs.getDoubleValue (key) * rate / 1000.0;
            else if (! backgroundInstance && ! transportPlaying && p.track.load() < 0 && ! midiLatencyPorts.contains (key))
            {
                midiLatencyPorts.add (key);
                p.port = rec.portId;
                measureMidiOutLatency (t);
            }
        }
        midiOutLatencySamples[(std::size_t) t] = compensation;
    }
}

void Processor::runLatencyProbe (std::uint32_t offset, std::uint32_t count)
{
    if (latencyProbe == nullptr)
        return;
    auto& p = *latencyProbe;
    if (count == 0 || p.track.load() < 0)
    {
        p.clock += count;
        return;
    }
    std::array<const float*, 2> in {};
    for (int i = 0; i < p.inputCount && i < 2; ++i)
    {
        std::uint32_t held = 0;
        const float* c = capturedInput (p.inputs[(std::size_t) i], held);
        in[(std::size_t) i] = c != nullptr && held >= offset + count ? c + offset : nullptr;
    }
    struct Target
    {
        Processor* processor;
        std::int32_t at;
        std::uint8_t slot;
    } target { this, (std::int32_t) (pieceOffset + offset), (std::uint8_t) std::clamp (p.slot, 0, 255) };
    p.run (in, count, [] (void* context, std::uint32_t i, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
        auto& t = *static_cast<Target*> (context);
        const std::uint8_t bytes[3] { b0, b1, b2 };
        t.processor->addMidiOut (t.at + (std::int32_t) i, t.slot, bytes, 3);
    }, &target);
}

void Processor::LatencyProbe::run (const std::array<const float*, 2>& in, std::uint32_t count, Emit emit, void* context)
{
    auto& p = *this;
    const std::int64_t first = p.clock;
    p.clock += count;
    if (count == 0 || p.track.load() < 0)
        return;
    const auto queue = [&] (std::uint32_t i, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) { emit (context, i, b0, b1, b2); };
    const auto ch = (std::uint8_t) p.channel;
    const double sr = p.rate;
    const float release = (float) std::exp (-1.0 / (0.01 * sr));
    const auto settle = (std::int64_t) (0.2 * sr), quiet = (std::int64_t) (0.1 * sr), waitLimit = (std::int64_t) (4.0 * sr);
    const auto listenLimit = (std::int64_t) p.capture.size();

    for (std::uint32_t i = 0; i < count && p.state != 0; ++i)
    {
        const std::int64_t n = first + i;
        float level = 0.0f;
        for (int c = 0; c < p.inputCount; ++c)
            if (in[(std::size_t) c] != nullptr)
                level = std::max (level, std::fabs (in[(std::size_t) c][i]));
        p.envelope = std::max (p.envelope * release, level);

        switch (p.state)
        {
            case 1:
                p.noiseFloor = std::max (p.noiseFloor, level);
                if (n + 1 - p.stateSince >= settle)
                {
                    p.state = 2;
                    p.stateSince = p.lastLoudAt = n + 1;
                }
                break;
            case 2:
                if (level > std::max (0.0005f, 4.0f * p.noiseFloor))
                    p.lastLoudAt = n + 1;
                if (n + 1 - p.lastLoudAt >= quiet || n + 1 - p.stateSince >= waitLimit)
                {
                    queue (i, (std::uint8_t) (0x90 + ch), 60, 127);
                    p.noteOnAt = n;
                    p.levelAtNote = p.envelope;
                    p.state = 3;
                }
                break;
            case 3:
            {
                const std::int64_t k = n - p.noteOnAt;
                if (k >= listenLimit)
                {
                    queue (i, (std::uint8_t) (0x80 + ch), 60, 0);
                    p.result.store (-1);
                    p.state = 0;
                    p.track.store (-1);
                    break;
                }
                p.capture[(std::size_t) k] = level;
                if (level > std::max ({ 3.0f * p.levelAtNote, 8.0f * p.noiseFloor, 0.01f }))
                {
                    const std::int64_t onset = p.refineOnset (k);
                    if (p.hits < 3)
                        p.hitLatency[(std::size_t) p.hits] = onset;
                    ++p.hits;
                    queue (i, (std::uint8_t) (0x80 + ch), 60, 0);
                    queue (i, (std::uint8_t) (0xB0 + ch), 120, 0);
                    p.state = 4;
                    p.stateSince = n;
                }
                break;
            }
            case 4:
                if (n - p.stateSince >= quiet)
                {
                    if (p.hits < 3)
                    {
                        p.state = 2;
                        p.stateSince = p.lastLoudAt = n;
                    }
                    else
                    {
                        queue (i, (std::uint8_t) (0x80 + ch), 60, 0);
                        auto sorted = p.hitLatency;
                        std::sort (sorted.begin(), sorted.end());
                        p.result.store ((std::int32_t) sorted[1]);
                        p.state = 0;
                        p.track.store (-1);
                    }
                }
                break;
            default:
                break;
        }
    }
}
