#include "common/TestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The processor is large and only ever made on the heap.
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
};
} // namespace

TEST (Processor, AnswersTheHostAsAnInstrument)
{
    Fixture f;
    auto& p = f.processor;
    EXPECT_EQ (p.getName(), juce::String ("KAVRO"));
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (3), juce::String ("Default"));
    EXPECT_TRUE (p.hasEditor());

    // Outside the stand-alone wrapper there is no input bus; main output and eight track outputs.
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 9);
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 8)->getName(), juce::String ("Track 8"));
    EXPECT_FALSE (p.getBus (false, 8)->isEnabled());
}

TEST (Processor, BusLayoutRule)
{
    Fixture f;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        juce::Array<Set> ins, outs;
        bool ok;
    };
    const Case cases[] = {
        { "stereo main", {}, { Set::stereo() }, true },
        { "mono main", {}, { Set::mono() }, true },
        { "no output", {}, {}, false },
        { "5.1 main", {}, { Set::create5point1() }, false },
        { "track outputs stereo or off", {}, { Set::stereo(), Set::stereo(), Set::disabled() }, true },
        { "mono track output", {}, { Set::stereo(), Set::mono() }, false },
        { "input without an input bus", { Set::stereo() }, { Set::stereo() }, false },
        { "disabled input", { Set::disabled() }, { Set::stereo() }, true },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.ins;
        layout.outputBuses = c.outs;
        EXPECT_EQ (f.processor.isBusesLayoutSupported (layout), c.ok) << c.what;
    }
}

TEST (Processor, RendersFiniteSilence)
{
    Fixture f;
    auto& p = f.processor;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (kavrotest::allFinite (buffer));
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    p.releaseResources();
}

TEST (Processor, EditorIsTheMainWindow)
{
    Fixture f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (f.processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 920);
    f.processor.editorBeingDeleted (editor.get());
}
