#include "engine/machines/ensemble/MidiOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace
{
struct Msg
{
    int offset, b0, b1, b2;
    bool operator== (const Msg&) const = default;
};

std::vector<Msg> drain (midiout::Sink& sink)
{
    std::vector<Msg> out;
    for (std::uint32_t i = 0; i < sink.count; ++i)
        out.push_back ({ sink.events[i].offset, sink.events[i].bytes[0], sink.events[i].bytes[1], sink.events[i].bytes[2] });
    sink.count = 0;
    sink.overflow = 0;
    return out;
}

std::ostream& operator<< (std::ostream& os, const Msg& m)
{
    return os << "{" << m.offset << ": " << std::hex << m.b0 << " " << std::dec << m.b1 << " " << m.b2 << "}";
}

struct Rig
{
    Rig()
    {
        out.setSink (&sink, nullptr);
        wide = out.wideDefaults();
        wide[midiout::kChan] = 16; // channel 3 (2 on the wire)
    }
    void render (unsigned frames)
    {
        std::vector<float> l (frames), r (frames);
        out.render (l.data(), r.data(), frames);
    }
    midiout::Sink sink;
    midiout::MidiOut out;
    Wide wide {};
};
} // namespace

TEST (MidiOutMachine, NotesAreStampedAtTheirFrameInTheSpanAndReleasedOnTheirChannel)
{
    Rig rig;
    rig.sink.span = 1;
    rig.out.setNote (60);
    rig.out.triggerWide (rig.wide, 1.0f); // frame 0 of span 1
    rig.render (100);
    rig.wide[midiout::kXpose] = 76;       // +12 semitones
    rig.wide[midiout::kVel] = 64;
    rig.out.setNote (50);
    rig.out.triggerWide (rig.wide, 0.5f); // frame 100
    rig.render (28);
    rig.out.releaseNote (50);             // frame 128
    EXPECT_EQ (rig.sink.heldNotes[60], 1u << 2);
    EXPECT_EQ (rig.sink.heldNotes[62], 0);

    const auto msgs = drain (rig.sink);
    // The first trigger also sends the eight knobs (value 64 on controllers 74, 71, ...).
    ASSERT_EQ (msgs.size(), 8u + 1 + 1 + 1);
    EXPECT_EQ (msgs[0], (Msg { 0, 0xB2, 74, 64 }));
    EXPECT_EQ (msgs[7], (Msg { 0, 0xB2, 1, 64 }));
    EXPECT_EQ (msgs[8], (Msg { 0, 0x92, 60, 127 }));
    EXPECT_EQ (msgs[9], (Msg { 100, 0x92, 62, 32 }));
    EXPECT_EQ (msgs[10], (Msg { 128, 0x82, 62, 0 }));

    // A new span restarts the frame count.
    rig.sink.span = 2;
    rig.out.release();
    EXPECT_EQ (drain (rig.sink), (std::vector<Msg> { { 0, 0x82, 60, 0 } }));
    EXPECT_EQ (rig.sink.heldNotes[60], 0);
}

TEST (MidiOutMachine, ControllersGoOutOnlyWhenChangedAndNeverEchoAnInstrumentValue)
{
    Rig rig;
    rig.out.triggerWide (rig.wide, 1.0f);
    drain (rig.sink);

    rig.out.setWideParamsWhileSounding (rig.wide);
    EXPECT_TRUE (drain (rig.sink).empty()) << "nothing changed";

    rig.wide[0] = 100;
    rig.wide[1] = 200; // values above 127 are sent as 127
    rig.out.setWideParamsWhileSounding (rig.wide);
    EXPECT_EQ (drain (rig.sink), (std::vector<Msg> { { 0, 0xB2, 74, 100 }, { 0, 0xB2, 71, 127 } }));
    EXPECT_GT (rig.sink.sentAt[0], 0.0);

    // A new controller number re-sends the knob; a knob without one sends nothing.
    rig.sink.cc[0] = 20;
    rig.sink.cc[2] = 255;
    rig.wide[2] = 5;
    rig.out.setWideParamsWhileSounding (rig.wide);
    EXPECT_EQ (drain (rig.sink), (std::vector<Msg> { { 0, 0xB2, 20, 100 } }));

    // A value the instrument just sent is not sent back.
    rig.sink.heardAt[3] = midiout::Sink::heardClockMs();
    rig.wide[3] = 9;
    rig.out.setWideParamsWhileSounding (rig.wide);
    EXPECT_TRUE (drain (rig.sink).empty());
    rig.sink.heardAt[3] = midiout::Sink::heardClockMs() - 301.0;
    rig.out.setWideParamsWhileSounding (rig.wide);
    EXPECT_TRUE (drain (rig.sink).empty()) << "the heard value counts as sent";
}

TEST (MidiOutMachine, SilenceEndsEveryNoteAndSendsAllNotesOffOnEachChannelUsed)
{
    Rig rig;
    rig.out.setNote (40);
    rig.out.triggerWide (rig.wide, 1.0f);
    rig.wide[midiout::kChan] = 0;
    rig.out.setNote (41);
    rig.out.triggerWide (rig.wide, 1.0f);
    drain (rig.sink);
    rig.out.silence();
    EXPECT_EQ (drain (rig.sink),
               (std::vector<Msg> { { 0, 0x82, 40, 0 }, { 0, 0x80, 41, 0 }, { 0, 0xB0, 123, 0 }, { 0, 0xB2, 123, 0 } }));
    for (auto h : rig.sink.heldNotes)
        ASSERT_EQ (h, 0);
}

TEST (MidiOutMachine, AFullSinkDropsAndFlagsOverflow)
{
    midiout::Sink sink;
    for (std::uint32_t i = 0; i < midiout::Sink::kCapacity; ++i)
        ASSERT_TRUE (sink.push (0, 0xF8, 0, 0, 1));
    EXPECT_FALSE (sink.push (0, 0xF8, 0, 0, 1));
    EXPECT_EQ (sink.overflow, 1);
    EXPECT_EQ (sink.count, midiout::Sink::kCapacity);
}

TEST (MidiOutMachine, SetupKnobsDecode)
{
    Wide w {};
    struct Chan
    {
        std::uint8_t value;
        unsigned channel;
    };
    for (auto c : { Chan { 0, 0 }, Chan { 7, 0 }, Chan { 8, 1 }, Chan { 119, 14 }, Chan { 120, 15 }, Chan { 127, 15 } })
    {
        w[midiout::kChan] = c.value;
        EXPECT_EQ (midiout::MidiOut::channelOf (w), c.channel) << int (c.value);
    }
    struct Map
    {
        std::uint8_t value;
        unsigned mode;
    };
    for (auto m : { Map { 0, 0 }, Map { 42, 0 }, Map { 43, 1 }, Map { 85, 1 }, Map { 86, 2 }, Map { 127, 2 } })
    {
        w[midiout::kMap] = m.value;
        EXPECT_EQ (midiout::MidiOut::mapModeOf (w), m.mode) << int (m.value);
    }
    struct Return
    {
        std::uint8_t value;
        bool on;
        unsigned a, b;
    };
    for (auto r : { Return { 2, false, 0, 0 }, Return { 3, true, 0, 1 }, Return { 44, true, 30, 31 }, Return { 45, true, 0, 0 },
                    Return { 127, true, 31, 31 } })
    {
        unsigned a = 99, b = 99;
        EXPECT_EQ (midiout::MidiOut::returnInputsOf (r.value, a, b), r.on) << int (r.value);
        if (r.on)
        {
            EXPECT_EQ (a, r.a) << int (r.value);
            EXPECT_EQ (b, r.b) << int (r.value);
        }
    }
    EXPECT_STREQ (midiout::standardName (74), "CUTOFF");
    EXPECT_STREQ (midiout::standardName (95), "PHASER");
    EXPECT_EQ (midiout::standardName (3), nullptr);
}

TEST (MidiOutMachine, ReturnInputsPlayAtTheLevelKnobsGain)
{
    Rig rig;
    std::vector<float> in0 (64, 0.5f), in1 (64, -0.25f);
    rig.sink.returnInputs[0] = in0.data();
    rig.sink.returnInputs[1] = in1.data();
    rig.sink.returnLength = 64;
    rig.sink.span = 7;
    rig.wide[midiout::kReturn] = 3; // inputs 1-2
    rig.out.triggerWide (rig.wide, 1.0f);
    std::vector<float> l (64), r (64);
    rig.out.render (l.data(), r.data(), 64);
    EXPECT_FLOAT_EQ (l[10], 0.5f); // LEVEL 96 is unity
    EXPECT_FLOAT_EQ (r[10], -0.25f);

    rig.sink.span = 8;
    rig.wide[midiout::kLevel] = 0;
    rig.out.setWideParamsWhileSounding (rig.wide);
    std::fill (l.begin(), l.end(), 0.0f);
    rig.out.render (l.data(), r.data(), 64);
    for (float v : l)
        ASSERT_EQ (v, 0.0f);
}
