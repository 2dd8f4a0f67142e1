#include "engine/machines/chordpad/Spectral.h"

namespace engine
{
namespace spectral2
{
const char* Spectral::name() const
{
    return "SPECTRAL";
}
} // namespace spectral2
} // namespace engine
