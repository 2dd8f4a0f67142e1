#pragma once

// The "ULTRA HH" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultrahat
{
class UltraHat : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace ultrahat
} // namespace engine
