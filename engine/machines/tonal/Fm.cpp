#include "engine/machines/tonal/Fm.h"

namespace engine
{
namespace fm
{
const char* Fm::name() const
{
    return "FM";
}
} // namespace fm
} // namespace engine
