// The transport: once per piece it decides where the music is, how fast it
// moves, how long a bar is and whether it plays, from the arranger, Link, the
// host's play head or the internal clock, and hands that to the current
// graph's sequencer, chains and shell. It also runs the arpeggiators.

#include "processor/PluginProcessor.h"
#include "processor/AbletonLink.h"
#include "processor/ProcessorGraph.h"
#include "engine/Gravity.h"

#include <algorithm>
#include <cmath>

namespace
{
// Length factor of an arpeggiator tick by its rate setting.
double arpRateFactor (std::uint8_t rate) noexcept
{
    static constexpr double factors[] = { 4.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5 };
    return rate < 6 ? factors[rate] : 1.0;
}
} // namespace

void Processor::startTransport()
{
    tempoValue = parameters->getRawParameterValue ("tempo");
    playValue = parameters->getRawParameterValue ("play");
    midiModeValue = parameters->getRawParameterValue ("midiMode");
    if (AbletonLink::available())
        link.reset (new AbletonLink (*parameters, [this] (const juce::String& text) { flashMessageFor (text, 2.5); },
                                     [this] { return backgroundInstance; }));
}

void Processor::LinkDeleter::operator() (AbletonLink* l) const noexcept { delete l; }

double Processor::ppqAfter (std::uint32_t samples) const
{
    if (! transportPlaying || sampleRate <= 0.0)
        return transportPpq;
    return transportPpq + transportTempo / 60.0 * samples / sampleRate;
}

void Processor::updateTransport()
{
    const double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
    const std::uint32_t samples = pieceSamples.load();
    const double previous = transportPpq;
    const bool wasPlaying = transportPlaying;
    auto* head = getPlayHead();

    // 1. Tempo: the parameter, or the host's while it plays.
    double tempo = tempoValue != nullptr ? static_cast<double> (tempoValue->load()) : 120.0;
    if (head != nullptr)
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && position->getIsPlaying())
                tempo = *bpm;

    // 2. The arranger owns tempo and bar while it plays.
    const bool arrangerTempoHolds = arrangerPlaying() && arrangerTempo() > 0.0;
    if (arrangerTempoHolds)
        tempo = arrangerTempo();

    // 3. A pending tempo lands at the next bar line (at once while stopped).
    if (! arrangerTempoHolds && pendingTempo.load() > 0.0f)
    {
        const double pending = pendingTempo.load();
        if (pendingTempoApplied.load())
            tempo = pending;
        else
        {
            const double beats = rate > 0.0 ? tempo * (samples / rate) / 60.0 : 0.0;
            const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
            const bool lands = ! wasPlaying || std::floor ((previous + beats) / bar) > std::floor (previous / bar);
            if (lands)
            {
                pendingTempoApplied.store (true);
                tempo = pending;
            }
        }
    }

    // 4. Link.
    const bool linkDrives = linkActive && ! arrangerTempoHolds;
    double sequencerTempo = tempo;
    if (linkDrives)
    {
        tempo = linkPlan.tempo;
        sequencerTempo = linkPlan.sequencerTempo;
    }

    auto& sequencer = graph->shell.sequencer;
    // 5-7. Sequencer tempo, fill and gravity.
    if (std::abs (sequencerTempo - sequencer.tempo) > 0.001)
        sequencer.setTempo (static_cast<float> (sequencerTempo));
    sequencer.fill = (fillHeld || fillLatched) ? 1 : 0;
    const auto& gravity = gravityState();
    sequencer.gravity = gravity;
    for (auto* g : slotGraphs)
        if (g != nullptr && g != graph && g->sounding)
            g->shell.sequencer.gravity = gravity;
    for (int i = 0; i < 3; ++i)
        if (auto* g = timedMorphGraph (i); g != nullptr && g != graph && g->sounding)
            g->shell.sequencer.gravity = gravity;

    // 8. The host's position and time signature.
    double position = previous;
    double bar = 4.0;
    bool hostPlaying = false, hostPositionKnown = false;
    if (head != nullptr)
        if (const auto info = head->getPosition())
        {
            hostPlaying = info->getIsPlaying();
            if (const auto ppq = info->getPpqPosition())
            {
                position = *ppq;
                hostPositionKnown = true;
            }
            if (const auto signature = info->getTimeSignature())
                bar = signature->numerator * 4.0 / (signature->denominator < 2 ? 1 : signature->denominator);
        }
    if (arrangerTempoHolds && arrangerBeatsPerBar() > 0.0)
        bar = arrangerBeatsPerBar();

    const double advanced = rate > 0.0 ? previous + tempo / 60.0 * lastPieceSamples / rate : previous;
    const bool playParam = playValue != nullptr && playValue->load() > 0.5f;

    // 9. Position and playing.
    bool playing = false;
    const int idx = linkPlan.startIndex;
    const auto off = static_cast<std::int64_t> (pieceOffset);
    if (linkDrives && ! (hostPlaying && hostPositionKnown))
    {
        if (idx >= 0 && off >= idx)
        {
            position = off * linkPlan.ppqPerSample + linkPlan.ppqAtBlockStart - linkPlan.offsetAtStart;
            playing = true;
        }
        else if (linkPlan.playing)
        {
            position = off * linkPlan.ppqPerSample + linkPlan.ppqAtBlockStart - linkPlan.offsetPlaying;
            playing = true;
        }
        else
            position = advanced;
    }
    else if (hostPlaying && hostPositionKnown)
        playing = true;
    else if (playParam && sequencer.playing == 0)
    {
        position = 0.0;
        playing = true;
    }
    else if (sequencer.playing != 0)
    {
        position = advanced;
        playing = true;
    }
    else
    {
        playing = hostPlaying;
        if (! hostPositionKnown)
            position = advanced;
    }

    // 10. Store.
    lastPieceSamples = samples;
    transportPlaying = playing;
    transportTempo = tempo;
    transportPpq = position;
    beatsPerBar = bar;
    transportStamp.store (juce::Time::getMillisecondCounterHiRes());

    // 11. Arpeggiators (the piece already holds the state lock; it is re-entrant).
    {
        const juce::ScopedLock lock (stateLock);
        auto& shell = graph->shell;
        auto runTo = [&] (double sixteenths) {
            for (unsigned t = 0; t < Graph::kTracks; ++t)
            {
                auto& track = shell.tracks[t];
                auto tick = [&] (const engine::arp::Tick& k) {
                    const int note = std::clamp (static_cast<int> (k.note) + track.transpose, 0, 127);
                    const double length = track.arpSettings.gate * arpRateFactor (track.arpSettings.rate);
                    shell.playArpNote (t, static_cast<short> (note), k.velocity, length, 0);
                    if (sequencer.recordLive != 0)
                        recordArpNote (static_cast<int> (t), note, k.velocity, length);
                };
                track.runArp (sixteenths, tick);
            }
        };
        if (playing && bar > 0.0)
        {
            runTo (position * 4.0);
            const auto index = static_cast<std::uint64_t> (std::floor (std::max (position / bar, 0.0)));
            if (index != barIndex)
            {
                barIndex = index;
                if (scaleFollowsTrack)
                    rebuildPadLayout();
            }
        }
        else if (! playing && rate > 0.0)
        {
            idlePpq += tempo / 60.0 * samples / rate;
            runTo (idlePpq * 4.0);
        }
    }

    // 12. Chains and shell.
    for (auto& chain : graph->chains)
        chain.setTransport (position, static_cast<float> (tempo), playing, bar);
    graph->shell.setTransport (position, tempo, bar, playing);

    // 13. Start and stop of the pattern sequencer.
    bool want = false;
    if (linkDrives)
    {
        want = (idx >= 0 && off >= idx) ? true : linkPlan.playing;
        if (idx >= 0 && off == idx && linkPlan.restart && sequencer.playing != 0)
            sequencer.start();
    }
    else
    {
        if (playValue == nullptr)
        {
            if (sequencer.playing != 0)
                sequencer.stop();
            return;
        }
        want = playParam;
    }
    if (want != (sequencer.playing != 0))
    {
        if (want)
        {
            sequencer.start();
            // The pattern sequencer and the arranger never play together.
            if (arrangerPlaying() || countInPending())
            {
                clearCountIn();
                stopArranger();
            }
        }
        else
            sequencer.stop();
    }
}
