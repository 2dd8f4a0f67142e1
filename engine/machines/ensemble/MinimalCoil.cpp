#include "engine/machines/ensemble/MinimalCoil.h"

namespace engine
{
namespace minimal
{
const char* Coil::name() const
{
    return "COIL";
}
} // namespace minimal
} // namespace engine
