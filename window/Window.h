#pragma once

// The main window: the processor's editor.

#include <juce_audio_processors/juce_audio_processors.h>

class Processor;

class Window : public juce::AudioProcessorEditor
{
public:
    explicit Window (Processor& processor);
    ~Window() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 1440;
    static constexpr int defaultHeight = 920;

private:
    Processor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};
