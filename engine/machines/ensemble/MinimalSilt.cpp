#include "engine/machines/ensemble/MinimalSilt.h"

namespace engine
{
namespace minimal
{
const char* Silt::name() const
{
    return "SILT";
}
} // namespace minimal
} // namespace engine
