#include "engine/machines/texture/Beacon.h"

namespace engine
{
namespace beacon
{
const char* Beacon::name() const
{
    return "BEACON";
}
} // namespace beacon
} // namespace engine
