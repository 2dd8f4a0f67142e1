#pragma once

// The "ZUZAZ UVAV" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace acid
{
class Acid : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace acid
} // namespace engine
