// Stand-ins for neighbouring services that the editing operations call, until
// their owners provide them.

#include "processor/ProcessorEdit.h"

std::uint16_t Processor::trackMachineId (int track) const
{
    if (track < 0 || track > 7 || graph == nullptr)
        return 0;
    return graph->shell.tracks[(std::size_t) track].machineKind;
}
