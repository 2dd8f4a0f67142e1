#include "AllocationCounter.h"
#include "common/TestSupport.h"
#include "processor/PatternWorker.h"
#include "LevelMachine.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "engine/Machine.h"
#include "engine/ParamInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    explicit Fixture (int block = 512)
    {
        // These tests count pieces and drive the processor themselves: no
        // pattern worker takes the state lock between their blocks.
        p.patternWorker->stopAndReport();
        p.patternWorker.reset();
        // Master volume at unity, so that levels read in the mix are the tracks' own.
        auto* gain = p.parameters->getParameter ("gain");
        gain->setValueNotifyingHost (gain->convertTo0to1 (1.0f));
        p.prepareToPlay (kRate, block);
    }
    ~Fixture() { p.releaseResources(); }
};

struct SeenPiece
{
    std::uint32_t offset = 0;
    int length = 0;
    std::vector<int> events;
    std::optional<juce::int64> timeInSamples;
    std::optional<double> ppq;
};

struct Probe
{
    Processor* processor = nullptr;
    std::vector<SeenPiece> pieces;

    static void see (void* context, const juce::AudioBuffer<float>& piece, const juce::MidiBuffer& midi, std::uint32_t offset)
    {
        auto& probe = *static_cast<Probe*> (context);
        SeenPiece seen;
        seen.offset = offset;
        seen.length = piece.getNumSamples();
        for (const auto event : midi)
            seen.events.push_back (event.samplePosition);
        if (auto* head = probe.processor->getPlayHead())
            if (auto position = head->getPosition())
            {
                if (auto t = position->getTimeInSamples())
                    seen.timeInSamples = *t;
                if (auto q = position->getPpqPosition())
                    seen.ppq = *q;
            }
        probe.pieces.push_back (seen);
    }
};

class HostHead : public juce::AudioPlayHead
{
public:
    bool withTempo = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (1000);
        info.setTimeInSeconds (1000.0 / kRate);
        info.setPpqPosition (4.0);
        info.setIsPlaying (true);
        if (withTempo)
            info.setBpm (120.0);
        return info;
    }
};

using kavrotest::makeLevel;

void fill (juce::AudioBuffer<float>& buffer, float value)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
}

bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != 0.0f)
                return false;
    return true;
}

// Track outputs of the current graph: every track silent except the ones set.
void setTrackOut (Processor& p, std::size_t track, float left, float right, std::uint32_t n)
{
    std::fill_n (p.trackOut.left[track], n, left);
    std::fill_n (p.trackOut.right[track], n, right);
}

void clearTrackOut (Processor& p)
{
    std::fill (p.trackOut.data.begin(), p.trackOut.data.end(), 0.0f);
    std::fill (p.frontOut.data.begin(), p.frontOut.data.end(), 0.0f);
}
} // namespace

TEST (BlockPath, PieceLengthsFollowThePreparedSizeAndTheCut)
{
    struct Case
    {
        int samples, longest, cut;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        { 1024, 512, -1, { 512, 512 } },
        { 512, 512, 100, { 100, 412 } },
        { 512, 512, 0, { 512 } },
        { 512, 512, 512, { 512 } },
        { 1300, 512, 600, { 512, 88, 512, 188 } },
        { 700, 0, -1, { 700 } },
    };
    for (const auto& c : cases)
    {
        std::vector<int> lengths;
        for (int position = 0; position < c.samples;)
        {
            const int length = Processor::pieceLength (position, c.samples, c.longest, c.cut);
            ASSERT_GT (length, 0);
            lengths.push_back (length);
            position += length;
        }
        EXPECT_EQ (lengths, c.lengths) << c.samples << " / " << c.longest << " cut " << c.cut;
    }
}

TEST (BlockPath, LongBlockRunsPreparedPiecesWithTheirOwnMidiAndPlayHead)
{
    Fixture f (512);
    Probe probe { &f.p, {} };
    f.p.pieceProbe = &Probe::see;
    f.p.pieceProbeContext = &probe;
    HostHead head;
    f.p.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 100);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 700);
    f.p.processBlock (buffer, midi);

    ASSERT_EQ (probe.pieces.size(), 2u);
    EXPECT_EQ (probe.pieces[0].offset, 0u);
    EXPECT_EQ (probe.pieces[0].length, 512);
    EXPECT_EQ (probe.pieces[0].events, std::vector<int> { 100 });
    EXPECT_EQ (probe.pieces[1].offset, 512u);
    EXPECT_EQ (probe.pieces[1].length, 512);
    EXPECT_EQ (probe.pieces[1].events, std::vector<int> { 188 });

    // The second piece sees the host's position moved forward by its offset.
    EXPECT_EQ (probe.pieces[0].timeInSamples, juce::int64 (1000));
    EXPECT_EQ (probe.pieces[1].timeInSamples, juce::int64 (1512));
    ASSERT_TRUE (probe.pieces[1].ppq.has_value());
    EXPECT_NEAR (*probe.pieces[1].ppq, 4.0 + 512.0 / kRate * 2.0, 1e-9);

    // Between blocks the host's own play head is back; the MIDI buffer holds only output.
    EXPECT_EQ (f.p.getPlayHead(), &head);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (kavrotest::allFinite (buffer));

    // Without a tempo the PPQ position of every piece is the host's.
    head.withTempo = false;
    probe.pieces.clear();
    f.p.processBlock (buffer, midi);
    ASSERT_EQ (probe.pieces.size(), 2u);
    EXPECT_EQ (probe.pieces[1].ppq, 4.0);
    f.p.setPlayHead (nullptr);
}

TEST (BlockPath, HeldLaunchGivesExactSilenceAndNoMidi)
{
    Fixture f;
    f.p.holdForLaunch();
    juce::AudioBuffer<float> buffer (2, 512);
    fill (buffer, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    const auto blocks = f.p.blockCount.load();

    f.p.processBlock (buffer, midi);
    EXPECT_TRUE (allZero (buffer));
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (f.p.blockCount.load(), blocks) << "a held block advances nothing";

    f.p.releaseLaunch();
    EXPECT_FALSE (f.p.launchHeld.load());
    f.p.processBlock (buffer, midi);
    EXPECT_EQ (f.p.blockCount.load(), blocks + 1);
}

TEST (BlockPath, BusyLockGivesASilentPieceWithinItsBudget)
{
    Fixture f;
    std::atomic<bool> holding { false }, letGo { false };
    std::thread holder ([&] {
        const juce::ScopedLock lock (f.p.stateLock);
        holding = true;
        while (! letGo.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    while (! holding.load())
        std::this_thread::yield();

    juce::AudioBuffer<float> buffer (2, 512);
    fill (buffer, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    const auto misses = g_shellLockMisses.load();
    const auto start = std::chrono::steady_clock::now();
    f.p.processBlock (buffer, midi);
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    letGo = true;
    holder.join();

    EXPECT_EQ (g_shellLockMisses.load(), misses + 1);
    EXPECT_TRUE (allZero (buffer));
    EXPECT_TRUE (midi.isEmpty());
    // 512 samples at 48 kHz: a third of the piece is 3.56 ms; the block gives up after that, not much later.
    EXPECT_GE (ms, 3.5);
    EXPECT_LT (ms, 60.0);
}

TEST (BlockPath, MixLevelInDecibels)
{
    struct Case
    {
        float dB, gain;
    };
    const Case cases[] = {
        { 0.0f, 1.0f },
        { -6.0f, std::pow (10.0f, -0.3f) },
        { 6.0f, std::pow (10.0f, 0.3f) },
        { -59.4f, std::pow (10.0f, -59.4f * 0.05f) },
        { -59.5f, 0.0f },
        { -60.0f, 0.0f },
        { -200.0f, 0.0f },
        { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Processor::mixLevelGain (c.dB), c.gain) << c.dB << " dB";
}

TEST (BlockPath, TrackLevelAndMonoOutputInTheMix)
{
    Fixture f;
    auto& p = f.p;
    auto& g = *p.graph;
    clearTrackOut (p);
    setTrackOut (p, 0, 0.2f, 0.6f, 256);
    setTrackOut (p, 3, 0.1f, 0.1f, 256);
    g.image.tracks[3][196] = -6.0f; // "mix_level"

    juce::AudioBuffer<float> stereo (2, 256);
    stereo.clear();
    p.mixGraph (g, stereo, 0, 256, 1.0f, 1.0f, 0.0f, 1.0f);
    const float track3 = 0.1f * std::pow (10.0f, -0.3f);
    EXPECT_NEAR (stereo.getSample (0, 0), 0.2f + track3, 1e-6f) << "a new graph's first span takes the level at once";
    EXPECT_NEAR (stereo.getSample (1, 255), 0.6f + track3, 1e-6f);
    EXPECT_NEAR (p.peakHoldL[0].load(), 0.2f, 1e-6f);
    EXPECT_NEAR (p.peakHoldR[0].load(), 0.6f, 1e-6f);

    g.image.tracks[3][196] = -60.0f;
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    p.mixGraph (g, mono, 0, 256, 1.0f, 1.0f, 0.0f, 1.0f);
    // (L + R) x 0.5; track 3 ramps from its old level to silence across the span.
    EXPECT_NEAR (mono.getSample (0, 0), 0.4f + track3, 1e-6f);
    EXPECT_NEAR (mono.getSample (0, 255), 0.4f + track3 / 256.0f, 1e-5f);
    p.mixGraph (g, mono, 0, 256, 1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR (mono.getSample (0, 100), 0.8f + track3 * 156.0f / 256.0f, 1e-5f) << "added to what was there";
}

TEST (BlockPath, MuteRampsOverTwentyMillisecondsWhenItSilencesTails)
{
    for (const bool silencesTails : { true, false })
    {
        Fixture f;
        auto& p = f.p;
        auto& g = *p.graph;
        p.muteSilencesTails = silencesTails;
        clearTrackOut (p);
        setTrackOut (p, 0, 1.0f, 1.0f, 240);
        g.shell.tracks[0].setMuted (true);

        // 20 ms at 48 kHz is 960 samples: four spans of 240.
        std::vector<float> ends;
        for (int span = 0; span < 5; ++span)
        {
            juce::AudioBuffer<float> out (2, 240);
            out.clear();
            p.mixGraph (g, out, 0, 240, 1.0f, 1.0f, 0.0f, 1.0f);
            ends.push_back (out.getSample (0, 239));
            if (silencesTails && span == 1)
                EXPECT_NEAR (out.getSample (0, 0), 0.75f, 1e-3f) << "falls linearly";
        }
        if (silencesTails)
        {
            EXPECT_NEAR (ends[3], 0.0f, 2e-3f);
            EXPECT_EQ (ends[4], 0.0f);
        }
        else
            EXPECT_EQ (ends[4], 1.0f) << "tails of a muted track stay in the mix";
    }
}

TEST (BlockPath, SwapFadeStepsAndNestedRequests)
{
    Fixture f;
    auto& p = f.p;
    // No block has run: the fade-out returns at once, yet the request counts.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (p.fadeOutForSwap());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
    EXPECT_TRUE (p.fadeOutForSwap());

    juce::AudioBuffer<float> one (2, 1);
    fill (one, 1.0f);
    EXPECT_FLOAT_EQ (p.applySwapFade (one), 1.0f - 1.0f / 960.0f) << "one sample moves the gain one step";
    EXPECT_FLOAT_EQ (one.getSample (1, 0), 1.0f - 1.0f / 960.0f);

    juce::AudioBuffer<float> block (2, 1024);
    fill (block, 1.0f);
    EXPECT_EQ (p.applySwapFade (block), 0.0f);
    EXPECT_TRUE (p.swapSilent.load());
    EXPECT_EQ (block.getSample (0, 1000), 0.0f);

    p.fadeInAfterSwap (true);
    fill (block, 1.0f);
    EXPECT_EQ (p.applySwapFade (block), 0.0f) << "one request is still out";
    p.fadeInAfterSwap (true);
    fill (block, 1.0f);
    EXPECT_FLOAT_EQ (p.applySwapFade (block), 1.0f);
    EXPECT_NEAR (block.getSample (0, 479), 0.5f, 1e-4f);
    EXPECT_FALSE (p.swapSilent.load());

    // While the launch is held the output is silent anyway: no fade is asked for.
    p.holdForLaunch();
    EXPECT_FALSE (p.fadeOutForSwap());
    EXPECT_EQ (p.swapFadeRequests.load(), 0);
}

TEST (BlockPath, DeviceFadeRampsOverTwentyMilliseconds)
{
    Fixture f;
    juce::AudioBuffer<float> block (2, 1024);
    f.p.deviceFadeOn = true;
    fill (block, 1.0f);
    f.p.applyDeviceFade (block);
    EXPECT_NEAR (block.getSample (1, 479), 0.5f, 1e-4f);
    EXPECT_EQ (block.getSample (0, 960), 0.0f);
    f.p.deviceFadeOn = false;
    fill (block, 1.0f);
    f.p.applyDeviceFade (block);
    EXPECT_NEAR (block.getSample (0, 479), 0.5f, 1e-4f);
    EXPECT_EQ (block.getSample (0, 1000), 1.0f);
    fill (block, 0.25f);
    f.p.applyDeviceFade (block);
    EXPECT_EQ (block.getSample (0, 0), 0.25f) << "at full gain the block is left alone";
}

TEST (BlockPath, ImageChangeCountsAsAnEdit)
{
    Fixture f;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    f.p.processBlock (buffer, midi);
    const auto edits = f.p.editCount.load();
    f.p.processBlock (buffer, midi);
    EXPECT_EQ (f.p.editCount.load(), edits) << "no change, no edit";
    auto* host = f.p.fxParams[2][10];
    ASSERT_NE (host, nullptr);
    host->setValueNotifyingHost (host->getValue() > 0.5f ? 0.1f : 0.9f);
    f.p.processBlock (buffer, midi);
    EXPECT_EQ (f.p.editCount.load(), edits + 1) << "the image follows the host value";
}

TEST (BlockPath, ParameterListenerMarksEditsAndCountsLoad)
{
    Fixture f;
    f.p.edited = false;
    const auto edits = f.p.editCount.load();
    f.p.parameterChanged ("t3_machine", 4.0f);
    f.p.parameterChanged ("gain", 0.5f);
    EXPECT_TRUE (f.p.edited.load());
    EXPECT_EQ (f.p.editCount.load(), edits + 2);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
        f.p.processBlock (buffer, midi);
    auto figures = f.p.performance();
    EXPECT_EQ (figures.pieceCount, 3u);
    EXPECT_EQ (figures.pieceSamples, 512u);
    EXPECT_GT (figures.loadWorst, 0.0);
    f.p.resetPerformance();
    figures = f.p.performance();
    EXPECT_EQ (figures.pieceCount, 0u);
    EXPECT_EQ (figures.loadWorst, 0.0);
    EXPECT_EQ (figures.secondsSinceWorst, 0.0);
}

TEST (BlockPath, ProcessBlockAllocatesNothingAfterPrepare)
{
    Fixture f (512);
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    auto block = [&] (int samples) {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, samples);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), samples - 1);
        const auto before = kavrotest::allocations();
        f.p.processBlock (view, midi);
        return kavrotest::allocations() - before;
    };
    // The first blocks may post the first message-thread request.
    for (int i = 0; i < 4; ++i)
        block (512);

    std::uint64_t allocated = 0;
    for (int i = 0; i < 40; ++i)
    {
        allocated += block (512);
        allocated += block (1024); // two pieces
        allocated += block (100);
    }
    EXPECT_EQ (allocated, 0u);
    EXPECT_TRUE (kavrotest::allFinite (buffer));

    // A piece longer than the prepared buffers is cut to fit them, not given new ones.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 1000);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 900);
    const auto before = kavrotest::allocations();
    f.p.processPiece (view, midi);
    EXPECT_EQ (kavrotest::allocations(), before);
    EXPECT_EQ (f.p.bufferFrames, 512u);
    EXPECT_EQ (f.p.pieceSamples.load(), 488u) << "the last part";
    EXPECT_TRUE (midi.isEmpty());
}

TEST (BlockPath, FadeGainsOfLaunchedGraphs)
{
    // "1 BAR" at 120 BPM in 4/4: four beats, two seconds, falling as cos^1.25.
    engine::patternfade::Transition bar;
    bar.kind = 3;
    bar.launchPpq = 8.0;
    bar.fadeBeats = 4.0;
    float from = 0.0f, to = 0.0f;
    Processor::fadeGains (bar, 8.0, 10.0, 48000, from, to);
    EXPECT_FLOAT_EQ (from, 1.0f);
    EXPECT_NEAR (to, std::pow (std::cos (0.5 * juce::MathConstants<double>::halfPi), 1.25), 1e-6);
    Processor::fadeGains (bar, 11.0, 12.0, 24000, from, to);
    EXPECT_NEAR (from, std::pow (std::cos (0.75 * juce::MathConstants<double>::halfPi), 1.25), 1e-6);
    EXPECT_EQ (to, 0.0f);
    EXPECT_EQ (bar.elapsedSamples, 72000u);
    EXPECT_TRUE (bar.finishedAt (12.0));

    // A quick fade at 48 kHz: 720 samples, straight down.
    engine::patternfade::Transition quick;
    quick.kind = 0;
    quick.quickSamples = 720;
    Processor::fadeGains (quick, 0.0, 0.0, 360, from, to);
    EXPECT_FLOAT_EQ (from, 1.0f);
    EXPECT_FLOAT_EQ (to, 0.5f);
    EXPECT_FALSE (quick.finishedAt (0.0));
    Processor::fadeGains (quick, 0.0, 0.0, 512, from, to);
    EXPECT_FLOAT_EQ (from, 0.5f);
    EXPECT_EQ (to, 0.0f);
    EXPECT_TRUE (quick.finishedAt (0.0));

    engine::patternfade::Transition none;
    none.kind = 0;
    Processor::fadeGains (none, 0.0, 0.0, 64, from, to);
    EXPECT_EQ (from + to, 0.0f) << "a fade of no length is silent at once";
}

TEST (BlockPath, ListeningInFindsKeysAndReservoirSources)
{
    Fixture f;
    auto& g = *f.p.graph;
    // Track 5's compressor keys from track 2.
    g.image.tracks[5][147] = 1.0f; // "stage_finish"
    g.image.tracks[5][134] = 1.0f; // "fin_comp"
    g.image.tracks[5][164] = 2.0f; // "fin_sc"
    // Track 6's RESERVOIR delay with "delay_send" 0.5: n = 4, it listens to track 3.
    g.image.tracks[6][0] = 9.0f;
    g.image.tracks[6][1] = 0.5f;
    // Track 1's RESERVOIR at send 0 listens to itself.
    g.image.tracks[1][0] = 9.0f;

    const auto map = f.p.listeningIn (g);
    const std::array<bool, 8> keySource { false, false, true, false, false, false, false, false };
    const std::array<bool, 8> heard { false, false, false, true, false, false, false, false };
    const std::array<bool, 8> analysed { false, true, false, true, false, false, false, false };
    const std::array<bool, 8> needed { false, false, true, true, false, false, false, false };
    EXPECT_EQ (map.keySource, keySource);
    EXPECT_EQ (map.heardAnyway, heard);
    EXPECT_EQ (map.analysed, analysed);
    EXPECT_EQ (map.needed, needed);

    // A compressor keyed from its own track needs nobody.
    g.image.tracks[5][164] = 5.0f;
    EXPECT_FALSE (f.p.listeningIn (g).keySource[5]);
}

TEST (BlockPath, MutedEverywhereReachesTheCurrentGraph)
{
    Fixture f;
    f.p.setMutedEverywhere (4, true);
    EXPECT_EQ (f.p.graph->muteMask, 0x10);
    EXPECT_EQ (f.p.graph->shell.tracks[4].muted, 1);
    f.p.setMutedEverywhere (4, false);
    EXPECT_EQ (f.p.graph->muteMask, 0);
    EXPECT_EQ (f.p.graph->shell.tracks[4].muted, 0);
    f.p.setMutedEverywhere (9, true); // no such track: nothing
    EXPECT_EQ (f.p.graph->muteMask, 0);
}

TEST (BlockPath, EnabledTrackBusesReceiveTheTrackOutputs)
{
    Fixture f;
    auto& p = f.p;
    ASSERT_TRUE (p.enableAllBuses());
    p.prepareToPlay (kRate, 256);
    const int channels = p.getTotalNumOutputChannels();
    ASSERT_EQ (channels, 18);

    // A piece: the mix writes the track outputs, the end of the piece delivers them.
    juce::AudioBuffer<float> buffer (channels, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.trackOutputsOn);
    clearTrackOut (p);
    setTrackOut (p, 2, 0.3f, -0.3f, 256);
    for (std::size_t t = 0; t < 8; ++t)
    {
        std::fill_n (p.trackOutputs.left[t], 256, 0.0f);
        std::fill_n (p.trackOutputs.right[t], 256, 0.0f);
    }
    juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 256);
    main.clear();
    p.mixGraph (*p.graph, main, 0, 256, 1.0f, 1.0f, 0.0f, 1.0f);
    p.trackOutputSamples = 256;
    p.deliverTrackOutputs (buffer, 256);
    const int left3 = p.getChannelIndexInProcessBlockBuffer (false, 3, 0);
    EXPECT_NEAR (buffer.getSample (left3, 100), 0.3f, 1e-6f);
    EXPECT_NEAR (buffer.getSample (left3 + 1, 100), -0.3f, 1e-6f);
    EXPECT_EQ (buffer.getSample (p.getChannelIndexInProcessBlockBuffer (false, 1, 0), 100), 0.0f);
    EXPECT_NEAR (main.getSample (0, 100), 0.3f, 1e-6f);

    // A direct-out track sounds only on its own output.
    p.directOutMask = 0x04;
    main.clear();
    p.mixGraph (*p.graph, main, 0, 256, 1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ (main.getSample (0, 100), 0.0f);
}

TEST (BlockPath, ATriggeredMachineReachesTheOutput)
{
    Fixture f;
    auto& p = f.p;
    {
        const juce::ScopedLock lock (p.stateLock);
        ASSERT_TRUE (p.graph->shell.tracks[5].setMachineFrom (900, 0, &makeLevel));
        p.graph->shell.tracks[5].setSampleRate (48000.0f);
    }
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    p.graph->shell.trig (5, 0.9f, 0);
    float loudest = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        p.processBlock (buffer, midi);
        loudest = std::max (loudest, buffer.getMagnitude (0, 512));
    }
    EXPECT_NEAR (p.trackPeakForTest (5), 0.25f, 1e-6f) << "the track's finished sound";
    EXPECT_EQ (p.trackPeakForTest (4), 0.0f);
    EXPECT_GT (loudest, 0.05f) << "through the mix and the master chain";
    EXPECT_GT (p.peakHold[5].load(), 0.2f);
    EXPECT_GT (p.peakHold[8].load(), 0.05f);
    EXPECT_TRUE (kavrotest::allFinite (buffer));
}

TEST (BlockPath, MessageThreadUpdateIsAskedForThirtyTimesASecond)
{
    Fixture f;
    f.p.setRateAndBufferSizeDetails (kRate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<std::uint32_t> countdowns;
    for (int i = 0; i < 5; ++i)
    {
        f.p.processBlock (buffer, midi);
        countdowns.push_back (f.p.asyncCountdown);
    }
    // 48000 / 30 = 1600 samples between requests, counted in audio, whatever the piece size.
    EXPECT_EQ (countdowns, (std::vector<std::uint32_t> { 1600, 1088, 576, 64, 1600 }));
}
