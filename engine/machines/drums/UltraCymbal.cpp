#include "engine/machines/drums/UltraCymbal.h"

namespace engine
{
namespace ultracymbal
{
const char* UltraCymbal::name() const
{
    return "ULTRA CYMBAL";
}
} // namespace ultracymbal
} // namespace engine
