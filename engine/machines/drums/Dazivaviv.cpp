#include "engine/machines/drums/Dazivaviv.h"

namespace engine
{
namespace dazivaviv
{
const char* Dazivaviv::name() const
{
    return "DAZIVAVIV";
}
} // namespace dazivaviv
} // namespace engine

int engine::dazivaviv::modelOfLegacy (unsigned id) noexcept
{
    switch (id)
    {
        case 4: return 4;
        case 5: return 5;
        case 33: return 0;
        case 34: return 2;
        case 65: return 1;
        case 66: return 3;
        default: return -1;
    }
}
