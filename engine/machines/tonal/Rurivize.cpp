#include "engine/machines/tonal/Rurivize.h"

namespace engine
{
namespace rurivize
{
const char* Rurivize::name() const
{
    return "RURIVIZE";
}
} // namespace rurivize
} // namespace engine
