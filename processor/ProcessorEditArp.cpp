// Arpeggiator editing on the note page: the eight settings (or a held step's
// arp locks), the arp DNA's density and seed, the per-step arp key and the reset.

#include "processor/ProcessorEdit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::int8_t kStrides[6] = { -3, -2, -1, 1, 2, 3 };

using editing::takeDetents;

int strideIndex (int stride) noexcept
{
    for (int i = 0; i < 6; ++i)
        if (kStrides[i] == stride)
            return i;
    return 3; // 0 counts as 1
}

// Halves round to even.
int roundEven (float v) noexcept { return (int) std::nearbyint (v); }

// The lock byte of one column from the settings.
std::int8_t lockByte (const engine::Track::ArpSettings& a, int column) noexcept
{
    switch (column)
    {
        case 0: return (std::int8_t) a.rate;
        case 1: return (std::int8_t) a.octaves;
        case 2: return (std::int8_t) a.path;
        case 3: return (std::int8_t) (kStrides[strideIndex (a.stride)] + 3);
        case 4: return (std::int8_t) std::clamp (roundEven (a.gate * 127.0f), 0, 127);
        case 5: return (std::int8_t) std::clamp (roundEven (a.accent * 127.0f), 0, 127);
        case 6: return (std::int8_t) std::clamp (roundEven ((a.feel + 1.0f) * 63.5f), 0, 127);
        default: return (std::int8_t) a.rotate;
    }
}

bool sameSettings (const engine::Track::ArpSettings& a, const engine::Track::ArpSettings& b) noexcept
{
    return a.rate == b.rate && a.octaves == b.octaves && a.path == b.path && a.stride == b.stride && a.gate == b.gate
           && a.accent == b.accent && a.feel == b.feel && a.rotate == b.rotate;
}

// Hands the DNA to the track's arpeggiator.
void applyDna (engine::Track& t, const engine::arp::Dna& dna) noexcept
{
    t.density = dna.density;
    for (unsigned j = 0; j < engine::arp::kGenes; ++j)
    {
        t.arpDna[j].cycleMask = dna.genes[j].mask;
        t.arpDna[j].accentAmount = dna.genes[j].first;
        t.arpDna[j].timing = dna.genes[j].second;
    }
}
} // namespace

const char* Processor::arpControlName (int column)
{
    static const char* const names[8] = { "RATE", "OCTAVES", "PATH", "STRIDE", "GATE", "ACCENT", "FEEL", "ROTATE" };
    return column >= 0 && column < 8 ? names[column] : "";
}

bool Processor::arpEncoder (int column, float delta, bool fine)
{
    if (! notePageShowing() || column < 0 || column > 7 || ! std::isfinite (delta))
        return false;
    auto& e = edits();
    if (e.notePageMode == 0)
        return noteEncoder (column, delta, fine);
    if (e.notePageMode != 1)
        return true; // the cycle view's encoders belong to the cycle editor
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    const int held = e.heldStep.load();
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return true;
        auto& t = graph->shell.tracks[(std::size_t) track];
        const bool onStep = held >= 0 && held <= 15;
        const auto before = onStep ? t.arpFor (t.steps[held]) : t.arpSettings;
        auto a = before;
        float& turn = e.arpTurns[(std::size_t) column];
        const auto stepDiscrete = [&] (int value, int low, int high) {
            turn += delta;
            return std::clamp (value + takeDetents (turn, 3.0f), low, high);
        };
        const float step = delta * (fine ? 0.00078125f : 0.0078125f);
        switch (column)
        {
            case 0: a.rate = (std::uint8_t) stepDiscrete (a.rate, 0, 5); break;
            case 1: a.octaves = (std::uint8_t) stepDiscrete (a.octaves, 1, 4); break;
            case 2: a.path = (std::uint8_t) stepDiscrete (a.path, 0, 4); break;
            case 3: a.stride = kStrides[stepDiscrete (strideIndex (a.stride), 0, 5)]; break;
            case 4: a.gate = std::clamp (a.gate + 0.95f * step, 0.05f, 1.0f); break;
            case 5: a.accent = std::clamp (a.accent + step, 0.0f, 1.0f); break;
            case 6: a.feel = std::clamp (a.feel + 2.0f * step, -1.0f, 1.0f); break;
            default: a.rotate = (std::uint8_t) stepDiscrete (a.rotate, 0, 15); break;
        }
        if (! onStep)
            t.arpSettings = a;
        else if (! sameSettings (a, before))
        {
            t.steps[held].arpl[(std::size_t) column] = lockByte (a, column);
            writeThrough (track, held);
            e.stepLocksChanged.store (true);
        }
    }
    noteEdit();
    return true;
}

void Processor::arpAction (int button)
{
    auto& e = edits();
    if (button < 0 || button > 7)
        return;
    if (e.notePageMode == 2 && button <= 5)
        return; // the cycle view's buttons belong to the cycle editor
    const int held = e.heldStep.load();
    if (button == 0 && held >= 0 && held <= 15)
    {
        toggleArpKey();
        return;
    }
    if (button == 7 && e.notePageMode == 1)
    {
        resetArpControls();
        return;
    }
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    juce::String text;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[(std::size_t) track];
        auto& dna = e.dna[(std::size_t) track];
        const std::uint64_t seed = ((std::uint64_t) track << 32) ^ e.arpSeed;
        switch (button)
        {
            case 0:
                t.arpSettings.on = t.arpSettings.on != 0 ? 0 : 1;
                if (t.arpSettings.on == 0)
                    t.arpClear();
                t.noteDefaults.arp = t.arpSettings.on;
                text = t.arpSettings.on != 0 ? "ARP ON" : "ARP OFF";
                break;
            case 1:
                t.arpSettings.latch = t.arpSettings.latch != 0 ? 0 : 1;
                if (t.arpSettings.latch == 0)
                    t.arpClear();
                text = t.arpSettings.latch != 0 ? "LATCH ON" : "LATCH OFF";
                break;
            case 2:
            case 3:
                dna.density = (std::uint8_t) std::clamp<int> (t.density, 10, 100);
                dna.shiftDensity (button == 2 ? -10 : 10, seed);
                applyDna (t, dna);
                text = (button == 2 ? "THINNER  " : "DENSER  ") + juce::String (dna.density) + "%";
                break;
            case 4:
            {
                e.arpSeed = engine::arp::hash (e.arpSeed + 0x9E3779B9ull);
                const auto pool = t.arpPool();
                dna.generate (std::max (1u, (unsigned) pool.count), std::clamp<unsigned> (t.density, 10, 100),
                              ((std::uint64_t) track << 32) ^ e.arpSeed);
                applyDna (t, dna);
                text = "RESEED";
                break;
            }
            case 5: e.notePageMode = 2; text = "CYCLE"; break;
            case 6: e.notePageMode = 0; text = "NOTE"; break;
            default: e.notePageMode = 1; text = "ARP"; break;
        }
    }
    noteEdit();
    flashMessage (text);
}

void Processor::toggleArpKey()
{
    auto& e = edits();
    const int held = e.heldStep.load();
    if (held < 0 || held > 15)
    {
        const int mode = e.notePageMode;
        e.notePageMode = 1;
        arpAction (0);
        e.notePageMode = mode;
        return;
    }
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    bool wasOn = false;
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[(std::size_t) track];
        engine::Step& s = t.steps[held];
        wasOn = s.arp >= 0 ? s.arp != 0 : t.noteDefaults.arp != 0;
        s.arp = wasOn ? 0 : 1;
        writeThrough (track, held);
        e.stepLocksChanged.store (true);
    }
    noteEdit();
    flashMessage ("STEP " + juce::String (held + 1) + (wasOn ? "  ARP OFF" : "  ARP ON"));
}

void Processor::resetArpControls()
{
    auto& e = edits();
    const int held = e.heldStep.load();
    const int track = std::clamp (selectedTrack.load(), 0, 7);
    {
        const juce::ScopedLock hold (stateLock);
        if (graph == nullptr)
            return;
        auto& t = graph->shell.tracks[(std::size_t) track];
        if (held >= 0 && held <= 15)
        {
            t.steps[held].arpl.fill (-1);
            writeThrough (track, held);
            e.stepLocksChanged.store (true);
        }
        else
        {
            const auto on = t.arpSettings.on, latch = t.arpSettings.latch;
            t.arpSettings = engine::Track::ArpSettings {};
            t.arpSettings.on = on;
            t.arpSettings.latch = latch;
        }
        e.arpTurns.fill (0.0f);
    }
    noteEdit();
    flashMessage (held >= 0 && held <= 15 ? "STEP " + juce::String (held + 1) + "  ARP LOCKS OFF" : juce::String ("ARP RESET"));
}
