#include "engine/machines/bass/Plumb.h"

namespace engine
{
namespace plumb
{
const char* Plumb::name() const
{
    return "PLUMB";
}
} // namespace plumb
} // namespace engine
