#pragma once

// The "SNARL" voice, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/MachineFactory.h"

namespace engine
{
namespace psy
{
class Snarl : public standin::Silent<voice::CompactVoice, standin::g_hitPanel>
{
public:
    explicit Snarl (Flavour newFlavour);

    const char* name() const override;

    Flavour flavour;
};
} // namespace psy
} // namespace engine
