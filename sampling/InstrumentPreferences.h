#pragma once

// The program-wide settings file "Instrument.settings": preferences of the instrument that are not part of a
// project (MIDI mode, record offset, Link, controller maps per port ...). Opened once on first use; every
// operation is thread-safe (the property set locks internally), but none belongs on the audio thread.

namespace juce
{
class PropertiesFile;
class File;
}

juce::PropertiesFile& instrumentPreferences();

// Where the settings file lives (inside the user's settings folder, folder "KAVRO").
juce::File instrumentPreferencesFile();
