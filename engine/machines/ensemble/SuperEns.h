#pragma once

// The "SUPER ENS" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace superens
{
class SuperEns : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;
};
} // namespace superens
} // namespace engine
