#pragma once

// The "PRISM" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace minimal
{
class Prism : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;
};
} // namespace minimal
} // namespace engine
