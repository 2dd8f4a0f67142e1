#include "engine/machines/ensemble/MinimalKnot.h"

namespace engine
{
namespace minimal
{
const char* Knot::name() const
{
    return "KNOT";
}
} // namespace minimal
} // namespace engine
