#pragma once

// The "PLUMB" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace plumb
{
class Plumb : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace plumb
} // namespace engine
