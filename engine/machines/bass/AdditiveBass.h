#pragma once

// The "ADDITIVE BASS" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace additivebass
{
class AdditiveBass : public standin::Silent<Machine, standin::g_bassPanel>
{
public:
    const char* name() const override;
};
} // namespace additivebass
} // namespace engine
