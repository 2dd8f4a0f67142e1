#include "engine/machines/ensemble/MinimalVessel.h"

namespace engine
{
namespace minimal
{
const char* Vessel::name() const
{
    return "VESSEL";
}
} // namespace minimal
} // namespace engine
