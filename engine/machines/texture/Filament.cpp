#include "engine/machines/texture/Filament.h"

namespace engine
{
namespace filament
{
const char* Filament::name() const
{
    return "FILAMENT";
}
} // namespace filament
} // namespace engine
