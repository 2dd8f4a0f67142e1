#pragma once

// The "DAZIVAVIV" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace dazivaviv
{
// The model that now plays the sound of an older drum kind, -1 for any other id.
int modelOfLegacy (unsigned id) noexcept;

class Dazivaviv : public standin::Silent<Machine, standin::g_hitPanel>
{
public:
    const char* name() const override;
};
} // namespace dazivaviv
} // namespace engine
