#pragma once

// The "VEZIZU" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace vezizu
{
class Vezizu : public standin::Silent<Machine, standin::g_synthPanel>
{
public:
    const char* name() const override;
};
} // namespace vezizu
} // namespace engine
