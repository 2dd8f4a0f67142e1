// One host block: cut into pieces at the Link start and at the prepared size,
// each piece with its own view of the buffer, its own MIDI and its own play
// head; then the stages that see the whole block (MIDI out, preview, fades,
// timing).

#include "processor/PluginProcessor.h"
#include "processor/AbletonLink.h"
#include "processor/BlockViews.h"
#include "processor/BlockWatches.h"
#include "support/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
// The host's play head moved forward to a piece's first sample.
class PiecePlayHead final : public juce::AudioPlayHead
{
public:
    juce::AudioPlayHead* host = nullptr;
    std::int64_t offset = 0;
    double sampleRate = 48000.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (host == nullptr)
            return {};
        auto position = host->getPosition();
        if (! position.hasValue() || offset == 0)
            return position;
        const double seconds = static_cast<double> (offset) / std::max (sampleRate, 1.0);
        if (const auto samples = position->getTimeInSamples())
            position->setTimeInSamples (*samples + offset);
        if (const auto time = position->getTimeInSeconds())
            position->setTimeInSeconds (*time + seconds);
        if (const auto ns = position->getHostTimeNs())
            position->setHostTimeNs (*ns + static_cast<std::uint64_t> (seconds * 1e9));
        const auto bpm = position->getBpm();
        const auto ppq = position->getPpqPosition();
        if (bpm.hasValue() && ppq.hasValue() && position->getIsPlaying())
            position->setPpqPosition (*ppq + seconds * *bpm / 60.0);
        return position;
    }
};

// Ends the block's timing record on every way out of the block.
struct SpikeEnd
{
    Processor& processor;
    ~SpikeEnd()
    {
        if (processor.spikeWatch != nullptr)
        {
            processor.spikeCollect();
            processor.spikeWatch->endBlock();
        }
    }
};

} // namespace

void Processor::BlockPartsDeleter::operator() (SpikeWatch* p) const noexcept { delete p; }
void Processor::BlockPartsDeleter::operator() (ClickWatch* p) const noexcept { delete p; }
void Processor::BlockPartsDeleter::operator() (RetroGlance* p) const noexcept { delete p; }
void Processor::BlockPartsDeleter::operator() (Audition* p) const noexcept { delete p; }
void Processor::BlockPartsDeleter::operator() (browser::Ring* p) const noexcept { delete p; }

void Processor::makeBlockParts()
{
    spikeWatch.reset (new SpikeWatch());
    clickWatch.reset (new ClickWatch());
    retroGlance.reset (new RetroGlance());
    audition.reset (new Audition());
    previewRing.reset (new browser::Ring());
    for (auto* peaks : { &peakHoldL, &peakHoldR, &windowPeakL, &windowPeakR })
        for (auto& p : *peaks)
            p.store (0.0f);
    for (auto& p : peakHold)
        p.store (0.0f);
}

int Processor::pieceLength (int position, int numSamples, int longest, int cut) noexcept
{
    int length = std::min (numSamples - position, longest > 0 ? longest : numSamples);
    if (position < cut && cut < position + length)
        length = cut - position;
    return std::max (length, 0);
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    report::AudioThread audioThreadMark;

    if (launchHeld.load())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        midi.clear();
        return;
    }

    audioThread.store (juce::Thread::getCurrentThreadId());
    lastBlockMs.store (juce::Time::getMillisecondCounterHiRes());
    blockCount.fetch_add (1);

    const int numSamples = buffer.getNumSamples();
    const double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
    if (spikeWatch != nullptr)
        spikeWatch->beginBlock (static_cast<std::uint32_t> (std::max (numSamples, 0)), rate);

    // Fades and timing close the block also when a piece throws.
    struct BlockEnd
    {
        Processor& p;
        juce::AudioBuffer<float>& buffer;
        ~BlockEnd()
        {
            p.applyDeviceFade (buffer);
            p.applySwapFade (buffer);
        }
    };
    SpikeEnd spikeEnd { *this };

    {
        BlockEnd blockEnd { *this, buffer };

        // Link is followed by a live instance only; its plan may cut the block once.
        linkActive = false;
        int cut = -1;
        if (link != nullptr && link->isSettled())
        {
            linkActive = ! backgroundInstance;
            if (! backgroundInstance)
            {
                planAbletonLink (numSamples);
                cut = linkPlan.startIndex;
            }
        }
        const bool cutCounts = cut > 0 && cut < numSamples;
        const auto longestPrepared = static_cast<std::int32_t> (maxPieceFrames);

        if (! cutCounts && ! (longestPrepared > 0 && numSamples > longestPrepared))
        {
            pieceOffset = 0;
            if (pieceProbe != nullptr)
                pieceProbe (pieceProbeContext, buffer, midi, 0);
            processPiece (buffer, midi);
            flushMidiOut (midi, numSamples);
        }
        else
        {
            const int longest = longestPrepared > 0 ? longestPrepared : numSamples;
            auto* hostHead = getPlayHead();
            PiecePlayHead pieceHead;
            pieceHead.host = hostHead;
            pieceHead.sampleRate = rate;

            for (int position = 0; position < numSamples;)
            {
                const int length = pieceLength (position, numSamples, longest, cutCounts ? cut : -1);

                juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), position,
                                                length);
                buffer.setNotClear();

                pieceMidi.clear();
                for (const auto event : midi)
                {
                    if (event.samplePosition >= position && event.samplePosition < position + length)
                        pieceMidi.addEvent (event.data, event.numBytes, event.samplePosition - position);
                }

                if (hostHead != nullptr)
                {
                    pieceHead.offset = position;
                    setPlayHead (&pieceHead);
                }
                pieceOffset = static_cast<std::uint32_t> (position);
                if (pieceProbe != nullptr)
                    pieceProbe (pieceProbeContext, piece, pieceMidi, pieceOffset);
                try
                {
                    processPiece (piece, pieceMidi);
                }
                catch (...)
                {
                    if (hostHead != nullptr)
                        setPlayHead (hostHead);
                    throw;
                }
                position += length;
            }
            if (hostHead != nullptr)
                setPlayHead (hostHead);
            midi.clear();
            flushMidiOut (midi, numSamples);
        }

        if (previewRing != nullptr && previewRing->isActive() && buffer.getNumChannels() > 0 && numSamples > 0)
        {
            buffer.setNotClear();
            previewRing->mixInto (buffer.getWritePointer (0),
                                  buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr,
                                  static_cast<std::uint32_t> (numSamples));
        }
    }
}

// ---- Swap fades

float Processor::applySwapFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool fadingOut = swapFadeRequests.load() > 0;
    if (! fadingOut && swapGain >= 1.0f)
        return swapGain;

    const double rate = sampleRate > 0.0 ? sampleRate : (getSampleRate() > 0.0 ? getSampleRate() : 48000.0);
    const auto step = static_cast<float> (1.0 / (rate * 0.02));
    float reached = swapGain;
    const int channels = buffer.getNumChannels();
    for (int c = 0; c < channels; ++c)
    {
        float g = swapGain;
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            g = fadingOut ? std::max (g - step, 0.0f) : std::min (g + step, 1.0f);
            data[i] *= g;
        }
        reached = g;
    }
    if (channels > 0)
        buffer.setNotClear();
    else
        reached = fadingOut ? 0.0f : 1.0f;
    swapGain = reached;
    swapSilent.store (fadingOut && reached <= 0.0f);
    return reached;
}

bool Processor::fadeOutForSwap()
{
    lastSwapWaitMs = 0.0;
    lastSwapReachedSilence = true;
    if (launchHeld.load() || ! swapFadesOn)
        return false;
    swapFadeRequests.fetch_add (1);

    const double start = juce::Time::getMillisecondCounterHiRes();
    if (start - lastBlockMs.load() >= 250.0 || audioThread.load() == juce::Thread::getCurrentThreadId())
        return true;

    swapSilent.store (false);
    double now = start;
    while (! swapSilent.load() && now - start < 250.0 && now - lastBlockMs.load() < 80.0)
    {
        juce::Thread::sleep (1);
        now = juce::Time::getMillisecondCounterHiRes();
    }
    lastSwapWaitMs = now - start;
    lastSwapReachedSilence = swapSilent.load();
    return true;
}

void Processor::settleSwapRender()
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    if (start - lastBlockMs.load() >= 250.0 || audioThread.load() == juce::Thread::getCurrentThreadId())
        return;
    const auto target = blockCount.load() + 4;
    while (blockCount.load() < target && juce::Time::getMillisecondCounterHiRes() - start < 100.0)
        juce::Thread::sleep (1);
}

void Processor::fadeInAfterSwap (bool faded)
{
    if (faded)
        swapFadeRequests.fetch_sub (1);
}

// ---- Device fade

void Processor::applyDeviceFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = deviceFadeOn.load();
    if (! on && deviceFadeGain >= 1.0f)
        return;
    double rate = sampleRate > 0.0 ? sampleRate : getSampleRate();
    if (rate <= 0.0)
        rate = 48000.0;
    const auto step = static_cast<float> (1.0 / (0.02 * rate));
    float reached = deviceFadeGain;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float g = deviceFadeGain;
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            g = on ? std::max (g - step, 0.0f) : std::min (g + step, 1.0f);
            data[i] *= g;
        }
        reached = g;
    }
    if (buffer.getNumChannels() == 0)
        reached = on ? 0.0f : 1.0f;
    deviceFadeGain = reached;
}
