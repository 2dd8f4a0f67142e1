#pragma once

// The "ULTRA CYMBAL" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultracymbal
{
class UltraCymbal : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace ultracymbal
} // namespace engine
