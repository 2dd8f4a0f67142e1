// The delay throw's divisions as the conduct pictures offer them: seven
// places from "1/16" to "1/2" on a 0..1 control, and the feedback knob that a
// 0..1 feedback choice stands for (0.3 to 0.88, the throw's own ceiling).

#include "processor/ProcessorEffects.h"

#include <algorithm>

namespace qv::visual::pictures
{
int throwDivisionOf (float value) noexcept
{
    return std::clamp (static_cast<int> (std::clamp (value, 0.0f, 1.0f) * 7.0f), 0, 6);
}

int throwFamilyDivision (int index) noexcept
{
    static constexpr int divisions[7] = { 6, 7, 8, 10, 11, 14, 16 };
    return divisions[std::clamp (index, 0, 6)];
}

float throwFeedbackKnob (float value) noexcept
{
    return 0.3f + 0.58f * std::clamp (value, 0.0f, 1.0f);
}
} // namespace qv::visual::pictures
