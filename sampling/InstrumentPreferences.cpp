#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
juce::PropertiesFile::Options preferenceOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Instrument";
    options.filenameSuffix = "settings";
    options.folderName = "KAVRO";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved when a caller asks (saveIfNeeded)
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    return options;
}
} // namespace

juce::File instrumentPreferencesFile()
{
    return preferenceOptions().getDefaultFile();
}

juce::PropertiesFile& instrumentPreferences()
{
    static juce::PropertiesFile file (preferenceOptions());
    return file;
}
