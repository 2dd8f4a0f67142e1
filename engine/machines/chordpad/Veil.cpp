#include "engine/machines/chordpad/Veil.h"

namespace engine
{
namespace veil
{
const char* Veil::name() const
{
    return "VEIL";
}
} // namespace veil
} // namespace engine
