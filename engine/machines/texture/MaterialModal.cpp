#include "engine/machines/texture/MaterialModal.h"

namespace engine
{
namespace material
{
const char* MaterialModal::name() const
{
    return "MODAL";
}
} // namespace material
} // namespace engine
