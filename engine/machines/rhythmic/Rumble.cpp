#include "engine/machines/rhythmic/Rumble.h"

namespace engine
{
namespace rumble
{
const char* Rumble::name() const
{
    return "RUMBLE";
}
} // namespace rumble
} // namespace engine
