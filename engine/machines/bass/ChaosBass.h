#pragma once

// The "CHAOS BASS" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace chaosbass
{
class ChaosBass : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace chaosbass
} // namespace engine
