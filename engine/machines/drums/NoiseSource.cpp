#include "engine/machines/drums/NoiseSource.h"

namespace engine
{
namespace noise
{
const char* NoiseSource::name() const
{
    return "NOISE";
}
} // namespace noise
} // namespace engine
