#pragma once

// The "GURGLE" voice, for now a silent stand-in (engine/machines/StandIn.h).

#include "engine/machines/StandIn.h"
#include "engine/machines/compact/CompactVoice.h"
#include "engine/MachineFactory.h"

namespace engine
{
namespace psy
{
class Gurgle : public standin::Silent<voice::CompactVoice, standin::g_bassPanel>
{
public:
    explicit Gurgle (Flavour newFlavour);

    const char* name() const override;

    Flavour flavour;
};
} // namespace psy
} // namespace engine
