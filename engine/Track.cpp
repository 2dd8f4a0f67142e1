#include "engine/Track.h"

#include "engine/machines/chordpad/Ruver.h"
#include "engine/machines/chordpad/Veil.h"
#include "engine/machines/ensemble/MidiOut.h"
#include "engine/machines/ensemble/Sampler.h"
#include "engine/machines/ensemble/Zuradovura.h"
#include "engine/machines/wavetable/Wavetable.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
constexpr std::uint16_t kSampleMachine = 2301;

bool isMidiOut (const Machine* m) noexcept
{
    return dynamic_cast<const midiout::MidiOut*> (m) != nullptr;
}

// Whether the instance counts as sounding for a hand-over to the leaving fade.
bool sounding (const Machine& m)
{
    return m.continuous() ? ! m.asleep() : m.audible();
}
} // namespace

Track::Track()
{
    params.fill (64);
    locks.fill (-1);
    voiceLocks.fill (-1);
    for (auto& l : slotVoiceLocks)
        l.fill (-1);
}

Track::~Track() = default;

// --- machine lifetime

bool Track::setMachine (std::uint16_t kind, Flavour newFlavour)
{
    return setMachineFrom (kind, newFlavour, &createMachine);
}

bool Track::setMachineFrom (std::uint16_t kind, Flavour newFlavour, MachineMaker make)
{
    if (make == nullptr)
        return false;

    // Every new instance is made and set up before anything of the track
    // changes, so that a kind the factory refuses (or a factory that fails
    // part-way) leaves the old machine playing in all its slots.
    std::unique_ptr<Machine> fresh[kSlots];
    fresh[0] = make (kind, newFlavour);
    if (fresh[0] == nullptr)
        return false;
    unsigned count = kSlots;
    if (fresh[0]->ownsVoices())
        count = 2;
    if (fresh[0]->oneInstance())
        count = 1;
    for (unsigned k = 1; k < count; ++k)
    {
        fresh[k] = make (kind, newFlavour);
        if (fresh[k] == nullptr)
            return false;
    }
    const auto link = std::make_shared<zuradovura::Zuradovura::Link>();
    for (unsigned k = 0; k < count; ++k)
    {
        Machine& m = *fresh[k];
        m.setSampleRate (sampleRate);
        if (auto* z = dynamic_cast<zuradovura::Zuradovura*> (&m))
        {
            z->setAsset (zuradovuraAsset);
            z->setLink (link);
        }
        if (auto* s = dynamic_cast<sample::Sampler*> (&m))
            s->setPool (samplePool);
        else if (auto* w = dynamic_cast<wavetable::Wavetable*> (&m))
            w->setPool (samplePool);
        else if (auto* v = dynamic_cast<veil::Veil*> (&m))
            v->setPool (samplePool);
        else if (auto* r = dynamic_cast<ruver::Ruver*> (&m))
            r->setPool (samplePool);
        if (auto* out = dynamic_cast<midiout::MidiOut*> (&m))
            out->setSink (midiSink, this);
    }

    resetHeld();
    fadeLength = 0;
    for (auto& l : leaving)
        l.reset();
    if (fadeOnChange != 0)
        handOverSounding (false);

    for (unsigned k = 0; k < kSlots; ++k)
    {
        if (Machine* old = slots[k].get(); isMidiOut (old))
            old->silence();
        slots[k] = std::move (fresh[k]);
    }
    slotCount = count;

    machineKind = kind;
    flavour = newFlavour;
    current = 0;
    tieSlots = 0;
    tieRemaining = -1.0;
    std::fill (std::begin (slotRelease), std::end (slotRelease), -1.0);
    clearNoteGates();
    slotVoiceLockMask = 0;
    voiceLocksActive = 0;

    const Machine& first = *slots[0];
    std::fill (std::begin (energyLeans), std::end (energyLeans), energy::Lean {});
    std::fill (std::begin (colorLeans), std::end (colorLeans), energy::Lean {});
    std::fill (std::begin (soundClasses), std::end (soundClasses), (std::int8_t) -1);
    const unsigned described = std::min (first.panelCount() * kKnobsPerPanel, kWideParams);
    for (unsigned j = 0; j < described; ++j)
    {
        energyLeans[j] = first.energyLean (j);
        colorLeans[j] = first.colorLean (j);
        soundClasses[j] = first.soundClass (j);
    }
    energySequencer = first.energySequencer();
    flowKnobs = first.flowKnobs();

    fadeOnChange = 0;
    if (silent() && first.continuous())
        slots[0]->musicalMute (true, 0.0f);
    if (movements != nullptr && index <= 7)
        movements->setMachineKind (index, kind);
    return true;
}

void Track::handOverSounding (bool includeMidiOut)
{
    for (unsigned k = 0; k < kSlots && fadeOnChange != 0; ++k)
    {
        Machine* m = slots[k].get();
        if (m == nullptr || (! includeMidiOut && isMidiOut (m)) || ! sounding (*m))
            continue;
        leaving[k] = std::move (slots[k]);
        const long samples = std::lround ((double) sampleRate * 0.012);
        fadeLength = fadeLeft = (std::uint32_t) std::max (samples, 1l);
    }
}

void Track::clearMachine()
{
    resetHeld();
    fadeLength = 0;
    for (auto& l : leaving)
        l.reset();
    if (fadeOnChange != 0)
        handOverSounding (true);
    for (auto& s : slots)
        s.reset();
    machineKind = 0;
    current = 0;
    tieSlots = 0;
    tieRemaining = -1.0;
    std::fill (std::begin (slotRelease), std::end (slotRelease), -1.0);
    clearNoteGates();
    slotVoiceLockMask = 0;
    voiceLocksActive = 0;
}

void Track::dropLeaving()
{
    for (auto& l : leaving)
        l.reset();
    fadeLength = 0;
}

void Track::clearNoteGates() noexcept
{
    for (auto& g : noteGates)
        g = NoteGate {};
    gateCount = 0;
    lastGate = -1;
    for (auto& r : keyReleases)
        r = KeyRelease {};
    keyReleaseCount = 0;
}

void Track::resetHeld() noexcept
{
    heldStep = -1;
    heldPass = 0;
    heldNote = -1;
    heldChord = {};
    heldTie = 0;
    heldSlots = 0;
    heldGate = 0;
}

void Track::setSampleRate (float rate)
{
    sampleRate = rate;
    for (auto& s : slots)
        if (s != nullptr)
            s->setSampleRate (rate);
}

// --- shared resources

void Track::setMidiSink (midiout::Sink* sink)
{
    if (sink == midiSink)
        return;
    for (auto& s : slots)
        if (auto* out = dynamic_cast<midiout::MidiOut*> (s.get()))
        {
            out->silence();
            out->setSink (sink, this);
        }
    midiSink = sink;
}

void Track::setZuradovuraAsset (std::shared_ptr<const zuradovura::Asset> asset)
{
    zuradovuraAsset = std::move (asset);
    for (auto& s : slots)
        if (auto* z = dynamic_cast<zuradovura::Zuradovura*> (s.get()))
            z->setAsset (zuradovuraAsset);
}

void Track::setSamplePool (std::shared_ptr<const sample::SamplePool> pool)
{
    samplePool = std::move (pool);
    for (auto& s : slots)
    {
        if (auto* sampler = dynamic_cast<sample::Sampler*> (s.get()))
            sampler->setPool (samplePool);
        else if (auto* w = dynamic_cast<wavetable::Wavetable*> (s.get()))
            w->setPool (samplePool);
        else if (auto* v = dynamic_cast<veil::Veil*> (s.get()))
            v->setPool (samplePool);
        else if (auto* r = dynamic_cast<ruver::Ruver*> (s.get()))
            r->setPool (samplePool);
    }
}

void Track::setSampleMode (unsigned mode, bool chopHits) noexcept
{
    if (machineKind != kSampleMachine)
        return;
    for (auto& s : slots)
        if (auto* sampler = dynamic_cast<sample::Sampler*> (s.get()))
        {
            sampler->mode = (sample::Sampler::Mode) std::min (mode, 9u);
            sampler->hits = chopHits;
        }
}

void Track::setPitchBend (float bend) noexcept
{
    for (auto& s : slots)
        if (s != nullptr)
            s->setPitchBend (bend);
}

void Track::prepareAssets()
{
    for (auto& s : slots)
        if (s != nullptr)
            s->prepareAssets (params);
}

void Track::copyPlayContextFrom (const Track& other) noexcept
{
    base = other.base;
    pitch = other.pitch;
    transpose = other.transpose;
    shift = other.shift;
    phase = other.phase;
    lengthOverride = other.lengthOverride;
    speed = other.speed;
    length = other.length;
    free = other.free;
    centsTarget = other.centsTarget;
    centsNow = other.centsNow;
    centsRate = other.centsRate;
    pitchTarget = other.pitchTarget;
    pitchNow = other.pitchNow;
    pitchRate = other.pitchRate;
}

// --- queries on the current machine

const char* Track::machineName() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? m->name() : "--";
}

const ParamInfo* Track::paramInfos() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? m->panelInfosFor (0, params) : nullptr;
}

Knobs8 Track::machineDefaults() const
{
    if (const Machine* m = currentMachine())
        return m->defaults();
    Knobs8 knobs;
    knobs.fill (64);
    return knobs;
}

bool Track::randomiseWide (unsigned seed, Wide& wide) const
{
    const Machine* m = currentMachine();
    return m != nullptr && m->randomiseWide (seed, wide);
}

unsigned Track::panelCount() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? std::clamp (m->panelCount(), 1u, kMaxPanels) : 1u;
}

unsigned Track::stateBase() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? std::min (m->stateBase(), kWideParams) : 8u;
}

unsigned Track::stateParams() const noexcept
{
    const Machine* m = currentMachine();
    if (m == nullptr)
        return 0;
    const unsigned base = m->stateBase();
    const unsigned room = base > kWideParams ? 0u : kWideParams - base;
    return std::min (m->stateParams(), room);
}

const char* Track::panelName (unsigned panel) const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && panel < panelCount() ? m->panelName (panel) : "";
}

unsigned Track::panelParam (unsigned panel, unsigned knob) const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && panel < panelCount() ? m->panelParam (panel, knob) : panel * kKnobsPerPanel + knob;
}

const ParamInfo* Track::panelInfos (unsigned panel) const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && panel < panelCount() ? m->panelInfosFor (panel, params) : nullptr;
}

const ParamInfo* Track::paramInfoFor (unsigned p, const Wide& wide) const noexcept
{
    const Machine* m = currentMachine();
    if (m == nullptr || p / kKnobsPerPanel >= panelCount())
        return nullptr;
    const ParamInfo* infos = m->panelInfosFor (p / kKnobsPerPanel, wide);
    return infos != nullptr ? &infos[p % kKnobsPerPanel] : nullptr;
}

const ParamInfo* Track::paramInfo (unsigned p) const noexcept
{
    return paramInfoFor (p, params);
}

Wide Track::wideDefaults() const
{
    if (const Machine* m = currentMachine())
        return m->wideDefaults();
    Wide wide;
    wide.fill (64);
    return wide;
}

bool Track::ownsVoices() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->ownsVoices();
}

float Track::machineSendAhead() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? m->sendAhead() : 0.0f;
}

bool Track::continuous() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->continuous();
}

bool Track::oneInstance() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->oneInstance();
}

float Track::loopEnergy() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr ? m->loopEnergy() : 0.0f;
}

bool Track::governed() const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->governed();
}

float Track::takesFromTrack (unsigned track) const noexcept
{
    const Machine* m = currentMachine();
    return m != nullptr && m->continuous() ? m->takesFromTrack (track) : 0.0f;
}

void Track::setExternalInput (const float* left, const float* right, unsigned frames) noexcept
{
    if (Machine* m = currentMachine())
        m->setExternalInput (left, right, frames);
}

void Track::setCrossInput (const float* left, const float* right, unsigned frames) noexcept
{
    if (Machine* m = currentMachine())
        m->setCrossInput (left, right, frames);
}

void Track::setArticulation (const Machine::Articulation& articulation) noexcept
{
    if (Machine* m = currentMachine())
        m->setArticulation (articulation);
}

// --- pattern

pattern::Loop Track::loop() const noexcept
{
    pattern::Loop l;
    l.length = length;
    l.start = start;
    l.rotate = (int) rotate + (int) shift;
    l.phase = phase;
    l.lengthOverride = lengthOverride;
    l.reverse = reverse != 0;
    return l;
}

unsigned Track::stepAt (std::uint64_t counter) const noexcept
{
    return pattern::stepAt (loop(), counter);
}

const Step& Track::playedStep (unsigned s) noexcept
{
    s %= kPatternSteps;
    if (morphing != 0)
        return morphSteps[s];
    const Step& live = liveStep (s);
    if (conductBypass != 0)
        return live;
    if ((gestureMask >> s) & 1u)
    {
        gestureSteps[s] = live;
        gestureSteps[s].trig = live.trig != 0 ? 0 : 1;
        return gestureSteps[s];
    }
    if ((conductMask >> s) & 1u)
        return conductSteps[s];
    return live;
}

// --- transport

void Track::setTransport (double newPosition, double newTempo, double beatsPerBar, bool isPlaying) noexcept
{
    position = blockStart = newPosition;
    playing = isPlaying ? 1 : 0;
    barBeats = std::max (beatsPerBar, 0.25);
    tempo = newTempo;
    advanceMetaSpeeds (newPosition);
    for (auto& s : slots)
        if (s != nullptr)
            s->setTransport (newPosition, newTempo, beatsPerBar, isPlaying);
    if (const Machine* m = currentMachine(); m != nullptr && movementActive() && (m->sustains() || m->oneInstance()))
        pushParamsToSoundingMachines();
    prepareAudioMods();
}

bool Track::audible() const noexcept
{
    if (fadeLeft > 0)
        return true;
    return std::any_of (std::begin (slots), std::end (slots), [] (const auto& s) { return s != nullptr && s->audible(); });
}
} // namespace engine
