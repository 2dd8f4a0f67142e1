// Texts of the mask layers' settings.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

juce::String Processor::maskText (float value)
{
    // Half-way cases go to the even neighbour: 0.125 reads 12%.
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    return juce::String (static_cast<int> (std::nearbyint (v * 100.0f))) + "%";
}
