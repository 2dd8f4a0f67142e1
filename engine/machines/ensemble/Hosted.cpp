#include "engine/machines/ensemble/Hosted.h"

namespace engine
{
namespace midiout
{
float Hosted::sendAhead() const
{
    // Written so that a NaN latency lands on 0.
    return latency > 0.0f ? latency : 0.0f;
}
} // namespace midiout
} // namespace engine
