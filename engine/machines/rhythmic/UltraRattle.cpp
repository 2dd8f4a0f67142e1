#include "engine/machines/rhythmic/UltraRattle.h"

namespace engine
{
namespace ultrarattle
{
const char* UltraRattle::name() const
{
    return "ROTOR";
}
} // namespace ultrarattle
} // namespace engine
