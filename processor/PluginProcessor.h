#pragma once

// The instrument's audio processor. Hosted by the stand-alone wrapper or a
// plug-in wrapper; its methods are spread over topic files in this folder.

#include "engine/Callback.h"
#include "engine/ParallelDecision.h"
#include "engine/PatternFade.h"
#include "processor/LinkPlan.h"
#include "processor/PerformanceHistory.h"
#include "engine/Movement.h"
#include "engine/Scale.h" // note pads: the pads' pitch classes

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <memory>
#include <optional>
#include <vector>

enum class FxParam : std::int32_t;
struct MachineTable;
class PatternWorker;
namespace engine::sample
{
class SamplePool; // graph building takes a shared pool
}
namespace engine
{
namespace history
{
class History;
struct Transaction;
}
namespace zuradovura
{
class Asset;
struct RenderRequest;
}
class RenderPool;
struct ConductPreview;
namespace gesture
{
struct Input;
}
enum class RoleHint : std::uint8_t;
namespace midiout
{
class Sink;
}
}
namespace qv::fx::master
{
class Chain;
}
namespace qv::fx::interaction
{
class Analyzer;
}
class SpikeWatch;
class ClickWatch;
class RetroGlance;
class Audition;
namespace browser
{
class Ring;
}
namespace qv::fx::dual
{
struct LfoSetting;
struct Parameters;
struct View;
}
namespace qv::fx::finish
{
struct Parameters;
}
namespace qv::fx::reverb
{
struct Parameters;
}
namespace qv::fx::drone
{
struct Harmony;
}
namespace qv::fx::timbre
{
struct Parameters;
}
namespace qv::fx::multishape
{
struct Parameters;
}
namespace qv::fx::convolve
{
struct Parameters;
}
namespace engine
{
class Track;
class Shell;
struct Step;
namespace gravity
{
struct State;
}
namespace evolution
{
struct GlobalState;
}
}
class AbletonLink;
namespace juce
{
class AudioDeviceManager;
}
namespace engine::condition
{
struct Condition;
struct ChanceHold;
}
namespace qv::remote
{
class RemotePanelServer;
}

// Pieces given up because the state lock stayed busy past their deadline.
extern std::atomic<std::uint32_t> g_shellLockMisses;

class Processor : public juce::AudioProcessor,
                  public juce::AudioProcessorValueTreeState::Listener,
                  private juce::AsyncUpdater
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

    // ---- Evolution commands and services (ProcessorEvolution.cpp) ---------
    // Each takes the graph lock; the message thread calls them.
    void evolveNow();
    void evolveHome();
    int evolveBaseline();
    bool evolvedAway();
    float evolveDistance();
    // Tracks (bit t) for which conduct motion asks one evolve-now pass each.
    void askConductEvolve (std::uint32_t mask) noexcept;
    void serviceConductMotion();
    void serviceEvolveHistory();
    std::atomic<std::uint32_t> conductEvolveMask { 0 };
    std::uint32_t evolutionSum = 0;
    struct EvolveSnapshot;
    std::shared_ptr<EvolveSnapshot> evolveSnapshot;
    // The pattern worker's gesture input, reused from pass to pass.
    std::shared_ptr<engine::gesture::Input> gestureInput;

    // ---- Preparing to play -------------------------------------------------
    // Sizes and lays out the block buffers; 0 is taken as 1.
    void allocateBuffers (unsigned frames);
    // Points the zuradovura store at its folder (live instance only).
    void useZuradovuraDirectory();
    // Logs the audio setup to the session log.
    void reportAudio (double rate, int block);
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
    // The stand-alone application's audio device, when there is one (set by the application at start-up).
    struct DeviceFigures
    {
        double rate = 0.0;
        int bufferSize = 0, outputLatency = 0, inputLatency = 0;
    };
    using DeviceQuery = bool (*) (DeviceFigures&);
    static inline DeviceQuery standaloneDevice = nullptr;
    // The stand-alone application's device manager (set by the application; null in a plug-in).
    using DeviceManagerQuery = juce::AudioDeviceManager* (*) ();
    static inline DeviceManagerQuery standaloneDeviceManager = nullptr;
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
    // The shell's trig callbacks, with the graph as context.
    void installShellHooks (Graph& g) noexcept;

    // ---- Conduct steering (ProcessorConduct.cpp) --------------------------
    // What conduct mode sets (message thread, atomics) and the audio thread
    // hands to the live graph's director before every render.
    struct ConductSteering
    {
        std::atomic<bool> v3Page { false };     // the conduct page is the V3 page
        std::atomic<bool> selfSteer { false };  // conduct steers on its own
        std::atomic<bool> parked { false };
        std::array<std::atomic<float>, 8> dirX {}, dirY {}; // each track's two direction axes
        std::array<std::atomic<float>, 8> more {}, less {}; // calibrated pad pressures, 0 when not pressed
        std::atomic<int> moves { 1 };
        std::atomic<int> landing { 8 };
        std::atomic<int> lead { -1 };
        std::atomic<std::uint32_t> held { 0 };
        std::atomic<std::uint32_t> cancelPending { 0 }; // clears the pending move
        std::atomic<std::uint32_t> cancelAll { 0 };     // also the active move
        std::atomic<std::int32_t> queuedMove { 0 };     // move + 16 x now + 1; 0 none
    };
    ConductSteering conductSteering;
    void steerConduct (Graph& g) noexcept;
    void setConductQ (int q);
    void conductMove (int move, bool now);
    void setConductMotion (unsigned track, float motion);
    // The live graph's conduct preview and input hash, made under the graph lock.
    bool previewConduct (engine::ConductPreview& out);
    std::uint64_t conductInputs();
    static void onShellTrig (void* context, unsigned track, unsigned offset, std::uint8_t note, float velocity,
                             const std::array<std::uint8_t, 8>& values, unsigned step, float lockDepth);
    static void beforeShellTrig (void* context, unsigned track, unsigned step);
    static void onShellRelease (void* context, unsigned track);
    // Silences every graph before a new project's state is taken over: running
    // fades end, tracks and chains are cut, prepared chains come to rest.
    void emptyForNewProject();
    // Frees the graphs the audio thread took out of use (the patterns worker).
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

    // Files handed over by the system and the launch hold around them.
    void openFromSystem (const juce::File& file, std::function<void()> then);
    bool openReceivedProject (const juce::File& file, bool importFirst);
    // ---- Audio block path: blocks, pieces, render and mix, fades, watches -----
    // The block path's own parts (watches, glance, audition, preview ring), made
    // at construction and freed with the processor.
    void makeBlockParts();
    struct BlockPartsDeleter
    {
        void operator() (SpikeWatch*) const noexcept;
        void operator() (ClickWatch*) const noexcept;
        void operator() (RetroGlance*) const noexcept;
        void operator() (Audition*) const noexcept;
        void operator() (browser::Ring*) const noexcept;
    };
    std::unique_ptr<SpikeWatch, BlockPartsDeleter> spikeWatch;
    std::unique_ptr<ClickWatch, BlockPartsDeleter> clickWatch;
    std::unique_ptr<RetroGlance, BlockPartsDeleter> retroGlance;
    std::unique_ptr<Audition, BlockPartsDeleter> audition;
    std::unique_ptr<browser::Ring, BlockPartsDeleter> previewRing;

    // Launch hold: the output stays silent until a project handed over at launch is open.
    void holdForLaunch();
    void launchSettled();
    void releaseLaunch();
    std::atomic<bool> launchHeld { false };
    std::atomic<bool> openPending { false };
    // What the open-file handler registered by createEditor does with a handed-over file.
    void openHandedOver (const juce::File& file);

    // Instrument settings read at construction and prepare.
    static bool storedMuteSilencesTails();
    static bool storedNoteLockWrite();
    static bool storedLanesPostFx();
    static int storedSampleTap();
    static int machineMidiMode();
    void applyMachineMidiMode();
    bool conductV3 = true;
    bool muteSilencesTails = true;
    bool noteLockWrite = false;
    bool lanesPostFx = false;
    int sampleTap = 1;

    // ---- Machine table and parameter ids ------------------------------------------
    // Machine index: a machine's position in the table (the value of a track's
    // machine parameter); machine id: the factory's kind number kept in files.
    struct MachineShown
    {
        int index = 0;
        int group = -1; // 0..12, -1 when the machine has no place
    };
    static const MachineTable& machineTable();
    static const juce::StringArray& machineNames();
    static int machineCount();
    static int machinedrumCount();
    static std::uint16_t machineIdForIndex (int index);
    static int machineIndexForId (std::uint16_t id);
    static const std::uint8_t* machineDefaultsAt (int index);
    static juce::String machineKnobName (int index, int knob);
    static int machinePanelParam (int index, int panel, int knob);
    static juce::String machineKnobText (int index, int knob, std::uint8_t value,
                                         const std::array<std::uint8_t, 328>* wide = nullptr);
    static juce::String machineKnobNameFor (int index, int knob, const std::array<std::uint8_t, 328>& wide);
    static std::uint8_t machineVoiceLocks (int index, const std::array<std::uint8_t, 328>& wide);
    static engine::RoleHint machineRole (int index);
    static juce::StringArray machineModels (int index);
    static const std::vector<MachineShown>& machineOrder();
    static int machineGroupCount();
    static juce::String machineGroupName (int group);
    static juce::String machineGroupBrief (int group);
    static int machineGroupOf (int index);
    static int machineOrderPosition (int index);
    static int machineAtOrderPosition (int position);
    static const juce::StringArray& midiModeNames();

    static juce::String machineParamId (int track);
    static juce::String trackParamId (int track, int wide);
    static juce::String layerParamId (int track, int knob);
    static juce::String delaySendParamId (int track);
    static juce::String reverbSendParamId (int track);
    static juce::String rackParamId (FxParam p);
    static const juce::StringArray& freezePositionNames();
    // Movement page and slot of an effect parameter; false when it carries no movement.
    static bool stageSlotOf (FxParam p, int& page, int& slot);
    static std::int64_t shellLockMisses() noexcept;

    // Per-track panels of the current graph's machines, readable from any thread.
    int synthPanelCount (int track) const;
    int synthPanel (int track) const;
    void setSynthPanel (int track, int panel);
    juce::String synthPanelName (int track, int panel);
    void refreshPanelCounts();
    std::uint16_t panelMachineId (int track) const;
    bool wavetableTrack (int track) const;
    int synthPanelParam (int track, int panel, int column) const;
    // The controller's current page: the shown panel of a stage, the effect
    // parameter or wide index under a column, and the movement page and slot.
    int stagePanel (int track, int stage) const;
    FxParam surfaceFirstParam() const;
    FxParam surfaceKnobParam (int column) const;
    int surfaceParamIndex (int column) const;
    int surfaceMovementPage() const;
    bool surfaceMovementTarget (int column, int& page, int& slot) const;
    bool filterIsFlagship (int track) const;

    std::atomic<int> selectedTrack { 0 };
    int surfaceStage = 0;
    std::array<std::array<int, 8>, 8> stagePanels {};
    std::array<int, 5> rackPanels {};
    const int* textTrack = nullptr;

    std::array<std::atomic<int>, 8> synthPanels {};
    std::array<std::atomic<int>, 8> panelCounts { 1, 1, 1, 1, 1, 1, 1, 1 };
    std::array<std::atomic<int>, 8> panelMachines { -1, -1, -1, -1, -1, -1, -1, -1 };

    // Machine changes, stored machine defaults and the pad layout.
    void applyMachineChanges();
    void readMachineDefaults();
    void rebuildPadLayout();
    void projectIdChanged();
    // Where the stored per-machine defaults live ("machine-defaults.xml").
    juce::File machineDefaultsFile() const;

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    // The tracks' machine parameters as raw values; null where absent.
    std::array<std::atomic<float>*, 8> machineValues {};
    std::map<std::uint16_t, std::array<std::uint8_t, 328>> machineDefaults;
    std::atomic<bool> launchFollowUp { false };
    bool landingHold = false;
    std::atomic<int> landings { 0 };
    bool restoringParameters = false;
    std::atomic<bool> checkpointWanted { false };
    bool scaleFollowsTrack = false;
    int scaleRoot = 0;
    int scaleType = 2;
    int scaleSourceTrack = 0;
    std::int16_t scaleBase = 48;
    std::array<std::int16_t, 24> padNotes { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    std::atomic<std::uint16_t> projectScale { 4095 };
    juce::String projectId;
    std::uint32_t projectIdHash = 0;
    // Set on a thread while it lands a pattern into the live graph.
    static bool& landingThread() noexcept;

    // Random kit and pattern capture.
    void randomKit (unsigned seed);
    std::unique_ptr<juce::XmlElement> capturePattern (const Graph& g, bool lock) const;
    juce::String machineIdsText() const;

    // ---- Pattern slots, kits and the pattern document ------------------------
    // One of the eight pattern slots (P1 to P8). The committed and working
    // documents are guarded by slotMutex; the flags and the revision are atomics.
    struct PatternSlot
    {
        std::atomic<bool> occupied { false };
        std::atomic<bool> dirty { false };
        std::unique_ptr<juce::XmlElement> committed;
        std::unique_ptr<juce::XmlElement> working;
        std::atomic<std::uint64_t> revision { 0 };
    };
    // What the views draw of one slot.
    struct PatternPeek
    {
        bool occupied = false;
        std::array<std::uint16_t, 8> trigs {};
        std::array<juce::String, 8> machineNames;
        bool live = false;
    };
    std::array<PatternSlot, 8> patternSlots;
    mutable std::mutex slotMutex;
    std::mutex workerMutex;                       // held for a whole pattern worker pass
    std::atomic<std::uint32_t> createRequests { 0 }, saveRequests { 0 }, reloadRequests { 0 }, kitCopyRequests { 0 };
    std::atomic<std::uint32_t> copyRequest { 0 }; // posted copy: bit 8 set, from in bits 0..3, to in bits 4..7
    juce::String historyLabel;                    // label of the next undo entry (pattern worker)
    std::uint64_t autosavedEdits = 0;             // the edit count the current slot was last captured at (worker)
    double autosavedAtMs = -1.0e9;

    bool patternOccupied (int slot) const;
    bool patternDirty (int slot) const;
    PatternPeek peekPattern (int slot) const;
    juce::String trackMachineName (int track) const;
    void pressPattern (int slot, bool shift);
    void savePattern (int slot);
    void reloadPattern (int slot);
    void launchPatternNow (int slot);
    bool copyPatternTo (int from, int to);
    bool copyPatternNow (int from, int to, bool insideWorkerPass);
    void bakeLiveLayersInPass();
    std::unique_ptr<juce::XmlElement> patternStateForTest (int slot) const;
    // The worker's share: posted copies and creates; reloads; saves; and the
    // current slot's own saving (at most every 0.3 s after an edit).
    void slotRequestsPass();
    void reloadSlotsPass();
    void saveSlotsPass();
    void autosaveCurrentSlot (double nowMs);
    // Kits.
    static bool isKitParam (const juce::String& id);
    void putKit (juce::XmlElement& target, const juce::XmlElement& source) const;
    std::unique_ptr<juce::XmlElement> emptyPatternWithKit (const juce::XmlElement& source) const;
    bool copyKitToPattern (int slot);
    void kitCopyPass();
    // The pattern document (writeGraphState is declared with the stand-ins above).
    void readGraphState (Graph& g, const juce::XmlElement& root);
    // One "step" element: the step with the stage locks the graph keeps for that track and step.
    static void writeStep (juce::XmlElement& element, int index, const engine::Step& step, const Graph& g, int track);
    // ---- Pattern document: a step's note cycle, a track's machine memory ----
    // The note stage locks of one step: passes 1..8 by 507 effect parameters, NaN = none.
    using StepNoteStage = float[8][507];
    // Appends the cycle, the step's ratchet tail and (when given) the note stage locks.
    static void writeStepCycle (juce::XmlElement& element, const engine::Step& step, const StepNoteStage* noteStage);
    // Replaces the step's cycle and ratchet tail (and, when given, its note stage
    // locks) by what the element holds; the step's pitch must be read already.
    static void readStepCycle (const juce::XmlElement& element, engine::Step& step, StepNoteStage* noteStage);
    // Gives `to` the note cycle of `from`, keeping the note stage locks `to` holds.
    static void carryStepCycle (const juce::XmlElement& from, juce::XmlElement& to);
    // A track's machine memory (the kept "mem" settings of its other machines) in
    // its track element: written as a "memory" child when not empty, read back
    // with at most 12 machines, each once. Nothing happens for a track above 7.
    static void writeMachineMemory (const Graph& g, int track, juce::XmlElement& trackElement);
    static void readMachineMemory (Graph& g, int track, const juce::XmlElement& trackElement);
    // ---- end of the pattern document block ----
    static void writeEvolutionXml (juce::XmlElement& parent, const engine::evolution::GlobalState& state);
    static void freezeEvolution (juce::XmlElement& document);

    // ---- Graph building, engine readiness and the pattern worker's pass
    // (ProcessorBuild.cpp, ProcessorReadiness.cpp, PatternWorkerPass.cpp) ----
    // A complete, prepared graph from a pattern or project document (older
    // versions are migrated on a copy first); null when a track's machine
    // cannot be set. Never on the audio thread. A null pool takes the current
    // graph's; block size 0 takes the processor's.
    std::unique_ptr<Graph> buildGraph (const juce::XmlElement& document, int slot, std::uint64_t generation,
                                       std::shared_ptr<const engine::sample::SamplePool> pool, unsigned blockSize);
    // The graph's parameter image, each track's machine id and flavour from the document's "PARAMS".
    void fillImage (Graph& g, const juce::XmlElement& state, std::array<std::uint16_t, 8>& ids,
                    std::array<std::uint32_t, 8>& flavours) const;
    // The layer engine a "sample_engine" value selects: 1 and 2 as they are, anything else 0 (the sampler).
    static int layerEngineFor (float value) noexcept;
    // A slot's place on the morph path (0..1), or -1: off the path, empty or no path.
    float morphAnchorReal (unsigned slot) const;
    bool morphPathIsAuto() const;
    // The pass's pieces, in the order it runs them.
    void switchHandOverPass();
    void grooveToAllPass();
    void buildRequestedPass();
    void morphGraphsPass();
    // Puts the graphs let go of on the doomed list and frees those retired at
    // least a second ago (never the launch hand-over's outgoing graph).
    void freeRetiredGraphs (double nowSeconds);
    struct Doomed
    {
        Graph* graph = nullptr;
        double retiredAt = 0.0;
    };
    std::vector<Doomed> doomedGraphs;             // pattern worker only
    Graph* strandedGraphs = nullptr;              // retired with every list full; a chain through the graphs
    std::atomic<int> discardSlot { -1 };          // the slot whose live edits a reload drops
    std::atomic<int> graphEpoch { 0 };            // raised to throw away every build in flight
    std::array<std::atomic<float>, 8> morphAnchors { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    std::atomic<int> timedMorphTarget { -1 };
    std::atomic<bool> stripMorph { false };       // the touch strip morphs between patterns
    std::atomic<bool> grooveToAllRequest { false };
    // Trig activity of the graph that is heard: per track and in total.
    std::array<std::atomic<std::uint32_t>, 8> trigCounters {};
    std::atomic<std::uint32_t> totalTrigs { 0 };
    // The trig log of the stage visualiser, one ring per track.
    struct TrigLogEntry
    {
        std::int64_t time = 0;
        std::uint32_t offset = 0;
        float velocity = 0.0f, articulation = 0.0f, lockDepth = 0.0f, energy = 0.0f;
        std::uint8_t track = 0, step = 255, note = 0, repeat = 0;
    };
    struct TrigLog
    {
        std::array<TrigLogEntry, 256> entries {};
        std::atomic<std::uint64_t> written { 0 };
        std::atomic<std::int32_t> subscribers { 0 };
    };
    std::array<TrigLog, 8> trigLogs;
    // Step lane pairs of the current block: sample offset and displayed step.
    struct StepLane
    {
        std::uint32_t count = 0;
        std::array<std::array<std::uint32_t, 2>, 8> pairs {};
    };
    std::array<StepLane, 8> stepLanes {};
    // ---- end of graph building and the pattern worker's pass ----

    // ---- Host parameter layout ------------------------------------------------------
    // The whole ordered list of host parameters (9,971); built once per processor.
    using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;
    static ParameterLayout createParameterLayout();
    static void addMasterParameters (ParameterLayout& layout);
    static void addMasterImageParameters (ParameterLayout& layout);
    static void addMasterClipParameters (ParameterLayout& layout);
    static void addLayersParameters (ParameterLayout& layout);
    static void addLayerGestureParameters (ParameterLayout& layout);
    static void addReverbFlagshipParameters (ParameterLayout& layout);
    static void addConvolveParameter (ParameterLayout& layout, const juce::String& id, const juce::String& prefix,
                                      FxParam p, float defaultValue);
    // Gives the machine knobs and the multiband drive their host texts.
    void installHostText();
    // Makes the parameter tree from the layout, installs its texts and looks up
    // the raw values read often.
    void makeParameters();
    static juce::String masterParamId (const juce::String& name);
    static juce::String layParamId (int layParam);
    static juce::String layName (int layParam);
    static float layersReleasePosition (float ms);
    static float layersSpacePosition (float space);
    static float reverbFlagshipDefault (FxParam p);
    static juce::String multiShapeValueText (FxParam p, float value);
    juce::String trackParamText (int track, int wide, int value) const;
    static juce::String axisParamId (int effect, int axis);
    static juce::String sphereParamId (int macro);
    static juce::String stutterParamId (int macro);
    static juce::String bendParamId (int macro);
    static juce::String throwParamId (int macro);
    static juce::String fieldParamId (int macro);
    static juce::String ghostParamId (int macro);
    static juce::String gravityParamId (int macro);
    static juce::String collapseParamId (int macro);

    // Neighbouring services this topic calls (sequence editing, sequencer
    // pages, preset store, mask layers, stage modules, sample pool).
    std::uint64_t drawKitMachine (int track, std::mt19937& generator, std::vector<std::uint64_t>& chosen);
    void dealKitPreset (int track, std::uint32_t value);
    static bool isHat (const juce::String& name);
    static FxParam firstParamOfStage (int stage, int panel);
    FxParam stageKnobParam (int track, int stage, int panel, int column) const;
    int stagePanelCount (int track, int stage) const;
    float labelValue (FxParam p) const;
    bool surfaceOnLayer() const;
    int layerPanel (int track) const;
    static int rackModuleOf (int stage);
    int rackPanelCount (int module) const;
    int stageMovementPanel (int track, int stage, int panel) const;
    void captureMachineMemory (int track);
    void forgetMachineMemory (int track);
    bool machineRemembered (int track, std::uint16_t id);
    void pickSampleForSamplerMachine (int track);
    void ensureSpectral (Graph& g, bool force);
    void applyLayerEngines();
    static bool isConvolveParam (FxParam p);
    static bool convolveMovementSlot (FxParam p, int& page, int& slot);
    static FxParam multiShapeParamStatic (int band, int knob);
    void writeGraphState (const Graph& g, juce::XmlElement& root) const;
    bool projectHasSample() const;

    // Swap fades around a replacement of the whole engine state (message thread,
    // in this order): faded = fadeOutForSwap(); replace; settleSwapRender(); fadeInAfterSwap (faded).
    float applySwapFade (juce::AudioBuffer<float>& buffer) noexcept;
    bool fadeOutForSwap();
    void settleSwapRender();
    void fadeInAfterSwap (bool faded);
    std::atomic<int> swapFadeRequests { 0 };
    float swapGain = 1.0f;
    std::atomic<bool> swapSilent { false };
    bool swapFadesOn = true;
    std::atomic<std::uint64_t> blockCount { 0 };
    std::atomic<double> lastBlockMs { -1.0e9 };
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    double lastSwapWaitMs = 0.0;
    bool lastSwapReachedSilence = true;

    // The device fade of the arranger's device switches: while set the output fades to silence over 20 ms.
    void applyDeviceFade (juce::AudioBuffer<float>& buffer) noexcept;
    std::atomic<bool> deviceFadeOn { false };
    float deviceFadeGain = 1.0f;

    // One host block is cut into pieces; each piece runs the whole schedule.
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // The length of the piece that starts at position: at most longest (no limit
    // when 0 or less), ending early at a cut that lies strictly inside it (-1: none).
    static int pieceLength (int position, int numSamples, int longest, int cut) noexcept;
    bool linkActive = false;
    std::uint32_t pieceOffset = 0;
    // Called at the start of every piece with its buffer, MIDI and offset (tests and tools only).
    using PieceProbe = void (*) (void* context, const juce::AudioBuffer<float>& piece, const juce::MidiBuffer& midi,
                                 std::uint32_t offset);
    PieceProbe pieceProbe = nullptr;
    void* pieceProbeContext = nullptr;

    std::atomic<std::uint32_t> pieceSamples { 0 };
    std::int64_t pieceStartSample = 0;
    std::uint64_t historyClock = 0; // samples of audio since the processor began, the performance history's clock
    std::uint32_t spanOffset = 0;
    double beatClock = 0.0;
    double imageSignature = 0.0;
    std::atomic<bool> clearPatternRequest { false };
    bool composeSurface = false;
    bool composePadsLive = false;
    std::atomic<std::uint32_t> patternDuckReasons { 0 };
    std::atomic<float> patternDuckTarget { 0.0f };
    std::atomic<double> patternDuckSeconds { 0.25 };
    float patternDuckLevel = 0.0f;
    bool patternRenderSkipped = false;
    bool retroTaping = false;
    int sampleSource = 0, sampleState = 0, tapTrack = -1;
    bool sampleTapPre = false;
    std::array<std::vector<float>, 2> tapBuffers;
    TrackPairBuffer trackOutputs;
    bool trackOutputsOn = false;
    std::uint8_t directOutMask = 0;
    std::uint32_t trackOutputSamples = 0;
    std::uint32_t asyncCountdown = 0;
    // The MIDI of one part of a piece longer than the work buffers.
    juce::MidiBuffer partMidi;
    // Sizes the sampling tap and the track outputs beside the work buffers.
    void allocateBlockBuffers (std::uint64_t frames);
    // Writes the track outputs into the output buses after the first.
    void deliverTrackOutputs (juce::AudioBuffer<float>& buffer, std::uint32_t samples) noexcept;
    static double imageSignatureOf (const Graph& g) noexcept;

    // Load figures of the pieces (single writer: the audio thread).
    std::atomic<double> load { 0.0 }, loadSmoothed { 0.0 }, loadWorst { 0.0 };
    std::atomic<std::int64_t> loadWorstTime { 0 };
    std::atomic<std::uint64_t> pieceCount { 0 }, over50 { 0 }, over80 { 0 }, dropouts { 0 };
    std::atomic<void*> audioThreadHandle { nullptr };

    // Peak holds, raised by the audio thread and taken by their readers with an exchange.
    std::array<std::atomic<float>, 9> peakHold {};
    std::array<std::atomic<float>, 8> peakHoldL {}, peakHoldR {}, windowPeakL {}, windowPeakR {};
    std::atomic<float> outputPeakL { 0.0f }, outputPeakR { 0.0f }, windowOutputPeakL { 0.0f }, windowOutputPeakR { 0.0f };

    // Render spans and the mix.
    struct ListenMap
    {
        std::array<bool, 8> needed {}, analysed {}, keySource {}, heardAnyway {};
    };
    struct TrackIo
    {
        const float* left = nullptr;
        const float* right = nullptr;
        qv::fx::interaction::Analyzer* analyser = nullptr;
    };
    void renderSpan (juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count);
    void renderGraph (Graph& g, std::uint32_t count, bool continuation);
    void mixGraph (Graph& g, juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count, float gainFrom,
                   float gainTo, float rampFrom, float rampTo) noexcept;
    ListenMap listeningIn (const Graph& g) const;
    // A morph partner: rendered, then mixed at full span gain with its morph weights.
    void renderMorphGraph (Graph& g, juce::AudioBuffer<float>& main, std::uint32_t start, std::uint32_t count,
                           float rampFrom, float rampTo);
    void setMutedEverywhere (std::uint32_t track, bool muted);
    float trackPeakForTest (std::uint32_t track) const;
    // The gain of a "mix_level" in dB: silent at -59.5 dB and below (and for NaN).
    static float mixLevelGain (float dB) noexcept;
    // A fading graph's span gains at the span's start and end; moves the fade on by count samples.
    static void fadeGains (engine::patternfade::Transition& fade, double beatStart, double beatEnd, std::uint32_t count,
                           float& gainStart, float& gainEnd) noexcept;
    std::array<TrackIo, 8> trackIo {};
    std::atomic<float>* gainParam = nullptr;
    std::atomic<bool> mutedKeys { true };
    std::array<std::atomic<float>, 8> trackTune {};
    std::array<float, 8> conductLevels {};
    std::atomic<std::uint64_t> bleedRuns { 0 }, layersPoolRuns { 0 };
    // How the following pieces use the render pool, decided after every piece.
    engine::ParallelDecision parallelDecision;
    // The master chain on the main output, in place.
    void runMasterChain (juce::AudioBuffer<float>& main, std::uint32_t samples) noexcept;

    // Block watches.
    void spikeMark (std::uint8_t stage) noexcept;
    void spikeCollect() noexcept;

    // Message-thread update and the load figures.
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    struct AudioLoad
    {
        double load = 0.0;
        double loadSmoothed = 0.0;
        double loadWorst = 0.0;
        double secondsSinceWorst = 0.0;
        std::uint64_t pieceCount = 0;
        std::uint64_t over50 = 0;
        std::uint64_t over80 = 0;
        std::uint64_t dropouts = 0;
        std::uint32_t pieceSamples = 0;
        double sampleRate = 0.0;
    };
    AudioLoad performance() const;
    void resetPerformance();
    bool pushReleased = false;
    std::atomic<std::int32_t> machineDefaultsRequest { -1 };
    std::atomic<bool> energyResetRequest { false };
    std::uint32_t seenEvolutionWrites = 0;
    bool demoRunning = false;
    std::int64_t lastStateSave = 0;

    // ---- Transport, pattern launch, MIDI input and Link -----------------------
    // Looks up the raw values the transport and MIDI input read and, in the
    // stand-alone application, makes the Link wrapper (after the parameters).
    void startTransport();
    // Once per piece, before MIDI input: position, tempo, bar and play state.
    void updateTransport();
    // The position after that many samples of the current piece.
    double ppqAfter (std::uint32_t samples) const;
    double transportPpq = 0.0;
    double transportTempo = 120.0;
    bool transportPlaying = false;
    double beatsPerBar = 4.0;
    std::uint32_t lastPieceSamples = 0;
    double idlePpq = 0.0;                       // runs the arpeggiators while stopped
    std::uint64_t barIndex = 0;
    std::atomic<double> transportStamp { 0.0 };
    std::atomic<float> pendingTempo { -1.0f };  // applied at the next bar line; -1 none
    std::atomic<bool> pendingTempoApplied { false };
    std::atomic<float>* tempoValue = nullptr;
    std::atomic<float>* playValue = nullptr;
    bool fillHeld = false, fillLatched = false;

    // Where in the piece the ready pattern launches (the piece length: not in it), and the launch.
    std::uint32_t launchOffsetInBlock (std::uint32_t samples) const;
    void launchReady (std::uint32_t offset, bool arrived);
    // The running timed morph's duration, or the chosen one (5: "Now").
    std::uint32_t patternMorph() const;
    // "NONE", "1 BAR", "2 BARS", "4 BARS", "8 BARS"; 3 for a value out of range.
    static const juce::String& patternFadeName (std::uint32_t setting);
    std::atomic<int> currentSlot { -1 };          // the playing slot 0..7; negative: none
    std::atomic<int> queuedSlot { -1 };          // -1 or above 7: none
    std::array<std::atomic<std::uint64_t>, 8> slotSerial {};
    std::atomic<std::uint32_t> patternFade { 3 };
    std::atomic<std::uint32_t> patternMorphDuration { 0 };
    std::atomic<bool> launchNowRequested { false }; // set from the message thread too
    bool launchAtBarRequested = false;
    bool morphEngaged = false;
    // What a launch hands the pattern worker: the outgoing graph, the slot left and the slot entered.
    struct LaunchHandOver
    {
        std::atomic<Graph*> outgoing { nullptr };
        std::atomic<int> slotLeft { -1 }, slotEntered { -1 };
    };
    LaunchHandOver launchHandOver;

    // MIDI input, once per piece after the transport.
    void handleMidi (juce::MidiBuffer& midi, std::uint32_t samples);
    void forEachComposing (engine::Callback<void (engine::Shell&)> f);
    void forEachGraph (engine::Callback<void (Graph&)> f);
    void releaseEverywhere (int track);
    void releaseNoteEverywhere (int track, std::int16_t note);
    void releasePushFromHostMidi();
    std::atomic<float>* midiModeValue = nullptr;
    float keyPressure = 0.0f;
    std::uint32_t padEventOffset = 0;
    std::array<bool, 8> trackPadHeld {};
    struct NotePad
    {
        bool held = false;
        int track = 0;
        std::int16_t note = -1;
        std::uint8_t flag = 0;
    };
    std::array<NotePad, 152> notePads {};

    // Link: the wrapper (stand-alone only), whether it drives this block, and its plan.
    struct LinkDeleter { void operator() (AbletonLink*) const noexcept; };
    std::unique_ptr<AbletonLink, LinkDeleter> link;
    abletonlink::Plan linkPlan;
    void planAbletonLink (int frames);

    // Services of neighbouring topics (stand-ins in StandInLink.cpp until they land).
    bool arrangerPlaying() const;
    double arrangerTempo() const;
    double arrangerBeatsPerBar() const;
    bool countInPending() const;
    void clearCountIn();
    void stopArranger();
    const engine::gravity::State& gravityState() const;
    Graph* timedMorphGraph (int index) const;
    bool timedMorphWanted() const;
    void adoptTimedGraphs (const engine::patternfade::Transition& transition, double holdSamples);
    void recordArpNote (int track, int note, float velocity, double lengthSteps);
    void setTrackEnergy (int track, float value);
    bool composeMidiEvent (const juce::MidiMessage& message, std::uint32_t offset, int mode);
    void metamorphFire (int track);
    void pressNotePad (int pad, float velocity);
    void releaseNotePad (int pad);
    void releaseTrackPad (int track);
    // ---- end of transport, pattern launch, MIDI input and Link ----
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

    // Stand-ins for what other topics declare (the recorded audio input);
    // bodies in processor/StandInMidiOut.cpp.
    // Channel c of the current piece's recorded audio input, null when there is none.
    const float* capturedInput (int channel, std::uint32_t& samples) const;
    // ---- end of MIDI-out tracks ----

    // ---- Sequence editing: steps, note cycles, copy and stamp, conditions, ratchets, arpeggiator ----
    // The edit lock is stateLock. Tracks 0..7, steps 0..15, passes 1..8 (0 the
    // step itself); out-of-range setters do nothing, getters give defaults.
    // Bodies in processor/ProcessorEdit*.cpp; the state in processor/ProcessorEdit.h.
    struct StepRecord;
    struct EditState;
    struct EditStateDeleter { void operator() (EditState*) const noexcept; };
    static EditState* makeEditState();
    std::unique_ptr<EditState, EditStateDeleter> editState { makeEditState() };
    EditState& edits();
    struct PlayedNote
    {
        int pitch = 0;
        std::array<std::int8_t, 3> chord {};
    };
    void setStepTrig (int track, int step, bool on);
    int stepPitchOf (int track, int step);
    int stepVelocityOf (int track, int step);
    int stepChordOf (int track, int step);
    int stepRatchetCount (int track, int step);
    std::vector<PlayedNote> stepNotesPlayed (int track, int step);
    void setStepPitch (int track, int step, int pitch);
    void toggleStepChordNote (int track, int step, int note);
    void setStepVelocity (int track, int step, int velocity);
    void setTrackSpeed (int track, unsigned speed);
    void setTrackLength (int track, unsigned length);
    void setTrackTranspose (int track, int semitones);
    void auditionTrack (int track, float velocity);
    void releaseTrack (int track);
    int stepLock (int track, int step, int param, int note);
    void setStepLock (int track, int step, int param, int value, int note);
    void clearStepLock (int track, int step, int param);
    void clearStepLocks (int track, int step);
    bool stepLocked (int track, int step);
    void setStageLock (int track, int step, FxParam p, float value, int note);
    void clearStageLock (int track, int step, FxParam p, int note);
    bool stepHasAnyLock (int track, int step);
    static FxParam firstParamOfStage (int stage);
    bool sequencerPlaying();
    unsigned currentStep();
    // Note-cycle editing.
    int editNoteOf (int track, int step);
    int editNoteFor (int track, int step);
    int editNote();
    int ratchetEditNote();
    void chooseLockPass (int position);
    void settleCyclePass (int track, int step, int position);
    void closeEditors();
    bool noteEncoder (int kind, float amount, bool fine);
    void clearNoteStepLock (int kind);
    // Capture, stamp, copy, paste, duplicate and swap.
    void captureTrig (int track, int step);
    void stampTrig (int track, int step);
    void copyStep (int track, int step);
    void pasteStep (int track, int step);
    void duplicateStep (int fromTrack, int fromStep, int toTrack, int toStep);
    void swapSteps (int track, int a, int b);
    // Trig conditions and the chance hold.
    engine::condition::Condition conditionAt (int track, int step);
    void setConditionAt (int track, int step, const engine::condition::Condition& c);
    void openConditionEditor (int track, int step);
    bool conditionEditorEncoder (int encoder, float delta);
    void randomiseCondition (int track, int step);
    void rollConditionExactly (int track, int step, const engine::condition::Condition& c);
    void rollCondition (int track, int step, const engine::condition::Condition* given);
    engine::condition::Condition peekRolledCondition (int track, int step);
    std::uint32_t nextRandom();
    engine::condition::ChanceHold chanceHold();
    void setChanceHold (const engine::condition::ChanceHold& hold);
    bool holdEditorEncoder (int encoder, float delta);
    void setWideRandomConditions (bool wide);
    // Ratchets: packed as count, space, fall, curve, span.
    void ratchetOnStep (int track, int step);
    std::array<std::uint8_t, 5> pendingRatchet();
    void applyPendingRatchet (int track, int step);
    int openRatchetEditor (int track, int step);
    bool ratchetEditorEncoder (int encoder, bool fine, float delta);
    void rollTailEncoder (int encoder, float delta);
    void removeEditedRatchet();
    // Arpeggiator editing on the note page.
    static const char* arpControlName (int column);
    bool arpEncoder (int column, float delta, bool fine);
    void arpAction (int button);
    void toggleArpKey();
    void resetArpControls();
    // Stand-ins until their owners land (processor/StandInEdit.cpp).
    std::uint16_t trackMachineId (int track) const;
    void syncEvolutionDna (int track);
    void writeThrough (int track, int step);
    bool notePageShowing() const;
    // ---- end of sequence editing ----

    // ---- Track operations, solo, pitch modes, tempo undo and service requests ----
    // Solo (processor/ProcessorSolo.cpp): the current solo set, bit t = track t.
    std::atomic<std::uint8_t> soloMask { 0 };
    void toggleSolo (int track);
    void setSoloSet (std::uint8_t mask);
    void applySoloEverywhere();
    void applySolo (Graph& g);
    void adoptPatternMutes (Graph& g);
    // Pitch mode (1 "TUNED", else "SPEED") and free amount 0..100 of a track.
    std::uint8_t trackPitchMode (int track) const;
    std::uint8_t trackPitchChoice (int track) const;
    void setTrackPitchMode (int track, std::uint8_t mode);
    std::uint8_t trackFree (int track) const;
    bool trackFreeChoice (int track) const;
    void setTrackFree (int track, int amount);
    // Raised by the pitch-mode and free setters: the machine settings are to be applied again.
    std::atomic<bool> machineSettingsAgain { false };

    // Whole-track operations (processor/ProcessorTrackOps.cpp).
    void duplicateTrack (int from, int to);
    void clearTrackAutomation (int track);
    void clearTrackSteps (int track);
    void resetTrack (int track);
    // Machine, stage and note-stage locks, movements and prepared keys of a track
    // back to none; the caller holds the edit lock.
    void resetTrackLocks (Graph& g, int track) noexcept;
    static void clearNoteStage (Graph& g, int track, int step) noexcept;

    // Machine defaults (processor/ProcessorMachineDefaults.cpp).
    bool haveMachineDefaults (std::uint16_t id) const;
    void loadMachineDefaults (int track, bool vary);
    void loadMachineParams (int track, const std::array<std::uint8_t, 328>& image, bool vary);

    // Tempo undo and the message thread's services (processor/ProcessorServices.cpp).
    struct TempoUndoState
    {
        bool undoable = false;
        double seconds = 0.0; // since the tempo changed
    };
    TempoUndoState tempoUndoable() const;
    bool tempoUndo();
    void serviceTempoUndo();
    void serviceEnergyReset();
    void serviceDefaultsRequest();
    void serviceAudioSaveRequest();
    void setGlobalEnergy (float value);
    float lastTempo = -1.0f;                          // message thread only
    std::atomic<float> undoTempo { -1.0f };
    std::atomic<double> tempoChangeTime { -1.0e9 };   // seconds
    std::atomic<std::uint64_t> tempoEditMark { 0 };
    std::atomic<std::int32_t> audioSaveRequest { 0 }; // 1 start, 2 stop
    // Seconds for the tempo undo's window; tests set their own clock.
    double (*tempoClock)() = nullptr;
    double tempoClockNow() const;

    // Track pastes (processor/ProcessorTrackPaste.cpp): queued by the audio or
    // message thread, applied by the pattern worker.
    struct TrackPaste
    {
        std::shared_ptr<const juce::XmlElement> source; // the pattern the track comes from
        int sourceTrack = 0;
        int slot = 0;
        int targetTrack = 0;
        juce::String message;
        int index = -1;       // -1 for a deletion
        juce::String label;   // the change's name in the undo history
        bool deletion = false;
    };
    std::mutex trackPasteMutex;
    std::vector<TrackPaste> trackPastes;
    std::atomic<int> duplicateRequest { -1 }; // from * 8 + to
    void deleteTrack (int track);
    // A duplicate asked for on the audio thread: carried out by the pattern worker.
    void requestDuplicateTrack (int from, int to);
    void trackCopyPass();
    void trackPastePass();

    // Services of neighbouring topics (stand-ins in processor/StandInServices.cpp).
    void setTrackTune (int track, float cents);
    bool transposeFollows (int track) const;
    void setTransposeFollow (int track, bool on);
    std::array<std::array<juce::String, 4>, 8> loadedPageNames;
    void forgetLoadedPageName (int track, int page);
    bool machineChosen (int track);
    bool startAudioSave();
    void stopAudioSave();
    juce::String audioSaveFolderName() const;
    juce::String audioSaveResult() const;
    // ---- end of track operations ----

    // ---- Note pads, scales and the on-screen keyboard; live note recording; fold takes ----
    // Bodies in processor/ProcessorNotePads.cpp, ProcessorRecordNotes.cpp and
    // ProcessorFoldTake.cpp. The pad hold table is `notePads`, the register start
    // `scaleBase`, the pad notes `padNotes`, the scale mask `projectScale`, the
    // track buttons `trackPadHeld` (all declared with the pattern and MIDI state).
    bool keyInScale (int key) const;
    std::int16_t noteOfSlot (int slot) const;
    std::int16_t snapToScale (int note) const;
    void setTrackBaseNote (int track, int note);
    int trackBaseNote (int track) const;
    void shiftPlayableRegister (int direction, bool row);
    void ratchetOnNote (int track, int note);
    // A press while a step is held: the note, or a chord note, goes into the step.
    void noteIntoHeldStep (int track, int held, std::int16_t note, float velocity, float played);
    std::int16_t heldPlayableNote (int track) const;
    bool padHeldOn (int track) const;
    void holdTrackPad (int track);
    void keyboardNoteOn (std::uint8_t key, float velocity);
    void keyboardNoteOff (std::uint8_t key);
    void drainKeyboard();
    void setKeyPressure (float pressure);
    void lockKeyboardNote (int key);
    bool notePreparedOn (int track, int note) const;
    // The pads' pitch classes (scale or the pad track's notes) and their mask; takes the edit lock.
    engine::scale::PitchClasses padPitchClasses (std::uint16_t& mask);
    static std::int64_t padClockNanos() noexcept;

    // The note knob turns prepare: armed by presses on the playing path.
    struct NoteLock
    {
        std::atomic<int> note { -1 };
        std::atomic<std::int64_t> pressedNs { 0 };
        std::atomic<std::uint8_t> write { 0 }, written { 0 };
    };
    NoteLock noteLock;
    std::atomic<std::uint32_t> lastPad { 0 };
    std::array<std::int64_t, 8> trackPadDownNs {};
    std::int64_t padEventNs = 0;                   // time of the pad event being applied
    bool chordEntry = false;                       // the held step takes chord notes
    std::atomic<bool> ratchetPads { false }, ratchetPadsUsed { false };
    std::atomic<bool> fullVelocity { false };
    std::atomic<bool> deleteHeld { false }, deleteUsed { false }, selectHeld { false };
    struct KeyboardEvent
    {
        std::uint8_t key = 0;
        float velocity = 0.0f;
        std::uint8_t on = 0;
    };
    juce::AbstractFifo keyboardFifo { 64 };
    std::array<KeyboardEvent, 64> keyboardEvents {};

    // Live note recording into the playing pattern.
    struct TrackCount
    {
        double count = 0.0; // the track's steps
        int d = 6;          // sixths of a sequencer step per track step
    };
    void recordNote (int track, int note, float velocity, double position);
    void recordRelease (int track, int note, double position);
    double playedPosition() const;
    TrackCount playedPositionOf (int track, bool correctLatency) const;
    TrackCount trackCountAt (int track, double position) const;
    int recordStepOf (int track, double count) const;
    static int speedSixths (std::uint32_t speedIndex) noexcept;
    static int nearestLengthIndex (double steps) noexcept;
    double latencySteps() const;
    void markCurrentSlotDirty();
    struct OpenRecord
    {
        std::uint8_t open = 0;
        std::uint32_t step = 0;
        double start = 0.0;
    };
    std::array<std::array<OpenRecord, 128>, 8> openRecords {};
    std::array<std::uint32_t, 8> arpRecordStep {};
    std::array<std::int64_t, 8> arpRecordPass {};
    std::atomic<bool> recordOnGrid { false }; // "ON GRID" writes micro timing 0, else "AS PLAYED"

    // Fold takes: notes collected over passes, folded into note cycles when the take ends.
    enum class RecordMode : int { overdub = 0, fold = 1 };
    void setRecordMode (RecordMode mode);
    void foldTakeNoteOn (int track, int note, float velocity, double position);
    void foldTakeNoteOff (int track, int note, double position);
    void runFoldTake (std::uint32_t blockSamples);
    void serviceFoldTake();
    struct FoldTake
    {
        static constexpr std::uint32_t kNotes = 1024;
        struct Note
        {
            double start = 0.0, end = -1.0;
            std::int16_t pitch = 0;
            std::uint8_t velocity = 1;
        };
        std::atomic<int> phase { 0 }; // 0 idle, 1 collecting, 2 finished
        double takeStart = 0.0, current = 0.0;
        std::array<std::array<Note, kNotes>, 8> notes {};
        std::array<std::uint32_t, 8> counts {};
        std::array<std::atomic<std::uint16_t>, 8> marks {};
        std::array<std::array<std::int8_t, 16>, 8> stepPitch {};
    };
    std::atomic<bool> foldMode { false };
    std::unique_ptr<FoldTake> foldTake { std::make_unique<FoldTake>() };
    // ---- end of note pads, live recording and fold takes ----

    // ---- Effect values, stage pushes and chain jobs --------------------------
    // Effective effect values combine, in this order, the graph's image of the
    // host value, the live lock of the trig that played last, the movements
    // (in the host parameter's 0..1 range) and the macro leans. Graph forms run
    // on the audio thread and the render workers; the others read `graph`.
    struct ChainTrig;
    struct ChainJob;
    struct BleedLane;
    struct BleedLaneDeleter { void operator() (BleedLane*) const noexcept; };
    static BleedLane* makeBleedLanes();

    // Each track's host parameter of every effect parameter (null: none),
    // looked up by id by findFxParameters.
    std::array<std::array<juce::RangedAudioParameter*, 507>, 8> fxParams {};
    std::array<juce::RangedAudioParameter*, 507> rackParams {};
    // Each track's machine knobs ("t<track>_p<knob>") and layer knobs ("t<track>_l<knob>").
    std::array<std::array<juce::RangedAudioParameter*, 328>, 8> machineKnobParams {}, layerKnobParams {};
    // Set while a live pattern's parameters are being applied: only effect values refresh.
    void findFxParameters();
    juce::RangedAudioParameter* fxHostParam (unsigned track, FxParam p) const noexcept;
    // The host parameter's raw value, 0 without one.
    float fxHostValue (unsigned track, FxParam p) const noexcept;

    float fxValue (int track, FxParam p) const noexcept;
    float fxValue (const Graph& g, int track, FxParam p) const noexcept;
    float lockedBase (const Graph& g, int track, FxParam p) const noexcept;
    float fxValueMoved (const Graph& g, int track, FxParam p) const noexcept;
    float fxValueMovedFrom (const Graph& g, int track, FxParam p, float base) const noexcept;
    float dualKnobValue (const Graph& g, int track, FxParam p, qv::fx::dual::LfoSetting& out) const noexcept;
    bool fastFilterLfo (const Graph& g, int track, FxParam p) const noexcept;
    int dualKnobBase (int track, unsigned page) const noexcept;
    bool filterInPathAt (int track) const noexcept;
    void filterLfoNow (int track, unsigned knob, float& value, float& phase) const noexcept;
    qv::fx::dual::View dualViewAt (int track) const noexcept;
    bool synthAudioRateKnob (int track, unsigned page, unsigned slot) const noexcept;
    static unsigned synthIndexOf (unsigned page, unsigned slot) noexcept;
    bool noteStageLocked (int track, int step, FxParam p, int note) const noexcept;
    bool stageLocked (int track, int step, FxParam p, int note) const noexcept;
    float stageLockValue (int track, int step, FxParam p, int note) const noexcept;
    bool isSourceKnob (const Graph& g, int track, FxParam p) const noexcept;
    static bool trackFollowsNote (const engine::Track& track) noexcept;
    static float heardPitch (const engine::Track& track, float note, float cents) noexcept;
    static float ratioNoteOf (const Graph& g, int track) noexcept;
    // The movement page (0-131) and slot (0-7) of an effect parameter; false when it has none.
    static bool stageSlotOf (FxParam p, unsigned& page, unsigned& slot) noexcept;

    // Macro leans, the mask rack and the stage modules, as the pushes need them.
    float leanFx (const Graph& g, int track, FxParam p, float value) const noexcept;
    static bool isRackParam (FxParam p) noexcept;
    float rackValue (FxParam p) const noexcept;
    void pushRackParameters (Graph& g, float seconds);
    static bool isConvolvePrepared (FxParam p) noexcept;
    static void unpackMacroTarget (std::uint32_t word, int& slot, int& knob, int& type, float& depth) noexcept;
    qv::fx::drone::Harmony droneHarmony (const Graph& g) const noexcept;
    qv::fx::multishape::Parameters multiShapeParameters (const Graph& g, unsigned track) const noexcept;
    qv::fx::convolve::Parameters convolveParameters (const Graph& g, unsigned track) const noexcept;
    void reverbFlagshipInto (const Graph& g, unsigned track, qv::fx::reverb::Parameters& out) const noexcept;
    void giveFilterDesk (const Graph& g, unsigned track, qv::fx::dual::Parameters& out) const noexcept;
    void colorTilt (const Graph& g, unsigned track, float* left, float* right, unsigned frames) noexcept;

    // The FINISH stage's front values and section levels.
    std::array<float, 56> finishFront (const Graph& g, int track) const noexcept;
    std::array<float, 10> finishSectionsIn (Graph& g, int track, float seconds) const noexcept;
    qv::fx::finish::Parameters finishParameters (const Graph& g, int track) const noexcept;
    static bool frontOfOldFinish (unsigned kind, const float* old, unsigned& position, float& value) noexcept;

    // Settings of every stage of one track's chain from its effective values.
    void pushTrackStageParameters (Graph& g, unsigned track, float glide, float blockSeconds);
    // Host values into a graph's image, changed machine and layer knobs into
    // its tracks, and the stage settings of one track (0-7) or of all and the
    // rack (any other).
    void refreshImage (Graph& g) const;
    void pushParameters (Graph& g);
    void pushStageParameters (Graph& g, unsigned frames, int track);
    void pushEffectParameters();

    // The chain jobs: one task per track on the render pool.
    static void chainTask (void* job, unsigned track);
    static void chainHalf (void* job, unsigned track);
    void chainBleedPart (ChainJob& job, unsigned track);
    void chainBackEnd (ChainJob& job, unsigned track);
    bool bleedInUse (const Graph& g, unsigned frames) const noexcept;
    void applyTrigLocks (Graph& g, unsigned track, unsigned trig);
    float takeBleedPeakForTest (unsigned track, bool reverb) noexcept;
    // Appends the delay throw events the pushes staged; audio thread only,
    // after the chain jobs of a run have finished.
    void flushThrowEvents() noexcept;

    std::unique_ptr<BleedLane, BleedLaneDeleter> bleedLaneState { makeBleedLanes() };
    std::array<std::array<float, 2>, 8> frontPeaks {};
    std::array<std::uint64_t, 8> chainTicks {};
    std::atomic<std::uint64_t> layersTicks { 0 };
    bool layersTiming = false;
    std::array<std::array<float, 2>, 8> bleedPeaks {};

    // The conduct delay throw (0-7 tracks, 8 the master), written by the
    // conduct controls and read by the DELAY push without a lock.
    std::array<std::uint8_t, 9> delayThrowHeld {}, delayThrowLatched {};
    std::uint8_t conductBypassLatch = 0, conductBypassKey = 0;
    std::array<float, 9> throwLevels {}, throwLeans {};
    std::array<std::uint8_t, 9> throwDivisionLocked {};
    std::array<float, 9> throwDivisions {}, throwFeedbacks {}, throwHazes {};
    std::array<ThrowHazeState, 9> throwHazeStates {};
    PerformanceHistory performanceHistory;
    std::array<StagedThrowEvents, 9> stagedThrows {};

    std::array<std::atomic<int>, 9> finishViews {};
    std::array<std::array<std::array<std::uint32_t, 6>, 4>, 8> shapeMacroTargets {};
    std::int32_t globalTranspose = 0;

    // ---- Host-parameter binding: raw values looked up once at construction ----
    // The machine parameter of each track is listened to; every other value is
    // read without locks on any thread. Null where a parameter is absent.
    void bindHostParameters();
    void unbindHostParameters();
    std::array<std::array<std::atomic<float>*, 328>, 8> knobValues {}, lockValues {};
    std::array<std::atomic<float>*, 8> delaySendValues {}, reverbSendValues {};
    std::array<std::array<std::atomic<float>*, 507>, 8> fxValues {};
    // Integer, switch or choice parameters, as the first track's copy says.
    std::array<bool, 507> fxStepped {};
    // tempoValue, playValue and midiModeValue are with the transport.
    std::atomic<float>* lockSendGateValue = nullptr;
    // "energy", "color", "envScale", "lfoScale", "globalTranspose", "gain".
    std::array<std::atomic<float>*, 6> globalValues {};
    // Eight macros of sphere, stutter, bend, throw, field, ghost, gravity and
    // collapse; then the x and y axes of the six effects that have them.
    std::array<std::array<std::atomic<float>*, 8>, 8> macroValues {};
    std::array<std::array<std::atomic<float>*, 2>, 6> axisValues {};

    // ---- The instrument as constructed, before the random kit ----------------
    // Kept until a new project replaces them.
    juce::MemoryBlock startState;
    std::shared_ptr<const juce::XmlElement> startPattern;

    // ---- Remote panel ---------------------------------------------------------
    // Client input arrives on the panel server's threads. It never touches the
    // engine there: each event is queued whole (non-finite values refused) and
    // the audio thread applies it inside a piece; the parameter writes it asks
    // for are made by the message-thread pass.
    enum class PanelEventKind : std::uint8_t { pad, knob, page, stage };
    struct PanelEvent
    {
        PanelEventKind kind = PanelEventKind::pad;
        std::int32_t index = 0;
        float value = 0.0f;
    };
    struct PanelWrite
    {
        juce::RangedAudioParameter* param = nullptr;
        float value = 0.0f;  // normalised target, or the step when relative
        bool relative = false;
    };
    static constexpr int panelQueueSize = 256;
    // Makes and starts the panel server once (live instance, from prepareToPlay).
    void startPanel();
    // Network threads: false when the event was refused (not finite) or the queue is full.
    bool queuePanelEvent (PanelEventKind kind, int index, float value) noexcept;
    // Audio thread, inside a piece: applies the queued events.
    void applyPanelEvents() noexcept;
    // Message thread: makes the parameter writes the events asked for.
    void applyPanelWrites();
    std::atomic<int> controllerPage { 0 };
    juce::AbstractFifo panelFifo { panelQueueSize }, panelWriteFifo { panelQueueSize };
    std::array<PanelEvent, panelQueueSize> panelEvents {};
    std::array<PanelWrite, panelQueueSize> panelWrites {};
    juce::SpinLock panelQueueLock; // producers only: the server may call from several client threads
    std::atomic<std::uint32_t> panelEventsDropped { 0 };
    // Declared after the queues its callbacks fill, so it goes first.
    std::unique_ptr<qv::remote::RemotePanelServer> panelServer;

    // ---- State migration and restoring absent parameters --------------------
    // Upgrades a "KAVRO" document, and every "KAVRO" document nested in it, in
    // place to the current version 45. Returns "" when done; otherwise the reason,
    // and the document is left exactly as it was.
    static juce::String migrateState (juce::XmlElement& root);
    // Fills each VOLQ track's second filter envelope that an older state never set
    // from its first; true when anything changed. Runs before migrateState.
    static bool fillWavetableFilterEnv2 (juce::XmlElement& root);
    static bool migrateDelayTimesV40 (juce::XmlElement& root);
    static bool migrateTableBanksV44 (juce::XmlElement& root, const std::array<std::uint16_t, 8>& kinds);
    // Value rules on a stage value map (effect id -> value); true when they changed it.
    using StageValues = std::map<juce::String, float>;
    static bool migrateCombineValues (StageValues& values);
    static bool restDualShiftValue (StageValues& values);
    static bool restFinishImageValues (StageValues& values);
    static bool restReverbLowCutValue (StageValues& values);
    static bool restBleedValues (StageValues& values);
    static bool migrateDelayTimeValues (StageValues& values, const juce::String& prefix);
    static bool migrateRetiredReverbValues (StageValues& values);
    static const std::vector<unsigned>& laterFinishKnobs();
    // Hidden FILTER, DELAY and MOTION models to current ones (stages 3, 5 and 4).
    static bool hiddenToCurrent (unsigned stage, const std::function<float (FxParam)>& get,
                                 const std::function<void (FxParam, float)>& set);
    static bool hiddenModelsToCurrent (juce::XmlElement& root);
    static bool hiddenModelsToCurrent (StageValues& values);
    static float legacyFilterDefault (FxParam p);
    static bool dualUntouchedDepth (unsigned page, unsigned knob, float value);
    // ZUZAZ UVAV knobs 16..31 still at the never-set marker filled with their defaults.
    bool settleArrivals (juce::XmlElement& root) const;
    // Converts a FILTER (3) or DELAY (5) stage still on a hidden model; true when the stage has a flagship.
    bool adoptFlagship (int track, int stage);
    void setStagePanel (int track, int stage, int panel);
    void applyPatternParameters (juce::XmlElement& pattern);
    void restMachineParamsWhereAbsent (const juce::XmlElement* params);
    void restImageWhereAbsent (const juce::XmlElement* params, bool withMaster);
    void restLowCutWhereAbsent (const juce::XmlElement* params);
    void restMidiModeWhereAbsent (const juce::XmlElement* params);
    void restDualDefaultsWhereAbsent (const juce::XmlElement* params);
    void chooseMidiMode (int mode);
    bool restoringState = false;

    // ---- Project document: host state, project files, scale, tuning, lanes, live patterns ----
    // Writer in ProjectState.cpp, reader in ProjectLoad.cpp, project files in ProjectFiles.cpp, the small readers
    // and the live application in ProjectScale.cpp; places other topics fill later in StandInProject.cpp.
    static constexpr int stateVersion = 45;
    // Why a state block can't be loaded: "damaged", "not an KAVRO project", or "" when it can.
    juce::String stateProblem (const void* data, int size) const;
    static bool isStateRoot (const juce::XmlElement& element);
    // setStateInformation's work: false when the block was refused and nothing changed.
    bool restoreState (const void* data, int size);
    // Reports a failed open: stored, logged, counted and shown on the controller display.
    void openFailed (const juce::String& what, const juce::String& why);
    // Saves the project (gzip, written beside the target and renamed over it) / opens one (gzip or raw block).
    bool saveProject (const juce::File& file);
    bool loadProject (const juce::File& file);
    // A project file's bytes as a state block: inflated when gzip, as they stand otherwise. "" when fine,
    // "damaged" for a broken, truncated or oversized stream or a result shorter than 16 bytes.
    static juce::String projectBlockOf (const juce::MemoryBlock& file, juce::MemoryBlock& block,
                                        std::size_t limit = maxInflatedProject);
    static constexpr std::size_t maxInflatedProject = std::size_t (512) << 20;
    void writeTuning (juce::XmlElement& scale) const;
    void readTuning (const juce::XmlElement& scale);
    void readScale (const juce::XmlElement& document);
    void readLanes (const juce::XmlElement& root);
    void ensureAssets (const juce::XmlElement& document);
    void applyLivePattern (const juce::XmlElement& pattern);
    // The arranger's media folder; a folder given by a project file must lie in the project's folder.
    void chooseComposeFolder (const juce::String& folder);
    static juce::String composeFolderFor (const juce::String& given, const juce::File& project);
    static juce::ValueTree motionTypesInRange (juce::ValueTree tree);
    // Places filled by their own topics later (arrangement, sample pool, filter desk, assets).
    void writeComposeXml (juce::XmlElement& root) const;
    void readComposeXml (const juce::XmlElement& root);
    void dropArrangerRuntime();
    bool arrangementUnsaved() const;
    void writePoolXml (juce::XmlElement& root, bool savingAProject) const;
    void readPoolXml (const juce::XmlElement& root);
    void writeFilterDesk (juce::XmlElement& root) const;
    void readFilterDesk (const juce::XmlElement& root);
    void loadZuradovuraAsset (std::uint64_t id);
    std::unique_ptr<juce::XmlElement> keptCompose, keptPool, keptFilterDesk;

    juce::File projectFile;                        // the open project file, none when unsaved
    bool savingProject = false;                    // around the writer while a project file is saved
    bool applyingGlobalPreset = false;             // around the writer and reader for a global preset
    bool openingProjectFile = false;               // around the reader while a project file is opened
    juce::MemoryBlock demoState;                   // the block kept while a demo plays (demoRunning)
    // Written by loads and by undo on the pattern worker, read elsewhere.
    std::atomic<std::uint32_t> loopMute { 4 };     // 0 "1/4 BAR" .. 6 "16 BARS"
    juce::String patternOrder, trackOrder;         // patternOrder under slotMutex
    std::mutex trackOrderMutex;                    // guards trackOrder
    std::array<std::atomic<int>, 8> transposeFollow {}; // 0 the machine decides, 1 always, 2 never
    juce::String composeFolder;
    // morphAnchors and stripMorph are with the pattern worker's pass.
    double morphPosition = 0.0;
    bool morphActive = false;
    int morphAnchorCount() const;
    std::array<float, 8> conductSound {}, conductThrowSmear {};
    int conductQBars = 8;
    int laneMode = 0;                              // 0 "OFF", 1 "OVERDUB", 2 "REPLACE"
    std::array<std::unique_ptr<juce::XmlElement>, 8> laneEvents; // each slot's recorded lane ("lane" with "n")
    std::array<bool, 8> lanesLatched {};
    bool lanesRunning = false;
    std::atomic<std::uint32_t> longestStateHoldUs { 0 };
    juce::String lastOpenError;
    int openErrorCount = 0;
    double lastOpenErrorSeconds = 0.0;
    // The value the landing hold takes while a pattern is applied live (on at start).
    static inline std::atomic<bool> landingHoldSwitch { true };
    // ---- end of project document ----

    // ---- Movement editor, fast rates and knob descriptions (ProcessorMovementEditor.cpp,
    // ProcessorFastRates.cpp, ProcessorKnobInfo.cpp) ----
    using MovementRecord = engine::movement::Movement;
    MovementRecord movementAt (int owner, int parameter, int slot) const;
    MovementRecord movementAt (int owner, int parameter, int slot, int kind) const;
    void setMovementAt (int owner, int parameter, int slot, const MovementRecord& m);
    MovementRecord editedMovementAt (int owner, int parameter, int slot, int kind) const;
    void setEditedMovementAt (int owner, int parameter, int slot, const MovementRecord& m);
    MovementRecord lfoModulator (int target, int kind) const;
    bool openLfoModulator (int target, int kind);
    void removeLfoModulator (int target, int kind);
    int movementEditorMeta() const;
    float movementEditorReach() const;
    bool movementEditorButton (int column);
    bool movementEditorEncoder (int column, float delta, bool fine);
    static bool turnMovementRow (MovementRecord& m, int role, float delta, bool fine, int ownTrack, float& lengthAcc,
                                 float& triggerAcc, float& stopAcc);
    MovementRecord randomisedAttachment();
    MovementRecord randomisedEnvelope();
    void rememberEnvTrigger (int trigger);
    void flashMadeMovement (const MovementRecord& m);
    static juce::String movementDecayName (float beats);
    juce::String movementTriggerName (int track, int trigger) const;
    bool isSourceKnob (int owner, FxParam p) const;
    void holdEditGesture (bool hold);
    int movementKindSlot() const;
    int movementRemoveSlot() const;
    int movementModSlot() const;
    int movementRateModeSlot() const;
    static int movementCurveSlotFor (int column);
    void openCurveEditor();
    bool curveEditorButton (int button);
    bool curveEditorEncoder (int column, float delta, bool fine);
    std::uint32_t nextMovementRandom() noexcept;
    void setFastRateMode (MovementRecord& m, int mode, int track) const;
    juce::String fastRateName (const MovementRecord& m, int track) const;
    juce::String stagePanelName (int owner, int stage, int panel);
    int delayModelShown (int owner) const;
    int reverbModelShown (int owner) const;
    bool stageIsFlagship (int track, int stage) const;
    int sampleModeOf (int track) const;
    static juce::String describeChoice (const juce::String& name, const juce::String& context);
    juce::String knobInfo (int column) const;
    void noteFilterFocus (int column, int part);
    void noteKnobInfo (int column);
    int filterFocus (int column, float& amount) const;
    int filterFocusAt (int column, float& amount, double nowMs) const;
    // The help line and label of a column of the movement editor.
    juce::String movementRowInfo (int column, juce::String& label) const;
    bool movementEditorShowsFast() const;
    std::atomic<int> movementEditorColumn { -1 };
    std::atomic<std::uint8_t> movementEditorKind { 0 }, movementShownKind { 0 };
    std::atomic<std::uint32_t> movementMetaKey { 0 };
    std::atomic<int> movementMetaTarget { -1 };
    std::atomic<std::uint32_t> movementLastParam { 0 }, movementLastSlot { 0 };
    std::atomic<float> movementLengthAcc { 0.0f }, movementTriggerAcc { 0.0f }, movementStopAcc { 0.0f };
    std::atomic<std::uint8_t> rememberedEnvTrigger { 0 };
    std::atomic<std::uint32_t> movementRandomState { 0x9E3779B9u };
    std::atomic<bool> shiftHeld { false }, editGestureHeld { false }, curveEditorShown { false };
    std::atomic<int> focusedFilterColumn { -1 }, focusedFilterPart { -1 };
    std::atomic<double> focusTimeMs { -1.0e9 };
    std::atomic<int> sideKnobColumn { -1 };
    std::atomic<double> sideKnobTime { -1.0e9 };
    // ---- end of movement editor ----

    // ---- Undo history: captures, commits, undo and redo, and resampling a step
    // into a zuradovura layer (ProcessorHistory*.cpp) ----
    // The project as 27 texts: working patterns of slots 1-8 (0-7), committed
    // patterns (8-15, never captured), slot settings (16-23), pattern settings
    // (24), pattern order (25) and track order (26).
    static constexpr int projectPartCount = 27;
    struct ProjectParts
    {
        std::array<juce::String, 27> texts;
        std::array<bool, 27> present {};
    };
    struct HistoryCut
    {
        ProjectParts parts;
        std::uint64_t editCount = 0;
    };
    using PartBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct HistoryDeleter { void operator() (engine::history::History*) const noexcept; };

    // Ends an editing decision (message thread): captures now and queues the
    // capture for the pattern worker, once per value of the edit counter.
    void endDecision();
    void captureParts (ProjectParts& out);
    static std::uint64_t hashOf (const ProjectParts& parts);
    juce::String describeChange (const ProjectParts& before, const ProjectParts& after) const;
    // Commits the given parts, or a capture taken now (pattern worker, or a
    // thread holding the worker mutex).
    void commitHistory (const ProjectParts* parts = nullptr);
    bool historyOpen() const { return historyReady; }
    bool editPending() const { return changePending; }
    void setHistoryLabel (const juce::String& label) { historyLabel = label; }
    // Any thread: one undo or redo step, carried out by the next history pass.
    void requestUndo();
    void requestRedo();
    // The pattern worker's history pass; now in seconds.
    void historyPass (double now);
    void applyHistory (const engine::history::Transaction& t, bool redo);
    void applyPart (int part, const PartBytes& content);
    static PartBytes compressPart (const juce::String& text);
    static juce::String expandPart (const PartBytes& content);
    juce::String patternSettingsText() const;
    // The project's history folder under the root: the project id when it is a
    // plain name, else a hash of it.
    static juce::String historyFolderName (const juce::String& id);
    void publishHistory();

    std::unique_ptr<engine::history::History, HistoryDeleter> history;
    ProjectParts committedParts;
    bool historyReady = false;
    bool changePending = false;
    std::uint64_t lastSeenEditCount = 0;
    std::uint64_t committedEditCount = 0;
    std::uint64_t lastDecision = ~std::uint64_t { 0 }; // message thread
    double pendingSince = 0.0;
    std::atomic<bool> reopenHistory { true };
    // Raised while a resampled layer lands, and with a launch's follow-up: the history waits.
    std::atomic<bool> swapPending { false };
    std::atomic<int> undoRequests { 0 }, redoRequests { 0 };
    std::atomic<std::uint64_t> historyCount { 0 }, historyCursor { 0 };
    juce::File historyRoot;
    std::mutex historyCutLock;
    std::vector<std::unique_ptr<HistoryCut>> historyCuts;
    std::atomic<bool> historyCutsQueued { false };
    // An order transaction handed to the pattern-order service.
    std::shared_ptr<const engine::history::Transaction> orderReplay;
    bool orderReplayRedo = false;
    juce::String orderReplayLabel;
    std::atomic<bool> orderReplayPending { false };
    // The project-wide pattern settings (loopMute, transposeFollow, the morph
    // anchors, the pattern and track orders) are with the project document.

    // Resampling a step into a zuradovura layer: track x 256 + step, -1 none.
    using ZuradovuraRender = std::function<std::shared_ptr<const engine::zuradovura::Asset> (
        const engine::zuradovura::RenderRequest&)>;
    void requestZuradovura (int track, int step);
    void zuradovuraPass();
    std::uint64_t trackZuradovura (int track) const;
    unsigned continuationCount() const;
    double continuationBarsRemaining (unsigned index) const;
    void setPatternFade (std::uint32_t setting);
    static void setLandingHoldForTest (bool hold);
    // Installs a layer engine with its knob image and asset on a track of the live graph.
    void landLayer (int track, int layerEngine, const std::array<std::uint8_t, 328>& knobs,
                    std::shared_ptr<const engine::zuradovura::Asset> asset);
    std::atomic<std::int32_t> zuradovuraRequest { -1 };
    ZuradovuraRender zuradovuraRender; // empty: the machine's own render
    // ---- end of undo history ----

private:
    static BusesProperties makeBuses();
    void startPatternWorkers();
    void startSideWorkers();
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
