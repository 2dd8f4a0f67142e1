#include "engine/machines/tonal/Feedback.h"

namespace engine
{
namespace feedback
{
const char* Feedback::name() const
{
    return "VEDIZARU";
}

float Feedback::takesFromTrack (unsigned) const
{
    return 0.0f;
}

void Feedback::setExternalInput (const float* left, const float* right, unsigned frames)
{
    external = { left, right, frames };
}

void Feedback::setCrossInput (const float* left, const float* right, unsigned frames)
{
    cross = { left, right, frames };
}
} // namespace feedback
} // namespace engine
