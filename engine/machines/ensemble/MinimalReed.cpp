#include "engine/machines/ensemble/MinimalReed.h"

namespace engine
{
namespace minimal
{
const char* Reed::name() const
{
    return "REED";
}
} // namespace minimal
} // namespace engine
