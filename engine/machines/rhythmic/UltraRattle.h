#pragma once

// The "ROTOR" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultrarattle
{
class UltraRattle : public standin::Silent<Machine, standin::g_patternPanel>
{
public:
    const char* name() const override;
};
} // namespace ultrarattle
} // namespace engine
