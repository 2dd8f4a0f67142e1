#include "engine/machines/texture/Assembly.h"

namespace engine
{
namespace assembly
{
const char* Assembly::name() const
{
    return "ASSEMBLY";
}
} // namespace assembly
} // namespace engine
