#include "engine/machines/rhythmic/UltraRicochet.h"

namespace engine
{
namespace ultraricochet
{
const char* UltraRicochet::name() const
{
    return "RICOCHET";
}
} // namespace ultraricochet
} // namespace engine
