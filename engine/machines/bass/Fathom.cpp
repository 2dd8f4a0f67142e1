#include "engine/machines/bass/Fathom.h"

namespace engine
{
namespace fathom
{
const char* Fathom::name() const
{
    return "FATHOM";
}
} // namespace fathom
} // namespace engine
