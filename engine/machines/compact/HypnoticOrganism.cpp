#include "engine/machines/compact/HypnoticOrganism.h"

namespace engine
{
namespace hypnotic
{
Organism::Organism (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Organism::name() const
{
    return "ORGANISM";
}
} // namespace hypnotic
} // namespace engine
