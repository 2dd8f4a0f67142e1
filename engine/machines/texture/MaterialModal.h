#pragma once

// The "MODAL" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace material
{
class MaterialModal : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;
};
} // namespace material
} // namespace engine
