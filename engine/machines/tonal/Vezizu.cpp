#include "engine/machines/tonal/Vezizu.h"

namespace engine
{
namespace vezizu
{
const char* Vezizu::name() const
{
    return "VEZIZU";
}
} // namespace vezizu
} // namespace engine
