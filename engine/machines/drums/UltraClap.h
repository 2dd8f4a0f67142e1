#pragma once

// The "ULTRA CLAP" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultraclap
{
class UltraClap : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace ultraclap
} // namespace engine
