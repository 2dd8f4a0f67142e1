// Fast-rate LFOs for a track: switching a rate between free, synced and ratio
// at the nearest frequency, and the text that names a fast rate.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include "engine/FastRate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace fr = engine::fastrate;

namespace
{
const char* const kDivisionNames[22] = { "1/16T", "1/16", "1/8T", "1/16D", "1/8",     "1/4T",    "1/8D",   "1/4",
                                         "1/2T",  "1/4D", "1/2",  "1/2D",  "1 BAR",   "2 BARS",  "3 BARS", "4 BARS",
                                         "6 BARS", "8 BARS", "12 BARS", "16 BARS", "24 BARS", "32 BARS" };

juce::String noteName (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = std::clamp (note, 0, 127);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 2);
}
} // namespace

void Processor::setFastRateMode (MovementRecord& m, int mode, int track) const
{
    const int t = std::clamp (track, 0, 7);
    float noteHz = 261.63f;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph != nullptr)
        {
            const auto& tr = graph->shell.tracks[(std::size_t) t];
            const float cents = (float) tr.transpose * 100.0f + trackTune[(std::size_t) t];
            const float pitch = heardPitch (tr, ratioNoteOf (*graph, t), cents);
            noteHz = 440.0f * std::exp2 ((pitch - 69.0f) / 12.0f);
        }
    }
    m.rate = fr::inMode (m.rate, (fr::Mode) std::clamp (mode, 0, 2), noteHz, (float) transportTempo, (float) beatsPerBar);
    m.length = fr::lengthFor (m.rate);
}

juce::String Processor::fastRateName (const MovementRecord& m, int track) const
{
    char text[32] {};
    switch (fr::modeOf (m.rate))
    {
        case fr::Mode::free:
        {
            const double f = 2000.0 * std::pow (0.002, 2.0 * (double) m.rate);
            if (f >= 1000.0)
                std::snprintf (text, sizeof (text), "%.2f KHZ", f / 1000.0);
            else if (f >= 100.0)
                std::snprintf (text, sizeof (text), "%.0f HZ", f);
            else
                std::snprintf (text, sizeof (text), "%.1f HZ", f);
            return text;
        }
        case fr::Mode::synced: return kDivisionNames[fr::divisionOf (m.rate)];
        case fr::Mode::ratio: break;
    }
    const std::uint32_t code = fr::codeOf (m.rate);
    if (code >= fr::kFirstSimpleCode)
        std::snprintf (text, sizeof (text), "X%s", fr::g_simple[code - fr::kFirstSimpleCode].name);
    else
    {
        char number[16] {};
        std::snprintf (number, sizeof (number), "%u.%03u", code / 1000u, code % 1000u);
        std::size_t n = std::strlen (number);
        while (n > 0 && number[n - 1] == '0')
            number[--n] = 0;
        if (n > 0 && number[n - 1] == '.')
            number[--n] = 0;
        std::snprintf (text, 16, "X%s", number);
    }
    juce::String name (text);
    const int t = std::clamp (track, 0, 7);
    const juce::ScopedLock hold (stateLock);
    if (graph != nullptr && ! trackFollowsNote (graph->shell.tracks[(std::size_t) t]))
        name << " " << noteName (graph->shell.tracks[(std::size_t) t].base);
    return name;
}
