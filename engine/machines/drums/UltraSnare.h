#pragma once

// The "ULTRA SNARE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultrasnare
{
class UltraSnare : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace ultrasnare
} // namespace engine
