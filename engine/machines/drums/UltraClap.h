#pragma once

// The "ULTRA CLAP" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultraclap
{
class UltraClap : public standin::Silent<Machine>
{
public:
    const char* name() const override;
    const ParamInfo* paramInfos() const override;
};
} // namespace ultraclap
} // namespace engine
