#include "support/Preferences.h"

#include <memory>

namespace
{
std::unique_ptr<juce::PropertiesFile>& preferencesFile()
{
    static std::unique_ptr<juce::PropertiesFile> file;
    return file;
}
} // namespace

juce::PropertiesFile& instrumentPreferences()
{
    auto& file = preferencesFile();
    if (file == nullptr)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Instrument";
        options.filenameSuffix = "settings";
        options.folderName = "KAVRO";
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // Written only through saveIfNeeded, so a run of edits is one write.
        options.millisecondsBeforeSaving = -1;
        file = std::make_unique<juce::PropertiesFile> (options);
    }
    return *file;
}

void reopenInstrumentPreferences()
{
    auto& file = preferencesFile();
    if (file != nullptr)
        file->setNeedsToBeSaved (false);
    file.reset();
}
