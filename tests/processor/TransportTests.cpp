#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace standinlink
{
extern bool arrangerPlays;
extern int arrangerStops;
} // namespace standinlink

namespace
{
constexpr double kRate = 48000.0;
constexpr std::uint32_t kPiece = 512;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    Fixture() { p.prepareToPlay (kRate, static_cast<int> (kPiece)); }
    ~Fixture()
    {
        p.setPlayHead (nullptr);
        p.releaseResources();
    }

    void set (const char* id, float value)
    {
        auto* parameter = p.parameters->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // One piece's transport, as the block path runs it.
    void piece (std::uint32_t samples = kPiece)
    {
        const juce::ScopedLock lock (p.stateLock);
        p.pieceSamples.store (samples);
        p.updateTransport();
    }
};

class SignatureHead : public juce::AudioPlayHead
{
public:
    int numerator = 4, denominator = 4;
    bool playing = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (100.0);
        info.setIsPlaying (playing);
        info.setPpqPosition (12.5);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        return info;
    }
};
} // namespace

TEST (Transport, HostTimeSignatureSetsQuarterNotesPerBar)
{
    Fixture f;
    SignatureHead head;
    f.p.setPlayHead (&head);
    struct Case
    {
        int numerator, denominator;
        double beats;
    };
    for (const auto c : { Case { 6, 8, 3.0 }, Case { 3, 4, 3.0 }, Case { 7, 16, 1.75 }, Case { 5, 1, 20.0 },
                          Case { 5, 0, 20.0 } })
    {
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        f.piece();
        EXPECT_DOUBLE_EQ (f.p.beatsPerBar, c.beats) << c.numerator << "/" << c.denominator;
    }
    // A playing host moves the position and tempo but never starts the pattern sequencer.
    EXPECT_DOUBLE_EQ (f.p.transportPpq, 12.5);
    EXPECT_DOUBLE_EQ (f.p.transportTempo, 100.0);
    EXPECT_TRUE (f.p.transportPlaying);
    EXPECT_EQ (f.p.graph->shell.sequencer.playing, 0);
}

TEST (Transport, PlayStartsAtZeroThenAdvancesByThePreviousPiece)
{
    Fixture f;
    f.set ("tempo", 120.0f);
    f.set ("play", 1.0f);
    f.piece (kPiece);
    EXPECT_DOUBLE_EQ (f.p.transportPpq, 0.0);
    EXPECT_TRUE (f.p.transportPlaying);
    EXPECT_NE (f.p.graph->shell.sequencer.playing, 0);
    f.piece (256);
    EXPECT_NEAR (f.p.transportPpq, 2.0 * kPiece / kRate, 1e-12);
    f.piece (kPiece);
    EXPECT_NEAR (f.p.transportPpq, 2.0 * (kPiece + 256) / kRate, 1e-12);
    EXPECT_NEAR (f.p.ppqAfter (4800), f.p.transportPpq + 0.2, 1e-12);

    // "play" off stops the sequencer in this piece; the transport stops with the next.
    f.set ("play", 0.0f);
    f.piece();
    EXPECT_EQ (f.p.graph->shell.sequencer.playing, 0);
    f.piece();
    EXPECT_FALSE (f.p.transportPlaying);
    EXPECT_DOUBLE_EQ (f.p.ppqAfter (4800), f.p.transportPpq);
}

TEST (Transport, TempoUndoLandsOnlyInThePieceWithABarLine)
{
    Fixture f;
    f.set ("tempo", 120.0f);
    f.set ("play", 1.0f);
    f.piece();
    f.p.pendingTempo.store (90.0f);

    // At 120 BPM a piece of 512 is 0.0213 beats: the first bar line lies in piece 188.
    int landed = -1;
    for (int i = 1; i < 400 && landed < 0; ++i)
    {
        const double before = f.p.transportPpq;
        f.piece();
        if (f.p.pendingTempoApplied.load())
        {
            landed = i;
            const double beats = 120.0 * kPiece / kRate / 60.0;
            EXPECT_GT (std::floor ((before + beats) / 4.0), std::floor (before / 4.0));
        }
        else
            EXPECT_DOUBLE_EQ (f.p.transportTempo, 120.0) << "piece " << i;
    }
    EXPECT_EQ (landed, 188);
    EXPECT_DOUBLE_EQ (f.p.transportTempo, 90.0);
    f.piece();
    EXPECT_DOUBLE_EQ (f.p.transportTempo, 90.0);

    // While stopped a tempo undo lands at once.
    f.set ("play", 0.0f);
    f.piece();
    f.piece();
    ASSERT_FALSE (f.p.transportPlaying);
    f.p.pendingTempoApplied.store (false);
    f.p.pendingTempo.store (150.0f);
    f.piece();
    EXPECT_TRUE (f.p.pendingTempoApplied.load());
    EXPECT_DOUBLE_EQ (f.p.transportTempo, 150.0);
}

TEST (Transport, StartingThePatternsStopsTheArranger)
{
    Fixture f;
    standinlink::arrangerPlays = true;
    standinlink::arrangerStops = 0;
    f.piece();
    EXPECT_EQ (standinlink::arrangerStops, 0); // nothing starts, nothing stops

    f.set ("play", 1.0f);
    f.piece();
    EXPECT_NE (f.p.graph->shell.sequencer.playing, 0);
    EXPECT_EQ (standinlink::arrangerStops, 1);
    EXPECT_FALSE (standinlink::arrangerPlays);
    f.piece();
    EXPECT_EQ (standinlink::arrangerStops, 1);
}

TEST (Transport, LinkPlanDrivesPositionAndStartIndex)
{
    Fixture f;
    f.p.linkActive = true;
    f.p.linkPlan = {};
    f.p.linkPlan.tempo = 150.0;
    f.p.linkPlan.sequencerTempo = 151.0;
    f.p.linkPlan.startIndex = 100;
    f.p.linkPlan.ppqAtBlockStart = 7.0;
    f.p.linkPlan.ppqPerSample = 150.0 / 60.0 / kRate;
    f.p.linkPlan.offsetAtStart = 0.0;

    // Before the start index nothing plays; from it on the sequencer runs.
    f.p.pieceOffset = 0;
    f.piece (100);
    EXPECT_FALSE (f.p.transportPlaying);
    EXPECT_EQ (f.p.graph->shell.sequencer.playing, 0);
    f.p.pieceOffset = 100;
    f.piece (412);
    EXPECT_TRUE (f.p.transportPlaying);
    EXPECT_NEAR (f.p.transportPpq, 7.0 + 100 * f.p.linkPlan.ppqPerSample, 1e-12);
    EXPECT_DOUBLE_EQ (f.p.transportTempo, 150.0);
    EXPECT_FLOAT_EQ (f.p.graph->shell.sequencer.tempo, 151.0f);
    EXPECT_NE (f.p.graph->shell.sequencer.playing, 0);

    // Link switched off: the internal clock takes over at once.
    f.p.linkActive = false;
    f.p.pieceOffset = 0;
    f.piece();
    EXPECT_EQ (f.p.graph->shell.sequencer.playing, 0);
}

TEST (Transport, HeldArpeggioTicksWhileStopped)
{
    Fixture f;
    auto& track = f.p.graph->shell.tracks[0];
    track.arpSettings.on = 1;
    track.arpSettings.rate = 3; // sixteenths
    track.arpNoteOn (60);
    auto& live = f.p.graph->shell.sequencer.live;
    live.clear();
    // One second at 120 BPM while stopped: 8 sixteenths, each a timed live note.
    for (int i = 0; i < 94; ++i)
        f.piece();
    EXPECT_FALSE (f.p.transportPlaying);
    EXPECT_NEAR (f.p.idlePpq, 94.0 * kPiece / kRate * 2.0, 1e-9);
    EXPECT_GE (live.size(), 7u);
    EXPECT_LE (live.size(), 9u);
}
