#include "engine/machines/texture/ResonanceField.h"

namespace engine
{
namespace resonancefield
{
const char* ResonanceField::name() const
{
    return "RES FIELD";
}
} // namespace resonancefield
} // namespace engine
