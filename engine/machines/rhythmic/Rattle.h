#pragma once

// The "RATTLE 1" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace rattle
{
class Rattle : public standin::Silent<Machine, standin::g_patternPanel>
{
public:
    const char* name() const override;
};
} // namespace rattle
} // namespace engine
