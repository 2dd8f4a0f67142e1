#pragma once

// The "VOLQ" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

#include <memory>
#include <utility>

namespace engine
{
namespace sample
{
class SamplePool;
}

namespace wavetable
{
class Wavetable : public standin::Silent<Machine, standin::g_wavetablePanel>
{
public:
    const char* name() const override;

    // The project's sample pool; given by the track off the audio thread.
    void setPool (std::shared_ptr<const sample::SamplePool> newPool) { pool = std::move (newPool); }

    std::shared_ptr<const sample::SamplePool> pool;
};
} // namespace wavetable
} // namespace engine
