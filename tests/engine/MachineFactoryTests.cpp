#include "engine/MachineFactory.h"

#include "engine/Machine.h"
#include "engine/machines/bass/Acid.h"
#include "engine/machines/bass/AdditiveBass.h"
#include "engine/machines/bass/ChaosBass.h"
#include "engine/machines/bass/Chimera.h"
#include "engine/machines/bass/Fathom.h"
#include "engine/machines/bass/Plumb.h"
#include "engine/machines/bass/Revevide.h"
#include "engine/machines/chordpad/Ruver.h"
#include "engine/machines/chordpad/Spectral.h"
#include "engine/machines/chordpad/Veil.h"
#include "engine/machines/compact/DrumsCircuit.h"
#include "engine/machines/compact/DrumsFm.h"
#include "engine/machines/compact/DrumsMembrane.h"
#include "engine/machines/compact/DrumsMetal.h"
#include "engine/machines/compact/DrumsModal.h"
#include "engine/machines/compact/DrumsPulse.h"
#include "engine/machines/compact/EfmFm.h"
#include "engine/machines/compact/EfmGround.h"
#include "engine/machines/compact/HypnoticField.h"
#include "engine/machines/compact/HypnoticOrganism.h"
#include "engine/machines/compact/HypnoticPhase.h"
#include "engine/machines/compact/MmDigiPro.h"
#include "engine/machines/compact/MmFmPlus.h"
#include "engine/machines/compact/MmSuperWave.h"
#include "engine/machines/compact/Modal.h"
#include "engine/machines/compact/NordFm.h"
#include "engine/machines/compact/PsyChirp.h"
#include "engine/machines/compact/PsyGurgle.h"
#include "engine/machines/compact/PsySnarl.h"
#include "engine/machines/compact/VodBass.h"
#include "engine/machines/compact/VodClap.h"
#include "engine/machines/compact/VodHat.h"
#include "engine/machines/drums/Dazivaviv.h"
#include "engine/machines/drums/Kick.h"
#include "engine/machines/drums/NoiseSource.h"
#include "engine/machines/drums/UltraClap.h"
#include "engine/machines/drums/UltraCymbal.h"
#include "engine/machines/drums/UltraHat.h"
#include "engine/machines/drums/UltraSnare.h"
#include "engine/machines/ensemble/MidiOut.h"
#include "engine/machines/ensemble/MinimalCoil.h"
#include "engine/machines/ensemble/MinimalDub.h"
#include "engine/machines/ensemble/MinimalKnot.h"
#include "engine/machines/ensemble/MinimalPrism.h"
#include "engine/machines/ensemble/MinimalReed.h"
#include "engine/machines/ensemble/MinimalSilt.h"
#include "engine/machines/ensemble/MinimalVessel.h"
#include "engine/machines/ensemble/SampleMachine.h"
#include "engine/machines/ensemble/SuperEns.h"
#include "engine/machines/ensemble/Zuradovura.h"
#include "engine/machines/rhythmic/Rattle.h"
#include "engine/machines/rhythmic/Ricochet.h"
#include "engine/machines/rhythmic/Roller.h"
#include "engine/machines/rhythmic/Rumble.h"
#include "engine/machines/rhythmic/UltraRattle.h"
#include "engine/machines/rhythmic/UltraRicochet.h"
#include "engine/machines/texture/Assembly.h"
#include "engine/machines/texture/Beacon.h"
#include "engine/machines/texture/Filament.h"
#include "engine/machines/texture/MaterialModal.h"
#include "engine/machines/texture/ResonanceField.h"
#include "engine/machines/tonal/Feedback.h"
#include "engine/machines/tonal/Fm.h"
#include "engine/machines/tonal/Rurivize.h"
#include "engine/machines/tonal/Vezizu.h"
#include "engine/machines/wavetable/Wavetable.h"
#include "engine/machines/ensemble/Groove.h"
#include "engine/machines/ensemble/Hosted.h"
#include "engine/machines/wavetable/Builtin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace
{
using namespace engine;

struct Listed
{
    std::uint16_t id;
    const char* name;
    std::type_index type;
};

const std::vector<Listed>& listedMachines()
{
    static const std::vector<Listed> rows {
        { 4, "GND-SW", typeid (efm::Ground) },
        { 5, "GND-PU", typeid (efm::Ground) },
        { 16, "VOD-BD", typeid (vod::Bass) },
        { 19, "VOD-CP", typeid (vod::Clap) },
        { 24, "VOD-CY", typeid (vod::Hat) },
        { 28, "VOD-B2", typeid (vod::Bass) },
        { 33, "EFM-SD", typeid (efm::Fm) },
        { 34, "EFM-XT", typeid (efm::Fm) },
        { 38, "EFM-HH", typeid (efm::Fm) },
        { 64, "P-I-BD", typeid (modal::Modal) },
        { 65, "P-I-SD", typeid (modal::Modal) },
        { 66, "P-I-MT", typeid (modal::Modal) },
        { 1004, "SWAVE", typeid (mm::SuperWave) },
        { 1005, "SWAVE", typeid (mm::SuperWave) },
        { 1008, "FM+", typeid (mm::FmPlus) },
        { 1014, "SWAVE-ENS", typeid (mm::SuperWave) },
        { 1032, "DPRO-DDRW", typeid (mm::DigiPro) },
        { 1033, "DPRO-DENS", typeid (mm::DigiPro) },
        { 2001, "CIRCUIT", typeid (drums::Circuit) },
        { 2003, "METAL", typeid (drums::Metal) },
        { 2004, "FM", typeid (drums::Fm) },
        { 2006, "MODAL", typeid (drums::Modal) },
        { 2007, "PULSE", typeid (drums::Pulse) },
        { 2008, "MEMBRANE", typeid (drums::Membrane) },
        { 2101, "FIELD", typeid (hypnotic::Field) },
        { 2103, "PHASE", typeid (hypnotic::Phase) },
        { 2104, "ORGANISM", typeid (hypnotic::Organism) },
        { 2203, "PX-FM", typeid (nord::Fm) },
        { 2301, "SAMPLE", typeid (sample::SampleMachine) },
        { 2402, "GURGLE", typeid (psy::Gurgle) },
        { 2403, "CHIRP", typeid (psy::Chirp) },
        { 2404, "SNARL", typeid (psy::Snarl) },
        { 2501, "DUB", typeid (minimal::Dub) },
        { 2502, "PRISM", typeid (minimal::Prism) },
        { 2503, "VESSEL", typeid (minimal::Vessel) },
        { 2504, "VEIL", typeid (veil::Veil) },
        { 2505, "SILT", typeid (minimal::Silt) },
        { 2506, "COIL", typeid (minimal::Coil) },
        { 2507, "REED", typeid (minimal::Reed) },
        { 2508, "KNOT", typeid (minimal::Knot) },
        { 2601, "ZURADOVURA", typeid (zuradovura::Zuradovura) },
        { 2701, "CHAOS BASS", typeid (chaosbass::ChaosBass) },
        { 2702, "ADDITIVE BASS", typeid (additivebass::AdditiveBass) },
        { 2703, "VOLQ", typeid (wavetable::Wavetable) },
        { 2705, "SPECTRAL", typeid (spectral2::Spectral) },
        { 2801, "KICK", typeid (kick::Kick) },
        { 2802, "RUMBLE", typeid (rumble::Rumble) },
        { 2803, "RURIVIZE", typeid (rurivize::Rurivize) },
        { 2804, "ZUZAZ UVAV", typeid (acid::Acid) },
        { 2805, "VEDIZARU", typeid (feedback::Feedback) },
        { 2806, "ULTRA HH", typeid (ultrahat::UltraHat) },
        { 2807, "RES FIELD", typeid (resonancefield::ResonanceField) },
        { 2808, "MODAL", typeid (material::MaterialModal) },
        { 2809, "ULTRA CLAP", typeid (ultraclap::UltraClap) },
        { 2810, "ULTRA CYMBAL", typeid (ultracymbal::UltraCymbal) },
        { 2811, "REVEVIDE", typeid (revevide::Revevide) },
        { 2812, "PLUMB", typeid (plumb::Plumb) },
        { 2813, "FILAMENT", typeid (filament::Filament) },
        { 2814, "BEACON", typeid (beacon::Beacon) },
        { 2815, "SUPER ENS", typeid (superens::SuperEns) },
        { 2816, "FM", typeid (fm::Fm) },
        { 2818, "ULTRA SNARE", typeid (ultrasnare::UltraSnare) },
        { 2819, "CHIMERA", typeid (chimera::Chimera) },
        { 2820, "RICOCHET 1", typeid (ricochet::Ricochet) },
        { 2821, "RATTLE 1", typeid (rattle::Rattle) },
        { 2825, "VEZIZU", typeid (vezizu::Vezizu) },
        { 2826, "ROLLER", typeid (roller::Roller) },
        { 2830, "FATHOM", typeid (fathom::Fathom) },
        { 2831, "DAZIVAVIV", typeid (dazivaviv::Dazivaviv) },
        { 2832, "RICOCHET", typeid (ultraricochet::UltraRicochet) },
        { 2833, "ROTOR", typeid (ultrarattle::UltraRattle) },
        { 2834, "NOISE", typeid (noise::NoiseSource) },
        { 2835, "MIDI OUT", typeid (midiout::MidiOut) },
        { 2837, "ASSEMBLY", typeid (assembly::Assembly) },
        { 2838, "RUVER", typeid (ruver::Ruver) },
    };
    return rows;
}

TEST (MachineFactory, EveryListedIdMakesItsMachineUnderItsName)
{
    for (const Listed& row : listedMachines())
    {
        SCOPED_TRACE (row.id);
        const std::unique_ptr<Machine> machine = createMachine (row.id, 0);
        ASSERT_NE (machine, nullptr);
        EXPECT_EQ (std::type_index (typeid (*machine)), row.type);
        EXPECT_STREQ (machine->name(), row.name);
        EXPECT_EQ (machine->kind, row.id);
        EXPECT_TRUE (haveMachine (row.id));

        // A flavour never changes which machine an id makes.
        const std::unique_ptr<Machine> flavoured = createMachine (row.id, 0xffffffffu);
        ASSERT_NE (flavoured, nullptr);
        EXPECT_EQ (std::type_index (typeid (*flavoured)), row.type);
        EXPECT_STREQ (flavoured->name(), row.name);
        EXPECT_EQ (flavoured->kind, row.id);
    }
}

TEST (MachineFactory, UnknownIdsMakeNothing)
{
    const std::vector<std::uint16_t> absent { 0, 1, 2817, 2822, 2823, 2824, 2827, 2828, 2829, 2836, 2704, 2002, 2005, 2102, 2839, 65535 };
    for (std::uint16_t id : absent)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (createMachine (id, 0), nullptr);
        EXPECT_EQ (createMachine (id, 3), nullptr);
        EXPECT_FALSE (haveMachine (id));
    }

    // Exactly the listed ids are known.
    std::set<std::uint16_t> listed;
    for (const Listed& row : listedMachines())
        listed.insert (row.id);
    unsigned known = 0;
    for (unsigned id = 0; id <= 3000; ++id)
        known += haveMachine ((std::uint16_t) id) ? 1u : 0u;
    EXPECT_EQ (known, listed.size());
}

TEST (MachineFactory, SharedNamesBelongToDifferentMachinesAndTwinIdsToOne)
{
    struct Pair
    {
        std::uint16_t a, b;
        const char* name;
        bool sameClass;
    };
    const Pair pairs[] = {
        { 1004, 1005, "SWAVE", true },
        { 2004, 2816, "FM", false },
        { 2006, 2808, "MODAL", false },
    };
    for (const Pair& pair : pairs)
    {
        SCOPED_TRACE (pair.name);
        const auto a = createMachine (pair.a, 0);
        const auto b = createMachine (pair.b, 0);
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_STREQ (a->name(), pair.name);
        EXPECT_STREQ (b->name(), pair.name);
        EXPECT_EQ (typeid (*a) == typeid (*b), pair.sameClass);
    }

    const auto one = createMachine (1004, 0);
    const auto two = createMachine (1005, 0);
    EXPECT_EQ (dynamic_cast<mm::SuperWave&> (*one).voiceKind, mm::SuperWave::Kind::Single);
    EXPECT_EQ (dynamic_cast<mm::SuperWave&> (*two).voiceKind, mm::SuperWave::Kind::Single);
}

// The flavour (and kind) a machine kept, or nothing when its class keeps none.
template <typename T>
std::optional<Flavour> flavourOf (const Machine& machine)
{
    if (const auto* m = dynamic_cast<const T*> (&machine))
        return m->flavour;
    return std::nullopt;
}

template <typename T>
std::optional<int> kindOf (const Machine& machine)
{
    if (const auto* m = dynamic_cast<const T*> (&machine))
        return (int) m->voiceKind;
    return std::nullopt;
}

TEST (MachineFactory, FlavourAndKindReachTheMachinesThatKeepThem)
{
    struct Case
    {
        std::uint16_t id;
        std::optional<Flavour> (*flavour) (const Machine&);
        std::optional<int> (*kind) (const Machine&);
        int expectedKind;
    };
    const Case cases[] = {
        { 4, flavourOf<efm::Ground>, kindOf<efm::Ground>, 0 },
        { 5, flavourOf<efm::Ground>, kindOf<efm::Ground>, 1 },
        { 33, flavourOf<efm::Fm>, kindOf<efm::Fm>, 0 },
        { 34, flavourOf<efm::Fm>, kindOf<efm::Fm>, 1 },
        { 38, flavourOf<efm::Fm>, kindOf<efm::Fm>, 2 },
        { 64, nullptr, kindOf<modal::Modal>, 0 },
        { 65, nullptr, kindOf<modal::Modal>, 1 },
        { 66, nullptr, kindOf<modal::Modal>, 2 },
        { 1004, nullptr, kindOf<mm::SuperWave>, 0 },
        { 1005, nullptr, kindOf<mm::SuperWave>, 0 },
        { 1014, nullptr, kindOf<mm::SuperWave>, 1 },
        { 1008, nullptr, kindOf<mm::FmPlus>, 0 },
        { 1032, nullptr, kindOf<mm::DigiPro>, 0 },
        { 1033, nullptr, kindOf<mm::DigiPro>, 1 },
        { 2001, flavourOf<drums::Circuit>, nullptr, 0 },
        { 2003, flavourOf<drums::Metal>, nullptr, 0 },
        { 2004, flavourOf<drums::Fm>, nullptr, 0 },
        { 2006, flavourOf<drums::Modal>, nullptr, 0 },
        { 2007, flavourOf<drums::Pulse>, nullptr, 0 },
        { 2008, flavourOf<drums::Membrane>, nullptr, 0 },
        { 2101, flavourOf<hypnotic::Field>, nullptr, 0 },
        { 2103, flavourOf<hypnotic::Phase>, nullptr, 0 },
        { 2104, flavourOf<hypnotic::Organism>, nullptr, 0 },
        { 2203, nullptr, nullptr, 0 },
        { 2301, flavourOf<sample::SampleMachine>, nullptr, 0 },
        { 2402, flavourOf<psy::Gurgle>, nullptr, 0 },
        { 2403, flavourOf<psy::Chirp>, nullptr, 0 },
        { 2404, flavourOf<psy::Snarl>, nullptr, 0 },
    };
    for (const Case& c : cases)
    {
        for (Flavour flavour : { Flavour { 0 }, Flavour { 7 }, Flavour { 0xfffffffeu } })
        {
            SCOPED_TRACE (std::to_string (c.id) + " flavour " + std::to_string (flavour));
            const auto machine = createMachine (c.id, flavour);
            ASSERT_NE (machine, nullptr);
            if (c.flavour != nullptr) // the others take the flavour and drop it
            {
                EXPECT_EQ (c.flavour (*machine), std::optional<Flavour> (flavour));
            }
            if (c.kind != nullptr)
            {
                EXPECT_EQ (c.kind (*machine), std::optional<int> (c.expectedKind));
            }
        }
    }

    // The pitched flag picks the VOD bass's name and whether it follows notes.
    EXPECT_FALSE (createMachine (16, 0)->pitched());
    EXPECT_TRUE (createMachine (28, 0)->pitched());
}

TEST (MachineFactory, StandInsDescribeEightKnobsAndStaySilent)
{
    constexpr unsigned frames = 300;
    // machines that already make their sound; their own tests cover them
    const std::set<std::uint16_t> sounding { 4,    5,    16,   19,   24,   28,   33,   34,   38,   64,   65,   66,   1004,
                                              1005, 1008, 1014, 1032, 1033, 2001, 2003, 2004, 2006, 2007, 2008, 2203, 2801 };
    for (const Listed& row : listedMachines())
    {
        if (sounding.count (row.id) != 0)
            continue;
        SCOPED_TRACE (row.id);
        const auto machine = createMachine (row.id, 0);
        ASSERT_NE (machine, nullptr);

        const ParamInfo* infos = machine->paramInfos();
        ASSERT_NE (infos, nullptr);
        EXPECT_EQ (machine->panelInfos (0), infos);
        std::set<std::string> names;
        for (unsigned k = 0; k < kKnobsPerPanel; ++k)
        {
            ASSERT_NE (infos[k].name, nullptr);
            EXPECT_GT (std::strlen (infos[k].name), 0u);
            names.insert (infos[k].name);
            for (unsigned value : { 0u, 64u, 127u })
            {
                EXPECT_TRUE (std::isfinite (format::physical (infos[k], (std::uint8_t) value)));
                EXPECT_FALSE (format::text (infos[k], (std::uint8_t) value).empty());
            }
        }
        EXPECT_EQ (names.size(), kKnobsPerPanel) << "knob names repeat";

        machine->setSampleRate (44100.0f);
        machine->setNote (60);
        machine->trigger (machine->defaults(), 1.0f);
        std::vector<float> left (frames, 0.25f), right (frames, -0.25f);
        machine->render (left.data(), right.data(), frames);
        for (unsigned i = 0; i < frames; ++i)
        {
            ASSERT_EQ (left[i], 0.25f);
            ASSERT_EQ (right[i], -0.25f);
        }
        EXPECT_FALSE (machine->audible());
        machine->release();
        machine->silence();
        EXPECT_FALSE (machine->audible());
    }
}

TEST (MachineFactory, OnlyTheFeedbackMachineRunsContinuously)
{
    for (const Listed& row : listedMachines())
    {
        SCOPED_TRACE (row.id);
        EXPECT_EQ (createMachine (row.id, 0)->continuous(), row.id == 2805);
    }

    auto machine = createMachine (2805, 0);
    auto& loop = dynamic_cast<feedback::Feedback&> (*machine);
    const float l[4] {}, r[4] {}, cl[2] {}, cr[2] {};
    loop.setExternalInput (l, r, 4);
    loop.setCrossInput (cl, cr, 2);
    EXPECT_EQ (loop.external.left, l);
    EXPECT_EQ (loop.external.right, r);
    EXPECT_EQ (loop.external.frames, 4u);
    EXPECT_EQ (loop.cross.left, cl);
    EXPECT_EQ (loop.cross.frames, 2u);
    for (unsigned track = 0; track < 8; ++track)
        EXPECT_EQ (loop.takesFromTrack (track), 0.0f);
    EXPECT_TRUE (loop.asleep());
}

TEST (MidiOut, DefaultControllers)
{
    const std::uint8_t expected[] = { 74, 71, 73, 72, 75, 76, 77, 1 };
    for (unsigned knob = 0; knob < 8; ++knob)
        EXPECT_EQ (midiout::defaultCc (knob), expected[knob]) << knob;
    for (unsigned knob : { 8u, 9u, 327u, 0xffffffffu })
        EXPECT_EQ (midiout::defaultCc (knob), 255) << knob;
}

TEST (MidiOut, AnswersKnobsThroughItsWidePanelAndKeepsItsSink)
{
    auto machine = createMachine (2835, 0);
    auto& out = dynamic_cast<midiout::MidiOut&> (*machine);
    EXPECT_EQ (out.paramInfos(), out.panelInfos (0));
    const Wide wide = out.wideDefaults();
    const Knobs8 knobs = out.defaults();
    for (unsigned k = 0; k < kKnobsPerPanel; ++k)
        EXPECT_EQ (knobs[k], wide[k]);
    // Setup knobs: CHAN 4, XPOSE 64, VEL 127, RETURN 1, LEVEL 96, CLOCK 32, MAP 21, PORT 0; the rest 64.
    const std::uint8_t setup[8] = { 4, 64, 127, 1, 96, 32, 21, 0 };
    for (unsigned i = 0; i < kWideParams; ++i)
        ASSERT_EQ (wide[i], i >= 8 && i < 16 ? setup[i - 8] : 64) << i;

    midiout::Sink sink;
    Track* owner = reinterpret_cast<Track*> (&sink); // only stored, never used
    out.setSink (&sink, owner);
    EXPECT_EQ (out.sink, &sink);
    EXPECT_EQ (out.owner, owner);
}

TEST (MidiOut, HostedSendsAheadByItsLatencyNeverLess)
{
    struct Case
    {
        float latency, ahead;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 256.0f, 256.0f },
        { -10.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const Case& c : cases)
    {
        midiout::Hosted hosted;
        hosted.latency = c.latency;
        EXPECT_EQ (hosted.sendAhead(), c.ahead) << c.latency;
    }
    EXPECT_EQ (createMachine (2835, 0)->sendAhead(), 0.0f);
}

TEST (Zuradovura, InstancesOfATrackShareOneLinkThatStartsOnMiddleC)
{
    const zuradovura::Zuradovura::Link fresh;
    EXPECT_EQ (fresh.values[0], 60.0);
    for (std::size_t i = 1; i < fresh.values.size(); ++i)
        EXPECT_EQ (fresh.values[i], 0.0);

    auto a = createMachine (2601, 0);
    auto b = createMachine (2601, 0);
    auto link = std::make_shared<zuradovura::Zuradovura::Link>();
    dynamic_cast<zuradovura::Zuradovura&> (*a).setLink (link);
    dynamic_cast<zuradovura::Zuradovura&> (*b).setLink (link);
    dynamic_cast<zuradovura::Zuradovura&> (*a).link->values[1] = 3.0;
    EXPECT_EQ (dynamic_cast<zuradovura::Zuradovura&> (*b).link->values[1], 3.0);
}

TEST (Sampler, SampleMachineTakesModeAndHitsFromTheTrack)
{
    auto machine = createMachine (2301, 5);
    auto* sampler = dynamic_cast<sample::Sampler*> (machine.get());
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (sampler->mode, 0);
    EXPECT_FALSE (sampler->hits);
    EXPECT_EQ (sampler->pool, nullptr);
    EXPECT_EQ (sampler->flavour, 5u);
    // The SAMPLE machine follows the track's cents; a track's layer player does not.
    EXPECT_TRUE (sampler->followCents);
    EXPECT_FALSE (sample::Sampler (1).followCents);
    sampler->mode = 9;
    sampler->hits = true;
    EXPECT_EQ (dynamic_cast<sample::SampleMachine&> (*machine).mode, 9);

    // No other machine is a sampler.
    for (const Listed& row : listedMachines())
        EXPECT_EQ (dynamic_cast<sample::Sampler*> (createMachine (row.id, 0).get()) != nullptr, row.id == 2301) << row.id;
}

TEST (Groove, StraightGrooveLeavesEveryStepAlone)
{
    const groove::State state;
    for (std::uint32_t index = 0; index < 8; ++index)
    {
        const groove::Response response = groove::defaultResponse (index);
        for (std::uint64_t iteration : { 0ull, 1ull, 12345ull })
        {
            const groove::Field field = groove::field (state, iteration, 0x9e3779b9ull);
            for (std::uint32_t step = 0; step < 40; ++step)
            {
                const groove::Placement p = groove::place (field, state, response, step, 0.125);
                ASSERT_EQ (p.offset, 0.0);
                ASSERT_EQ (p.velocity, 1.0f);
                ASSERT_EQ (p.gate, 1.0f);
            }
        }
    }
}

TEST (Groove, PlacementFactorsStayUsable)
{
    struct Case
    {
        float level, gate;
        float velocity, gateFactor;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0.5f, -0.25f, 1.5f, 0.75f },
        { -3.0f, -1.0f, 0.0f, 0.0f },
        { nan, std::numeric_limits<float>::infinity(), 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        groove::Field field;
        field.timing[3] = 0.25f;
        field.level[3] = c.level;
        field.gate[3] = c.gate;
        const groove::Placement p = groove::place (field, {}, groove::Response {}, 19, 0.1);
        EXPECT_DOUBLE_EQ (p.offset, 0.25);
        EXPECT_EQ (p.velocity, c.velocity);
        EXPECT_EQ (p.gate, c.gateFactor);
    }
}

TEST (WavetableBuiltin, UnknownNamesFindNoEntry)
{
    EXPECT_EQ (wavetable::builtin::entryFor (nullptr), nullptr);
    EXPECT_EQ (wavetable::builtin::entryFor (""), nullptr);
    EXPECT_EQ (wavetable::builtin::entryFor ("NO SUCH TABLE"), nullptr);
}

TEST (WavetableBuiltin, PlaceWritesFineAndCoarseBytesOnlyInsideTheArray)
{
    Wide wide;
    wide.fill (64);
    const Wide before = wide;

    wavetable::builtin::Entry empty;
    wavetable::builtin::place (empty, { 1, 2, 3 }, wide);
    EXPECT_EQ (wide, before);

    wavetable::builtin::Entry entry;
    entry.items = { { 0, 10 }, { 0, 327 }, { 0, 500 }, { 0, 20 } };
    wavetable::builtin::place (entry, { 300, 5, 7 }, wide); // the fourth item gets no value
    EXPECT_EQ (wide[10], 300 % 128);
    EXPECT_EQ (wide[wavetable::builtin::coarseIndexFor (10)], 300 / 128);
    EXPECT_EQ (wide[327], 64); // its coarse byte would fall outside
    EXPECT_EQ (wide[20], 64);

    Wide big = before;
    entry.items = { { 0, 40 } };
    wavetable::builtin::place (entry, { 0xffffffffu }, big);
    EXPECT_EQ (big[40], 127);
    EXPECT_EQ (big[wavetable::builtin::coarseIndexFor (40)], 127);

    Wide motion = before;
    wavetable::applyPresetMotion (motion, "ANY");
    wavetable::applyPresetMotion (motion, nullptr);
    EXPECT_EQ (motion, before);
}
} // namespace
