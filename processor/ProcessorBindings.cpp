// The host parameters the processor reads often, looked up once at
// construction as raw values, and the listener on each track's machine.

#include "processor/PluginProcessor.h"
#include "processor/FxParam.h"

namespace
{
const char* const g_globalIds[] = { "energy", "color", "envScale", "lfoScale", "globalTranspose", "gain" };
} // namespace

void Processor::bindHostParameters()
{
    auto& tree = *parameters;
    for (int t = 0; t < 8; ++t)
    {
        const auto track = static_cast<std::size_t> (t);
        machineValues[track] = tree.getRawParameterValue (machineParamId (t));
        tree.addParameterListener (machineParamId (t), this);
        for (int k = 0; k < 328; ++k)
        {
            knobValues[track][static_cast<std::size_t> (k)] = tree.getRawParameterValue (trackParamId (t, k));
            lockValues[track][static_cast<std::size_t> (k)] = tree.getRawParameterValue (layerParamId (t, k));
        }
        panelCounts[track].store (1);
        panelMachines[track].store (-1);
        delaySendValues[track] = tree.getRawParameterValue (delaySendParamId (t));
        reverbSendValues[track] = tree.getRawParameterValue (reverbSendParamId (t));
    }

    findFxParameters();
    for (int i = 0; i < kFxParams; ++i)
    {
        const auto p = static_cast<FxParam> (i);
        for (int t = 0; t < 8; ++t)
            fxValues[static_cast<std::size_t> (t)][static_cast<std::size_t> (i)] = tree.getRawParameterValue (stageParamId (t, p));
        // Taken from the first track so that every track steps alike.
        const auto* first = fxParams[0][static_cast<std::size_t> (i)];
        fxStepped[static_cast<std::size_t> (i)] = dynamic_cast<const juce::AudioParameterInt*> (first) != nullptr
                                                  || dynamic_cast<const juce::AudioParameterBool*> (first) != nullptr
                                                  || dynamic_cast<const juce::AudioParameterChoice*> (first) != nullptr;
    }

    lockSendGateValue = tree.getRawParameterValue ("lockSendGate");
    tempoValue = tree.getRawParameterValue ("tempo");
    using IdOf = juce::String (*) (int);
    const IdOf macroIds[] = { sphereParamId, stutterParamId, bendParamId, throwParamId,
                              fieldParamId,  ghostParamId,   gravityParamId, collapseParamId };
    for (std::size_t e = 0; e < macroValues.size(); ++e)
        for (int m = 0; m < 8; ++m)
            macroValues[e][static_cast<std::size_t> (m)] = tree.getRawParameterValue (macroIds[e] (m));
    for (std::size_t e = 0; e < axisValues.size(); ++e)
        for (int a = 0; a < 2; ++a)
            axisValues[e][static_cast<std::size_t> (a)] = tree.getRawParameterValue (axisParamId (static_cast<int> (e), a));
    for (std::size_t g = 0; g < globalValues.size(); ++g)
        globalValues[g] = tree.getRawParameterValue (g_globalIds[g]);
    playValue = tree.getRawParameterValue ("play");
    midiModeValue = tree.getRawParameterValue ("midiMode");
    gainParam = globalValues[5];
}

void Processor::unbindHostParameters()
{
    if (parameters == nullptr)
        return;
    for (int t = 0; t < 8; ++t)
        parameters->removeParameterListener (machineParamId (t), this);
}
