#pragma once

// The "VEZIZU" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace vezizu
{
class Vezizu : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace vezizu
} // namespace engine
