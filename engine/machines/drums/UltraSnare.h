#pragma once

// The "ULTRA SNARE" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace ultrasnare
{
class UltraSnare : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace ultrasnare
} // namespace engine
