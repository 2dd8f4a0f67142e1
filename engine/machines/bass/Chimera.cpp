#include "engine/machines/bass/Chimera.h"

namespace engine
{
namespace chimera
{
const char* Chimera::name() const
{
    return "CHIMERA";
}
} // namespace chimera
} // namespace engine
