#include "engine/machines/wavetable/Wavetable.h"

namespace engine
{
namespace wavetable
{
const char* Wavetable::name() const
{
    return "VOLQ";
}
} // namespace wavetable
} // namespace engine
