#include "engine/machines/drums/UltraHat.h"

namespace engine
{
namespace ultrahat
{
const char* UltraHat::name() const
{
    return "ULTRA HH";
}
} // namespace ultrahat
} // namespace engine
