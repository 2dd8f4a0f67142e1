#pragma once

// The "RUMBLE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace rumble
{
class Rumble : public standin::Silent<Machine, standin::g_patternPanel>
{
public:
    const char* name() const override;
};
} // namespace rumble
} // namespace engine
