#include "engine/machines/chordpad/Ruver.h"

namespace engine
{
namespace ruver
{
const char* Ruver::name() const
{
    return "RUVER";
}
} // namespace ruver
} // namespace engine
