#include "engine/machines/sample/Sampler.h"


namespace engine::sample
{
void Sampler::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
}

void Sampler::trigger (const Knobs8&, float) noexcept
{
    // Without a pool, or with an empty one, nothing sounds.
}

void Sampler::render (float*, float*, unsigned frames) noexcept
{
    samplesSinceTrigger += frames;
}
} // namespace engine::sample
