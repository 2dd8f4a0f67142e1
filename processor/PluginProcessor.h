#pragma once

// The instrument's audio processor. Hosted by the stand-alone wrapper or a
// plug-in wrapper; its methods are spread over topic files in this folder.

#include "engine/PatternFade.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class FxParam : std::int32_t;
class PatternWorker;
namespace engine
{
class RenderPool;
namespace midiout
{
class Sink;
}
}
namespace qv::fx::master
{
class Chain;
}

class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Opens the session log for this processor; the second call does nothing.
    void startReportSession();

    static constexpr int maxInputChannels = 32;

    // Effect parameters: the table's id, label and tooltip of a row; "none",
    // "" and "" for a number outside the table.
    static const char* fxParamId (FxParam p);
    static const char* fxParamLabel (FxParam p);
    static const char* fxParamTooltip (FxParam p);
    // Host id of an effect parameter: "t", the track counted from 0, "_" and
    // the table id for tracks 0 to 7; "mfx_" and the table id for track 8, the
    // mask rack.
    static juce::String stageParamId (int track, FxParam p);

    // The parameter under a knob: knob 0..7 of the panel whose first knob is
    // group; FINISH front-panel knob 0..55; flagship FILTER knob 0..63. The
    // table's "no parameter" (507) for a place that edits nothing.
    static FxParam knobParam (FxParam group, unsigned knob);
    static FxParam finishParam (unsigned knob);
    static FxParam filterFlagshipParam (unsigned knob);

    // "+5", "0", "-5".
    static juce::String transposeText (int semitones);
    // The value held to 0..1 as a whole percentage, "50%".
    static juce::String maskText (float value);

    // ---- Secondary instances ------------------------------------------------
    // Raised while a preview processor is being made on this thread; the
    // owner marks the instance as background right after construction.
    struct PreviewConstruction
    {
        PreviewConstruction() noexcept;
        ~PreviewConstruction();
        PreviewConstruction (const PreviewConstruction&) = delete;
        PreviewConstruction& operator= (const PreviewConstruction&) = delete;
    };
    static bool previewConstructionNow() noexcept;
    bool backgroundInstance = false;
    bool previewInstance = false;

    // ---- Kit at construction -------------------------------------------------
    // The seed of the kit drawn at construction: none when KAVRO_FIXED_KIT is set
    // (any value, even empty); atoi of KAVRO_KIT_SEED when that is set (text that
    // is not a number gives 0); else the clock's low 31 bits.
    static std::optional<int> constructionKitSeed();
    // The seed used by this processor's construction, none when the kit was fixed.
    std::optional<int> kitSeedAtConstruction;

    // ---- Pattern workers ---------------------------------------------------
    void wakePatternWorker();
    void requestPreview();
    void requestDealtPresetName();
    void requestLanes();
    void patternWorkerPass();
    void namingPass();
    void previewPass();
    void lanesPass();

    // The lanes worker's state: one mutex, a request block, the tempo, three
    // capture groups and three work vectors of 32768 entries each.
    struct LaneState;
    struct PreviewState;
    struct NamingState;
    struct NamingStateDeleter { void operator() (NamingState*) const noexcept; };
    static NamingState* makeNamingState();

    std::unique_ptr<PreviewState> previewState;
    std::unique_ptr<NamingState, NamingStateDeleter> namingState;
    std::unique_ptr<LaneState> laneState;
    std::unique_ptr<PatternWorker> patternWorker, previewWorker, lanesWorker;

    // ---- Preparing to play -------------------------------------------------
    // Sizes and lays out the block buffers; 0 is taken as 1.
    void allocateBuffers (unsigned frames);
    // The rate graphs are prepared for: the prepared rate, or 48000 before that.
    double graphRate() const noexcept { return sampleRate > 0.0 ? sampleRate : 48000.0; }

    // One contiguous vector of channels x bufferFrames floats with channel
    // pointers: left[t] and right[t] as the owner lays them out.
    struct TrackPairBuffer
    {
        std::vector<float> data;
        std::array<float*, 8> left {}, right {};
    };
    struct LayerBuffer
    {
        std::vector<float> data;
        std::array<float*, 8> left {}, right {};
        std::array<float*, 4> extra {};
    };
    struct BleedLaneChannels
    {
        float* preDelay[2] {};
        float* reverbFeed[2] {};
        float* delaySend[2] {};
        float* reverbSend[2] {};
        float* bleedIn[2] {};
    };

    // Runs the tracks' chain jobs beside the audio thread.
    std::unique_ptr<engine::RenderPool> renderPool;

    // The master section's chain and the scratch pair its runs use.
    std::unique_ptr<qv::fx::master::Chain> masterChain;
    std::vector<float> masterScratchLeft, masterScratchRight;

    double sampleRate = 0.0;
    std::uint64_t bufferFrames = 0;
    std::uint64_t maxPieceFrames = 0;
    juce::MidiBuffer pieceMidi;
    std::atomic<std::uint32_t> prepareGeneration { 0 };
    double outputLatency = 0.0;
    std::int64_t roundTripLatency = 0;
    double recordOffsetMs = 0.0;
    bool narrowRandomConditions = true;

    TrackPairBuffer machineOut, frontOut, trackOut;
    std::vector<float> fadeBuffers;
    std::array<float*, 8> fadeFrontCopyLeft {}, fadeFrontCopyRight {}, fadeKeySumLeft {}, fadeKeySumRight {};
    bool fadeFrontCopied = false;
    LayerBuffer layerBuffers;
    std::vector<float> bleedLaneData;
    std::array<BleedLaneChannels, 8> bleedLanes {};

    // ---- Unsaved changes ---------------------------------------------------
    // Marks an edit; answers whether one was already marked.
    bool noteEdit();
    // Whether a change of the host parameter with this id changes the project.
    static bool isProjectParameter (const juce::String& id);

    // Marks the project changed when a project parameter takes a new value.
    class ProjectParamWatch : public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit ProjectParamWatch (Processor& owner) : processor (owner) {}
        ~ProjectParamWatch() override;
        void parameterValueChanged (int index, float value) override;
        void parameterGestureChanged (int, bool) override {}

        // Sizes the array and stores every parameter's current value.
        void reset (const juce::Array<juce::AudioProcessorParameter*>& params);

    private:
        Processor& processor;
        std::unique_ptr<std::atomic<float>[]> values;
        int count = 0;
    };

    // Remembers every host parameter's value and listens to the project parameters.
    void watchProjectParameters();
    void unwatchProjectParameters();

    using ProjectSaver = std::function<void (std::function<void (bool)>)>;
    void setProjectSaver (const void* owner, ProjectSaver saver);
    void clearProjectSaver (const void* owner);

    // Runs proceed now when nothing would be lost, or after asking whether to
    // save; runs cancelled (when set) when the user keeps the open project.
    // A request made while the question is open waits for it and is then
    // asked in its turn.
    void askBeforeReplacing (std::function<void()> proceed, std::function<void()> cancelled);

    // Shows the save question and hands the answer (1 Save, 2 Don't Save, 0
    // Cancel) to the callback. Replaceable so that tests answer it.
    using QuestionLauncher = std::function<void (const juce::String& title, const juce::String& message,
                                                 const juce::StringArray& buttons, std::function<void (int)> answer)>;
    QuestionLauncher questionLauncher;
    static QuestionLauncher defaultQuestionLauncher();

    std::atomic<bool> edited { false };
    std::atomic<std::uint64_t> editCount { 0 };
    std::atomic<bool> projectDirty { false };
    std::atomic<std::uint64_t> projectChanges { 0 };
    std::uint64_t savedRevision = 0;
    const void* projectSaverOwner = nullptr;
    ProjectSaver projectSaver;
    bool askingToReplace = false;
    juce::String projectName;
    ProjectParamWatch projectParamWatch { *this };

    // Everything that sounds for one pattern slot (ProcessorGraph.h).
    struct Graph;
    // Shared resources of one multishape engine; a graph keeps two sets of nine.
    struct MultiShapeResources;

    // One row of note-stage locks (8 tracks x 507 effect parameters), every
    // entry NaN (no lock); built once, copied into every new graph.
    static const float* noNoteStageLocks() noexcept;

    // ---- Graphs ------------------------------------------------------------
    // Held while a piece renders and while graphs are installed or collected.
    juce::CriticalSection stateLock;
    // The playing graph; owned, replaced by launches.
    Graph* graph = nullptr;
    std::array<Graph*, 8> slotGraphs {};
    engine::patternfade::Registry<Graph*> fadeRegistry;
    std::atomic<std::uint64_t> graphSerialCounter { 0 };

    // Prepares one graph for the current rate; frames 0 means bufferFrames.
    void prepareGraph (Graph& g, unsigned frames);
    // Silences every graph before a new project's state is taken over: running
    // fades end, tracks and chains are cut, prepared chains come to rest.
    void emptyForNewProject();
    // Frees the graphs the audio thread took out of use (the patterns worker).
    void freeRetiredGraphs();
    // Graphs freed by any processor so far.
    static std::int64_t graphsFreed() noexcept;

    // Status line: one current message, replaced whole by the next. Set from the audio and the message thread;
    // the record is copied under a spin lock held only for the copy.
    static constexpr double messageSeconds = 0.8;
    static constexpr int messageShownBytes = 71;
    void flashMessage (const juce::String& text);
    void flashMessageFor (const juce::String& text, double seconds);
    void flashPushMessageFor (const juce::String& text, double seconds);
    struct ShownMessage
    {
        juce::String text;           // empty when no message is live
        bool controllerOnly = false;
    };
    // What the controller snapshot shows at `nowSeconds` (the high-resolution millisecond counter x 0.001).
    ShownMessage shownMessage (double nowSeconds) const;
    ShownMessage shownMessage() const;
    static double messageClock() noexcept;

    // ---- MIDI-out tracks: settings, controller learn, latency, sender and clock (processor/MidiOut.h) ----
    struct OutgoingMidi
    {
        std::int32_t sampleOffset = 0; // in the host block
        std::uint8_t slot = 0;         // port slot, 0 the host's own output
        std::uint8_t size = 0;         // at most 3
        std::uint8_t bytes[3] {};
    };
    static constexpr int kOutgoingMidi = 8192;
    struct MidiSender;
    struct CcIn;
    struct LatencyProbe;
    struct MidiOutDeleter
    {
        void operator() (engine::midiout::Sink*) const noexcept;
        void operator() (MidiSender*) const noexcept;
        void operator() (CcIn*) const noexcept;
        void operator() (LatencyProbe*) const noexcept;
    };

    void startMidiOut();
    void startMidiSender();
    void prepareMidiOut (Graph& g, std::uint32_t offset, std::uint32_t count);
    void collectMidiOut (Graph& g, std::uint32_t offset);
    void addMidiOut (std::int32_t sampleOffset, std::uint8_t slot, const std::uint8_t* bytes, int size) noexcept;
    void midiClock (std::uint32_t count);
    void flushMidiOut (juce::MidiBuffer& hostMidi, int numSamples);
    int midiReturnInputsNeeded() const;
    bool midiReturnWanted() const;

    bool trackIsMidiOut (int track) const;
    std::uint8_t midiOutCc (int track, int knob) const;
    void setMidiOutCc (int track, int knob, int value);
    juce::String midiOutName (int track, int knob) const;
    void setMidiOutName (int track, int knob, const juce::String& text);
    void midiOutPorts (juce::StringArray& names, juce::StringArray& identifiers) const;
    juce::String midiOutPortName (int track) const;
    void setMidiOutPort (int track, const juce::String& identifier, const juce::String& name);
    bool midiOutPortTurn (int column, float delta);
    bool midiOutMapTurn (int column, float delta);
    bool midiOutCcCard (int column) const;
    void serviceTrackTitles();
    juce::String trackTitle (int track) const;
    static juce::String midiOutTitle (const juce::String& identifier, const juce::String& name);
    static juce::String midiOutTrackText (const Graph& g, int track);
    void readMidiOutTrackText (Graph& g, int track, const juce::String& text);
    void readMidiOutMapText (const juce::String& text);
    static juce::String hostedTrackText (const Graph& g, int track);
    juce::String midiOutMapKey (int track) const;
    void rememberMidiOutMap (int track);
    void recallMidiOutMap (int track);
    juce::String captureMidiOutPreset (int track);
    void applyMidiOutPreset (int track, const juce::String& text);

    void setMidiOutLearnOn (int track, bool on);
    void midiOutTouch (int column);
    bool midiOutLearnController (const juce::MidiMessage& message);
    void heardController (int status, int controller, int value);
    void serviceMidiLearn();
    void serviceMidiOutInputs();
    void learntController (int track, int knob, int controller);

    bool measureMidiOutLatency (int track);
    float midiOutLatencyMs (int track) const;
    void setMidiOutLatencyMs (int track, float ms);
    void serviceMidiLatency();
    void runLatencyProbe (std::uint32_t offset, std::uint32_t count);

    std::array<std::unique_ptr<engine::midiout::Sink, MidiOutDeleter>, 8> midiOutSinks;
    std::unique_ptr<std::array<OutgoingMidi, kOutgoingMidi>> outgoingMidi;
    int outgoingCount = 0;
    juce::MidiBuffer pendingMidi;
    const Graph* lastMidiGraph = nullptr;
    bool clockRunning = false;
    std::unique_ptr<MidiSender, MidiOutDeleter> midiSender;
    std::array<std::uint8_t, 8> deviceProfile {};
    std::array<std::atomic<bool>, 8> recallPending {};
    std::array<juce::String, 8> trackTitles;
    mutable juce::SpinLock trackTitlesLock;
    std::array<float, 8> turnRemainder {};
    std::unique_ptr<CcIn, MidiOutDeleter> ccIn;
    std::atomic<std::int32_t> learnTrack { -1 }, learnKnob { -1 }, pendingControlLearn { -1 }, controlLearnResult { -1 };
    std::array<double, 8> midiOutLatencySamples {};
    juce::StringArray midiLatencyPorts;
    std::unique_ptr<LatencyProbe, MidiOutDeleter> latencyProbe;

    // Stand-ins for members other topics declare (transport, controller surface, parameter
    // ids, the recorded audio input); bodies in processor/StandInMidiOut.cpp. Delete on merge.
    double transportPpq = 0.0;
    float transportTempo = 120.0f;
    bool transportPlaying = false;
    std::uint32_t pieceOffset = 0, pieceSamples = 0;
    double ppqAfter (std::uint32_t samples) const;
    std::atomic<int> selectedTrack { 0 };
    FxParam surfaceFirstParam() const;
    int surfaceParamIndex (int column) const;
    static inline int standInSurfacePanel = 0; // the panel surfaceParamIndex's stand-in shows
    static juce::String trackParamId (int track, int wide);
    // Channel c of the current piece's recorded audio input, null when there is none.
    const float* capturedInput (int channel, std::uint32_t& samples) const;
    // ---- end of MIDI-out tracks ----

private:
    static BusesProperties makeBuses();
    void startPatternWorkers();
    void makeFirstGraph();
    void retireGraphsForNewRate();
    void freeAllGraphs();
    void stopPatternWorkers();
    void finishQuestion();

    struct ReplaceRequest
    {
        std::function<void()> proceed, cancelled;
    };
    std::deque<ReplaceRequest> waitingToReplace;
    std::shared_ptr<int> aliveToken = std::make_shared<int> (0);

    bool reportStarted = false;

    struct MessageRecord
    {
        char text[128] {};
        double start = 0.0;
        double duration = 0.0;
        bool controllerOnly = false;
    };
    void setMessage (const juce::String& text, double seconds, bool controllerOnly);
    MessageRecord message;
    mutable juce::SpinLock messageLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
