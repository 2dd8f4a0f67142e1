#pragma once

// The "RICOCHET" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultraricochet
{
class UltraRicochet : public standin::Silent<Machine, standin::g_patternPanel>
{
public:
    const char* name() const override;
};
} // namespace ultraricochet
} // namespace engine
