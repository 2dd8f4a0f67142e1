// Stand-ins for what other topics build (the controller
// surface, parameter ids, the recorded audio input); deleted when they land.

#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

const float* Processor::capturedInput (int, std::uint32_t& samples) const
{
    samples = 0;
    return nullptr;
}
