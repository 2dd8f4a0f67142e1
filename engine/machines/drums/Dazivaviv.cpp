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
