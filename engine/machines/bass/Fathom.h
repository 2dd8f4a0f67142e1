#pragma once

// The "FATHOM" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace fathom
{
class Fathom : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace fathom
} // namespace engine
