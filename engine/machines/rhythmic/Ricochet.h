#pragma once

// The "RICOCHET 1" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ricochet
{
class Ricochet : public standin::Silent<Machine, standin::g_patternPanel>
{
public:
    const char* name() const override;
};
} // namespace ricochet
} // namespace engine
