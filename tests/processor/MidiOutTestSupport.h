#pragma once

// A processor whose tracks can be MIDI OUT tracks, with the settings file in a
// scratch folder and the MIDI ports replaced by a capturing backend.

#include "common/TestSupport.h"
#include "platform/MidiPorts.h"
#include "processor/MidiOut.h"
#include "processor/ProcessorGraph.h"
#include "sampling/InstrumentPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace midiouttest
{
struct ScopedPorts
{
    ScopedPorts() { midiports::setBackend (&capture); }
    ~ScopedPorts() { midiports::setBackend (nullptr); }
    midiports::Capture capture;
};

// The settings file is opened once per process: the first fixture points HOME at a
// scratch folder that lasts as long as the test binary, so the user's file is never touched.
inline void useScratchHome()
{
    static kavrotest::ScratchFolder home;
    static const bool set = [] {
        setenv ("HOME", home.folder().getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) set;
}

// Forgets every MIDI-out key, so that each test starts from an empty map and latency memory.
inline void clearMidiOutSettings()
{
    auto& prefs = instrumentPreferences();
    const auto keys = prefs.getAllProperties().getAllKeys();
    for (const auto& k : keys)
        if (k.startsWith ("midiCcMap.") || k.startsWith ("midiLatency."))
            prefs.removeValue (k);
    prefs.saveIfNeeded();
}

struct ScratchHome
{
    ScratchHome() { useScratchHome(); }
};

struct Fixture : ScratchHome
{
    Fixture()
    {
        clearMidiOutSettings();
    }
    ~Fixture()
    {
        owned.reset();
        clearMidiOutSettings();
    }

    engine::Track& track (int t) { return processor.graph->shell.tracks[(std::size_t) t]; }
    Processor::Graph::MidiOutTrack& record (int t) { return processor.graph->midiOutTracks[(std::size_t) t]; }
    void makeMidiOut (int t)
    {
        ASSERT_TRUE (track (t).setMachine (2835, 0));
        track (t).params = engine::midiout::MidiOut().wideDefaults();
    }
    juce::String shown() const { return processor.shownMessage().text; }

    juce::ScopedJuceInitialiser_GUI gui;
    ScopedPorts ports;
    std::unique_ptr<Processor> owned = std::make_unique<Processor>();
    Processor& processor = *owned;
};
} // namespace midiouttest
