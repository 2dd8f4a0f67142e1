#pragma once

// Processor::Graph: everything that sounds for one pattern slot, in one heap
// object. The engine shell with the eight tracks and their machines, the layer
// shell that mirrors it with the tracks' layer machines, the eight track chains
// with their analysers, the mask-layer stack and the rack chain, the MIDI-out
// tracks, and the processor's per-graph tables (effect-stage locks, parameter
// images, lean records, launch, mix, macro and morph state, machine memory).
//
// A graph is tens of megabytes, nearly all fixed-size tables, so rendering a
// block allocates nothing; it is built whole by the thread that builds it
// (make it with std::make_unique), never copied, and destroyed away from the
// audio thread. Members are built in declaration order and destroyed in
// reverse; the shell's mirror points at the layer shell.

#include "engine/MotionPad.h"
#include "engine/Shell.h"
#include "engine/evolution/Global.h"
#include "engine/machines/ensemble/MidiOut.h"
#include "fx/instrument/TrackChain.h"
#include "fx/interaction/Analyzer.h"
#include "fx/layers/Stack.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::sample
{
class SamplePool;
class SampleBuffer;
} // namespace engine::sample

struct Processor::MultiShapeResources
{
};

// One trig of a track inside the block, as the trig handler hands it to the
// track's chain job.
struct Processor::ChainTrig
{
    std::uint32_t offset = 0;      // frame in the block; later frames count as the block's end
    std::uint8_t note = 60;
    float velocity = 0.0f;
    std::array<std::uint8_t, 8> sampleKnobs {};
    std::uint8_t sampleTrig = 0;
    std::uint8_t sampleMode = 0;
    std::uint8_t muted = 0;
    float cents = 0.0f;
    std::uint8_t hasLocks = 0;
    float accent = 0.0f;
    float slide = 0.0f;
    std::uint8_t step = 255;
    std::uint8_t tied = 0;
};

struct Processor::Graph
{
    static constexpr unsigned kTracks = 8;
    static constexpr unsigned kSteps = 16;
    static constexpr unsigned kStageParams = 507; // effect parameters per track
    static constexpr unsigned kNoteRows = 128;    // 16 steps x 8 chord notes
    static constexpr unsigned kWide = engine::kWideParams;
    static constexpr unsigned kChains = 9;        // eight tracks and the mask rack

    // How one effect parameter is locked by a step, a trig or the trig that
    // played last: the locked value in host units, how far it pulls the host
    // value toward it (1 or more: the value itself), and whether an ended lock
    // still glides back to the host value.
    struct LockRecord
    {
        std::uint8_t on = 0;
        float value = 0.0f;
        std::uint8_t returning = 0;
        float amount = 1.0f;
    };
    using SlotRecord = LockRecord;

    // One parameter's lean on energy or colour: the depth for a negative and a
    // positive driver, each side's curve (0 linear, 1 square, 2 inverted square,
    // 3 smoothstep, 4 exponential, 5 dead half), the lowest and highest
    // normalised value a lean reaches, and whether a parameter at its bottom
    // stays there.
    struct LeanRecord
    {
        float depthDown = 0.0f;
        float depthUp = 0.0f;
        std::uint8_t curveDown = 0;
        std::uint8_t curveUp = 0;
        float floor = 0.0f;
        float ceiling = 1.0f;
        std::uint8_t keepsZero = 0;
    };

    // One trig of a track in the current block, as the trig hook saw it.
    struct TrigRecord
    {
        std::uint8_t note = 60;
        std::uint16_t notes = 1;    // notes the trig sounds
        std::uint16_t step = 255;   // 255: not from a step
        std::uint32_t offset = 0;
        float velocity = 0.0f;
        engine::Knobs8 values {};   // the first eight effective knob values
        float lockDepth = 0.0f;
    };

    struct TrackTrigs
    {
        std::array<TrigRecord, 8> records {};
        std::int32_t count = 0;
        std::uint8_t flag = 0;
    };

    // One MIDI-out track's controller map and port.
    struct MidiOutTrack
    {
        MidiOutTrack() { reset(); }
        // Knob k sends engine::midiout::defaultCc (k) again; names and port are emptied, the slot is 0.
        void reset();

        std::array<std::uint8_t, 8> cc {};    // controller per knob; 255: the knob sends none
        std::array<juce::String, 8> name;     // custom knob names; empty: none
        juce::String portId;                  // empty: the host's own MIDI output
        juce::String portName;                // empty when portId is
        std::int32_t portSlot = 0;            // the MIDI sender's slot for the port, 0 the host's own
    };

    // A hosted plug-in instrument track; hosting is off in this build, so nothing fills it.
    struct HostedTrack
    {
        juce::String name;
        juce::String identifier;
        std::array<std::int32_t, 8> parameters { -1, -1, -1, -1, -1, -1, -1, -1 };
        std::array<juce::String, 8> parameterNames;
        std::uint64_t instance = 0;
    };

    // A MIDI plug-in track; likewise not filled in this build.
    struct MidiPluginTrack
    {
        juce::String name;
        juce::String identifier;
        std::uint64_t instance = 0;
        std::uint8_t on = 0;
    };

    // Each track's effect values, then the mask rack's.
    struct Image
    {
        float tracks[kTracks][kStageParams] {};
        float rack[kStageParams] {};
    };

    struct LayerState
    {
        float gestureValues[kTracks] {};
        float colourValues[kTracks] {};
        std::uint8_t gestureFlags[kTracks] {};
        float floorDb = -60.0f;
        std::uint8_t quiet = 1;
        float colourTilt = 0.0f;
    };

    struct LaunchState
    {
        std::uint64_t launchAt = 0;
        float morph = 0.0f;
        float morphTarget = 0.0f;
        std::uint8_t timed = 0;
        std::uint8_t adopted = 0;
        std::array<std::uint8_t, kTracks> trackFlags {};
    };

    struct MixState
    {
        float level = 1.0f;
        std::uint8_t composing = 0;      // live notes, solos and mutes reach this graph
        std::uint8_t morphing = 0;
        float gains[24] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
        float glide = 0.02f;
        float lastEnergy[kTracks] = { -1, -1, -1, -1, -1, -1, -1, -1 };
        float trackGains[kTracks] = { 1, 1, 1, 1, 1, 1, 1, 1 };
        float sendLevels[kTracks] {};
    };

    struct EnergyLeans
    {
        std::int32_t count = 0;
        float tapped = 0.0f;
        LeanRecord records[kTracks][kStageParams] {};
    };

    struct ColourLeans
    {
        LeanRecord records[kTracks][kStageParams] {};
        float tilt = 0.0f;
        float sound = 0.0f;
    };

    struct MacroState
    {
        float energy = 0.0f;
        float colour = 0.0f;
        float lastEnergy = -9.0f;
        float lastColour = -9.0f;
        float morph = 0.0f;
        std::uint64_t metamorphFires = 0;
    };

    struct MorphPlan
    {
        std::int32_t from = 0;
        std::int32_t to = 0;
        float amount = 0.0f;
        std::array<float, kTracks> trackAmounts {};
    };

    Graph();
    ~Graph();
    Graph (const Graph&) = delete;
    Graph& operator= (const Graph&) = delete;

    // ======== members, in order of construction

    Processor* processor = nullptr;
    std::uint64_t serial = 0;
    std::array<std::array<std::shared_ptr<MultiShapeResources>, kChains>, 2> multiShapeResources;
    std::shared_ptr<const engine::sample::SamplePool> samplePool;
    engine::Shell shell;
    engine::Shell layerShell;
    std::array<std::int32_t, kTracks> layerEngines {};
    std::array<std::array<std::uint8_t, kWide>, kTracks> layerImages {};
    std::array<qv::instrument::TrackChain, kTracks> chains;
    std::array<qv::fx::interaction::Analyzer, kTracks> analysers;
    std::array<bool, kTracks> listening {};
    std::array<float, kTracks> chainLevels { 1, 1, 1, 1, 1, 1, 1, 1 };
    std::array<TrackTrigs, kTracks> trigRecords {};
    std::array<std::uint16_t, kTracks> ratioNotes { 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff };
    std::array<MidiOutTrack, kTracks> midiOutTracks;
    std::array<HostedTrack, kTracks> hostedTracks;
    std::array<MidiPluginTrack, kTracks> midiPluginTracks;
    std::array<std::shared_ptr<const engine::sample::SampleBuffer>, kTracks> trackSamples;
    std::array<std::unique_ptr<engine::midiout::Sink>, kTracks> midiSinks;
    std::array<std::int16_t, kTracks> lastTrigSteps { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::array<float, kTracks> lastTrigValues {};
    SlotRecord stepStageSlots[kTracks][kSteps][kStageParams] {};
    float noteStageLocks[kNoteRows][kTracks][kStageParams];
    SlotRecord stageSlots[kTracks][kStageParams] {};
    SlotRecord pairStageSlots[kTracks][kTracks][kStageParams] {};
    std::array<std::array<std::uint8_t, kWide>, kTracks> pushedParams {};
    Image image {};
    qv::fx::layers::Stack layers;
    qv::instrument::TrackChain rackChain;
    std::array<float, kStageParams> rackValues {};
    engine::motionpad::Host motionPad;
    LayerState layerState {};
    std::int32_t pattern = -1;
    std::uint64_t buildKey = 0;
    LaunchState launchState {};
    std::int16_t stepLocks[kTracks][kSteps][kWide] {};
    std::int16_t voiceLocks[kTracks][kSteps][8][kWide] {};
    std::array<std::uint16_t, kTracks> dormantMachines {};
    std::array<std::vector<std::shared_ptr<const juce::XmlElement>>, kTracks> machineMemory;
    MixState mixState {};
    EnergyLeans energyLeans {};
    ColourLeans colourLeans {};
    MacroState macroState {};
    MorphPlan morphPlan {};

    // ---- Audio block path: how this graph is mixed into the output
    float outputGain = 1.0f;                    // a fading graph's fade multiplies it
    bool sounding = false;                      // takes part in a pattern morph
    bool fading = false;                        // the fading partner of a morph
    std::array<float, kTracks> mixGain { 1, 1, 1, 1, 1, 1, 1, 1 };     // morph weight now
    std::array<float, kTracks> mixGainFrom { 1, 1, 1, 1, 1, 1, 1, 1 }; // and at the piece's start
    std::array<float, kTracks> trackLevel { -1, -1, -1, -1, -1, -1, -1, -1 }; // -1: no span mixed yet
    std::array<float, kTracks> muteLevel { 1, 1, 1, 1, 1, 1, 1, 1 };
    std::uint8_t muteMask = 0;
    std::array<bool, kTracks> analyse {};
    bool layersReturnOn = false;
    float layersReturnLevel = 0.0f;
    float layersReturnFrom = 0.0f;
    std::array<bool, kTracks> chainsDone {};    // a continuing track's chain has gone silent

    // ---- Effect values, stage pushes and chain jobs ----------------------------
    // The names the effect-value code reads: the image of the host effect
    // values, the locks of the trig that played last, the locks stored on the
    // steps and the locks each trig of the block carries.
    float (&fxImage)[kTracks][kStageParams] = image.tracks;
    LockRecord (&liveLocks)[kTracks][kStageParams] = stageSlots;
    LockRecord (&trigLocks)[kTracks][kTracks][kStageParams] = pairStageSlots;

    // The trigs of a track inside the block, consumed by the back pass.
    struct ChainTrigs
    {
        std::array<ChainTrig, 8> trigs {};
        std::uint32_t count = 0;
        std::uint8_t releasePending = 0;
    };
    // When the sequencer plays the track next, as seen at the end of the block.
    struct TrigForecast
    {
        std::uint8_t due = 0;
        std::uint32_t distance = 0;   // frames after the block's end
        std::uint8_t muted = 0;
    };

    std::array<ChainTrigs, kTracks> chainTrigs {};
    std::array<TrigForecast, kTracks> trigForecasts {};
    std::array<float, kTracks> gateLevel {};
    std::array<std::uint8_t, kTracks> gateRan {};   // the back half has run since the graph was made
    std::array<std::int16_t, kTracks> lastTrigNote { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::array<std::uint64_t, kTracks> silentFrames {};
    std::uint64_t silentLimit = 0;
    std::array<std::uint8_t, kTracks> bleedCapture {};
    float sectionLevels[kChains][10] {};
    std::array<std::uint8_t, kChains> sectionsPrimed {};
    std::array<std::uint32_t, kTracks> metamorphFires {};
    // The machine and layer knobs in host units; what reached the tracks is
    // pushedParams and layerImages (255: never pushed).
    float knobImage[kTracks][kWide] {};
    float layerKnobImage[kTracks][kWide] {};
    ReplayConduct* replayConduct = nullptr; // set by a replay while it renders this graph

    // ---- Pattern document: what the graph state holds beside the shell --------
    engine::evolution::GlobalState evolution {};  // the pattern's evolution settings
    std::array<engine::evolution::Pattern, kTracks> evolutionPatterns {}; // baseline, evolved steps, lineage
    std::uint8_t soloSet = 0;                     // bit t: track t soloed
    std::uint8_t appliedSolo = 0;

    // ---- Retiring: the next graph stranded with every retire list full ----
    Graph* retiredNext = nullptr;
};
