#include "engine/machines/rhythmic/Rattle.h"

namespace engine
{
namespace rattle
{
const char* Rattle::name() const
{
    return "RATTLE 1";
}
} // namespace rattle
} // namespace engine
