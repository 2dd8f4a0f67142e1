#include "processor/ProcessorEdit.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& p = *owned;

    Fixture()
    {
        p.selectedTrack.store (3);
        p.edits().notePageMode = 1;
    }
    engine::Track& track() { return p.graph->shell.tracks[3]; }
    juce::String message() { return p.shownMessage().text; }
};

TEST (ArpEdit, DensityButtonsShiftTheDnaAndSayTheNewDensity)
{
    Fixture f;
    f.track().density = 15;
    f.p.arpAction (2);
    EXPECT_EQ (f.message(), juce::String ("THINNER  10%"));
    EXPECT_EQ (f.track().density, 10);
    f.track().density = 95;
    f.p.arpAction (3);
    EXPECT_EQ (f.message(), juce::String ("DENSER  100%"));
    EXPECT_EQ (f.track().arpDna[0].cycleMask, f.p.edits().dna[3].genes[0].mask) << "the track plays the new DNA";

    const auto seed = f.p.edits().arpSeed;
    f.p.arpAction (4);
    EXPECT_EQ (f.message(), juce::String ("RESEED"));
    EXPECT_NE (f.p.edits().arpSeed, seed);
}

TEST (ArpEdit, DiscreteColumnsStepByDetentsAndStrideSkipsZero)
{
    Fixture f;
    auto& a = f.track().arpSettings;
    f.p.arpEncoder (0, 2.9f, false);
    EXPECT_EQ (a.rate, 3);
    f.p.arpEncoder (0, 0.2f, false);
    EXPECT_EQ (a.rate, 4);

    a.stride = -1;
    f.p.arpEncoder (3, 3.0f, false);
    EXPECT_EQ (a.stride, 1);
    f.p.arpEncoder (3, 3.0f, false);
    EXPECT_EQ (a.stride, 2);
    a.stride = 1;
    f.p.arpEncoder (3, -3.0f, false);
    EXPECT_EQ (a.stride, -1);

    a.octaves = 4;
    f.p.arpEncoder (1, 9.0f, false);
    EXPECT_EQ (a.octaves, 4);
    f.p.arpEncoder (4, -1000.0f, false);
    EXPECT_FLOAT_EQ (a.gate, 0.05f);

    f.p.edits().notePageShown = false;
    EXPECT_FALSE (f.p.arpEncoder (0, 3.0f, false)) << "not consumed while the note page is hidden";
}

TEST (ArpEdit, HeldStepTakesLocksAndItsOwnKey)
{
    Fixture f;
    auto& s = f.track().steps[5];
    f.p.edits().heldStep.store (5);
    f.p.arpEncoder (4, -1000.0f, false);
    EXPECT_EQ (s.arpl[4], 6) << "round(0.05 x 127)";
    f.p.arpEncoder (3, 3.0f, false);
    EXPECT_EQ (s.arpl[3], 2 + 3) << "stride 2 stored as stride + 3";
    EXPECT_FLOAT_EQ (f.track().arpSettings.gate, 0.5f) << "the track's settings stay";
    s.arpl[4] = 0;
    EXPECT_FLOAT_EQ (f.track().arpFor (s).gate, 0.05f) << "a gate lock of 0 reads as 0.05";

    f.track().noteDefaults.arp = 1;
    f.p.arpAction (0);
    EXPECT_EQ (f.message(), juce::String ("STEP 6  ARP OFF"));
    EXPECT_EQ (s.arp, 0);
    f.p.toggleArpKey();
    EXPECT_EQ (f.message(), juce::String ("STEP 6  ARP ON"));

    f.p.arpAction (7);
    EXPECT_EQ (f.message(), juce::String ("STEP 6  ARP LOCKS OFF"));
    for (auto lock : s.arpl)
        EXPECT_EQ (lock, -1);
}

TEST (ArpEdit, ButtonsSwitchArpAndPagesAndResetOnlyOnTheArpPage)
{
    Fixture f;
    auto& a = f.track().arpSettings;
    a.on = 0;
    f.p.arpAction (0);
    EXPECT_EQ (f.message(), juce::String ("ARP ON"));
    EXPECT_EQ (f.track().noteDefaults.arp, 1);
    f.p.arpAction (1);
    EXPECT_EQ (f.message(), juce::String ("LATCH ON"));

    a.rate = 0;
    a.feel = 0.7f;
    f.p.edits().notePageMode = 0;
    f.p.arpAction (7);
    EXPECT_EQ (f.message(), juce::String ("ARP"));
    EXPECT_EQ (f.p.edits().notePageMode, 1);
    EXPECT_EQ (a.rate, 0) << "from the notes page the button only switches pages";
    f.p.arpAction (7);
    EXPECT_EQ (f.message(), juce::String ("ARP RESET"));
    EXPECT_EQ (a.rate, 3);
    EXPECT_FLOAT_EQ (a.feel, 0.0f);
    EXPECT_EQ (a.on, 1) << "on and latch stay";
    EXPECT_EQ (a.latch, 1);

    f.p.arpAction (5);
    EXPECT_EQ (f.message(), juce::String ("CYCLE"));
    EXPECT_EQ (f.p.edits().notePageMode, 2);
    f.p.arpAction (6);
    EXPECT_EQ (f.message(), juce::String ("NOTE"));
    EXPECT_EQ (f.p.edits().notePageMode, 0);
    EXPECT_STREQ (Processor::arpControlName (3), "STRIDE");
}
} // namespace
