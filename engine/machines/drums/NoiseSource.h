#pragma once

// The "NOISE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace noise
{
class NoiseSource : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace noise
} // namespace engine
