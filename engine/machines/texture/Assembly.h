#pragma once

// The "ASSEMBLY" machine, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"

namespace engine
{
namespace assembly
{
class Assembly : public standin::Silent<Machine, standin::g_texturePanel>
{
public:
    const char* name() const override;
};
} // namespace assembly
} // namespace engine
