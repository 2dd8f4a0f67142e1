#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
};
} // namespace

TEST (ProcessorMessages, LatestMessageWinsAndLastsItsOwnDuration)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_TRUE (p.shownMessage().text.isEmpty());

    p.flashMessage ("ARP ON");
    p.flashMessage ("ARP OFF");
    const double now = Processor::messageClock();
    EXPECT_EQ (p.shownMessage (now).text, juce::String ("ARP OFF"));
    EXPECT_EQ (p.shownMessage (now + 0.79).text, juce::String ("ARP OFF"));
    EXPECT_TRUE (p.shownMessage (now + 0.81).text.isEmpty());

    p.flashPushMessageFor ("LINK  ENABLED", 2.5);
    EXPECT_TRUE (p.shownMessage (now + 2.4).controllerOnly);
    EXPECT_EQ (p.shownMessage (now + 2.4).text, juce::String ("LINK  ENABLED"));

    // A plain message clears the controller-only mark and is back to 0.8 s.
    p.flashMessage ("STEP");
    EXPECT_FALSE (p.shownMessage (now).controllerOnly);
    EXPECT_TRUE (p.shownMessage (now + 0.9).text.isEmpty());

    // A duration of nothing never shows.
    p.flashMessageFor ("GONE", 0.0);
    EXPECT_TRUE (p.shownMessage (now).text.isEmpty());
}

TEST (ProcessorMessages, ShowsAtMostTheFirst71Bytes)
{
    Fixture f;
    auto& p = f.processor;
    p.flashMessage (juce::String::repeatedString ("ABCDEFGHIJ", 10));
    const auto shown = p.shownMessage();
    EXPECT_EQ (shown.text.getNumBytesAsUTF8(), 71u);
    EXPECT_TRUE (shown.text.startsWith ("ABCDEFGHIJABCDEFGHIJ"));
}
