#include "window/Window.h"

#include "processor/PluginProcessor.h"

Window::Window (Processor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setOpaque (true);
    setSize (defaultWidth, defaultHeight);
    processor.startReportSession();
}

Window::~Window() = default;

void Window::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101012));
}

void Window::resized() {}
