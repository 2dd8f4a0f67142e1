#include "engine/machines/compact/PsyChirp.h"

namespace engine
{
namespace psy
{
Chirp::Chirp (Flavour newFlavour) : flavour (newFlavour)
{
    applyTuning();
}

const char* Chirp::name() const
{
    return "CHIRP";
}
} // namespace psy
} // namespace engine
