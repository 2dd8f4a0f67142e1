#include "engine/machines/compact/PsyGurgle.h"

namespace engine
{
namespace psy
{
Gurgle::Gurgle (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Gurgle::name() const
{
    return "GURGLE";
}
} // namespace psy
} // namespace engine
