#pragma once

// Base of the machines that play from the project's sample pool. The track hands
// the pool over when it builds its machines and sets the playback mode and the
// chop flag directly before each trig.

#include "engine/Machine.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace engine
{
namespace sample
{
class SamplePool;

class Sampler : public Machine
{
public:
    // Given by the track off the audio thread.
    void setPool (std::shared_ptr<const SamplePool> newPool) { pool = std::move (newPool); }

    std::shared_ptr<const SamplePool> pool;
    std::uint32_t playbackMode = 0; // 0..9
    std::uint8_t chop = 0;          // set: slices at the sample's hardest hits; clear: equal pieces
};
} // namespace sample
} // namespace engine
