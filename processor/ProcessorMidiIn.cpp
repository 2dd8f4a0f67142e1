// MIDI input: once per piece the host's MIDI plays into the instrument by the
// "midiMode" choice (drum map, per-track channels, kit + keys, keys). Notes go
// to every sounding graph; releases reach the fading graphs as well.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorEdit.h"
#include "processor/FxParam.h"
#include "processor/ProcessorGraph.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>

namespace qv::fx::live
{
bool triggeredOf (float value) noexcept;
}

namespace
{
constexpr FxParam motionType = fxParam (401); // "motion_type"; "motion_4" is four rows on
} // namespace

void Processor::forEachComposing (engine::Callback<void (engine::Shell&)> f)
{
    if (graph != nullptr)
        f (graph->shell);
    for (auto* g : slotGraphs)
        if (g != nullptr && g != graph && g->sounding)
            f (g->shell);
    for (int i = 0; i < 3; ++i)
        if (auto* g = timedMorphGraph (i); g != nullptr && g != graph && g->sounding)
            f (g->shell);
}

void Processor::forEachGraph (engine::Callback<void (Graph&)> f)
{
    if (graph != nullptr)
        f (*graph);
    for (auto* g : slotGraphs)
        if (g != nullptr && g != graph && (g->sounding || g->fading))
            f (*g);
    for (int i = 0; i < 3; ++i)
        if (auto* g = timedMorphGraph (i); g != nullptr && g != graph && (g->sounding || g->fading))
            f (*g);
    for (int i = 0; i < fadeRegistry.fadingCount; ++i)
        if (auto* g = fadeRegistry.fading[static_cast<std::size_t> (i)].graph; g != nullptr && g != graph)
            f (*g);
}

void Processor::releaseEverywhere (int track)
{
    if (track < 0 || track > 7)
        return;
    auto release = [track] (Graph& g) { g.shell.releaseTrack (static_cast<unsigned> (track)); };
    forEachGraph (release);
}

void Processor::releaseNoteEverywhere (int track, std::int16_t note)
{
    if (track < 0 || track > 7)
        return;
    auto release = [track, note] (Graph& g) {
        editing::dropKey (g.shell.tracks[static_cast<std::size_t> (track)], note);
        g.shell.releaseNote (static_cast<unsigned> (track), note);
    };
    forEachGraph (release);
}

void Processor::releasePushFromHostMidi()
{
    auto* manager = standaloneDeviceManager != nullptr ? standaloneDeviceManager() : nullptr;
    if (manager == nullptr)
        return;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.name.containsIgnoreCase ("Push 2") && manager->isMidiInputDeviceEnabled (device.identifier))
            manager->setMidiInputDeviceEnabled (device.identifier, false);
}

void Processor::handleMidi (juce::MidiBuffer& buffer, std::uint32_t n)
{
    const int mode = midiModeValue != nullptr
                         ? std::clamp (static_cast<int> (std::nearbyint (midiModeValue->load())), 0, 3)
                         : 0;
    const auto last = static_cast<int> (n > 0 ? n - 1 : 0);

    for (const auto event : buffer)
    {
        const auto message = event.getMessage();
        const auto offset = static_cast<std::uint32_t> (std::clamp (event.samplePosition, 0, last));
        const int selected = selectedTrack.load();

        // 1-3. Pitch bend, the modulation wheel and the other controllers act in every mode.
        if (message.isPitchWheel())
        {
            if (selected >= 0 && selected < 8 && stateLock.tryEnter())
            {
                graph->shell.tracks[static_cast<std::size_t> (selected)].setPitchBend (
                    static_cast<float> (message.getPitchWheelValue() - 8192) / 4096.0f);
                stateLock.exit();
            }
            continue;
        }
        const bool allOff = message.isAllNotesOff() || message.isAllSoundOff();
        if (message.isController())
        {
            if (message.getControllerNumber() == 1)
            {
                setTrackEnergy (selected, static_cast<float> (message.getControllerValue()) / 127.0f);
                continue;
            }
            midiOutLearnController (message);
            heardController (message.getRawData()[0], message.getControllerNumber(), message.getControllerValue());
            if (! allOff)
                continue;
        }

        // 4. The arranger may take it.
        if (composeMidiEvent (message, offset, mode))
            continue;

        const bool on = message.isNoteOn() && message.getVelocity() > 0;
        const bool off = message.isNoteOff() || (message.isNoteOn() && message.getVelocity() == 0);
        const int note = message.getNoteNumber();
        const float velocity = static_cast<float> (message.getVelocity()) / 127.0f;

        // 5. Channel 16, notes 24..31 fire a track's METAMORPH module when it waits for triggers.
        if (on && message.getChannel() == 16 && note >= 24 && note <= 31)
        {
            const int track = note - 24;
            const bool metamorph = std::nearbyint (fxValue (*graph, track, motionType)) == 3.0f;
            if (metamorph && qv::fx::live::triggeredOf (fxValue (*graph, track, fxParam (fxIndex (motionType) + 4))))
            {
                metamorphFire (track);
                continue;
            }
        }

        // 6. Kit + keys and Keys.
        if (mode == 2 || mode == 3)
        {
            if (allOff)
            {
                for (int pad = 24; pad < 152; ++pad)
                    if (notePads[static_cast<std::size_t> (pad)].held)
                        releaseNotePad (pad);
            }
            else if (message.isChannelPressure() || message.isAftertouch())
            {
                const int value = message.isChannelPressure() ? message.getChannelPressureValue()
                                                               : message.getAfterTouchValue();
                keyPressure = std::clamp (static_cast<float> (value) / 127.0f, 0.0f, 1.0f);
            }
            else if (on || off)
            {
                if (mode == 2 && note >= 24 && note <= 31)
                {
                    const int track = note - 24;
                    if (on)
                    {
                        auto trig = [&] (engine::Shell& shell) {
                            shell.trig (static_cast<unsigned> (track), velocity, offset);
                        };
                        forEachComposing (trig);
                        holdTrackPad (track);
                    }
                    else
                        releaseTrackPad (track);
                }
                else if (mode == 3 || note >= 48)
                {
                    const int pad = note + 24;
                    padEventOffset = offset;
                    if (on)
                        pressNotePad (pad, velocity);
                    else
                        releaseNotePad (pad);
                    padEventOffset = 0;
                }
            }
            continue;
        }

        // 7. Per-track channels.
        if (mode == 1)
        {
            const int channel = message.getChannel();
            if (channel < 1 || channel > 8)
                continue;
            const int track = channel - 1;
            const auto t = static_cast<unsigned> (track);
            if (on)
            {
                auto play = [&] (engine::Shell& shell) {
                    editing::holdKey (shell.tracks[t], static_cast<std::int16_t> (note));
                    shell.trigNote (t, static_cast<unsigned char> (note), velocity, offset);
                };
                forEachComposing (play);
                selectedTrack.exchange (track);
            }
            else if (allOff)
            {
                auto clear = [&] (engine::Shell& shell) {
                    shell.tracks[t].keyCount = 0;
                    shell.tracks[t].heldKeys = 0;
                };
                forEachComposing (clear);
                releaseEverywhere (track);
            }
            else if (off)
                releaseNoteEverywhere (track, static_cast<std::int16_t> (note));
            continue;
        }

        // 8. Drum map.
        if (on && note >= 36 && note <= 43)
        {
            const int track = note - 36;
            auto trig = [&] (engine::Shell& shell) { shell.trig (static_cast<unsigned> (track), velocity, offset); };
            forEachComposing (trig);
            selectedTrack.exchange (track);
        }
    }
}
