#include "engine/machines/compact/HypnoticPhase.h"

namespace engine
{
namespace hypnotic
{
Phase::Phase (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Phase::name() const
{
    return "PHASE";
}
} // namespace hypnotic
} // namespace engine
