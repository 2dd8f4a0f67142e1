#pragma once

// The "ADDITIVE BASS" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace additivebass
{
class AdditiveBass : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace additivebass
} // namespace engine
