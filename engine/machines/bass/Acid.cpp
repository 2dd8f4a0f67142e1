#include "engine/machines/bass/Acid.h"

namespace engine
{
namespace acid
{
const char* Acid::name() const
{
    return "ZUZAZ UVAV";
}
} // namespace acid
} // namespace engine
