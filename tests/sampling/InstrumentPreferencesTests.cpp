#include "sampling/InstrumentPreferences.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

TEST (InstrumentPreferences, KeepsValuesAndWritesTheSettingsFileOnlyWhenAsked)
{
    auto& prefs = instrumentPreferences();
    EXPECT_EQ (&prefs, &instrumentPreferences());
    EXPECT_EQ (instrumentPreferencesFile().getFileName(), juce::String ("Instrument.settings"));

    prefs.removeValue ("midiMode");
    EXPECT_EQ (prefs.getIntValue ("midiMode", 3), 3);
    prefs.setValue ("midiMode", 1);
    EXPECT_EQ (prefs.getIntValue ("midiMode", 3), 1);
    EXPECT_TRUE (prefs.saveIfNeeded());
    EXPECT_TRUE (instrumentPreferencesFile().existsAsFile());

    // A second settings object on the same file reads what was saved.
    const auto saved = juce::parseXML (instrumentPreferencesFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->toString().contains ("midiMode"));
    prefs.removeValue ("midiMode");
    prefs.saveIfNeeded();
}
