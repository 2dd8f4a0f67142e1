#include "engine/machines/drums/UltraClap.h"

namespace engine
{
namespace ultraclap
{
const char* UltraClap::name() const
{
    return "ULTRA CLAP";
}
} // namespace ultraclap
} // namespace engine
