#include "engine/machines/rhythmic/Roller.h"

namespace engine
{
namespace roller
{
const char* Roller::name() const
{
    return "ROLLER";
}
} // namespace roller
} // namespace engine
