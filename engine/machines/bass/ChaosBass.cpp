#include "engine/machines/bass/ChaosBass.h"

namespace engine
{
namespace chaosbass
{
const char* ChaosBass::name() const
{
    return "CHAOS BASS";
}
} // namespace chaosbass
} // namespace engine
