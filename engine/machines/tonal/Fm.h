#pragma once

// The "FM" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace fm
{
class Fm : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;
};
} // namespace fm
} // namespace engine
