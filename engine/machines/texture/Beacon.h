#pragma once

// The "BEACON" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace beacon
{
class Beacon : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;
};
} // namespace beacon
} // namespace engine
