#include "engine/machines/bass/AdditiveBass.h"

namespace engine
{
namespace additivebass
{
const char* AdditiveBass::name() const
{
    return "ADDITIVE BASS";
}
} // namespace additivebass
} // namespace engine
