#pragma once

// The "DAZIVAVIV" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace dazivaviv
{
class Dazivaviv : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace dazivaviv
} // namespace engine
