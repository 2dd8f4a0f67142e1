#pragma once

// The "SPECTRAL" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace spectral2
{
class Spectral : public standin::Silent<Machine, standin::g_chordPanel>
{
public:
    const char* name() const override;
};
} // namespace spectral2
} // namespace engine
