#include "engine/machines/ensemble/Zuradovura.h"

namespace engine
{
namespace zuradovura
{
const char* Zuradovura::name() const
{
    return "ZURADOVURA";
}
} // namespace zuradovura
} // namespace engine
