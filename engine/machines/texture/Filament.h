#pragma once

// The "FILAMENT" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace filament
{
class Filament : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;
};
} // namespace filament
} // namespace engine
