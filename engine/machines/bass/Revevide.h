#pragma once

// The "REVEVIDE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace revevide
{
class Revevide : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace revevide
} // namespace engine
