#include "engine/machines/ensemble/MinimalPrism.h"

namespace engine
{
namespace minimal
{
const char* Prism::name() const
{
    return "PRISM";
}
} // namespace minimal
} // namespace engine
