#include "engine/machines/compact/PsySnarl.h"

namespace engine
{
namespace psy
{
Snarl::Snarl (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Snarl::name() const
{
    return "SNARL";
}
} // namespace psy
} // namespace engine
