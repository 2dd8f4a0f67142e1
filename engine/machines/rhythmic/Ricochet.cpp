#include "engine/machines/rhythmic/Ricochet.h"

namespace engine
{
namespace ricochet
{
const char* Ricochet::name() const
{
    return "RICOCHET 1";
}
} // namespace ricochet
} // namespace engine
