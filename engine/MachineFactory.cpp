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

namespace engine
{
namespace
{
// Several classes serve more than one id through a kind or a flag; ids 1004 and
// 1005 make the same machine.
std::unique_ptr<Machine> make (std::uint16_t id, Flavour flavour)
{
    switch (id)
    {
        case 4:
            return std::make_unique<efm::Ground> (efm::Ground::Kind::Sw, flavour);
        case 5:
            return std::make_unique<efm::Ground> (efm::Ground::Kind::Pu, flavour);
        case 16:
            return std::make_unique<vod::Bass> (false);
        case 19:
            return std::make_unique<vod::Clap>();
        case 24:
            return std::make_unique<vod::Hat>();
        case 28:
            return std::make_unique<vod::Bass> (true);
        case 33:
            return std::make_unique<efm::Fm> (efm::Fm::Kind::Sd, flavour);
        case 34:
            return std::make_unique<efm::Fm> (efm::Fm::Kind::Xt, flavour);
        case 38:
            return std::make_unique<efm::Fm> (efm::Fm::Kind::Hh, flavour);
        case 64:
            return std::make_unique<modal::Modal> (modal::Modal::Kind::Bd, flavour);
        case 65:
            return std::make_unique<modal::Modal> (modal::Modal::Kind::Sd, flavour);
        case 66:
            return std::make_unique<modal::Modal> (modal::Modal::Kind::Mt, flavour);
        case 1004:
            return std::make_unique<mm::SuperWave> (mm::SuperWave::Kind::Single, flavour);
        case 1005:
            return std::make_unique<mm::SuperWave> (mm::SuperWave::Kind::Single, flavour);
        case 1008:
            return std::make_unique<mm::FmPlus> (mm::FmPlus::Kind::Plus, flavour);
        case 1014:
            return std::make_unique<mm::SuperWave> (mm::SuperWave::Kind::Ensemble, flavour);
        case 1032:
            return std::make_unique<mm::DigiPro> (mm::DigiPro::Kind::Ddrw, flavour);
        case 1033:
            return std::make_unique<mm::DigiPro> (mm::DigiPro::Kind::Dens, flavour);
        case 2001:
            return std::make_unique<drums::Circuit> (flavour);
        case 2003:
            return std::make_unique<drums::Metal> (flavour);
        case 2004:
            return std::make_unique<drums::Fm> (flavour);
        case 2006:
            return std::make_unique<drums::Modal> (flavour);
        case 2007:
            return std::make_unique<drums::Pulse> (flavour);
        case 2008:
            return std::make_unique<drums::Membrane> (flavour);
        case 2101:
            return std::make_unique<hypnotic::Field> (flavour);
        case 2103:
            return std::make_unique<hypnotic::Phase> (flavour);
        case 2104:
            return std::make_unique<hypnotic::Organism> (flavour);
        case 2203:
            return std::make_unique<nord::Fm> (flavour);
        case 2301:
        {
            auto machine = std::make_unique<sample::SampleMachine> (flavour);
            machine->followCents = true;
            return machine;
        }
        case 2402:
            return std::make_unique<psy::Gurgle> (flavour);
        case 2403:
            return std::make_unique<psy::Chirp> (flavour);
        case 2404:
            return std::make_unique<psy::Snarl> (flavour);
        case 2501:
            return std::make_unique<minimal::Dub>();
        case 2502:
            return std::make_unique<minimal::Prism>();
        case 2503:
            return std::make_unique<minimal::Vessel>();
        case 2504:
            return std::make_unique<veil::Veil>();
        case 2505:
            return std::make_unique<minimal::Silt>();
        case 2506:
            return std::make_unique<minimal::Coil>();
        case 2507:
            return std::make_unique<minimal::Reed>();
        case 2508:
            return std::make_unique<minimal::Knot>();
        case 2601:
            return std::make_unique<zuradovura::Zuradovura>();
        case 2701:
            return std::make_unique<chaosbass::ChaosBass>();
        case 2702:
            return std::make_unique<additivebass::AdditiveBass>();
        case 2703:
            return std::make_unique<wavetable::Wavetable>();
        case 2705:
            return std::make_unique<spectral2::Spectral>();
        case 2801:
            return std::make_unique<kick::Kick>();
        case 2802:
            return std::make_unique<rumble::Rumble>();
        case 2803:
            return std::make_unique<rurivize::Rurivize>();
        case 2804:
            return std::make_unique<acid::Acid>();
        case 2805:
            return std::make_unique<feedback::Feedback>();
        case 2806:
            return std::make_unique<ultrahat::UltraHat>();
        case 2807:
            return std::make_unique<resonancefield::ResonanceField>();
        case 2808:
            return std::make_unique<material::MaterialModal>();
        case 2809:
            return std::make_unique<ultraclap::UltraClap>();
        case 2810:
            return std::make_unique<ultracymbal::UltraCymbal>();
        case 2811:
            return std::make_unique<revevide::Revevide>();
        case 2812:
            return std::make_unique<plumb::Plumb>();
        case 2813:
            return std::make_unique<filament::Filament>();
        case 2814:
            return std::make_unique<beacon::Beacon>();
        case 2815:
            return std::make_unique<superens::SuperEns>();
        case 2816:
            return std::make_unique<fm::Fm>();
        case 2818:
            return std::make_unique<ultrasnare::UltraSnare>();
        case 2819:
            return std::make_unique<chimera::Chimera>();
        case 2820:
            return std::make_unique<ricochet::Ricochet>();
        case 2821:
            return std::make_unique<rattle::Rattle>();
        case 2825:
            return std::make_unique<vezizu::Vezizu>();
        case 2826:
            return std::make_unique<roller::Roller>();
        case 2830:
            return std::make_unique<fathom::Fathom>();
        case 2831:
            return std::make_unique<dazivaviv::Dazivaviv>();
        case 2832:
            return std::make_unique<ultraricochet::UltraRicochet>();
        case 2833:
            return std::make_unique<ultrarattle::UltraRattle>();
        case 2834:
            return std::make_unique<noise::NoiseSource>();
        case 2835:
            return std::make_unique<midiout::MidiOut>();
        case 2837:
            return std::make_unique<assembly::Assembly>();
        case 2838:
            return std::make_unique<ruver::Ruver>();
        default:
            return nullptr;
    }
}
} // namespace

std::unique_ptr<Machine> createMachine (std::uint16_t id, Flavour flavour)
{
    std::unique_ptr<Machine> machine = make (id, flavour);
    if (machine != nullptr)
        machine->kind = id;
    return machine;
}

bool haveMachine (std::uint16_t id)
{
    return createMachine (id, 0) != nullptr;
}
} // namespace engine
