#include "engine/machines/drums/UltraSnare.h"

namespace engine
{
namespace ultrasnare
{
const char* UltraSnare::name() const
{
    return "ULTRA SNARE";
}
} // namespace ultrasnare
} // namespace engine
