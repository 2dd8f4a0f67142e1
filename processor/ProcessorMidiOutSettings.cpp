// MIDI-out tracks: controller maps, knob names, ports, titles, the text forms
// in projects and presets, and the maps remembered per port and channel.

#include "processor/FxParam.h"
#include "processor/MidiOut.h"
#include "processor/ProcessorGraph.h"
#include "sampling/InstrumentPreferences.h"

#include <algorithm>

namespace
{
constexpr std::uint16_t kMidiOutKind = 2835;
constexpr std::uint16_t kHostedKind = 2836;

bool validIndex (int i)
{
    return i >= 0 && i < 8;
}

struct ChartEntry
{
    std::uint8_t number;
    const char* name;
};

constexpr ChartEntry g_chart[] = {
    { 1, "MOD WHEEL" }, { 2, "BREATH" }, { 3, "WAVE FLOW" }, { 7, "VOLUME" }, { 9, "LPF CUTOFF" }, { 12, "WENV TIME 2" },
    { 13, "WENV TIME 3" }, { 14, "WENV POS 1" }, { 15, "WENV POS 2" }, { 16, "WENV POS 3" }, { 17, "WENV 4-6 TRG" },
    { 18, "WENV OSC1" }, { 19, "WENV OSC2" }, { 20, "WENV OSC3" }, { 21, "WAVE ENV ON" }, { 22, "WAVE SURFER" },
    { 23, "SURFER RESET" }, { 24, "OSC1 PITCH" }, { 25, "OSC1 FINE" }, { 26, "OSC1 TABLE" }, { 27, "OSC1 OFFSET" },
    { 28, "OSC1 LEVEL" }, { 29, "OSC2 PITCH" }, { 30, "OSC2 FINE" }, { 31, "OSC2 TABLE" }, { 32, "BANK" },
    { 33, "OSC2 OFFSET" }, { 34, "OSC2 LEVEL" }, { 35, "OSC3 PITCH" }, { 36, "OSC3 FINE" }, { 37, "LPF RESO" },
    { 39, "LPF ENV AMT" }, { 40, "OSC3 TABLE" }, { 41, "OSC3 OFFSET" }, { 42, "OSC3 LEVEL" }, { 43, "LFO 1 ON" },
    { 44, "LFO 2 ON" }, { 45, "LFO 3 ON" }, { 46, "LFO 4 ON" }, { 47, "LFO RATE" }, { 48, "LFO AMOUNT" },
    { 49, "LFO SHAPE" }, { 50, "LFO DEST" }, { 51, "LFO DELAY" }, { 52, "TEMPO" }, { 53, "SEQ SWING" },
    { 54, "SEQ QUANTIZE" }, { 55, "SEQ RECORD" }, { 56, "SEQ PLAY" }, { 57, "SVF BANDPASS" }, { 58, "SVF MODE" },
    { 59, "SVF CUTOFF" }, { 60, "SVF RESO" }, { 61, "SVF ENV AMT" }, { 62, "SVF VELOCITY" }, { 63, "LPF SATUR" },
    { 64, "SUSTAIN" }, { 68, "LPF VELOCITY" }, { 69, "HOLD" }, { 70, "FLT ATTACK" }, { 71, "FLT DECAY" },
    { 72, "FLT SUSTAIN" }, { 73, "FLT RELEASE" }, { 75, "AMP DECAY" }, { 76, "AMP SUSTAIN" }, { 77, "AMP RELEASE" },
    { 78, "ARP ON" }, { 79, "ARP MODE" }, { 80, "ARP RANGE" }, { 81, "ENV 3 ON" }, { 82, "ENV 4 ON" },
    { 83, "ENV3/4 ATK" }, { 84, "ENV3/4 DEC" }, { 85, "ENV3/4 SUS" }, { 86, "ENV3/4 REL" }, { 87, "ENV3/4 DEST" },
    { 88, "ENV3/4 AMT" }, { 89, "ENV3/4 VEL" }, { 90, "MULTI PART" }, { 91, "PART 1 ON" }, { 92, "PART 2 ON" },
    { 93, "PART 3 ON" }, { 94, "PART 4 ON" }, { 95, "FX1 ON" }, { 102, "FX1 SYNC" }, { 103, "FX1 TYPE" },
    { 104, "FX1 MIX" }, { 105, "FX1 PARAM 1" }, { 106, "FX1 PARAM 2" }, { 107, "FX1 PARAM 3" }, { 108, "FX2 ON" },
    { 109, "FX2 SYNC" }, { 110, "FX2 TYPE" }, { 111, "FX2 MIX" }, { 112, "FX2 PARAM 1" }, { 113, "FX2 PARAM 2" },
    { 114, "FX2 PARAM 3" }, { 115, "UNISON" }, { 116, "PAN SPREAD" }, { 117, "WENV TIME 1" }, { 118, "AMP ATTACK" },
    { 119, "UNI DETUNE" },
};

juce::String portField (const juce::String& id, const juce::String& name)
{
    return "port=" + midiouttext::escape (id) + ":" + midiouttext::escape (name);
}
} // namespace

const char* midiouttext::chartName (unsigned controller)
{
    for (const auto& e : g_chart)
        if (e.number == controller)
            return e.name;
    return nullptr;
}

// --- queries

bool Processor::trackIsMidiOut (int track) const
{
    return validIndex (track) && graph != nullptr && graph->shell.tracks[(std::size_t) track].machineKind == kMidiOutKind;
}

std::uint8_t Processor::midiOutCc (int track, int knob) const
{
    if (! validIndex (track) || ! validIndex (knob) || graph == nullptr)
        return 255;
    return graph->midiOutTracks[(std::size_t) track].cc[(std::size_t) knob];
}

juce::String Processor::midiOutName (int track, int knob) const
{
    if (! validIndex (track) || ! validIndex (knob) || graph == nullptr)
        return {};
    const auto& rec = graph->midiOutTracks[(std::size_t) track];
    if (rec.name[(std::size_t) knob].isNotEmpty())
        return rec.name[(std::size_t) knob];
    const unsigned cc = rec.cc[(std::size_t) knob];
    if (cc == 255)
        return "--";
    const char* known = deviceProfile[(std::size_t) track] == 1 ? midiouttext::chartName (cc) : engine::midiout::standardName (cc);
    return known != nullptr ? juce::String (known) : "CC " + juce::String (cc);
}

juce::String Processor::midiOutPortName (int track) const
{
    if (! validIndex (track) || graph == nullptr)
        return "SETTINGS";
    const auto& rec = graph->midiOutTracks[(std::size_t) track];
    return rec.portId.isNotEmpty() ? rec.portName : juce::String ("SETTINGS");
}

juce::String Processor::midiOutTitle (const juce::String& identifier, const juce::String& name)
{
    const auto trimmed = name.trim();
    return identifier.isNotEmpty() && trimmed.isNotEmpty() ? trimmed : juce::String ("MIDI OUT");
}

juce::String Processor::hostedTrackText (const Graph&, int)
{
    return {};
}

void Processor::midiOutPorts (juce::StringArray& names, juce::StringArray& identifiers) const
{
    names.clear();
    identifiers.clear();
    names.add ("SETTINGS");
    identifiers.add ({});
    for (const auto& d : midiports::backend().outputs())
    {
        if (d.name.containsIgnoreCase ("Ableton Push"))
            continue;
        names.add (d.name);
        identifiers.add (d.identifier);
    }
}

// --- edits

void Processor::setMidiOutCc (int track, int knob, int value)
{
    if (! validIndex (track) || ! validIndex (knob) || graph == nullptr)
        return;
    const auto cc = value >= 0 && value < 128 ? (std::uint8_t) value : std::uint8_t { 255 };
    {
        const juce::ScopedLock sl (stateLock);
        graph->midiOutTracks[(std::size_t) track].cc[(std::size_t) knob] = cc;
        if (auto& sink = midiOutSinks[(std::size_t) track]; sink != nullptr)
            sink->cc[(std::size_t) knob] = cc;
        graph->shell.tracks[(std::size_t) track].pushParamsToSoundingMachines();
    }
    rememberMidiOutMap (track);
    noteEdit();
}

void Processor::setMidiOutName (int track, int knob, const juce::String& text)
{
    if (! validIndex (track) || ! validIndex (knob) || graph == nullptr)
        return;
    graph->midiOutTracks[(std::size_t) track].name[(std::size_t) knob] = text.trim().toUpperCase().substring (0, 12);
    rememberMidiOutMap (track);
    noteEdit();
}

void Processor::setMidiOutPort (int track, const juce::String& identifier, const juce::String& name)
{
    if (! validIndex (track) || graph == nullptr)
        return;
    auto& rec = graph->midiOutTracks[(std::size_t) track];
    {
        // No note may stay hanging on the old port.
        const juce::ScopedLock sl (stateLock);
        graph->shell.tracks[(std::size_t) track].kill();
        rec.portId = identifier;
        rec.portName = identifier.isNotEmpty() ? name : juce::String();
        rec.portSlot = midiSender != nullptr ? midiSender->slotFor (identifier) : 0;
    }
    serviceTrackTitles();
    recallPending[(std::size_t) track].store (true);
    noteEdit();
}

bool Processor::midiOutPortTurn (int column, float delta)
{
    const int track = selectedTrack.load();
    if (column < 0 || column >= 8 || ! trackIsMidiOut (track) || surfaceParamIndex (column) != (int) engine::midiout::kPort)
        return false;
    const int steps = midiouttext::steps (turnRemainder[(std::size_t) column], delta * 0.25f);
    if (steps == 0)
        return true;
    juce::StringArray names, ids;
    midiOutPorts (names, ids);
    const int current = std::max (0, ids.indexOf (graph->midiOutTracks[(std::size_t) track].portId));
    const int chosen = std::clamp (current + steps, 0, ids.size() - 1);
    setMidiOutPort (track, ids[chosen], names[chosen]);
    flashMessage ("PORT " + names[chosen].toUpperCase());
    return true;
}

bool Processor::midiOutMapTurn (int column, float delta)
{
    const int track = selectedTrack.load();
    if (column < 0 || column >= 8 || ! trackIsMidiOut (track))
        return false;
    const int knob = surfaceParamIndex (column);
    const auto& params = graph->shell.tracks[(std::size_t) track].params;
    if (knob < 0 || knob >= 8 || engine::midiout::MidiOut::mapModeOf (params) != 1)
        return false;
    const int steps = midiouttext::steps (turnRemainder[(std::size_t) column], delta);
    if (steps == 0)
        return true;
    const int current = midiOutCc (track, knob);
    const int v = (current == 255 ? -1 : current) + steps;
    if (v < 0)
    {
        setMidiOutCc (track, knob, 255);
        flashMessage ("NO CC");
    }
    else
    {
        setMidiOutCc (track, knob, std::min (v, 127));
        flashMessage ("CC " + juce::String (std::min (v, 127)));
    }
    return true;
}

bool Processor::midiOutCcCard (int column) const
{
    return column >= 0 && column < 8 && surfaceFirstParam() == static_cast<FxParam> (507) && trackIsMidiOut (selectedTrack.load())
           && surfaceParamIndex (column) >= 0 && surfaceParamIndex (column) < 8;
}

void Processor::serviceTrackTitles()
{
    std::array<juce::String, 8> titles;
    {
        const juce::ScopedLock sl (stateLock);
        if (graph == nullptr)
            return;
        for (unsigned t = 0; t < 8; ++t)
        {
            const auto kind = graph->shell.tracks[t].machineKind;
            if (kind == kMidiOutKind)
                titles[t] = midiOutTitle (graph->midiOutTracks[t].portId, graph->midiOutTracks[t].portName);
            else if (kind == kHostedKind)
                titles[t] = graph->hostedTracks[t].name;
        }
    }
    const juce::SpinLock::ScopedLockType sl (trackTitlesLock);
    for (unsigned t = 0; t < 8; ++t)
        if (trackTitles[t] != titles[t])
            trackTitles[t] = titles[t];
}

juce::String Processor::trackTitle (int track) const
{
    if (! validIndex (track))
        return {};
    const juce::SpinLock::ScopedLockType sl (trackTitlesLock);
    return trackTitles[(std::size_t) track];
}

// --- track text

juce::String Processor::midiOutTrackText (const Graph& g, int track)
{
    if (! validIndex (track))
        return {};
    const auto& rec = g.midiOutTracks[(std::size_t) track];
    juce::StringArray fields;
    bool differs = false;
    juce::StringArray numbers;
    for (unsigned k = 0; k < 8; ++k)
    {
        differs = differs || rec.cc[k] != engine::midiout::defaultCc (k);
        numbers.add (rec.cc[k] > 127 ? juce::String ("-1") : juce::String (rec.cc[k]));
    }
    if (differs)
        fields.add ("cc=" + numbers.joinIntoString (","));
    juce::StringArray names;
    for (unsigned k = 0; k < 8; ++k)
        if (rec.name[k].isNotEmpty())
            names.add (juce::String (k) + ":" + midiouttext::escape (rec.name[k]));
    if (! names.isEmpty())
        fields.add ("name=" + names.joinIntoString ("|"));
    if (rec.portId.isNotEmpty())
        fields.add (portField (rec.portId, rec.portName));
    return fields.joinIntoString ("#");
}

void Processor::readMidiOutTrackText (Graph& g, int track, const juce::String& text)
{
    if (! validIndex (track))
        return;
    auto& rec = g.midiOutTracks[(std::size_t) track];
    rec.reset();
    if (text.isEmpty())
        return;
    for (const auto& field : juce::StringArray::fromTokens (text, "#", ""))
    {
        const int eq = field.indexOfChar ('=');
        const auto key = eq < 0 ? field : field.substring (0, eq);
        const auto value = eq < 0 ? juce::String() : field.substring (eq + 1);
        if (key == "cc")
        {
            const auto items = juce::StringArray::fromTokens (value, ",", "");
            for (int k = 0; k < std::min (items.size(), 8); ++k)
                rec.cc[(std::size_t) k] = midiouttext::controller (midiouttext::number (items[k]));
        }
        else if (key == "name")
        {
            for (const auto& item : juce::StringArray::fromTokens (value, "|", ""))
            {
                const int colon = item.indexOfChar (':');
                const int knob = midiouttext::number (colon < 0 ? item : item.substring (0, colon));
                if (validIndex (knob))
                    rec.name[(std::size_t) knob] = midiouttext::unescape (colon < 0 ? juce::String() : item.substring (colon + 1));
            }
        }
        else if (key == "port")
        {
            const int colon = value.indexOfChar (':');
            rec.portId = midiouttext::unescape (colon < 0 ? value : value.substring (0, colon));
            rec.portName = midiouttext::unescape (colon < 0 ? juce::String() : value.substring (colon + 1));
            rec.portSlot = midiSender != nullptr ? midiSender->slotFor (rec.portId) : 0;
        }
    }
}

void Processor::readMidiOutMapText (const juce::String& text)
{
    if (graph == nullptr)
        return;
    const auto section = [&text] (const char* key) -> juce::String {
        const int at = text.indexOf (key);
        if (at < 0)
            return {};
        return text.substring (at + (int) std::strlen (key)).upToFirstOccurrenceOf ("#", false, false);
    };
    auto& records = graph->midiOutTracks;

    for (const auto& entry : juce::StringArray::fromTokens (section ("cc="), "|", ""))
    {
        const int colon = entry.indexOfChar (':');
        // Tracks outside 0..7 (negative ones too) are skipped, never indexed.
        const int track = midiouttext::number (colon < 0 ? entry : entry.substring (0, colon));
        if (! validIndex (track))
            continue;
        const auto items = juce::StringArray::fromTokens (colon < 0 ? juce::String() : entry.substring (colon + 1), ",", "");
        for (int k = 0; k < std::min (items.size(), 8); ++k)
            records[(std::size_t) track].cc[(std::size_t) k] = midiouttext::controller (midiouttext::number (items[k]));
    }
    for (const auto& entry : juce::StringArray::fromTokens (section ("name="), "|", ""))
    {
        const auto parts = juce::StringArray::fromTokens (entry, ":", "");
        if (parts.size() < 3)
            continue;
        const int track = midiouttext::number (parts[0]);
        const int knob = midiouttext::number (parts[1]);
        if (validIndex (track) && validIndex (knob))
            records[(std::size_t) track].name[(std::size_t) knob] = midiouttext::unescape (parts[2]);
    }
    for (const auto& entry : juce::StringArray::fromTokens (section ("port="), "|", ""))
    {
        const auto parts = juce::StringArray::fromTokens (entry, ":", "");
        if (parts.size() < 3)
            continue;
        const int track = midiouttext::number (parts[0]);
        if (! validIndex (track))
            continue;
        auto& rec = records[(std::size_t) track];
        rec.portId = midiouttext::unescape (parts[1]);
        rec.portName = midiouttext::unescape (parts[2]);
        rec.portSlot = midiSender != nullptr ? midiSender->slotFor (rec.portId) : 0;
    }
}

// --- maps remembered per port and channel

juce::String Processor::midiOutMapKey (int track) const
{
    if (! validIndex (track) || graph == nullptr)
        return {};
    const auto& rec = graph->midiOutTracks[(std::size_t) track];
    const auto port = rec.portId.isNotEmpty() ? rec.portName : juce::String ("SETTINGS");
    const int channel = (int) engine::midiout::MidiOut::channelOf (graph->shell.tracks[(std::size_t) track].params) + 1;
    return "midiCcMap." + port + ".ch" + juce::String (channel);
}

void Processor::rememberMidiOutMap (int track)
{
    if (! trackIsMidiOut (track) || backgroundInstance)
        return;
    juce::StringArray kept;
    for (const auto& f : juce::StringArray::fromTokens (midiOutTrackText (*graph, track), "#", ""))
        if (! f.startsWith ("port="))
            kept.add (f);
    auto& prefs = instrumentPreferences();
    const auto key = midiOutMapKey (track);
    const auto value = kept.joinIntoString ("#");
    if (! prefs.containsKey (key) || prefs.getValue (key) != value)
    {
        prefs.setValue (key, value);
        prefs.saveIfNeeded();
    }
}

void Processor::recallMidiOutMap (int track)
{
    if (! trackIsMidiOut (track))
        return;
    auto& prefs = instrumentPreferences();
    const auto key = midiOutMapKey (track);
    if (! prefs.containsKey (key))
        return;
    auto text = prefs.getValue (key);
    const auto& rec = graph->midiOutTracks[(std::size_t) track];
    if (rec.portId.isNotEmpty())
        text += (text.isNotEmpty() ? "#" : "") + portField (rec.portId, rec.portName);
    {
        const juce::ScopedLock sl (stateLock);
        readMidiOutTrackText (*graph, track, text);
        if (auto& sink = midiOutSinks[(std::size_t) track]; sink != nullptr)
        {
            sink->heardAt.fill (engine::midiout::Sink::heardClockMs());
            sink->cc = graph->midiOutTracks[(std::size_t) track].cc;
        }
        graph->shell.tracks[(std::size_t) track].pushParamsToSoundingMachines();
    }
    noteEdit();
    flashMessage ("CC MAP OF " + key.fromFirstOccurrenceOf ("midiCcMap.", false, false).replace (".ch", " CH ").toUpperCase());
}

// --- presets

juce::String Processor::captureMidiOutPreset (int track)
{
    if (! validIndex (track) || graph == nullptr)
        return {};
    const juce::ScopedLock sl (stateLock);
    auto text = midiOutTrackText (*graph, track);
    if (text.isEmpty())
    {
        juce::StringArray numbers;
        for (unsigned k = 0; k < 8; ++k)
            numbers.add (juce::String (engine::midiout::defaultCc (k)));
        text = "cc=" + numbers.joinIntoString (",");
    }
    return text;
}

void Processor::applyMidiOutPreset (int track, const juce::String& presetText)
{
    if (! validIndex (track) || presetText.isEmpty() || graph == nullptr)
        return;
    auto text = presetText;
    auto fields = juce::StringArray::fromTokens (text, "#", "");
    juce::String id, name;
    bool hasPort = false;
    for (const auto& f : fields)
        if (f.startsWith ("port="))
        {
            const auto v = f.substring (5);
            const int colon = v.indexOfChar (':');
            id = midiouttext::unescape (colon < 0 ? v : v.substring (0, colon));
            name = midiouttext::unescape (colon < 0 ? juce::String() : v.substring (colon + 1));
            hasPort = true;
        }
    bool notConnected = false;
    if (hasPort && id.isNotEmpty() && ! backgroundInstance)
    {
        juce::StringArray names, ids;
        midiOutPorts (names, ids);
        if (! ids.contains (id))
        {
            const int at = names.indexOf (name);
            if (at > 0)
            {
                // The same device under a new identifier.
                for (auto& f : fields)
                    if (f.startsWith ("port="))
                        f = portField (ids[at], names[at]);
                text = fields.joinIntoString ("#");
            }
            else
                notConnected = true;
        }
    }
    {
        const juce::ScopedLock sl (stateLock);
        auto& t = graph->shell.tracks[(std::size_t) track];
        t.kill();
        readMidiOutTrackText (*graph, track, text);
        t.pushParamsToSoundingMachines();
    }
    serviceTrackTitles();
    noteEdit();
    if (notConnected)
        flashMessage ("PORT " + name.toUpperCase() + " NOT CONNECTED");
}
