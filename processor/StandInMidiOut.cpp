// Stand-ins for what other topics build (transport position, the controller
// surface, parameter ids, the recorded audio input); deleted when they land.

#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

double Processor::ppqAfter (std::uint32_t samples) const
{
    const double rate = sampleRate > 0.0 ? sampleRate : 0.0;
    if (! transportPlaying || rate <= 0.0)
        return transportPpq;
    return transportPpq + transportTempo / 60.0 * samples / rate;
}

const float* Processor::capturedInput (int, std::uint32_t& samples) const
{
    samples = 0;
    return nullptr;
}
