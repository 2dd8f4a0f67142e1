#include "engine/Machine.h"
#include "engine/machines/compact/Tuned.h"

#include "AllocationCounter.h"
#include "TestMachines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using engine::Knobs8;
using engine::Wide;
using kavrotest::PlainVoice;

namespace
{
// Writes a ramp that continues across calls and records each chunk it was asked for.
struct RampVoice : PlainVoice
{
    std::array<unsigned, 16> chunks {};
    unsigned chunkCount = 0;
    unsigned produced = 0;

    void renderMono (float* buffer, unsigned frames) override
    {
        if (chunkCount < chunks.size())
            chunks[chunkCount++] = frames;
        for (unsigned i = 0; i < frames; ++i)
            buffer[i] += (float) ((produced + i) % 1000) * 0.001f;
        produced += frames;
    }
};

struct CallLog : PlainVoice
{
    int releases = 0;
    int paramsWhileSounding = 0;
    Knobs8 lastParams {};

    void release() override { ++releases; }
    void setParamsWhileSounding (const Knobs8& knobs) override
    {
        ++paramsWhileSounding;
        lastParams = knobs;
    }
};

struct Flags : PlainVoice
{
    bool isPitched = false, isContinuous = false, isOneInstance = false, isOwningVoices = false;
    bool pitched() const override { return isPitched; }
    bool continuous() const override { return isContinuous; }
    bool oneInstance() const override { return isOneInstance; }
    bool ownsVoices() const override { return isOwningVoices; }
};

// A wide machine that keeps what it is given.
struct Deep : engine::deep::Source
{
    std::array<engine::ParamInfo, 8> infos {};
    Wide lastTriggered {};
    Wide lastUpdate {};
    int triggers = 0;
    int updates = 0;

    const char* name() const override { return "DEEP"; }
    void setSampleRate (float) override {}
    bool audible() const override { return false; }
    void silence() override {}
    const engine::ParamInfo* panelInfos (unsigned) const override { return infos.data(); }
    Wide wideDefaults() const override
    {
        Wide w;
        for (unsigned i = 0; i < w.size(); ++i)
            w[i] = (std::uint8_t) (i % 100);
        return w;
    }
    void triggerWide (const Wide& values, float) override
    {
        ++triggers;
        wide = values;
        lastTriggered = values;
    }
    void setWideParamsWhileSounding (const Wide& values) override
    {
        ++updates;
        wide = values;
        lastUpdate = values;
    }
};

struct Tunable : PlainVoice
{
    float pitchLo = 1.0f, pitchHi = 2.0f, outGain = 3.0f, twice = 4.0f;
    std::vector<engine::Coefficient> coefficients() override
    {
        return { { "pitchLo", &pitchLo, 0.0f, 10.0f },
                 { "pitchHi", &pitchHi, 0.0f, 10.0f },
                 { "outGain", &outGain, 0.0f, 1.0f },
                 { "twice", &twice, 0.0f, 1.0f },
                 { "twice", &pitchLo, 0.0f, 1.0f } };
    }
};
} // namespace

TEST (MachineDefaults, AVoiceWithOnlyTheRequiredOperationsHasOnePlainPanel)
{
    PlainVoice voice;
    const engine::Machine& m = voice;

    EXPECT_EQ (m.panelCount(), 1u);
    EXPECT_STREQ (m.panelName (0), "");
    EXPECT_EQ (m.panelInfos (3), voice.infos.data());
    EXPECT_EQ (m.panelInfosFor (2, Wide {}), voice.infos.data());
    EXPECT_EQ (m.panelParam (2, 5), 21u);
    EXPECT_EQ (m.stateBase(), 8u);
    for (auto b : m.defaults())
        EXPECT_EQ (b, 64);
    const Wide wide = m.wideDefaults();
    for (auto b : wide)
        EXPECT_EQ (b, 64);

    EXPECT_FALSE (m.pitched());
    EXPECT_FALSE (m.tunesItself());
    EXPECT_FALSE (m.sustains());
    EXPECT_FALSE (m.releasesTie());
    EXPECT_EQ (m.voiceLocks(), 0);
    EXPECT_EQ (m.roleHint(), engine::RoleHint::Melodic);
    EXPECT_EQ (m.flowKnobs(), (std::array<std::int32_t, 4> { -1, -1, -1, -1 }));
    EXPECT_STREQ (m.laneInfo (0).first, "");
    EXPECT_EQ (m.laneInfo (0).second.steps, 0);
    EXPECT_EQ (m.factoryPresetCount(), 0u);
    EXPECT_TRUE (voice.coefficients().empty());
    EXPECT_EQ (voice.audioRateIn, nullptr);
    EXPECT_TRUE (voice.moving.none());

    Wide randomised = wide;
    EXPECT_FALSE (m.randomiseWide (7, randomised));
    EXPECT_EQ (randomised, wide);

    engine::Machine::VoiceView view;
    view.note = 99;
    EXPECT_FALSE (m.voiceView (view));
    EXPECT_EQ (view.note, 99);
}

TEST (MachineDefaults, ForwardingOperationsReachTheBasicOnes)
{
    CallLog voice;
    engine::Machine& m = voice;

    m.releaseGate (5);
    m.releaseNote (60);
    EXPECT_EQ (voice.releases, 2);

    voice.sounding = true;
    m.kill();
    EXPECT_EQ (voice.silences, 1);
    EXPECT_FALSE (voice.audible());

    Wide wide;
    for (unsigned i = 0; i < wide.size(); ++i)
        wide[i] = (std::uint8_t) (127 - i % 128);
    m.triggerWide (wide, 0.7f);
    EXPECT_EQ (voice.triggers, 1);
    EXPECT_EQ (voice.lastKnobs, (Knobs8 { 127, 126, 125, 124, 123, 122, 121, 120 }));
    EXPECT_FLOAT_EQ (voice.lastVelocity, 0.7f);

    m.setWideParamsWhileSounding (wide);
    EXPECT_EQ (voice.paramsWhileSounding, 1);
    EXPECT_EQ (voice.lastParams, voice.lastKnobs);
}

TEST (MachineDefaults, VoiceLocksFollowInstanceModel)
{
    struct Case
    {
        bool one, owns;
        std::uint8_t expected;
    };
    for (Case c : { Case { false, false, 0 }, Case { false, true, 2 }, Case { true, false, 3 }, Case { true, true, 3 } })
    {
        Flags voice;
        voice.isOneInstance = c.one;
        voice.isOwningVoices = c.owns;
        EXPECT_EQ (voice.voiceLocks(), c.expected);
        EXPECT_EQ (voice.voiceLocksFor (Wide {}), c.expected);
    }
}

TEST (MachineRender, MonoVoiceAddsToBothChannelsInChunksOf4096)
{
    RampVoice voice;
    const unsigned frames = 10000;
    std::vector<float> left (frames, 0.5f), right (frames, -0.25f);

    {
        const auto counted = kavrotest::allocations();
        std::vector<int> probe (10);
        ASSERT_GT (kavrotest::allocations(), counted) << "the allocation counter is not in use";
    }
    const auto before = kavrotest::allocations();
    voice.render (left.data(), right.data(), frames);
    EXPECT_EQ (kavrotest::allocations(), before) << "the default render allocated";

    ASSERT_EQ (voice.chunkCount, 3u);
    EXPECT_EQ (voice.chunks[0], 4096u);
    EXPECT_EQ (voice.chunks[1], 4096u);
    EXPECT_EQ (voice.chunks[2], 1808u);

    for (unsigned i = 0; i < frames; ++i)
    {
        const float sample = (float) (i % 1000) * 0.001f;
        ASSERT_FLOAT_EQ (left[i], 0.5f + sample) << i;
        ASSERT_FLOAT_EQ (right[i], -0.25f + sample) << i;
    }

    // the scratch is cleared for every chunk: a second block does not carry the first
    voice.produced = 0;
    std::vector<float> again (100, 0.0f), againRight (100, 0.0f);
    voice.render (again.data(), againRight.data(), 100);
    EXPECT_FLOAT_EQ (again[99], 0.099f);
}

TEST (MachineRender, ZeroFramesWritesNothing)
{
    RampVoice voice;
    voice.render (nullptr, nullptr, 0);
    EXPECT_EQ (voice.chunkCount, 0u);
}

TEST (MachineState, NoteOffsetGivesItsPitchRatio)
{
    struct Case
    {
        float semitones;
        float ratio;
    };
    for (Case c : { Case { 0.0f, 1.0f }, Case { 12.0f, 2.0f }, Case { -12.0f, 0.5f }, Case { 7.0f, 1.4983071f },
                    Case { 24.0f, 4.0f } })
    {
        PlainVoice voice;
        voice.setNoteOffset (c.semitones);
        EXPECT_EQ (voice.noteOffset, c.semitones);
        EXPECT_NEAR (voice.pitchRatio, c.ratio, 1e-6f) << c.semitones;
    }
    PlainVoice voice;
    voice.setNoteOffset (5.0f);
    voice.setNoteOffset (0.0f);
    EXPECT_EQ (voice.pitchRatio, 1.0f); // exactly
}

TEST (MachineState, FreeAmountIsClampedAndSeedKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float amount;
        float stored;
    };
    for (Case c : { Case { 1.7f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.3f, 0.3f }, Case { nan, 0.0f } })
    {
        PlainVoice voice;
        voice.setFree (c.amount, 0x1235u);
        EXPECT_EQ (voice.freeAmount, c.stored);
        EXPECT_EQ (voice.freeSeed, 0x1235u);
    }
}

TEST (MachineState, SequencerLeanFollowsTheKindOfSound)
{
    struct Case
    {
        const char* name;
        bool pitched, continuous;
        std::uint8_t mode;
        float thinning, roll;
    };
    const Case cases[] = {
        { "PLAIN", false, false, 3, 0.6f, 0.0f },
        { "PLAIN", true, false, 2, 0.35f, 0.0f },
        { "PLAIN", true, true, 0, 0.6f, 0.0f }, // continuous wins over pitched
        { "EFM-HH", false, false, 3, 0.6f, 1.0f },
        { "efm-hh", false, true, 0, 0.6f, 1.0f },
    };
    for (const Case& c : cases)
    {
        Flags voice;
        voice.voiceName = c.name;
        voice.isPitched = c.pitched;
        voice.isContinuous = c.continuous;
        const auto lean = voice.energySequencer();
        EXPECT_EQ (lean.mode, c.mode) << c.name;
        EXPECT_FLOAT_EQ (lean.thinning, c.thinning);
        EXPECT_FLOAT_EQ (lean.chanceLean, 0.5f);
        EXPECT_FLOAT_EQ (lean.metricLean, 0.25f);
        EXPECT_FLOAT_EQ (lean.roll, c.roll);
    }
}

TEST (DeepSource, EightKnobOperationsGoThroughTheWideOnes)
{
    Deep deep;
    engine::Machine& m = deep;

    EXPECT_TRUE (m.pitched());
    EXPECT_TRUE (m.tunesItself());
    EXPECT_TRUE (m.sustains());
    EXPECT_EQ (m.paramInfos(), deep.infos.data());
    EXPECT_EQ (deep.note, 60);
    for (auto b : deep.wide)
        EXPECT_EQ (b, 64);
    EXPECT_EQ (m.defaults(), (Knobs8 { 0, 1, 2, 3, 4, 5, 6, 7 }));

    m.trigger ({ 9, 9, 9, 9, 9, 9, 9, 9 }, 1.0f);
    ASSERT_EQ (deep.triggers, 1);
    Wide expected = deep.wideDefaults();
    std::fill_n (expected.begin(), 8, 9);
    EXPECT_EQ (deep.lastTriggered, expected);

    // updates start from the wide values in force, not the defaults
    Wide current = expected;
    current[200] = 1;
    deep.wide = current;
    const auto before = kavrotest::allocations();
    m.setParamsWhileSounding ({ 1, 2, 3, 4, 5, 6, 7, 8 });
    EXPECT_EQ (kavrotest::allocations(), before);
    ASSERT_EQ (deep.updates, 1);
    std::copy_n (Knobs8 { 1, 2, 3, 4, 5, 6, 7, 8 }.begin(), 8, current.begin());
    EXPECT_EQ (deep.lastUpdate, current);

    m.setNote (48);
    m.setHeldKeys (3);
    EXPECT_EQ (deep.note, 48);
    EXPECT_EQ (deep.heldKeys, 3u);
}

TEST (DeepSource, TransportAndGateScaleAreKeptWithinLimits)
{
    Deep deep;
    EXPECT_EQ (deep.tempo, 120.0);
    EXPECT_EQ (deep.barLength, 4.0);

    deep.setTransport (8.0, 10.0, 0.1, true);
    EXPECT_EQ (deep.tempo, 20.0);
    EXPECT_EQ (deep.barLength, 0.25);
    EXPECT_TRUE (deep.playing);
    EXPECT_DOUBLE_EQ (deep.barPosition, 32.0);

    deep.setTransport (6.0, 140.0, 3.0, true);
    EXPECT_DOUBLE_EQ (deep.barPosition, 2.0);
    deep.setTransport (99.0, 90.0, 4.0, false);
    EXPECT_DOUBLE_EQ (deep.barPosition, 2.0); // kept while stopped
    EXPECT_EQ (deep.tempo, 90.0);
    EXPECT_FALSE (deep.playing);

    struct Case
    {
        float given, stored;
    };
    for (Case c : { Case { 3.0f, 1.5f }, Case { 0.2f, 0.5f }, Case { 1.2f, 1.2f } })
    {
        deep.setGateScale (c.given);
        EXPECT_FLOAT_EQ (deep.gateScale, c.stored);
    }
}

TEST (MachineTuning, ListedValuesReplaceTheVoicesCoefficientsByName)
{
    const std::vector<engine::tuned::Entry> rows {
        { "PLAIN", "pitchHi", 7.5f },
        { "OTHER", "pitchLo", 9.0f },   // another machine's row
        { "PLAIN", "missing", 1.0f },   // a coefficient the voice does not list
        { "plain", "outGain", 0.5f },   // names compare exactly
        { "PLAIN", "twice", 42.0f },    // the first of two entries of one name
        { "PLAIN", "outGain", 11.0f },  // outside its range: stored as it is
    };
    Tunable voice;
    voice.applyTuning (rows);
    EXPECT_EQ (voice.pitchLo, 1.0f);
    EXPECT_EQ (voice.pitchHi, 7.5f);
    EXPECT_EQ (voice.outGain, 11.0f);
    EXPECT_EQ (voice.twice, 42.0f);

    // the built-in table never touches a voice it has no rows for
    Tunable other;
    other.voiceName = "NO ROWS HERE";
    other.applyTuning();
    EXPECT_EQ (other.pitchHi, 2.0f);
}
