#pragma once

// The "RUVER" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

#include <memory>
#include <utility>

namespace engine
{
namespace sample
{
class SamplePool;
}

namespace ruver
{
class Ruver : public standin::Silent<Machine, standin::g_chordPanel>
{
public:
    const char* name() const override;

    // The project's sample pool; given by the track off the audio thread.
    void setPool (std::shared_ptr<const sample::SamplePool> newPool) { pool = std::move (newPool); }

    std::shared_ptr<const sample::SamplePool> pool;
};
} // namespace ruver
} // namespace engine
