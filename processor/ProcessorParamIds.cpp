// Host-parameter ids and the effect table's texts.

#include "processor/FxParam.h"
#include "processor/PluginProcessor.h"

const char* Processor::fxParamId (FxParam p)
{
    return fxValid (p) ? g_fxDescriptions[fxIndex (p)].id : "none";
}

const char* Processor::fxParamLabel (FxParam p)
{
    return fxValid (p) ? g_fxDescriptions[fxIndex (p)].label : "";
}

const char* Processor::fxParamTooltip (FxParam p)
{
    return fxValid (p) ? g_fxDescriptions[fxIndex (p)].tooltip : "";
}

juce::String Processor::stageParamId (int track, FxParam p)
{
    if (track == 8)
        return juce::String ("mfx_") + fxParamId (p);
    return "t" + juce::String (track) + "_" + fxParamId (p);
}
