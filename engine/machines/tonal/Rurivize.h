#pragma once

// The "RURIVIZE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace rurivize
{
class Rurivize : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;
};
} // namespace rurivize
} // namespace engine
