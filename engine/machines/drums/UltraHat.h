#pragma once

// The "ULTRA HH" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultrahat
{
class UltraHat : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace ultrahat
} // namespace engine
