#include "engine/machines/bass/Revevide.h"

namespace engine
{
namespace revevide
{
const char* Revevide::name() const
{
    return "REVEVIDE";
}
} // namespace revevide
} // namespace engine
