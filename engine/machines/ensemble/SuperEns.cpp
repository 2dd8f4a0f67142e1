#include "engine/machines/ensemble/SuperEns.h"

namespace engine
{
namespace superens
{
const char* SuperEns::name() const
{
    return "SUPER ENS";
}
} // namespace superens
} // namespace engine
