// The stand-alone application: JUCE's stand-alone window and plug-in holder,
// plus the process-wide MIDI host that lets the MIDI-out sender reach the
// output chosen in the audio and MIDI settings. The host is installed once the
// window (and with it the device manager) exists, and removed at shutdown only
// after the window, its processor and the processor's sender thread are gone.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "platform/MidiHost.h"

namespace
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        if (auto* holder = mainWindow->getPluginHolder())
        {
            midiHost = std::make_unique<midiports::DeviceHost> (holder->deviceManager);
            midiports::setHost (midiHost.get());
        }
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        if (midiHost != nullptr)
            midiHost->detach();
        mainWindow = nullptr;
        midiports::setHost (nullptr);
        midiHost = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<midiports::DeviceHost> midiHost;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
