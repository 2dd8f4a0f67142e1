#pragma once

// The "RES FIELD" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace resonancefield
{
class ResonanceField : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;
};
} // namespace resonancefield
} // namespace engine
