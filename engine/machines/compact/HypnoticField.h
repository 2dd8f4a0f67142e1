#pragma once

// The "FIELD" voice, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/MachineFactory.h"

namespace engine
{
namespace hypnotic
{
class Field : public standin::Silent<voice::CompactVoice, standin::g_texturePanel>
{
public:
    explicit Field (Flavour newFlavour);

    const char* name() const override;

    Flavour flavour;
};
} // namespace hypnotic
} // namespace engine
