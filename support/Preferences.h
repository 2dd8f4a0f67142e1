#pragma once

// The program-wide settings file "Instrument.settings" (in the user's settings
// folder, under "KAVRO"): opened once on first use and shared by every
// processor of the program. Message thread only.

#include <juce_data_structures/juce_data_structures.h>

juce::PropertiesFile& instrumentPreferences();

// Drops the open file, unsaved changes included, so that the next use opens it
// again where the settings folder now is (tests point HOME at a scratch folder).
void reopenInstrumentPreferences();
